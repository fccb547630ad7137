#pragma once

#include <QByteArray>
#include <QString>

namespace fnd {

// Digests and message authentication. Hex output is lower case, two digits per byte: the stored and sent
// formats (object names, cache keys, signatures) depend on it.
class Crypto final {
 public:
  [[nodiscard]] static QString md5Hex(const QByteArray& data);
  [[nodiscard]] static QString sha1Hex(const QByteArray& data);
  [[nodiscard]] static QByteArray md5(const QByteArray& data);
  [[nodiscard]] static QByteArray sha1(const QByteArray& data);

  // HMAC-SHA1 (RFC 2104): the raw 20-byte code, or that code in standard Base64.
  [[nodiscard]] static QByteArray hmacSha1(const QByteArray& key, const QByteArray& message);
  [[nodiscard]] static QString hmacSha1Base64(const QByteArray& key, const QByteArray& message);
};

}  // namespace fnd
