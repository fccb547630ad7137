#pragma once

#include <QString>

// The social platforms as the couple service numbers them (1 Weibo, 2 QQ, 3 WeChat) and as the social client
// names them ("sina", "qq", "wxsession"), and the check value every request naming a platform user carries.
namespace KRSocialPlatform {

// 0 for an identifier outside the three.
[[nodiscard]] int codeForIdentifier(const QString& identifier);
// Empty for a code outside the three.
[[nodiscard]] QString identifierForCode(int code);
// The first 10 lower-case hex digits of MD5(salt + usid + decimal code); the salt is configuration
// ("social", "ukey_salt").
[[nodiscard]] QString ukey(const QString& usid, int code);

}  // namespace KRSocialPlatform
