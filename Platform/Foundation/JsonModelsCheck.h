#pragma once

#include "Platform/Foundation/ModelObject.h"

#include <QJsonValue>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fnd {

// Exact texts of values and models, for checking that the tree road and Qt's road give the same results:
// integers and doubles are told apart (1 and 1.0 differ), as are null, nil, texts and the kinds of containers.
class JsonModelsCheck final {
 public:
  [[nodiscard]] static QString describe(const QJsonValue& value);
  // The class name and every field of the class chain, base first, nested models in full (back-references
  // and anything past a depth of 32 are left out).
  [[nodiscard]] static QString describe(const ModelObject& object);

  // Entry for a fuzz target: whatever JsonTree reads, Qt must read too, to the same value. False is a bug.
  static bool fuzzOne(const std::uint8_t* data, std::size_t size);
};

}  // namespace fnd
