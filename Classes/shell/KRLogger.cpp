#include "Classes/shell/KRLogger.h"

#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/Thread.h"

#include <QRegularExpression>

std::shared_ptr<KRLogger> KRLogger::instance() {
  // Function-local statics are initialised under a lock: two first callers get the same logger.
  static const auto logger = std::make_shared<KRLogger>();
  return logger;
}

void KRLogger::logMessage(int level, const char* file, const char* func, int line, const QString& module,
                          const QString& message) const {
  for (const int bit : {1, 2, 4, 8}) {
    if ((level & level_.load(std::memory_order_relaxed) & bit) != 0) {
      printLog(level, file, func, line, module, message);
    }
  }
}

void KRLogger::printLog(int level, const char* file, const char* func, int line, const QString& module,
                        const QString& message) const {
  // Built by concatenation: a message may itself contain "%1".
  const QString text = QStringLiteral("[L:") + QString::number(level) + QStringLiteral("][T:") +
                       fnd::Thread::currentName() + QStringLiteral("]") + module + QLatin1Char('|') +
                       QString::fromUtf8(file != nullptr ? file : "(null)") + QLatin1Char(':') + QString::number(line) +
                       QLatin1Char('|') + QString::fromUtf8(func != nullptr ? func : "(null)") + QLatin1Char('|') +
                       message;
  fnd::Console::log(redactSecrets(text));
}

void KRLogger::log(const QString& /*format*/) const {}

void KRLogger::openExceptionCatch() const {
  fnd::Console::setUncaughtExceptionHandler([] {});
}

void KRLogger::uploadLog() const {}

QString KRLogger::redactSecrets(const QString& line) {
  // One pattern per thread: matching is cheap, and nothing is shared between threads that log.
  thread_local const QRegularExpression pattern(
      QStringLiteral(
          // the key, optionally quoted (also as \" inside a JSON string), with an optional word prefix
          // ("new_password"); not part of a longer word
          R"((?<![A-Za-z0-9_])(\\?["']?)((?:[A-Za-z0-9]+_)*(?:access_token|refresh_token|password|client_secret|ukey|third_token|udkey))\1)"
          // the separator: "=", ":", or the form a debug print of a map uses
          R"((\s*(?:[:=]|,\s*QVariant\([A-Za-z0-9_:<> ]+,)\s*))"
          // the value: quoted in one of three ways, or bare up to a delimiter
          R"((\\"(?:(?!\\").)*\\"|"(?:[^"\\]|\\.)*"|'[^']*'|[^\s&,;"'}\])]*))"),
      QRegularExpression::CaseInsensitiveOption);

  QString out;
  qsizetype last = 0;
  auto it = pattern.globalMatch(line);
  while (it.hasNext()) {
    const auto match = it.next();
    const QString value = match.captured(4);
    QString masked = QStringLiteral("***");
    if (value.startsWith(QLatin1String("\\\""))) {
      masked = QStringLiteral("\\\"***\\\"");
    } else if (value.startsWith(QLatin1Char('"'))) {
      masked = QStringLiteral("\"***\"");
    } else if (value.startsWith(QLatin1Char('\''))) {
      masked = QStringLiteral("'***'");
    }
    out += QStringView(line).mid(last, match.capturedStart(4) - last);
    out += masked;
    last = match.capturedEnd(4);
  }
  if (last == 0) {
    return line;
  }
  out += QStringView(line).mid(last);
  return out;
}
