/*
 * Compares MD5, SHA-1 and HMAC-SHA1 results with known values. Plain digests are checked as
 * lowercase hex text, while hmacSha1 returns raw bytes that the test turns into hex and Base64
 * itself, so both forms are tied to one result.
 */
#include "Platform/Foundation/Crypto.h"

#include <gtest/gtest.h>

namespace {

struct DigestCase {
  const char* input;
  const char* md5;
  const char* sha1;
};

TEST(Crypto, PublishedDigestVectors) {
  // RFC 1321 appendix A.5 and FIPS 180 examples; nullptr where the document gives no value.
  const DigestCase cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"a", "0cc175b9c0f1b6a831c399e269772661", nullptr},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", nullptr},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", nullptr},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a", nullptr},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", nullptr, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
  };
  for (const auto& c : cases) {
    const QByteArray in(c.input);
    // A null expectation skips that algorithm, so one row can serve either digest or both.
    if (c.md5) {
      EXPECT_EQ(fnd::Crypto::md5Hex(in), QLatin1String(c.md5)) << c.input;
    }
    if (c.sha1) {
      EXPECT_EQ(fnd::Crypto::sha1Hex(in), QLatin1String(c.sha1)) << c.input;
    }
  }
}

TEST(Crypto, NonAsciiTextHashesAllItsUtf8Bytes) {
  const QByteArray utf8 = QStringLiteral("你好世界").toUtf8();
  // Four characters of three UTF-8 bytes each make 12; another size would mean the literal was
  // decoded wrongly and the digests below would test other input.
  ASSERT_EQ(utf8.size(), 12);
  EXPECT_EQ(fnd::Crypto::sha1Hex(utf8), QStringLiteral("dabaa5fe7c47fb21be902480a13013f16a1ab6eb"));
  EXPECT_EQ(fnd::Crypto::md5Hex(utf8), QStringLiteral("65396ee4aad0b4f17aacd1c6112ee364"));
}

TEST(Crypto, HmacSha1Rfc2202Vectors) {
  struct Case {
    QByteArray key;
    QByteArray data;
    const char* hex;
  };
  // The 80-byte key exceeds SHA-1's 64-byte block, so HMAC hashes it first; the shorter keys are
  // padded with zeros instead.
  const Case cases[] = {
      {QByteArray(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {QByteArray(20, '\xaa'), QByteArray(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
  };
  for (const auto& c : cases) {
    const QByteArray mac = fnd::Crypto::hmacSha1(c.key, c.data);
    EXPECT_EQ(mac.toHex(), QByteArray(c.hex));
    // The Base64 form encodes the raw 20 MAC bytes, not their hex text.
    EXPECT_EQ(fnd::Crypto::hmacSha1Base64(c.key, c.data), QString::fromLatin1(mac.toBase64()));
  }
}

}  // namespace
