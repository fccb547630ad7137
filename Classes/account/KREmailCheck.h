#pragma once

#include <QString>
#include <QStringList>

// The e-mail fix-ups of the sign-up and change-of-e-mail pages: a text that begins with "www.", a bare QQ number,
// or an address whose domain is a known misspelling of the QQ mail domain. The domain and its misspellings are
// configuration ("account": "qq_mail_domain", "qq_mail_misspellings"), with the usual ones when absent.
namespace KREmailCheck {

enum Type : int { Ordinary = 0, WwwPrefix = 1, MisspeltQQDomain = 2, QQNumber = 3 };

// The rating of a text as typed, in this order: "www." in front, a misspelt QQ domain after the at-sign, a whole
// text of 5 to 10 digits.
[[nodiscard]] Type checkEmailType(const QString& text);
// The text as the fix-up offered for its rating leaves it; an ordinary text stays as it is.
[[nodiscard]] QString fixed(const QString& text, Type type);

[[nodiscard]] QString qqMailDomain();
[[nodiscard]] QStringList qqMailMisspellings();

// The alert that offers a fix-up: title, message, and its buttons (the cancel button first when it has one).
struct Offer {
  QString title;
  QString message;
  QString cancel;
  QStringList others;
};
[[nodiscard]] Offer offerFor(Type type);

}  // namespace KREmailCheck
