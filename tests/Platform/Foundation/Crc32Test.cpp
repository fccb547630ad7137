/*
 * Checks CRC-32 results for known inputs, and that a checksum carried from one chunk into the next
 * equals the one-shot value.
 */
#include "Platform/Foundation/Crc32.h"

#include <gtest/gtest.h>

namespace {

TEST(Crc32, CheckValuesAndChunkedUpdate) {
  EXPECT_EQ(fnd::Crc32::checksum(QByteArray()), 0u);
  EXPECT_EQ(fnd::Crc32::checksum("123456789"), 0xCBF43926u);
  const QByteArray fox("The quick brown fox jumps over the lazy dog");
  EXPECT_EQ(fnd::Crc32::checksum(fox), 0x414FA339u);
  EXPECT_EQ(fnd::Crc32::update(fnd::Crc32::update(0, fox.left(10)), fox.mid(10)), 0x414FA339u);
}

}  // namespace
