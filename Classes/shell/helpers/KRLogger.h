#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <atomic>
#include <memory>
#include <type_traits>

// Logs through the one logger with the caller's source position:
//   KRLOG(4, "DB", "insert failed: %1", error);
// The format takes QString::arg markers (%1, %2, ...), filled from the arguments in one pass, so a value that
// itself contains "%2" stays as it is. Arguments are texts or numbers.
#define KRLOG(level, module, ...) \
  KRLogger::instance()->log((level), __FILE__, __func__, __LINE__, QString(module), __VA_ARGS__)

// The program's console logger. A message prints once for each of the bits 1, 2, 4 and 8 that both its level
// and the logger's level carry. Lines never carry credentials (see redactSecrets), and chat message texts
// sent for the partner's push are never shown.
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
    if constexpr (sizeof...(Args) == 0) {
      logMessage(level, file, func, line, module, format);
    } else {
      logMessage(level, file, func, line, module, format.arg(text(args)...));
    }
  }
  void printLog(int level, const char* file, const char* func, int line, const QString& module,
                const QString& message) const;
  // Kept for callers of the old plain form; it prints nothing.
  void log(const QString& format) const;

  void openExceptionCatch() const;
  void uploadLog() const;

  // Whether a key names a credential: access and refresh tokens (also spelt accessToken, access-token),
  // passwords and their hashes (pwd, im_pwd, new_password, ...), the passcode, client secrets and secret keys,
  // the service's user keys, the upload token and authorization headers.
  [[nodiscard]] static bool isSecretKey(const QString& key);
  // The line with every credential value replaced by "***": in URL queries and form bodies (also
  // percent-encoded), JSON texts (also JSON quoted inside JSON; an array or object value is hidden whole),
  // "key=value", "key: value" and "key = value;" forms, bearer and basic authorizations, and user:password
  // in URLs. The text of a chat push is hidden too.
  [[nodiscard]] static QString redactSecrets(const QString& line);

  KRLogger() = default;
  KRLogger(const KRLogger&) = delete;
  KRLogger& operator=(const KRLogger&) = delete;

 private:
  static QString text(const QString& value) { return value; }
  static QString text(QStringView value) { return value.toString(); }
  static QString text(const char* value) { return QString::fromUtf8(value); }
  static QString text(const QByteArray& value) { return QString::fromUtf8(value); }
  static QString text(QChar value) { return QString(value); }
  static QString text(bool value) { return QString::number(value ? 1 : 0); }
  template <class T>
  requires std::is_arithmetic_v<T>
  static QString text(T value) { return QString::number(value); }

  void logMessage(int level, const char* file, const char* func, int line, const QString& module,
                  const QString& message) const;

  std::atomic<int> level_{1};
};
