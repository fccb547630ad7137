/*
 * Wraps Qt's hash functions; the text forms encode the raw bytes returned by their binary
 * counterparts. MD5 gives 16 bytes or 32 hex digits, SHA-1 gives 20 bytes or 40.
 */
#include "Platform/Foundation/Crypto.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace fnd {

QByteArray Crypto::md5(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Md5); }

QByteArray Crypto::sha1(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha1); }

QString Crypto::md5Hex(const QByteArray& data) { return QString::fromLatin1(md5(data).toHex()); }

QString Crypto::sha1Hex(const QByteArray& data) { return QString::fromLatin1(sha1(data).toHex()); }

QByteArray Crypto::hmacSha1(const QByteArray& key, const QByteArray& message) {
  // Qt takes the message first and the key second. Both are byte arrays, so swapping them would
  // still compile.
  return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1);
}

QString Crypto::hmacSha1Base64(const QByteArray& key, const QByteArray& message) {
  return QString::fromLatin1(hmacSha1(key, message).toBase64());
}

}  // namespace fnd
