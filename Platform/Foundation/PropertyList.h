#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/FileManager.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace fnd {

// XML property lists as variants: dict = QVariantMap, array = QVariantList, string = QString,
// integer = qint64, real = double, true/false = bool, date = QDateTime (UTC, whole seconds),
// data = QByteArray. Writing refuses anything else (null, NaN, URLs, JSON values, ...), and then writes
// nothing at all.
class PropertyList final {
 public:
  static inline const QString kErrorDomain = QStringLiteral("fnd.plist");

  // Malformed or unknown content gives an empty result and an error with the line and column.
  [[nodiscard]] static std::optional<QVariant> read(QByteArrayView xml, Error* error = nullptr);
  [[nodiscard]] static std::optional<QVariant> readFile(const QString& path, Error* error = nullptr);

  [[nodiscard]] static std::optional<QByteArray> write(const QVariant& value, Error* error = nullptr);
  // Atomic: the file keeps its old contents unless the whole new list was written.
  static bool writeFile(const QVariant& value, const QString& path,
                        FileManager::Protection protection = FileManager::Protection::Default, Error* error = nullptr);

  // Entry for a fuzz target: reads raw bytes and round-trips what was read. False means a written list did
  // not read back the same.
  static bool fuzzOne(const std::uint8_t* data, std::size_t size);
};

}  // namespace fnd
