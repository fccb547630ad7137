#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/ModelClass.h"

#include <QByteArray>
#include <QCborMap>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace fnd {

class ModelObject;

// Writes a keyed archive: a root object whose class encodes its values under named keys; nested objects are
// stored with their class name and their own encoding.
//
// Format (version 1): "KRKA", a 16-bit version, the payload's length (32 bits) and its CRC-32 (32 bits), all
// big-endian, then the payload: a CBOR value. An object is CBOR tag 27 over [class name, map of key to value];
// plain values keep their JSON kind (64-bit integers, doubles, texts, null, booleans, arrays, dictionaries).
class KeyedArchiver final {
 public:
  static constexpr quint16 kVersion = 1;
  inline static const QString kErrorDomain = QStringLiteral("KRKeyedArchiveErrorDomain");

  // A nil value (QJsonValue::Undefined) writes nothing; a JSON null is kept.
  void encodeObject(const QJsonValue& value, const QString& key);
  // A nested object by its class; an empty pointer writes nothing.
  void encodeObject(const ObjectPtr& object, const QString& key);
  void encodeObjects(const ObjectList& objects, const QString& key);
  void encodeBool(bool value, const QString& key);
  void encodeInteger(qint64 value, const QString& key);
  void encodeDouble(double value, const QString& key);

  [[nodiscard]] static QByteArray archivedDataWithRootObject(const ModelObject& root);
  // Writes the archive of `root` to `path` atomically (a temporary file renamed over the old one), readable
  // and writable by the owner only. On failure the old file stays as it was.
  [[nodiscard]] static std::optional<Error> archiveRootObject(const ModelObject& root, const QString& path);
  [[nodiscard]] static std::optional<Error> writeDataAtomically(const QByteArray& data, const QString& path);

 private:
  KeyedArchiver() = default;
  [[nodiscard]] static QCborValue encodeNested(const ModelObject& object);

  QCborMap values_;
};

}  // namespace fnd
