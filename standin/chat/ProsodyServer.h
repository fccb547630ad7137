#pragma once

#include <QString>

#include <sys/types.h>

#include <string>
#include <vector>

namespace standin {

// A real chat server (prosody) run as a child process from a folder of its own, listening on free loopback
// ports (the chat, and HTTP for file sharing), with account registration. Tests and the demo run share it.
//
// The child gets a parent-death signal, so a killed test never leaves it behind; that signal follows the thread
// that started it, so start it from a thread that lives as long as the server (the main thread).
class ProsodyServer final {
 public:
  // The folder holds the configuration, the server's data and its log; it must exist. The domain is the one
  // virtual host.
  explicit ProsodyServer(QString folder, QString domain = QStringLiteral("localhost"));
  ~ProsodyServer();
  ProsodyServer(const ProsodyServer&) = delete;
  ProsodyServer& operator=(const ProsodyServer&) = delete;

  // Starts the server and waits until it accepts connections. A restart keeps the data and the port. False when
  // the server did not come up (its log says why).
  bool start();
  // SIGTERM, then waits for the child; SIGKILL after a few seconds.
  void stop();
  // SIGKILL at once: the server vanishes without closing its streams, as a crashed one does.
  void kill();
  [[nodiscard]] bool isRunning() const { return pid_ > 0; }

  // Adds an account through prosodyctl, or sets a new password for one that exists; false when it failed.
  // Works whether or not the server runs; once it was started, from any thread.
  bool registerAccount(const QString& user, const QString& password);
  // Deletes the account (a lost account, for tests); false when it failed.
  bool removeAccount(const QString& user);

  [[nodiscard]] const QString& domain() const { return domain_; }
  [[nodiscard]] static QString host() { return QStringLiteral("127.0.0.1"); }
  [[nodiscard]] quint16 port() const { return port_; }
  [[nodiscard]] quint16 httpPort() const { return httpPort_; }
  // The ports to listen on when they are free at the first start (else free ones): where an earlier run was.
  void preferPorts(quint16 chat, quint16 http) {
    preferredPort_ = chat;
    preferredHttpPort_ = http;
  }
  // The file-sharing service (XEP-0363) and the address its files are under.
  [[nodiscard]] QString uploadDomain() const;
  [[nodiscard]] QString uploadUrlPrefix() const;
  [[nodiscard]] QString configPath() const;
  [[nodiscard]] QString logPath() const;

 private:
  // Picks the ports and writes the configuration, once.
  bool prepare();
  bool writeConfig();
  bool waitUntilAccepting(int timeoutMs) const;
  bool runProsodyctl(const std::vector<std::string>& args);

  QString folder_;
  QString domain_;
  quint16 port_ = 0;
  quint16 httpPort_ = 0;
  quint16 preferredPort_ = 0;
  quint16 preferredHttpPort_ = 0;
  pid_t pid_ = -1;
};

}  // namespace standin
