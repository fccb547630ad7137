#include "Platform/Foundation/Random.h"

#include <QRandomGenerator>
#include <QUuid>

namespace fnd {

std::uint32_t Random::next32() { return QRandomGenerator::system()->generate(); }

std::uint32_t Random::uniform(std::uint32_t upperBound) {
  if (upperBound == 0) {
    return 0;
  }
  // Rejection keeps every value equally likely: drop the low values that would wrap unevenly.
  const std::uint32_t floor = (0u - upperBound) % upperBound;
  std::uint32_t r = next32();
  while (r < floor) {
    r = next32();
  }
  return r % upperBound;
}

QString Random::uuidString() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

}  // namespace fnd
