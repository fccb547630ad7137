#pragma once

#include <QJsonValue>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <utility>

namespace fnd {

// A number that came from outside (JSON, a link, a page, a push) as an integer of type T. The fraction is
// dropped toward zero, as a cast would; NaN, the infinities and anything T cannot hold give nothing, where a cast
// would be undefined behaviour (and in practice hands on INT_MIN).
template <std::integral T>
[[nodiscard]] std::optional<T> integerFromDouble(double value) {
  if (std::isnan(value)) {
    return std::nullopt;
  }
  const double whole = std::trunc(value);
  // 2^digits is T's maximum plus one, exact as a double; for a signed T its negation is the exact minimum.
  const double end = std::ldexp(1.0, std::numeric_limits<T>::digits);
  const double lowest = std::numeric_limits<T>::is_signed ? -end : 0.0;
  if (!(whole >= lowest && whole < end)) {
    return std::nullopt;
  }
  return static_cast<T>(whole);
}

// For readers that must answer with some integer: NaN gives 0, and a number beyond T's range the nearest end.
template <std::integral T>
[[nodiscard]] T saturatingIntegerFromDouble(double value) {
  if (const auto exact = integerFromDouble<T>(value)) {
    return *exact;
  }
  if (std::isnan(value)) {
    return 0;
  }
  return value > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

// The same for a JSON value: only a number gives one.
template <std::integral T>
[[nodiscard]] std::optional<T> integerFromJson(const QJsonValue& value) {
  if (!value.isDouble()) {
    return std::nullopt;
  }
  // An integer stored exactly (beyond 2^53) stays exact.
  constexpr qint64 kAbsent = std::numeric_limits<qint64>::min();
  const qint64 exact = value.toInteger(kAbsent);
  if (exact != kAbsent && std::in_range<T>(exact)) {
    return static_cast<T>(exact);
  }
  return integerFromDouble<T>(value.toDouble());
}

}  // namespace fnd
