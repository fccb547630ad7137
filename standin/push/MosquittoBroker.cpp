#include "standin/push/MosquittoBroker.h"

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace standin {
namespace {

// Binding port 0 lets the kernel choose; the broker then takes the same number.
quint16 pickLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return 0;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  ::close(fd);
  return ok ? ntohs(addr.sin_port) : 0;
}

bool canConnect(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

MosquittoBroker::MosquittoBroker(QString folder) : folder_(std::move(folder)) {}

MosquittoBroker::~MosquittoBroker() { stop(); }

QString MosquittoBroker::configPath() const { return folder_ + QStringLiteral("/mosquitto.conf"); }

QString MosquittoBroker::logPath() const { return folder_ + QStringLiteral("/mosquitto.log"); }

bool MosquittoBroker::prepare() {
  if (port_ != 0) {
    return true;
  }
  port_ = pickLoopbackPort();
  if (port_ == 0 || !QDir(folder_).mkpath(QStringLiteral("store"))) {
    port_ = 0;
    return false;
  }
  // mosquitto's configuration has no quoting: a folder with a line break cannot be named in it.
  if (folder_.contains(u'\n') || folder_.contains(u'\r')) {
    return false;
  }
  QString config = QStringLiteral(
                       "listener %1 127.0.0.1\n"
                       "allow_anonymous true\n"
                       "persistence true\n"
                       "persistence_location %2/store/\n"
                       "autosave_interval 0\n"
                       "set_tcp_nodelay true\n"
                       "log_dest file %3\n"
                       "log_type error\n"
                       "log_type warning\n"
                       "log_type notice\n")
                       .arg(port_)
                       .arg(folder_, logPath());
  // As root it would otherwise drop to its own user and lose access to the store in our folder.
  if (::geteuid() == 0) {
    config += QStringLiteral("user root\n");
  }
  QFile file(configPath());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return false;
  }
  const QByteArray bytes = config.toUtf8();
  return file.write(bytes) == bytes.size() && file.flush();
}

bool MosquittoBroker::start() {
  if (pid_ > 0) {
    return true;
  }
  if (!prepare()) {
    return false;
  }
  const auto began = std::chrono::steady_clock::now();
  const std::string config = configPath().toStdString();
  const QByteArray console = QFile::encodeName(folder_ + QStringLiteral("/console.log"));
  const pid_t parent = ::getpid();
  // Only async-signal-safe calls after the fork: everything the child needs is made before it.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
      ::_exit(127);
    }
    const int out = ::open(console.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out >= 0) {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
    }
    ::execlp("mosquitto", "mosquitto", "-c", config.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) {
    return false;
  }
  pid_ = pid;
  if (!waitUntilAccepting(10000)) {
    stop();
    return false;
  }
  lastStartMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  return true;
}

bool MosquittoBroker::waitUntilAccepting(int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      return false;  // it exited: a bad configuration or a taken port
    }
    if (canConnect(port_)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void MosquittoBroker::stop() {
  if (pid_ <= 0) {
    return;
  }
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pid_ = -1;
}

}  // namespace standin
