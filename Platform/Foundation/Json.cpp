#include "Platform/Foundation/Json.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fnd {
namespace {

Q_LOGGING_CATEGORY(lcJson, "korrin.json")

void reportError(Error* error, int code, const QString& message) {
  qCWarning(lcJson).noquote() << "JSON not read:" << message;
  if (error != nullptr) {
    *error = Error{Json::kErrorDomain, code, {{kLocalizedDescriptionKey, message}}};
  }
}

std::optional<QJsonValue> parseDocument(QByteArrayView utf8, Error* error) {
  QJsonParseError parseError{};
  const QByteArray bytes = QByteArray::fromRawData(utf8.data(), utf8.size());
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
  if (parseError.error != QJsonParseError::NoError || document.isNull()) {
    reportError(error, parseError.error,
                QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    return std::nullopt;
  }
  if (document.isObject()) {
    return QJsonValue(document.object());
  }
  return QJsonValue(document.array());
}

bool startsWithContainer(QByteArrayView utf8) {
  for (const char c : utf8) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      continue;
    }
    return c == '{' || c == '[';
  }
  return false;
}

std::optional<QJsonValue> parseFragment(QByteArrayView utf8, Error* error) {
  // A lone value is read as the single element of an array around it; "1,2" becomes two elements and
  // is refused, and a stray bracket leaves the whole unbalanced, so nothing outside one value gets in.
  QByteArray wrapped;
  wrapped.reserve(utf8.size() + 2);
  wrapped.append('[').append(utf8.data(), utf8.size()).append(']');
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(wrapped, &parseError);
  if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
    const int offset = std::max(0, parseError.offset - 1);
    reportError(error, parseError.error, QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(offset));
    return std::nullopt;
  }
  const QJsonArray array = document.array();
  if (array.size() != 1) {
    reportError(error, QJsonParseError::IllegalValue,
                array.isEmpty() ? QStringLiteral("no value") : QStringLiteral("more than one value"));
    return std::nullopt;
  }
  return array.first();
}

