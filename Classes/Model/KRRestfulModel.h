#pragma once

#include "Classes/Model/KRModel.h"

#include <QJsonObject>
#include <QJsonValue>

// Base of the service models: built from one JSON object of the service, turned back into a dictionary where
// a model is stored or sent. A value that is not a JSON object is read like nil.
class KRRestfulModel : public KRModel {
  FND_MODEL(KRRestfulModel, FND_NO_FIELDS)

  KRRestfulModel() = default;
  // Plain initialisation; the dictionary is ignored here.
  explicit KRRestfulModel(const QJsonValue& dictionary);

  // The stored or sent form. The base has none: an empty dictionary.
  [[nodiscard]] virtual QJsonObject toDictionary() const;
  // Every field with a JSON key, of this class and its bases, under its key (renamed fields under the
  // service's name); nil fields are left out, nulls kept.
  [[nodiscard]] QJsonObject toJSONObject() const { return writeJsonFields(); }
};
