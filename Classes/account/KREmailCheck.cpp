/*
 * Rates a typed address, rewrites it and words the alert that offers the rewrite. A caller takes
 * the rating from checkEmailType and passes it to offerFor for the alert and to fixed for the new
 * text. Those two trust the rating and do not look at the text again to confirm it. Nothing is
 * cached: the domain and its misspellings are read from the configuration on each call.
 */
#include "Classes/account/KREmailCheck.h"

#include "Classes/shell/KRAppConfiguration.h"

#include <QJsonArray>

namespace KREmailCheck {

namespace {

const QString kSection = QStringLiteral("account");

// Accepts ASCII digits alone, not those of other scripts. An empty text also passes, so the caller
// checks the length first.
bool isDigits(const QString& text) {
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return true;
}

}  // namespace

QString qqMailDomain() {
  const QString configured = KRAppConfiguration::string(kSection, QStringLiteral("qq_mail_domain"));
  return configured.isEmpty() ? QStringLiteral("qq.com") : configured;
}

// Entries that are empty or not strings are skipped. One usable entry is enough to replace the
// whole built-in list; the two are not merged.
QStringList qqMailMisspellings() {
  const QJsonArray configured = KRAppConfiguration::value(kSection, QStringLiteral("qq_mail_misspellings")).toArray();
  QStringList out;
  for (const auto& entry : configured) {
    if (entry.isString() && !entry.toString().isEmpty()) out.append(entry.toString());
  }
  if (out.isEmpty()) {
    out = {QStringLiteral("qq.co"),  QStringLiteral("qq.con"),  QStringLiteral("qq.cm"),
           QStringLiteral("qq.om"),  QStringLiteral("qq.cpm"),  QStringLiteral("qq.vom"),
           QStringLiteral("qq.xom"), QStringLiteral("qq.comm"), QStringLiteral("qq.ocm")};
  }
  return out;
}

Type checkEmailType(const QString& text) {
  if (text.startsWith(QLatin1String("www."))) return WwwPrefix;
  const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
  if (at >= 0) {
    const QString domain = text.mid(at + 1);
    if (qqMailMisspellings().contains(domain)) return MisspeltQQDomain;
  }
  // "12345" is rated a QQ number, while "1234" and an eleven-digit phone number stay ordinary.
  if (text.size() >= 5 && text.size() <= 10 && isDigits(text)) return QQNumber;
  return Ordinary;
}

QString fixed(const QString& text, Type type) {
  switch (type) {
    case WwwPrefix: {
      QString out = text;
      return out.remove(QStringLiteral("www."));
    }
    case QQNumber:
      return text + QLatin1Char('@') + qqMailDomain();
    case MisspeltQQDomain:
      return text.section(QLatin1Char('@'), 0, 0) + QLatin1Char('@') + qqMailDomain();
    case Ordinary:
      break;
  }
  return text;
}

// An empty cancel text means the alert has a single button. An ordinary rating gives an offer with
// all its fields empty.
Offer offerFor(Type type) {
  const QString title = QStringLiteral("邮箱格式错误");
  switch (type) {
    case WwwPrefix:
      return {title,
              QStringLiteral("正确的邮箱中不会包含\"www.\"，系统将自动帮您修改"),
              QString(),
              {QStringLiteral("确认修改")}};
    case QQNumber:
      return {title,
              QStringLiteral("QQ邮箱需要以@%1为后缀，系统将自动帮您添加").arg(qqMailDomain()),
              QString(),
              {QStringLiteral("确认修改")}};
    case MisspeltQQDomain:
      return {title,
              QStringLiteral("您的邮箱拼写有误，正确的QQ邮箱应以@%1结尾").arg(qqMailDomain()),
              QStringLiteral("我错了"),
              {QStringLiteral("我要更正")}};
    case Ordinary:
      break;
  }
  return {};
}

}  // namespace KREmailCheck
