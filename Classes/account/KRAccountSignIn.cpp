/*
 * Moves sign-in state into the shared KRUserInfo and keeps the last e-mail in the user defaults.
 * An e-mail sign-in first sets provisional users and the password hash, then the reply's tokens
 * and ids replace them. None of these steps archives KRUserInfo to disk. Failures only touch the
 * toast.
 */
#include "Classes/account/KRAccountSignIn.h"

#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSString+Encryption.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QJsonObject>

namespace KRAccountSignIn {

namespace {

// An undefined id or e-mail leaves its key out of the JSON, while a JSON null would still be
// inserted.
std::shared_ptr<KRRestUser> user(const QJsonValue& id, int gender, const QJsonValue& email) {
  QJsonObject json{{QStringLiteral("gender"), gender}};
  if (!id.isUndefined()) json.insert(QStringLiteral("id"), id);
  if (!email.isUndefined()) json.insert(QStringLiteral("email"), email);
  return std::make_shared<KRRestUser>(json);
}

}  // namespace

void prepareEmailSignIn(const QString& email, const QString& password, int gender) {
  auto info = KRUserInfo::shareInfo();
  const QJsonValue lower(email.toLower());
  auto male = user(QJsonValue::Undefined, 1, lower);
  auto female = user(QJsonValue::Undefined, 2, lower);
  // With gender 2, me is the female user and the partner the male one; any value other than 1 is
  // treated the same way.
  info->setMe(gender == 1 ? male : female);
  info->setOther(gender == 1 ? female : male);
  info->setPassword(NSString_Encryption::md5(password));
}

// Run this after the request that needs the hash, since it empties the password. A reply with no
// token object gives empty strings, which still overwrite both tokens.
void takeTokens(const QJsonValue& data) {
  const QJsonObject token = data.toObject().value(QStringLiteral("token")).toObject();
  auto info = KRUserInfo::shareInfo();
  info->setAccess_token(token.value(QStringLiteral("access_token")).toString());
  info->setRefresh_token(token.value(QStringLiteral("refresh_token")).toString());
  info->setPassword(QString());
}

void takeCouple(const QJsonValue& maleId, const QJsonValue& femaleId, const QJsonValue& loversId, int myGender,
                const QJsonValue& email) {
  // Both users are new objects, so the e-mail set before sign-in is lost unless it is passed in
  // again.
  auto info = KRUserInfo::shareInfo();
  auto male = user(maleId, 1, email);
  auto female = user(femaleId, 2, email);
  info->setMe(myGender == 1 ? male : female);
  info->setOther(myGender == 1 ? female : male);
  info->setLover(std::make_shared<KRRestLover>(QJsonObject{{QStringLiteral("id"), loversId}}));
}

void rememberEmail(const QString& email) {
  auto defaults = fnd::UserDefaults::standardUserDefaults();
  defaults->setString(email, kLastLoginEmailKey);
  defaults->synchronize();
}

QString lastLoginEmail() {
  return fnd::UserDefaults::standardUserDefaults()->stringForKey(kLastLoginEmailKey).value_or(QString());
}

void forgetLastLoginEmail() {
  auto defaults = fnd::UserDefaults::standardUserDefaults();
  defaults->removeObjectForKey(kLastLoginEmailKey);
  defaults->synchronize();
}

void failed(const fnd::Error& error, const QString& progressText) {
  // Only a status toast with exactly this text counts as ours; a toast that has replaced it
  // meanwhile is left alone.
  const auto shown = KRToast::current();
  const bool progressStays = shown && shown->kind == KRToast::Kind::Status && shown->text == progressText;
  const int status = error.userInfo.value(fnd::kStringEncodingErrorKey).toInt();
  if (status == 401) {
    // The central handler has already spoken (or kept quiet, as it does while signed out).
    if (progressStays) {
      const QString message = error.localizedDescription();
      if (message.isEmpty()) {
        KRToast::dismiss();
      } else {
        KRToast::showErrorWithString(message);
      }
    }
    return;
  }
  // The central handler speaks next; whatever it shows replaces this.
  if (progressStays) KRToast::dismiss();
}

}  // namespace KRAccountSignIn
