#pragma once

// The real `korrin` program of this build in a desktop window, signed in as the demo couple's woman against the
// stand-in services of the benchmark's own process (the couple and community services, the chat server, the push
// broker and the cloud store), as a person's phone runs: the benchmarks watch it from outside (its /proc entries,
// its frame log) and touch it only through the X server, as a person's pointer does. On the display in DISPLAY,
// or on an X server of its own (Xvfb) when none is set.

#include "bench/DemoAccount.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/UserDefaults.h"
#include "standin/demo/StandinSet.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace bench {

inline long long steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The X server the phone's window goes to: DISPLAY's, or an Xvfb started here on a free display number.
class XDisplay {
 public:
  XDisplay() {
    if (const QByteArray given = qgetenv("DISPLAY"); !given.isEmpty()) {
      name_ = QString::fromLocal8Bit(given);
      return;
    }
    for (int number = 90; number < 140; ++number) {
      if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
          QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
        continue;
      }
      server_.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
      if (!server_.waitForStarted(5000)) return;
      const QDeadlineTimer deadline(10000);
      while (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) && !deadline.hasExpired()) {
        QThread::msleep(20);
      }
      if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) name_ = QStringLiteral(":%1").arg(number);
      return;
    }
  }
  ~XDisplay() {
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(5000)) server_.kill();
      server_.waitForFinished();
    }
  }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Empty when there is none.
  [[nodiscard]] const QString& name() const { return name_; }

  // A click of the first button at a point of the screen, as a person's pointer makes it (xdotool, XTEST).
  [[nodiscard]] bool click(int x, int y) const {
    QProcess tool;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name_);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                                          QStringLiteral("click"), QStringLiteral("1")});
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
  }

 private:
  QString name_;
  QProcess server_;
};

// The stand-ins and the demo couple's signed-in phone, its folder ready for the program.
class SignedInPhone {
 public:
  explicit SignedInPhone(QString* failure) {
    const QString services = dir_.filePath(QStringLiteral("services"));
    QDir().mkpath(services + QStringLiteral("/chat"));
    QDir().mkpath(services + QStringLiteral("/push"));
    standin::StandinSet::Options options;
    options.appConfigPath = QStringLiteral(KORRIN_RESOURCES_DIR "/config/korrin.json");
    options.chatFolder = services + QStringLiteral("/chat");
    options.pushFolder = services + QStringLiteral("/push");
    options.cloudStore = true;
    set_ = std::make_unique<standin::StandinSet>(options);
    if (!set_->start(failure)) return;
    const auto demo = set_->seedDemo(QStringLiteral("demo@korrin.test"), QStringLiteral("korrin520"));
    // The account as a sign-in leaves it in the phone's own folder, which the program then launches on.
    fnd::Sandbox::setRoot(folder());
    fnd::UserDefaults::standardUserDefaults()->setObject(true, QStringLiteral("everShowIntroPage"));
    fnd::UserDefaults::standardUserDefaults()->synchronize();
    if (!archiveDemoWoman(*set_, demo)) {
      *failure = QStringLiteral("the account was not archived");
      return;
    }
    if (!set_->writeConfiguration(configuration())) {
      *failure = QStringLiteral("the configuration was not written");
      return;
    }
    const auto ports = set_->ports();
    chatPort_ = ports.count("chat") ? ports.at("chat") : 0;
    pushPort_ = ports.count("push") ? ports.at("push") : 0;
  }
  ~SignedInPhone() {
    if (set_) set_->stop();
  }
  SignedInPhone(const SignedInPhone&) = delete;
  SignedInPhone& operator=(const SignedInPhone&) = delete;

  [[nodiscard]] QString folder() const { return dir_.filePath(QStringLiteral("phone")); }
  [[nodiscard]] QString configuration() const { return dir_.filePath(QStringLiteral("korrin.json")); }
  [[nodiscard]] QString logFile(int run) const { return dir_.filePath(QStringLiteral("phone-%1.log").arg(run)); }
  [[nodiscard]] int chatPort() const { return chatPort_; }
  [[nodiscard]] int pushPort() const { return pushPort_; }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<standin::StandinSet> set_;
  int chatPort_ = 0;
  int pushPort_ = 0;
};

// One run of the program on the phone's folder, in a window at the screen's top left corner (a window point is a
// screen pixel there). Ended (SIGTERM) when it goes.
class PhoneProcess {
 public:
  PhoneProcess(const SignedInPhone& phone, const XDisplay& display, int run, bool frameLog) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    if (frameLog) env.insert(QStringLiteral("KORRIN_FRAME_LOG"), QStringLiteral("1"));
    process_.setProcessEnvironment(env);
    process_.setStandardErrorFile(phone.logFile(run));
    process_.start(QStringLiteral(KORRIN_APP_PATH),
                   {QStringLiteral("--data"), phone.folder(), QStringLiteral("--config"), phone.configuration(),
                    QStringLiteral("--title"), QStringLiteral("Korrin (bench)"), QStringLiteral("--position"),
                    QStringLiteral("0,0")});
    process_.waitForStarted(10000);
  }
  ~PhoneProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(20000)) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  PhoneProcess(const PhoneProcess&) = delete;
  PhoneProcess& operator=(const PhoneProcess&) = delete;

  [[nodiscard]] bool running() const { return process_.state() == QProcess::Running; }
  [[nodiscard]] qint64 pid() const { return process_.processId(); }

  // Lines of its frame log that came since the last call.
  QList<QByteArray> newLines() {
    process_.waitForReadyRead(20);
    pending_ += process_.readAllStandardOutput();
    QList<QByteArray> lines;
    qsizetype end = 0;
    while ((end = pending_.indexOf('\n')) >= 0) {
      lines << pending_.left(end);
      pending_.remove(0, end + 1);
    }
    return lines;
  }

  // Whether the program holds an established TCP connection to a loopback port (its chat or push session).
  [[nodiscard]] bool connectedTo(int port) const {
    QSet<QByteArray> sockets;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid()));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
      char buffer[128] = {};
      const ssize_t n = ::readlink(fds.filePath(fd).toLocal8Bit().constData(), buffer, sizeof buffer - 1);
      const QByteArray text(buffer, n > 0 ? n : 0);
      if (text.startsWith("socket:[")) sockets.insert(text.mid(8, text.size() - 9));
    }
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
      QFile file(QString::fromLatin1(table));
      if (!file.open(QIODevice::ReadOnly)) continue;
      for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // sl local remote st ... inode (the tenth field)
        if (f.size() < 10 || f[3] != "01") continue;
        bool ok = false;
        const int remotePort = f[2].mid(f[2].indexOf(':') + 1).toInt(&ok, 16);
        if (ok && remotePort == port && sockets.contains(f[9])) return true;
      }
    }
    return false;
  }

 private:
  QProcess process_;
  QByteArray pending_;
};

// Waits, turning nothing of ours, until `done` holds or `seconds` pass.
inline bool waitFor(const std::function<bool()>& done, double seconds) {
  const QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000));
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
  return true;
}

// Both a signed-in phone and a display, or the bench says which is missing and skips.
inline bool readyOrSkip(benchmark::State& state, const QString& failure, const XDisplay& display) {
  if (!failure.isEmpty()) {
    state.SkipWithError(failure.toStdString().c_str());
    return false;
  }
  if (display.name().isEmpty()) {
    state.SkipWithError("no X display (set DISPLAY or install Xvfb)");
    return false;
  }
  return true;
}

}  // namespace bench
