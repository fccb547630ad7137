/*
 * Maps the three platform identifiers to service codes and back, and derives the check value sent
 * with a platform user.
 */
#include "Classes/account/KRSocialPlatform.h"

#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/NSString+Encryption.h"

namespace KRSocialPlatform {

int codeForIdentifier(const QString& identifier) {
  if (identifier == QLatin1String("sina")) return 1;
  if (identifier == QLatin1String("qq")) return 2;
  if (identifier == QLatin1String("wxsession")) return 3;
  return 0;
}

QString identifierForCode(int code) {
  switch (code) {
    case 1:
      return QStringLiteral("sina");
    case 2:
      return QStringLiteral("qq");
    case 3:
      return QStringLiteral("wxsession");
    default:
      return {};
  }
}

QString ukey(const QString& usid, int code) {
  // The parts are joined without separators: usid "123" with code 2 hashes the salt followed by
  // "1232". The order has to match the service's own calculation.
  const QString salt = KRAppConfiguration::string(QStringLiteral("social"), QStringLiteral("ukey_salt"));
  return NSString_Encryption::md5(salt + usid + QString::number(code)).left(10);
}

}  // namespace KRSocialPlatform
