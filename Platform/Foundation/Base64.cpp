#include "Platform/Foundation/Base64.h"

namespace fnd {
namespace {

std::optional<QByteArray> decodeWith(const QString& text, QByteArray::Base64Options alphabet) {
  // Padded text only: a length that is not a multiple of four was cut short.
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  const QByteArray ascii = text.toLatin1();
  // toLatin1 turns anything outside Latin-1 into '?', which the strict decoder below rejects.
  auto result = QByteArray::fromBase64Encoding(ascii, alphabet | QByteArray::AbortOnBase64DecodingErrors);
  if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
    return std::nullopt;
  }
  return result.decoded;
}

}  // namespace

QString Base64::encode(const QByteArray& data) { return QString::fromLatin1(data.toBase64()); }

QString Base64::encodeUrlSafe(const QByteArray& data) {
  return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding));
}

std::optional<QByteArray> Base64::decode(const QString& text) { return decodeWith(text, QByteArray::Base64Encoding); }

std::optional<QByteArray> Base64::decodeUrlSafe(const QString& text) {
  return decodeWith(text, QByteArray::Base64UrlEncoding);
}

}  // namespace fnd
