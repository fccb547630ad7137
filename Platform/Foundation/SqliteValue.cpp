/*
 * Converts between SqliteValue and the Qt types around it. The static factories choose the kind of
 * value to hold for data coming from a QVariant or QJsonValue, and the to... methods switch on
 * type() to convert it back out, leaving the held value unchanged. A text may be held as a QString
 * or as UTF-8 bytes under the same type, so the conversions read it through toString(), which
 * handles both. Failure is not reported: text that does not read as a number gives 0.
 */
#include "Platform/Foundation/SqliteValue.h"

#include <cmath>
#include <limits>

namespace fnd {

SqliteValue SqliteValue::fromVariant(const QVariant& v) {
  if (!v.isValid() || v.isNull()) {
    return {};
  }
  switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return SqliteValue(v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      // Values above the signed range keep their 64 bits and come out negative:
      // 18446744073709551615 is stored as -1.
      return SqliteValue(static_cast<long long>(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
      // A whole double stays Real here, while fromJson() would make 2.0 the integer 2.
      return SqliteValue(v.toDouble());
    case QMetaType::QByteArray:
      return SqliteValue(v.toByteArray());
    case QMetaType::QJsonValue:
      return fromJson(v.toJsonValue());
    default:
      return SqliteValue(v.toString());
  }
}

SqliteValue SqliteValue::fromJson(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return {};
    case QJsonValue::Bool:
      return SqliteValue(v.toBool());
    case QJsonValue::Double: {
      // Whole numbers within a double's exact range give the same integer whichever way QJsonValue keeps them,
      // so only larger ones need to ask whether they are kept as integers (a QVariant costs on bulk writes).
      const double d = v.toDouble();
      const bool whole = std::isfinite(d) && std::trunc(d) == d;
      // The limit lies just below 2^53 (about 9.007e15), up to which a double holds each integer
      // exactly.
      if (whole && std::fabs(d) < 9.0e15) {
        return SqliteValue(static_cast<long long>(d));
      }
      // QJsonValue keeps 64-bit integers exactly; only a real fraction stays a double.
      const QVariant raw = v.toVariant();
      // For 9007199254740993 kept as an integer, d has already rounded to 9007199254740992; the
      // variant still has the exact digits.
      if (raw.typeId() == QMetaType::LongLong) {
        return SqliteValue(raw.toLongLong());
      }
      return SqliteValue(d);
    }
    case QJsonValue::String:
      return SqliteValue(v.toString());
    case QJsonValue::Array:
    case QJsonValue::Object:
      // Containers become null, not JSON text, so their contents are not carried over.
      break;
  }
  return {};
}

SqliteValue SqliteValue::fromUtf8(QByteArray utf8) {
  SqliteValue value;
  // The wrapper keeps these bytes apart from a plain QByteArray, which type() would report as a
  // Blob.
  value.value_ = Utf8{std::move(utf8)};
  return value;
}

SqliteValue SqliteValue::fromJsonAsUtf8(const QJsonValue& v) {
  if (v.isString()) {
    return fromUtf8(v.toString().toUtf8());
  }
  return fromJson(v);
}

std::int64_t SqliteValue::toInt64() const {
  switch (type()) {
    case Type::Null:
      return 0;
    case Type::Integer:
      return std::get<std::int64_t>(value_);
    case Type::Real: {
      const double d = std::get<double>(value_);
      if (!std::isfinite(d)) {
        return 0;
      }
      // Casting a double outside the 64-bit range is undefined, so values are clamped slightly
      // before the limits of about 9.223e18: 9.21e18 already gives the maximum. Below that the
      // cast drops the fraction, so -2.9 gives -2.
      if (d >= 9.2e18) {
        return std::numeric_limits<std::int64_t>::max();
      }
      if (d <= -9.2e18) {
        return std::numeric_limits<std::int64_t>::min();
      }
      return static_cast<std::int64_t>(d);
    }
    case Type::Text: {
      const QString t = toString().trimmed();
      bool ok = false;
      // Tried as an integer first, because a double would round long digit strings. " 12.7 " fails
      // here, is read as 12.7 and ends as 12.
      const qlonglong n = t.toLongLong(&ok);
      if (ok) {
        return n;
      }
      const double d = t.toDouble(&ok);
      return ok ? SqliteValue(d).toInt64() : 0;
    }
    case Type::Blob:
      return SqliteValue(QString::fromUtf8(std::get<QByteArray>(value_))).toInt64();
  }
  return 0;
}

double SqliteValue::toDouble() const {
  switch (type()) {
    case Type::Null:
      return 0;
    case Type::Integer:
      return static_cast<double>(std::get<std::int64_t>(value_));
    case Type::Real:
      return std::get<double>(value_);
    case Type::Text:
      return toString().trimmed().toDouble();
    case Type::Blob:
      return QString::fromUtf8(std::get<QByteArray>(value_)).trimmed().toDouble();
  }
  return 0;
}

QString SqliteValue::toString() const {
  switch (type()) {
    case Type::Null:
      return {};
    case Type::Integer:
      return QString::number(std::get<std::int64_t>(value_));
    case Type::Real:
      // 17 significant digits let the text read back as the same double, at the price of forms
      // like 0.10000000000000001 for 0.1.
      return QString::number(std::get<double>(value_), 'g', 17);
    case Type::Text:
      return text() != nullptr ? *text() : QString::fromUtf8(*utf8());
    case Type::Blob:
      return QString::fromUtf8(std::get<QByteArray>(value_));
  }
  return {};
}

QByteArray SqliteValue::toBlob() const {
  switch (type()) {
    case Type::Null:
      return {};
    case Type::Blob:
      return std::get<QByteArray>(value_);
    default:
      // Numbers give the bytes of their decimal text, so 42 becomes the two bytes "42".
      return toString().toUtf8();
  }
}

QVariant SqliteValue::toVariant() const {
  switch (type()) {
    case Type::Null:
      return {};
    case Type::Integer:
      return QVariant(static_cast<qlonglong>(std::get<std::int64_t>(value_)));
    case Type::Real:
      return QVariant(std::get<double>(value_));
    case Type::Text:
      return QVariant(toString());
    case Type::Blob:
      return QVariant(std::get<QByteArray>(value_));
  }
  return {};
}

QJsonValue SqliteValue::toJson() const {
  switch (type()) {
    case Type::Null:
      return QJsonValue(QJsonValue::Null);
    case Type::Integer:
      return QJsonValue(static_cast<qint64>(std::get<std::int64_t>(value_)));
    case Type::Real:
      return QJsonValue(std::get<double>(value_));
    case Type::Text:
      return QJsonValue(toString());
    case Type::Blob:
      // JSON has no binary type, so the bytes are decoded as UTF-8; invalid sequences become
      // replacement characters and cannot be recovered.
      return QJsonValue(QString::fromUtf8(std::get<QByteArray>(value_)));
  }
  return QJsonValue(QJsonValue::Null);
}

}  // namespace fnd
