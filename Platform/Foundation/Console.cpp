/*
 * Sends each log line either to a capture function or, with a prefix, to stderr. The capture
 * function and the kept exception handler share one state object, and its mutex guards every
 * access to them. Logging holds that mutex just long enough to copy the sink.
 */
#include "Platform/Foundation/Console.h"

#include "Platform/Foundation/Clock.h"

#include <QCoreApplication>
#include <QDateTime>

#include <mutex>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace fnd {
namespace {

struct ConsoleState {
  std::mutex mutex;
  Console::Sink sink;
  std::function<void()> exceptionHandler;
};

ConsoleState& state() {
  // Built on first use, so logging also works while other static objects are still being
  // constructed.
  static ConsoleState s;
  return s;
}

QByteArray prefix() {
  // UTC: the same on every machine, and no time-zone look-up on every line.
  const auto time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(Clock::now() * 1000.0), Qt::UTC);
  QString process = QCoreApplication::applicationName();
  if (process.isEmpty()) {
    process = QStringLiteral("korrin");
  }
  return QStringLiteral("%1 %2[%3:%4] ")
      .arg(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz'Z'")), process)
      .arg(::getpid())
      .arg(static_cast<long>(::syscall(SYS_gettid)))
      .toUtf8();
}

void writeAll(const QByteArray& bytes) {
  const char* data = bytes.constData();
  auto left = static_cast<std::size_t>(bytes.size());
  while (left > 0) {
    // The system may accept only part of the bytes, so the loop goes on from where it stopped. An
    // error or a zero result drops the rest.
    const ssize_t n = ::write(STDERR_FILENO, data, left);
    if (n <= 0) {
      return;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void Console::log(const QString& line) {
  Sink sink;
  {
    std::lock_guard lock(state().mutex);
    // Calling a copy after the lock is released lets a sink log or replace the sink without
    // deadlock. A sink replaced meanwhile may still receive this line.
    sink = state().sink;
  }
  if (sink) {
    sink(line);
    return;
  }
  // One write per line, so lines of different threads never interleave.
  writeAll(prefix() + line.toUtf8() + '\n');
}

void Console::setCaptureSink(Sink sink) {
  std::lock_guard lock(state().mutex);
  state().sink = std::move(sink);
}

void Console::setUncaughtExceptionHandler(std::function<void()> handler) {
  std::lock_guard lock(state().mutex);
  state().exceptionHandler = std::move(handler);
}

bool Console::hasUncaughtExceptionHandler() {
  std::lock_guard lock(state().mutex);
  return static_cast<bool>(state().exceptionHandler);
}

}  // namespace fnd
