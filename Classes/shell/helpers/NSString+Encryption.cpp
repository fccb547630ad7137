#include "Classes/shell/helpers/NSString+Encryption.h"

#include "Platform/Foundation/Crypto.h"

namespace NSString_Encryption {

QString sha1(const QString& text) { return fnd::Crypto::sha1Hex(text.toUtf8()); }

QString md5(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  // The digest has always stopped at a zero byte; stored names depend on it.
  const auto zero = utf8.indexOf('\0');
  if (zero >= 0) utf8.truncate(zero);
  return fnd::Crypto::md5Hex(utf8);
}

}  // namespace NSString_Encryption
