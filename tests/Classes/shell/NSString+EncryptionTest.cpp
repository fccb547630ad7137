/*
 * Checks the MD5 and SHA-1 text digests against known values, including non-ASCII text and text
 * with a zero character inside.
 */
#include "Classes/shell/helpers/NSString+Encryption.h"

#include <gtest/gtest.h>

namespace {

TEST(NSStringEncryption, DigestsOfUtf8Text) {
  EXPECT_EQ(NSString_Encryption::md5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
  EXPECT_EQ(NSString_Encryption::sha1(QStringLiteral("abc")),
            QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
  EXPECT_EQ(NSString_Encryption::md5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
  // Four Chinese characters are twelve UTF-8 bytes, and all of them count.
  EXPECT_EQ(NSString_Encryption::sha1(QStringLiteral("你好世界")),
            QStringLiteral("dabaa5fe7c47fb21be902480a13013f16a1ab6eb"));
  EXPECT_EQ(NSString_Encryption::md5(QStringLiteral("你好世界")), QStringLiteral("65396ee4aad0b4f17aacd1c6112ee364"));
}

TEST(NSStringEncryption, Md5StopsAtTheFirstZeroByteSha1DoesNot) {
  const QString withZero = QStringLiteral("abc") + QChar(0) + QStringLiteral("def");
  // MD5 sees only the three bytes before the zero, so texts that differ after it share a digest.
  EXPECT_EQ(NSString_Encryption::md5(withZero), NSString_Encryption::md5(QStringLiteral("abc")));
  EXPECT_NE(NSString_Encryption::sha1(withZero), NSString_Encryption::sha1(QStringLiteral("abc")));
  // SHA-1 gives 20 bytes, written as two hex digits each, even with a zero in the input.
  EXPECT_EQ(NSString_Encryption::sha1(withZero).size(), 40);
}

}  // namespace
