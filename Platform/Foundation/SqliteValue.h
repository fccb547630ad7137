#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <variant>

namespace fnd {

// One value as SQLite stores it: null, a 64-bit integer, a double, a text or a blob. Bound parameters and
// result columns both use it, so nothing ever has to be formatted into a statement's text.
class SqliteValue final {
 public:
  enum class Type { Null, Integer, Real, Text, Blob };

  SqliteValue() = default;
  SqliteValue(std::nullptr_t) {}                                         // NOLINT(google-explicit-constructor)
  SqliteValue(int v) : value_(static_cast<std::int64_t>(v)) {}           // NOLINT
  SqliteValue(long v) : value_(static_cast<std::int64_t>(v)) {}          // NOLINT
  SqliteValue(long long v) : value_(static_cast<std::int64_t>(v)) {}     // NOLINT
  SqliteValue(unsigned v) : value_(static_cast<std::int64_t>(v)) {}      // NOLINT
  SqliteValue(bool v) : value_(static_cast<std::int64_t>(v ? 1 : 0)) {}  // NOLINT
  SqliteValue(double v) : value_(v) {}                                   // NOLINT
  SqliteValue(QString v) : value_(std::move(v)) {}                       // NOLINT
  SqliteValue(const char* v) : value_(QString::fromUtf8(v)) {}           // NOLINT
  SqliteValue(QByteArray v) : value_(std::move(v)) {}                    // NOLINT
  SqliteValue(const QJsonValue& v) : SqliteValue(fromJson(v)) {}         // NOLINT

  // Numbers become integers (doubles when they have a fraction), texts texts, byte arrays blobs,
  // null/invalid null; anything else is carried as its text form.
  [[nodiscard]] static SqliteValue fromVariant(const QVariant& v);
  // JSON null and undefined bind as SQL null; whole numbers as integers.
  [[nodiscard]] static SqliteValue fromJson(const QJsonValue& v);
  // A text held as the UTF-8 bytes a statement binds, so a value made ahead of the statement (on another thread)
  // costs the statement no conversion. It compares equal only to texts made the same way.
  [[nodiscard]] static SqliteValue fromUtf8(QByteArray utf8);
  // fromJson, with a text in that UTF-8 form.
  [[nodiscard]] static SqliteValue fromJsonAsUtf8(const QJsonValue& v);

  [[nodiscard]] Type type() const {
    return value_.index() == kUtf8Index ? Type::Text : static_cast<Type>(value_.index());
  }
  [[nodiscard]] bool isNull() const { return type() == Type::Null; }

  // Conversions follow SQLite's own: text that reads as a number gives that number, null gives 0 or "".
  [[nodiscard]] std::int64_t toInt64() const;
  [[nodiscard]] double toDouble() const;
  [[nodiscard]] QString toString() const;
  [[nodiscard]] QByteArray toBlob() const;

  // Null gives an invalid QVariant / a JSON null.
  [[nodiscard]] QVariant toVariant() const;
  [[nodiscard]] QJsonValue toJson() const;

  // The text or blob held, without a copy; null for any other type. A text made from UTF-8 answers only utf8().
  [[nodiscard]] const QString* text() const { return std::get_if<QString>(&value_); }
  [[nodiscard]] const QByteArray* utf8() const {
    const auto* held = std::get_if<Utf8>(&value_);
    return held != nullptr ? &held->bytes : nullptr;
  }
  [[nodiscard]] const QByteArray* blob() const { return std::get_if<QByteArray>(&value_); }

  bool operator==(const SqliteValue&) const = default;

 private:
  struct Utf8 {
    QByteArray bytes;
    bool operator==(const Utf8&) const = default;
  };
  static constexpr std::size_t kUtf8Index = 5;
  std::variant<std::monostate, std::int64_t, double, QString, QByteArray, Utf8> value_;
};

}  // namespace fnd
