#include "Platform/Foundation/Localization.h"

namespace fnd {

QString Localization::localizedString(const QString& key, const QString& /*comment*/) { return key; }

QString Localization::localizedStringFromTable(const QString& key, const QString& /*table*/,
                                               const QString& /*comment*/) {
  return key;
}

QString Localization::localizedStringWithDefaultValue(const QString& key, const QString& /*table*/,
                                                      const QString& value, const QString& /*comment*/) {
  return value.isEmpty() ? key : value;
}

}  // namespace fnd
