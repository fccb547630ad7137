#pragma once

#include <QString>

#include <functional>

namespace fnd {

// The system console: one line per message on stderr, after a prefix of the time (UTC) and the process, the
// way the phone's console shows it. Tests capture the lines (without the prefix) instead.
class Console final {
 public:
  using Sink = std::function<void(const QString& line)>;

  // Any thread; each line is written whole.
  static void log(const QString& line);
  // An empty sink writes to stderr again.
  static void setCaptureSink(Sink sink);

  // There is no uncaught-exception path to hook here; the handler is only kept.
  static void setUncaughtExceptionHandler(std::function<void()> handler);
  [[nodiscard]] static bool hasUncaughtExceptionHandler();
};

}  // namespace fnd
