#pragma once

#include <QString>

#include <sys/types.h>

namespace standin {

// A real MQTT broker (Debian's mosquitto) run as a child process from a folder of its own, on a free loopback
// port, with a persistent store in that folder: sessions and queued messages survive a restart.
//
// The child gets a parent-death signal, so a killed test never leaves it behind; that signal follows the thread
// that started it, so start it from a thread that lives as long as the broker (the main thread).
class MosquittoBroker final {
 public:
  // The folder holds the configuration, the store and the log; it must exist.
  explicit MosquittoBroker(QString folder);
  ~MosquittoBroker();
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;

  // Starts the broker and waits until it accepts connections. A restart keeps the port and the store. False when
  // it did not come up (its log says why).
  bool start();
  // SIGTERM (the broker writes its store on the way out), then waits; SIGKILL after a few seconds.
  void stop();
  [[nodiscard]] bool isRunning() const { return pid_ > 0; }

  [[nodiscard]] static QString host() { return QStringLiteral("127.0.0.1"); }
  [[nodiscard]] quint16 port() const { return port_; }
  // The port to listen on when it is free at the first start (else a free one): where an earlier run was.
  void preferPort(quint16 port) { preferredPort_ = port; }
  [[nodiscard]] QString configPath() const;
  [[nodiscard]] QString logPath() const;
  // Wall time of the last start, from fork to accepting, in milliseconds.
  [[nodiscard]] double lastStartMs() const { return lastStartMs_; }

 private:
  bool prepare();

  QString folder_;
  quint16 port_ = 0;
  quint16 preferredPort_ = 0;
  pid_t pid_ = -1;
  double lastStartMs_ = 0;
};

}  // namespace standin
