#pragma once

#include "Platform/Foundation/Error.h"

#include <QJsonValue>
#include <QString>

// The account-state steps that the sign-in and sign-up pages share.
namespace KRAccountSignIn {

inline const QString kLastLoginEmailKey = QStringLiteral("lastLoginEmail");

// Before an e-mail sign-in: me and the partner with the lower-cased e-mail and their genders (mine is
// `gender`), and the password's MD5 for the request.
void prepareEmailSignIn(const QString& email, const QString& password, int gender);
// A sign-in reply's tokens replace the account's; the password's MD5 is forgotten.
void takeTokens(const QJsonValue& data);
// Me and the partner as the two user ids of a reply (me by my gender, 1 or 2), e-mail optional, and the couple
// record.
void takeCouple(const QJsonValue& maleId, const QJsonValue& femaleId, const QJsonValue& loversId, int myGender,
                const QJsonValue& email = QJsonValue::Undefined);
// Remembers the account's e-mail for the next start.
void rememberEmail(const QString& email);
[[nodiscard]] QString lastLoginEmail();
void forgetLastLoginEmail();

// A failed call behind the progress display `progressText`. The central handler shows the failure; a 401 it
// leaves silent would keep the display up, so the reply's message replaces it then (or it goes).
void failed(const fnd::Error& error, const QString& progressText);

}  // namespace KRAccountSignIn
