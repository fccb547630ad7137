#pragma once

#include <QByteArray>

#include <cstdint>

namespace fnd {

// CRC-32 as zip and PNG use it (IEEE 802.3 polynomial, reflected, initial and final XOR 0xFFFFFFFF).
class Crc32 final {
 public:
  [[nodiscard]] static std::uint32_t checksum(const QByteArray& data);
  // Continues a running checksum over the next chunk; start from 0.
  [[nodiscard]] static std::uint32_t update(std::uint32_t crc, const QByteArray& chunk);
};

}  // namespace fnd
