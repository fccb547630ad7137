#include "Classes/Http/KRHttpHooks.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// The logger's level after launch: messages with bit 2 or 4 print, once per shared bit.
constexpr int kDefaultLoggerLevel = 6;

struct Hooks {
  KRHttpHooks::LogSink log;
  KRHttpHooks::AnalyticsSink analytics;
  KRHttpHooks::AlertPresenter alert;
  KRHttpHooks::URLOpener opener;
};

Hooks& hooks() {
  static Hooks h;
  return h;
}

void consoleLog(int level, const QString& module, const char* file, int line, const char* function,
                const QString& message) {
  const QString thread = QThread::currentThread()->objectName();
  for (int bit : {1, 2, 4, 8}) {
    if ((level & bit) != 0 && (kDefaultLoggerLevel & bit) != 0) {
      std::fprintf(stderr, "[L:%d][T:%s]%s|%s:%d|%s|%s\n", level, thread.toUtf8().constData(),
                   module.toUtf8().constData(), QFileInfo(QString::fromUtf8(file)).fileName().toUtf8().constData(),
                   line, function, message.toUtf8().constData());
    }
  }
}

}  // namespace

void KRHttpHooks::log(int level, const QString& module, const char* file, int line, const char* function,
                      const QString& message) {
  if (hooks().log) {
    hooks().log(level, module, file, line, function, message);
  } else {
    consoleLog(level, module, file, line, function, message);
  }
}

void KRHttpHooks::event(const QString& name, const QString& label) {
  if (hooks().analytics) {
    hooks().analytics(name, label);
  }
}

void KRHttpHooks::alert(const QString& title, const QString& message, const QString& cancel,
                        std::function<void(int index)> dismissed) {
  if (hooks().alert) {
    hooks().alert(title, message, cancel, std::move(dismissed));
    return;
  }
  // Without screens nobody can press the button: the alert counts as dismissed by it at once.
  QTimer::singleShot(0, QCoreApplication::instance(), [dismissed = std::move(dismissed)] {
    if (dismissed) {
      dismissed(0);
    }
  });
}

void KRHttpHooks::openURL(const QString& url) {
  if (hooks().opener) {
    hooks().opener(url);
  }
}

void KRHttpHooks::setLogSink(LogSink sink) { hooks().log = std::move(sink); }
void KRHttpHooks::setAnalyticsSink(AnalyticsSink sink) { hooks().analytics = std::move(sink); }
void KRHttpHooks::setAlertPresenter(AlertPresenter presenter) { hooks().alert = std::move(presenter); }
void KRHttpHooks::setURLOpener(URLOpener opener) { hooks().opener = std::move(opener); }
