#pragma once

#include <QString>

#include <cstdint>

namespace fnd {

// Random numbers from the system's cryptographic source, and UUID texts.
class Random final {
 public:
  // Uniform over the full 32-bit range.
  [[nodiscard]] static std::uint32_t next32();
  // Uniform in [0, upperBound) without modulo bias; 0 for an upper bound of 0.
  [[nodiscard]] static std::uint32_t uniform(std::uint32_t upperBound);
  // A version-4 UUID as 36 upper-case characters, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
  [[nodiscard]] static QString uuidString();
};

}  // namespace fnd
