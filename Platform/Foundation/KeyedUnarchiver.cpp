#include "Platform/Foundation/KeyedUnarchiver.h"

#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/ModelObject.h"
#include "Platform/Foundation/Numbers.h"

#include <QCborArray>
#include <QCborValue>
#include <QFile>
#include <QtEndian>

#include <zlib.h>

namespace fnd {
namespace {

constexpr int kMaxDepth = 64;

void fail(std::optional<Error>* error, long long code, const QString& text) {
  if (error == nullptr) {
    return;
  }
  Error e;
  e.domain = KeyedArchiver::kErrorDomain;
  e.code = code;
  e.userInfo.insert(kLocalizedDescriptionKey, text);
  *error = e;
}

bool isObjectValue(const QCborValue& v) { return v.isTag() && v.tag() == QCborTag(QCborKnownTags(27)); }

}  // namespace

bool KeyedUnarchiver::containsValueForKey(const QString& key) const { return values_.contains(key); }

QJsonValue KeyedUnarchiver::decodeObjectForKey(const QString& key) const {
  const QCborValue v = values_.value(key);
  if (v.isUndefined() || isObjectValue(v)) {
    return QJsonValue(QJsonValue::Undefined);
  }
  return v.toJsonValue();
}

ObjectPtr KeyedUnarchiver::decodeObjectOfClass(const ClassInfo& expected, const QString& key) const {
  return decodeNested(expected, values_.value(key), depth_ + 1);
}

ObjectList KeyedUnarchiver::decodeObjectsOfClass(const ClassInfo& expected, const QString& key) const {
  ObjectList list;
  const QCborValue v = values_.value(key);
  if (!v.isArray()) {
    return list;
  }
  for (const QCborValue& e : v.toArray()) {
    if (ObjectPtr o = decodeNested(expected, e, depth_ + 1)) {
      list.push_back(std::move(o));
    }
  }
  return list;
}

bool KeyedUnarchiver::decodeBoolForKey(const QString& key) const {
  const QCborValue v = values_.value(key);
  return v.isBool() ? v.toBool() : v.toInteger() != 0;
}

qint64 KeyedUnarchiver::decodeIntegerForKey(const QString& key) const {
  const QCborValue v = values_.value(key);
  return v.isDouble() ? saturatingIntegerFromDouble<qint64>(v.toDouble()) : v.toInteger();
}

double KeyedUnarchiver::decodeDoubleForKey(const QString& key) const { return values_.value(key).toDouble(); }

ObjectPtr KeyedUnarchiver::decodeNested(const ClassInfo& expected, const QCborValue& value, int depth) {
  if (depth > kMaxDepth || !isObjectValue(value)) {
    return nullptr;
  }
  const QCborArray parts = value.taggedValue().toArray();
  if (parts.size() != 2 || !parts.at(0).isString() || !parts.at(1).isMap()) {
    return nullptr;
  }
  const QString name = parts.at(0).toString();
  const ClassInfo* cls = name == expected.name() ? &expected : ClassInfo::named(name);
  if (cls == nullptr || !cls->isKindOf(expected)) {
    return nullptr;
  }
  ObjectPtr object = cls->make();
  KeyedUnarchiver nested(parts.at(1).toMap(), depth);
  object->initWithCoder(nested);
  return object;
}

ObjectPtr KeyedUnarchiver::unarchiveObjectWithData(const ClassInfo& expected, const QByteArray& data,
                                                   std::optional<Error>* error) {
  if (data.size() < 14 || !data.startsWith("KRKA")) {
    fail(error, 2, QStringLiteral("not a keyed archive"));
    return nullptr;
  }
  const auto version = qFromBigEndian<quint16>(data.constData() + 4);
  if (version != KeyedArchiver::kVersion) {
    fail(error, 3, QStringLiteral("unsupported keyed archive version %1").arg(version));
    return nullptr;
  }
  const auto length = qFromBigEndian<quint32>(data.constData() + 6);
  if (quint64(data.size()) - 14 != length) {
    fail(error, 4,
         QStringLiteral("keyed archive truncated or padded: %1 payload bytes, %2 expected")
             .arg(data.size() - 14)
             .arg(length));
    return nullptr;
  }
  const auto crc = qFromBigEndian<quint32>(data.constData() + 10);
  const auto actual = quint32(crc32(0L, reinterpret_cast<const Bytef*>(data.constData() + 14), uInt(length)));
  if (crc != actual) {
    fail(error, 5, QStringLiteral("keyed archive corrupt (checksum mismatch)"));
    return nullptr;
  }
  QCborParserError parseError;
  const QCborValue root = QCborValue::fromCbor(data.mid(14), &parseError);
  if (parseError.error != QCborError::NoError) {
    fail(error, 6, QStringLiteral("keyed archive malformed: %1").arg(parseError.errorString()));
    return nullptr;
  }
  ObjectPtr object = decodeNested(expected, root, 0);
  if (!object) {
    fail(error, 7, QStringLiteral("keyed archive does not hold a %1").arg(expected.name()));
  }
  return object;
}

ObjectPtr KeyedUnarchiver::unarchiveObjectWithFile(const ClassInfo& expected, const QString& path,
                                                   std::optional<Error>* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    fail(error, 1, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return nullptr;
  }
  return unarchiveObjectWithData(expected, file.readAll(), error);
}

}  // namespace fnd
