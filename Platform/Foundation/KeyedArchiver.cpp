/*
 * Collects an object's values in a CBOR map and turns the finished map into bytes for a file. An
 * object's encodeWithCoder fills an archiver through the encode methods, and nested objects go
 * back through encodeNested, so the recursion follows the object tree. The resulting payload gets
 * a fixed header, and the whole is then written through FileManager.
 */
#include "Platform/Foundation/KeyedArchiver.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/ModelObject.h"

#include <QCborArray>
#include <QCborValue>
#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace fnd {
namespace {

Error archiveError(long long code, const QString& text) {
  Error e;
  e.domain = KeyedArchiver::kErrorDomain;
  e.code = code;
  e.userInfo.insert(kLocalizedDescriptionKey, text);
  return e;
}

}  // namespace

void KeyedArchiver::encodeObject(const QJsonValue& value, const QString& key) {
  if (value.isUndefined()) {
    return;
  }
  values_.insert(key, QCborValue::fromJsonValue(value));
}

void KeyedArchiver::encodeObject(const ObjectPtr& object, const QString& key) {
  if (!object) {
    return;
  }
  values_.insert(key, encodeNested(*object));
}

void KeyedArchiver::encodeObjects(const ObjectList& objects, const QString& key) {
  QCborArray array;
  for (const ObjectPtr& o : objects) {
    // An empty pointer is kept as null, so the list keeps its length and the other objects their
    // positions.
    array.append(o ? encodeNested(*o) : QCborValue(QCborValue::Null));
  }
  values_.insert(key, array);
}

void KeyedArchiver::encodeBool(bool value, const QString& key) { values_.insert(key, value); }

void KeyedArchiver::encodeInteger(qint64 value, const QString& key) { values_.insert(key, value); }

void KeyedArchiver::encodeDouble(double value, const QString& key) { values_.insert(key, value); }

QCborValue KeyedArchiver::encodeNested(const ModelObject& object) {
  // Every object gets a fresh archiver, so equal key names in parent and child do not collide. No
  // record of earlier objects is kept: one reached by two pointers is encoded twice.
  KeyedArchiver nested;
  object.encodeWithCoder(nested);
  return QCborValue(QCborKnownTags(27), QCborArray{object.className(), nested.values_});
}

QByteArray KeyedArchiver::archivedDataWithRootObject(const ModelObject& root) {
  const QByteArray payload = encodeNested(root).toCbor();
  // The header takes 4 + 2 + 4 + 4 = 14 bytes, with the version at offset 4, the length at 6 and
  // the checksum at 10.
  QByteArray data(14, '\0');
  std::memcpy(data.data(), "KRKA", 4);
  qToBigEndian<quint16>(kVersion, data.data() + 4);
  qToBigEndian<quint32>(quint32(payload.size()), data.data() + 6);
  // The checksum covers the payload alone, not the header.
  const auto crc = quint32(crc32(0L, reinterpret_cast<const Bytef*>(payload.constData()), uInt(payload.size())));
  qToBigEndian<quint32>(crc, data.data() + 10);
  data.append(payload);
  return data;
}

std::optional<Error> KeyedArchiver::archiveRootObject(const ModelObject& root, const QString& path) {
  return writeDataAtomically(archivedDataWithRootObject(root), path);
}

std::optional<Error> KeyedArchiver::writeDataAtomically(const QByteArray& data, const QString& path) {
  Error error;
  if (!FileManager::writeAtomically(path, data, FileManager::Protection::OwnerOnly, &error)) {
    // The file error's description is passed on, while its domain and code are replaced by the
    // archiver's own.
    return archiveError(12, error.localizedDescription());
  }
  return std::nullopt;
}

}  // namespace fnd