bool isIntegral(QMetaType::Type t) {
  switch (t) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<QJsonValue> Json::parse(QByteArrayView utf8, Mode mode, Error* error) {
  if (mode == Mode::AllowFragments && !startsWithContainer(utf8)) {
    return parseFragment(utf8, error);
  }
  return parseDocument(utf8, error);
}

std::optional<QJsonObject> Json::parseObject(QByteArrayView utf8, Error* error) {
  auto value = parse(utf8, Mode::Strict, error);
  if (!value) {
    return std::nullopt;
  }
  if (!value->isObject()) {
    reportError(error, QJsonParseError::IllegalValue, QStringLiteral("top level is not an object"));
    return std::nullopt;
  }
  return value->toObject();
}

std::optional<QJsonArray> Json::parseArray(QByteArrayView utf8, Error* error) {
  auto value = parse(utf8, Mode::Strict, error);
  if (!value) {
    return std::nullopt;
  }
  if (!value->isArray()) {
    reportError(error, QJsonParseError::IllegalValue, QStringLiteral("top level is not an array"));
    return std::nullopt;
  }
  return value->toArray();
}

QByteArray Json::write(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

QByteArray Json::write(const QJsonArray& array) { return QJsonDocument(array).toJson(QJsonDocument::Compact); }

QByteArray Json::write(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Object:
      return write(value.toObject());
    case QJsonValue::Array:
      return write(value.toArray());
    case QJsonValue::Undefined:
      return QByteArrayLiteral("null");
    default: {
      // Qt writes only documents; a scalar goes out as the inside of a one-element array, with the same
      // escaping and number format as everywhere else.
      const QByteArray wrapped = write(QJsonArray{value});
      return wrapped.mid(1, wrapped.size() - 2);
    }
  }
}

std::optional<QJsonValue> Json::fromVariant(const QVariant& value) {
  if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr) {
    return QJsonValue(QJsonValue::Null);
  }
  const auto type = static_cast<QMetaType::Type>(value.metaType().id());
  if (type == QMetaType::Bool) {
    return QJsonValue(value.toBool());
  }
  if (isIntegral(type)) {
    return QJsonValue(value.toLongLong());
  }
  if (type == QMetaType::ULongLong) {
    const qulonglong u = value.toULongLong();
    if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
      return std::nullopt;
    }
    return QJsonValue(static_cast<qint64>(u));
  }
  if (type == QMetaType::Double || type == QMetaType::Float) {
    const double d = value.toDouble();
    if (!std::isfinite(d)) {
      return std::nullopt;
    }
    return QJsonValue(d);
  }
  if (type == QMetaType::QString) {
    return QJsonValue(value.toString());
  }
  if (type == QMetaType::QStringList) {
    return QJsonValue(QJsonArray::fromStringList(value.toStringList()));
  }
  if (type == QMetaType::QVariantList) {
    QJsonArray array;
    for (const QVariant& element : value.toList()) {
      auto converted = fromVariant(element);
      if (!converted) return std::nullopt;
      array.append(*converted);
    }
    return QJsonValue(array);
  }
  if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
    QJsonObject object;
    const QVariantMap map = type == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
    const QVariantHash hash = type == QMetaType::QVariantHash ? value.toHash() : QVariantHash();
    auto add = [&object](const QString& key, const QVariant& element) {
      auto converted = fromVariant(element);
      if (!converted) return false;
      object.insert(key, *converted);
      return true;
    };
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
      if (!add(it.key(), it.value())) return std::nullopt;
    }
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
      if (!add(it.key(), it.value())) return std::nullopt;
    }
    return QJsonValue(object);
  }
  if (type == QMetaType::QJsonValue || type == QMetaType::QJsonObject || type == QMetaType::QJsonArray ||
      type == QMetaType::QJsonDocument) {
    QJsonValue json;
    if (type == QMetaType::QJsonValue) json = value.toJsonValue();
    if (type == QMetaType::QJsonObject) json = value.toJsonObject();
    if (type == QMetaType::QJsonArray) json = value.toJsonArray();
    if (type == QMetaType::QJsonDocument) {
      const QJsonDocument doc = value.toJsonDocument();
      json = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    if (json.isUndefined() || !isWritable(json)) return std::nullopt;
    return json;
  }
  return std::nullopt;
}

bool Json::isWritable(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Double:
      return std::isfinite(value.toDouble());
    case QJsonValue::Array:
      for (const QJsonValue& element : value.toArray()) {
        if (!isWritable(element)) return false;
      }
      return true;
    case QJsonValue::Object: {
      const QJsonObject object = value.toObject();
      for (auto it = object.begin(); it != object.end(); ++it) {
        if (!isWritable(it.value())) return false;
      }
      return true;
    }
    case QJsonValue::Undefined:
      return false;
    default:
      return true;
  }
}

std::optional<qint64> Json::toInt64(const QJsonValue& value) {
  if (!value.isDouble()) {
    return std::nullopt;
  }
  // toInteger answers exactly for stored integers and for doubles that hold a whole number in range.
  constexpr qint64 kSentinel = std::numeric_limits<qint64>::min();
  const qint64 n = value.toInteger(kSentinel);
  if (n == kSentinel && value.toInteger(0) != kSentinel) {
    return std::nullopt;
  }
  return n;
}

std::optional<QString> Json::toString(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

std::optional<bool> Json::toBool(const QJsonValue& value) {
  if (!value.isBool()) return std::nullopt;
  return value.toBool();
}

std::optional<double> Json::toDouble(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  return value.toDouble();
}

bool Json::fuzzOne(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const Mode mode : {Mode::Strict, Mode::AllowFragments}) {
    Error error;
    const auto value = parse(bytes, mode, &error);
    if (!value) {
      if (error.domain != kErrorDomain) return false;
      continue;
    }
    const auto again = parse(write(*value), Mode::AllowFragments);
    if (!again || *again != *value) {
      return false;
    }
  }
  return true;
}

}  // namespace fnd
