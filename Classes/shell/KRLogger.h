#pragma once

#include <QString>

#include <atomic>
#include <memory>

// Logs through the one logger with the caller's source position:
//   KRLOG(4, "DB", "insert failed: %1", error);
// The format takes QString::arg markers (%1, %2, ...), filled in order from the arguments.
#define KRLOG(level, module, ...) \
  KRLogger::instance()->log((level), __FILE__, __func__, __LINE__, QString(module), __VA_ARGS__)

// The program's console logger. A message prints once for each of the bits 1, 2, 4 and 8 that both its level
// and the logger's level carry. Lines never carry credentials: the values of access and refresh tokens,
// passwords, client secrets and the service's user keys are printed as "***".
class KRLogger final {
 public:
  [[nodiscard]] static std::shared_ptr<KRLogger> instance();

  [[nodiscard]] int level() const { return level_.load(std::memory_order_relaxed); }
  void setLevel(int level) { level_.store(level, std::memory_order_relaxed); }

  template <class... Args>
  void log(int level, const char* file, const char* func, int line, const QString& module, const QString& format,
           const Args&... args) const {
    if ((level & level_.load(std::memory_order_relaxed) & 0xF) == 0) {
      return;  // nothing would print: skip the formatting
    }
    QString message = format;
    ((message = message.arg(args)), ...);
    logMessage(level, file, func, line, module, message);
  }
  void printLog(int level, const char* file, const char* func, int line, const QString& module,
                const QString& message) const;
  // Kept for callers of the old plain form; it prints nothing.
  void log(const QString& format) const;

  void openExceptionCatch() const;
  void uploadLog() const;

  // The line with every credential value replaced by "***", in URL queries and form bodies, JSON texts (also
  // JSON quoted inside JSON), "key=value", "key: value" and "key = value;" forms.
  [[nodiscard]] static QString redactSecrets(const QString& line);

  KRLogger() = default;
  KRLogger(const KRLogger&) = delete;
  KRLogger& operator=(const KRLogger&) = delete;

 private:
  void logMessage(int level, const char* file, const char* func, int line, const QString& module,
                  const QString& message) const;

  std::atomic<int> level_{1};
};
