#pragma once

#include <QString>

// Digests of texts, as lower-case hex. These feed stored and sent formats (object names, cache file names,
// the store's file name, passwords), so the bytes hashed are fixed: see each function.
namespace NSString_Encryption {

// SHA-1 of all the text's UTF-8 bytes; 40 characters.
[[nodiscard]] QString sha1(const QString& text);
// MD5 of the text's UTF-8 bytes up to the first zero byte; 32 characters.
[[nodiscard]] QString md5(const QString& text);

}  // namespace NSString_Encryption
