#pragma once

#include "Platform/Foundation/ModelObject.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Base of every model: one reflective view of the fields a class declares itself, codable and copyable.
// The copy carries every field (a copy that dropped them would be an empty record).
class KRModel : public fnd::ModelObject {
  FND_MODEL(KRModel, FND_NO_FIELDS)

  KRModel() = default;

  // The declared fields of the receiver's own class, in order: texts and numbers as they are, nested models
  // as their own dictionaries, arrays unchanged, anything else (nil and JSON null included) as "".
  // `representable` turns false when an array holds models, which JSON cannot show.
  [[nodiscard]] QJsonObject getDictionary(bool* representable = nullptr) const;
  // The same walk, but nil, null, dictionaries and other values are left out; nested models give their brief form.
  [[nodiscard]] QJsonObject getBriefDictionary() const;
  // Compact JSON of getDictionary; nothing when that holds what JSON cannot represent.
  [[nodiscard]] virtual std::optional<QString> description() const;
  void printModel() const;
};
