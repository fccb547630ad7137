#pragma once

#include <QJsonArray>
#include <QString>

#include <functional>
#include <optional>

// The signed-in account as the store needs it for its file name.
struct KRStoreAccount {
  QString userId;  // me's id as decimal text
  QString email;
  unsigned gender = 0;  // 1 male, 2 female
};

// What the store asks of the session, the shell and the service road. Left empty, each goes to the real piece
// (the account state, the toasts, the quote call); tests put their own in.
struct KRStoreHooks {
  // Empty while nobody is validly signed in.
  std::function<std::optional<KRStoreAccount>()> account;
  std::function<QString()> appVersion;
  std::function<void(const QString&)> showStatusToast;
  std::function<void(const QString&)> showSuccessToast;
  // Asks the service for quotes from a "yyyy-MM-dd" day; the callback gets the reply's "quotes" (on success
  // only).
  std::function<void(const QString& date, int count, std::function<void(const QJsonArray&)> done)> fetchQuotes;
};
