#pragma once

#include "Platform/UI/Input/AutocompleteTextField.h"

#include <QStringList>

// The e-mail field of the account screens: once an at-sign is typed it proposes the rest of a mail domain. It
// is its own completion source.
class KREmailAutocompleteTextField : public ui::AutocompleteTextField, public ui::AutocompleteDataSource {
 public:
  using Ptr = std::shared_ptr<KREmailAutocompleteTextField>;
  using ui::AutocompleteTextField::AutocompleteTextField;

  // In order of preference: an earlier domain wins over a later one, and the first is what a bare at-sign
  // completes to.
  [[nodiscard]] const QStringList& emailDomains() const { return emailDomains_; }
  void setEmailDomains(const QStringList& domains) { emailDomains_ = domains; }
  [[nodiscard]] static const QStringList& defaultEmailDomains();

  void setupAutocompleteTextField() override;

  // The rest of the first domain that begins with what follows the text's only at-sign; "" when the text has
  // no at-sign or more than one, or no domain fits.
  [[nodiscard]] QString completionForPrefix(ui::AutocompleteTextField& textField, const QString& prefix,
                                            bool ignoreCase) override;

 private:
  QStringList emailDomains_;
};
