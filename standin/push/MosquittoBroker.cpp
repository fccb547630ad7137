#include "standin/push/MosquittoBroker.h"

#include "standin/common/ChildProcess.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <chrono>

namespace standin {

MosquittoBroker::MosquittoBroker(QString folder) : folder_(std::move(folder)) {}

MosquittoBroker::~MosquittoBroker() { stop(); }

QString MosquittoBroker::configPath() const { return folder_ + QStringLiteral("/mosquitto.conf"); }

QString MosquittoBroker::logPath() const { return folder_ + QStringLiteral("/mosquitto.log"); }

bool MosquittoBroker::prepare() {
  if (port_ != 0) {
    return true;
  }
  port_ = ChildProcess::pickLoopbackPort(preferredPort_);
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
                       "log_type notice\n"
                       // A run tells from the log when a phone listens under its alias.
                       "log_type subscribe\n")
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
  pid_ = ChildProcess::spawn({"mosquitto", "-c", configPath().toStdString()}, folder_ + QStringLiteral("/console.log"));
  if (pid_ < 0) {
    return false;
  }
  if (!ChildProcess::waitUntilAccepting(pid_, port_, 10000)) {
    stop();
    return false;
  }
  lastStartMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  return true;
}

void MosquittoBroker::stop() {
  ChildProcess::stop(pid_);
  pid_ = -1;
}

}  // namespace standin
