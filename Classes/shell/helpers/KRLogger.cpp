#include "Classes/shell/helpers/KRLogger.h"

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

namespace {

// Credential names, as a pattern: a name may carry word prefixes ("new_password", "im_pwd"), except the bare
// "token" (the upload form's), so that "device_token" stays readable.
const QString kSecretNames =
    QStringLiteral(R"((?:(?:[A-Za-z0-9]+_)*(?:access[_-]?token|refresh[_-]?token|password|passcode|client[_-]?secret|)"
                   R"(secret[_-]?key|third[_-]?token|ukey|udkey|pwd|authorization)|token))");

// key, separator, value; the value is group 4.
QRegularExpression keyValuePattern(const QString& names) {
  return QRegularExpression(
      // the key, optionally quoted (also as \" inside a JSON string, or percent-encoded), not part of a longer
      // word
      QStringLiteral(R"((?:(?<![A-Za-z0-9_])|(?<=%[0-9A-Fa-f]{2}))(\\?["']?|%22)()") + names +
          QStringLiteral(R"()\1)"
                         // the separator: "=", ":", percent-encoded, or the form a debug print of a map uses
                         R"((\s*(?:[:=]|%3[Aa]|%3[Dd]|,\s*QVariant\([A-Za-z0-9_:<> ]+,)\s*))"
                         // the value
                         R"(()"
                         R"(\\"(?:(?!\\").)*\\")"   // quoted inside a JSON string
                         R"(|"(?:[^"\\]|\\.)*+")"   // double-quoted
                         R"(|'[^']*')"              // single-quoted
                         R"(|%22(?:(?!%22).)*%22)"  // percent-encoded quotes
                         R"(|(?<nest>\{(?:[^{}\[\]"]++|"(?:[^"\\]|\\.)*+"|(?&nest))*+\})"
                         R"(|\[(?:[^{}\[\]"]++|"(?:[^"\\]|\\.)*+"|(?&nest))*+\]))"  // an array or object, whole
                         R"(|[\[{].*)"                                              // one cut off: the rest of the line
                         R"(|(?:Bearer|Basic)\s+[^\s&,;"'}\])]*)"
                         R"(|(?:(?!%26|%2[Cc]|%22)[^\s&,;"'}\])])*)"  // bare, up to a delimiter
                         R"())"),
      QRegularExpression::CaseInsensitiveOption);
}

QString maskValues(const QString& line, const QRegularExpression& pattern) {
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
    } else if (value.startsWith(QLatin1String("%22"))) {
      masked = QStringLiteral("%22***%22");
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

}  // namespace

bool KRLogger::isSecretKey(const QString& key) {
  static const QRegularExpression whole(QStringLiteral("^") + kSecretNames + QStringLiteral("$"),
                                        QRegularExpression::CaseInsensitiveOption);
  return whole.match(key).hasMatch();
}

QString KRLogger::redactSecrets(const QString& line) {
  // Patterns per thread: matching is cheap, and nothing is shared between threads that log.
  thread_local const QRegularExpression secrets = keyValuePattern(kSecretNames);
  thread_local const QRegularExpression chatText = keyValuePattern(QStringLiteral("content"));
  thread_local const QRegularExpression bearer(QStringLiteral(R"((?<![A-Za-z0-9_])(Bearer\s+)[A-Za-z0-9._~+/=-]+)"),
                                               QRegularExpression::CaseInsensitiveOption);
  thread_local const QRegularExpression userInfo(
      QStringLiteral(R"((?<![A-Za-z0-9+.-])([A-Za-z][A-Za-z0-9+.-]*://)[^/\s?#@"']+@)"));

  QString out = maskValues(line, secrets);
  // The partner's push carries the text of a chat message.
  if (out.contains(QLatin1String("device/notify"), Qt::CaseInsensitive)) {
    out = maskValues(out, chatText);
  }
  if (out.contains(QLatin1String("bearer"), Qt::CaseInsensitive)) {
    out.replace(bearer, QStringLiteral("\\1***"));
  }
  if (out.contains(QLatin1Char('@'))) {
    out.replace(userInfo, QStringLiteral("\\1***@"));
  }
  return out;
}
