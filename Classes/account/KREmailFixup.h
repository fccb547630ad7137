#pragma once

#include <QString>

#include <functional>

// The account forms' offer to mend an address that Tools::checkEmailType rates 1 (a "www." prefix), 2 (a
// misspelt QQ mail domain) or 3 (a bare QQ number): an alert that says what is wrong, after which the mended
// address goes back into the form and nothing is sent until the user submits again. The QQ mail domain and the
// two messages that name it are configuration (section "email").
class KREmailFixup final {
 public:
  KREmailFixup() = delete;

  [[nodiscard]] static QString qqDomain();
  // The address mended for its rating; unchanged for any other rating.
  [[nodiscard]] static QString fixedEmail(const QString& text, int type);
  // Shows the alert for the text's rating and hands the mended address to `apply` when the alert closes
  // (whichever button closed it). False, with nothing shown, for a text that needs no mending.
  static bool offerFix(const QString& text, std::function<void(const QString& fixed)> apply);
};
