#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace fnd {

// Base64 in the standard alphabet and in the URL-safe one ("-" and "_" for "+" and "/"), always padded with
// "=": the cloud store's upload tokens are URL-safe with padding.
class Base64 final {
 public:
  [[nodiscard]] static QString encode(const QByteArray& data);
  [[nodiscard]] static QString encodeUrlSafe(const QByteArray& data);
  // Empty when the text holds anything outside the alphabet or is cut short.
  [[nodiscard]] static std::optional<QByteArray> decode(const QString& text);
  [[nodiscard]] static std::optional<QByteArray> decodeUrlSafe(const QString& text);
};

}  // namespace fnd
