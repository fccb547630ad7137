/*
 * Computes the checksum by passing the bytes to zlib, with the result of each piece as the start
 * of the next. An empty chunk returns the checksum it was given.
 */
#include "Platform/Foundation/Crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace fnd {

std::uint32_t Crc32::update(std::uint32_t crc, const QByteArray& chunk) {
  uLong value = crc;
  const auto* bytes = reinterpret_cast<const Bytef*>(chunk.constData());
  qsizetype left = chunk.size();
  // zlib takes a 32-bit length; feed very large buffers in pieces.
  while (left > 0) {
    // With a 32-bit uInt, 5 GiB goes in as 4294967295 bytes and then 1073741825.
    const auto piece = static_cast<uInt>(std::min<qsizetype>(left, std::numeric_limits<uInt>::max()));
    value = ::crc32(value, bytes, piece);
    bytes += piece;
    left -= piece;
  }
  return static_cast<std::uint32_t>(value);
}

std::uint32_t Crc32::checksum(const QByteArray& data) { return update(0, data); }

}  // namespace fnd
