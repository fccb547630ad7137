#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace fnd {

// JSON reading and compact writing over Qt's JSON values. Integers up to 64 bits stay exact both ways (ids
// above 2^53 are common in service replies); JSON null stays distinct from an absent member.
class Json final {
 public:
  enum class Mode {
    Strict,          // the top level must be an object or an array
    AllowFragments,  // any JSON value at the top level, as the phone platform's lenient reader allowed
  };

  static inline const QString kErrorDomain = QStringLiteral("fnd.json");

  // Parses UTF-8 bytes. Never throws or crashes, whatever the input: malformed text gives an empty result
  // and, when asked, an error whose description names the fault and its byte offset.
  [[nodiscard]] static std::optional<QJsonValue> parse(QByteArrayView utf8, Mode mode = Mode::Strict,
                                                       Error* error = nullptr);
  // The same, also refusing a top level of the other kind.
  [[nodiscard]] static std::optional<QJsonObject> parseObject(QByteArrayView utf8, Error* error = nullptr);
  [[nodiscard]] static std::optional<QJsonArray> parseArray(QByteArrayView utf8, Error* error = nullptr);

  // Compact UTF-8 with no blanks. Object members come out sorted by key (Qt keeps objects sorted); use
  // JsonOrderedObject where a reader depends on member order. Non-finite numbers are written as null.
  [[nodiscard]] static QByteArray write(const QJsonValue& value);
  [[nodiscard]] static QByteArray write(const QJsonObject& object);
  [[nodiscard]] static QByteArray write(const QJsonArray& array);

  // Converts collections built from variants, refusing anything JSON cannot hold: dates, data, URLs,
  // non-finite numbers, unsigned integers beyond 64-bit signed range, other types.
  [[nodiscard]] static std::optional<QJsonValue> fromVariant(const QVariant& value);
  // True when every number in the value is finite (Qt would quietly write NaN as null).
  [[nodiscard]] static bool isWritable(const QJsonValue& value);

  // The exact integer a number holds, if it holds one: 3 and 3.0 give 3, 3.5 and "3" give nothing.
  [[nodiscard]] static std::optional<qint64> toInt64(const QJsonValue& value);
  [[nodiscard]] static std::optional<QString> toString(const QJsonValue& value);
  [[nodiscard]] static std::optional<bool> toBool(const QJsonValue& value);
  [[nodiscard]] static std::optional<double> toDouble(const QJsonValue& value);

  // Entry for a fuzz target: parses raw bytes in both modes and round-trips what parsed. False means a
  // written value did not read back the same, which is a bug worth a crash report.
  static bool fuzzOne(const std::uint8_t* data, std::size_t size);
};

}  // namespace fnd
