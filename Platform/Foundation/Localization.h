#pragma once

#include <QString>

namespace fnd {

// Look-up of user-visible texts. The program ships its texts in place, so the look-up is the identity: the key
// comes back (or the default value, when one is given). Table names are accepted and have no effect.
class Localization final {
 public:
  [[nodiscard]] static QString localizedString(const QString& key, const QString& comment = {});
  [[nodiscard]] static QString localizedStringFromTable(const QString& key, const QString& table,
                                                        const QString& comment = {});
  [[nodiscard]] static QString localizedStringWithDefaultValue(const QString& key, const QString& table,
                                                               const QString& value, const QString& comment = {});
};

}  // namespace fnd
