/*
 * Keeps one prosody process with its own folder, configuration and pair of loopback ports. The
 * first start or account command picks the ports and writes the configuration; later ones find the
 * ports set and go on with the same file. Starting spawns the server and waits for its chat port,
 * while account commands run prosodyctl as a separate, short-lived child on that configuration.
 * The process id ties the lifecycle together: above zero means a child is held, and both ways of
 * ending it reset it to -1.
 */
#include "standin/chat/ProsodyServer.h"

#include "standin/common/ChildProcess.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace standin {
namespace {

constexpr int kUploadSizeLimit = 16 * 1024 * 1024;

// A Lua string literal: the folder comes from the caller and may hold anything.
QString luaString(const QString& text) {
  // Backslashes and quotes get a backslash in front, so a"b becomes "a\"b". A raw line break would
  // end a Lua string of this kind, so it is written as \n.
  QString out = QStringLiteral("\"");
  for (const QChar c : text) {
    if (c == u'"' || c == u'\\') {
      out += u'\\';
      out += c;
    } else if (c == u'\n') {
      out += QStringLiteral("\\n");
    } else {
      out += c;
    }
  }
  return out + u'"';
}

}  // namespace

ProsodyServer::ProsodyServer(QString folder, QString domain) : folder_(std::move(folder)), domain_(std::move(domain)) {}

ProsodyServer::~ProsodyServer() { stop(); }

QString ProsodyServer::configPath() const { return folder_ + QStringLiteral("/prosody.cfg.lua"); }

QString ProsodyServer::logPath() const { return folder_ + QStringLiteral("/prosody.log"); }

QString ProsodyServer::uploadDomain() const { return QStringLiteral("upload.") + domain_; }

// Holds port 0 until prepare() has picked the ports.
QString ProsodyServer::uploadUrlPrefix() const { return QStringLiteral("http://127.0.0.1:%1/").arg(httpPort_); }

bool ProsodyServer::writeConfig() {
  QDir dir(folder_);
  // mkpath also succeeds for folders that exist, so data from an earlier run in the same folder is
  // kept.
  if (!dir.mkpath(QStringLiteral("data")) || !dir.mkpath(QStringLiteral("certs"))) {
    return false;
  }
  // Each arg() call fills the lowest placeholders left, so the calls must follow the numbering:
  // three paths, the two ports, four strings, then the limit as %10. Both uses of %6 get the
  // upload domain.
  const QString config =
      QStringLiteral(
          "run_as_root = true\n"
          "pidfile = %1\n"
          "data_path = %2\n"
          "certificates = %3\n"
          "interfaces = { \"127.0.0.1\" }\n"
          "c2s_ports = { %4 }\n"
          "c2s_direct_tls_ports = {}\n"
          "legacy_ssl_ports = {}\n"
          "s2s_ports = {}\n"
          "http_interfaces = { \"127.0.0.1\" }\n"
          "http_ports = { %5 }\n"
          "https_ports = {}\n"
          "http_default_host = %6\n"
          "http_external_url = %7\n"
          "c2s_require_encryption = false\n"
          "authentication = \"internal_hashed\"\n"
          "storage = \"internal\"\n"
          "allow_registration = true\n"
          "modules_enabled = { \"roster\", \"saslauth\", \"register\", \"offline\", \"mam\", \"ping\", "
          "\"disco\", \"posix\" }\n"
          // What went to a session that was already dead is read back from the archive at the next login.
          "default_archive_policy = true\n"
          "modules_disabled = { \"s2s\" }\n"
          "network_settings = { nagle = false }\n"
          "log = { { levels = { min = \"info\" }, to = \"file\", filename = %8 } }\n"
          "VirtualHost %9\n"
          "Component %6 \"http_file_share\"\n"
          "  http_file_share_size_limit = %10\n")
          .arg(luaString(folder_ + QStringLiteral("/prosody.pid")), luaString(folder_ + QStringLiteral("/data")),
               luaString(folder_ + QStringLiteral("/certs")))
          .arg(port_)
          .arg(httpPort_)
          .arg(luaString(uploadDomain()), luaString(uploadUrlPrefix()), luaString(logPath()), luaString(domain_))
          .arg(kUploadSizeLimit);
  QFile file(configPath());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return false;
  }
  const QByteArray bytes = config.toUtf8();
  // QFile buffers its writes, so a full disk may show only at the flush.
  return file.write(bytes) == bytes.size() && file.flush();
}

bool ProsodyServer::prepare() {
  if (port_ != 0) {
    return true;
  }
  const quint16 chat = ChildProcess::pickLoopbackPort(preferredPort_);
  // When the chat port took the number preferred for HTTP, 0 is passed instead of asking for that
  // number again.
  quint16 http = ChildProcess::pickLoopbackPort(preferredHttpPort_ == chat ? 0 : preferredHttpPort_);
  for (int i = 0; i < 8 && http == chat; ++i) {
    http = ChildProcess::pickLoopbackPort();
  }
  if (chat == 0 || http == 0 || http == chat) {
    return false;
  }
  // Both ports must be set before writeConfig(), which puts them into the file.
  port_ = chat;
  httpPort_ = http;
  return writeConfig();
}

bool ProsodyServer::start() {
  if (pid_ > 0) {
    return true;
  }
  if (!prepare()) {
    return false;
  }
  // -F keeps prosody in the foreground, so pid_ is the server itself and not a parent that exits
  // after forking.
  pid_ = ChildProcess::spawn({"prosody", "--config", configPath().toStdString(), "-F"}, folder_ + QStringLiteral("/console.log"),
               true);
  if (pid_ < 0) {
    return false;
  }
  if (!waitUntilAccepting(10000)) {
    // Also resets pid_, so the next start() spawns again instead of reporting a running server.
    stop();
    return false;
  }
  return true;
}

bool ProsodyServer::waitUntilAccepting(int timeoutMs) const {
  return ChildProcess::waitUntilAccepting(pid_, port_, timeoutMs);
}

void ProsodyServer::stop() {
  if (pid_ <= 0) {
    return;
  }
  ChildProcess::stop(pid_);
  pid_ = -1;
}

void ProsodyServer::kill() {
  if (pid_ <= 0) {
    return;
  }
  ::kill(pid_, SIGKILL);
  // Reaps the child so no zombie stays; a signal that interrupts the wait only repeats it.
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

bool ProsodyServer::registerAccount(const QString& user, const QString& password) {
  return runProsodyctl({"register", user.toStdString(), domain_.toStdString(), password.toStdString()});
}

bool ProsodyServer::removeAccount(const QString& user) {
  // deluser takes one full address, such as u1@localhost, where register takes user and host
  // apart.
  return runProsodyctl({"deluser", (user + u'@' + domain_).toStdString()});
}

bool ProsodyServer::runProsodyctl(const std::vector<std::string>& args) {
  // Lets accounts be made before the first start; the ports picked here are the ones start() then
  // uses.
  if (!prepare()) {
    return false;
  }
  std::vector<std::string> argv{"prosodyctl", "--config", configPath().toStdString()};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = ChildProcess::spawn(argv, folder_ + QStringLiteral("/prosodyctl.log"), true);
  if (pid < 0) {
    return false;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A prosodyctl ended by a signal counts as failed, as does a nonzero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace standin
