/*
 * Pins how doubles and JSON values turn into integers. The optional readers cut the fraction off
 * towards zero and answer nullopt when the result does not fit the target type, while the
 * saturating reader answers the nearest end of the type, and 0 for NaN. The JSON cases go through
 * a QJsonDocument parse, so the numbers arrive in the form Qt keeps them in.
 */
#include "Platform/Foundation/Numbers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(OutsideNumbers, BecomeIntegersOnlyWhenTheTypeHoldsThem) {
  struct Case {
    double value;
    std::optional<int> asInt;
    std::optional<qint64> asInt64;
    std::optional<std::uint16_t> asUnsigned16;
  };
  // The fraction is dropped before the range is judged: 2147483647.9 still fits an int, and -0.5
  // becomes 0 even for the unsigned type, whereas -2.9 becomes -2 and is refused there.
  const Case cases[] = {
      {0, 0, 0, 0},
      {-0.0, 0, 0, 0},
      {42, 42, 42, 42},
      {2.9, 2, 2, 2},
      {-2.9, -2, -2, std::nullopt},
      {-0.5, 0, 0, 0},
      {2147483647.0, 2147483647, 2147483647, std::nullopt},
      {2147483647.9, 2147483647, 2147483647, std::nullopt},
      {2147483648.0, std::nullopt, 2147483648LL, std::nullopt},
      {-2147483648.0, std::numeric_limits<int>::min(), -2147483648LL, std::nullopt},
      {-2147483649.0, std::nullopt, -2147483649LL, std::nullopt},
      {65535.5, 65535, 65535, 65535},
      {65536, 65536, 65536, std::nullopt},
      {9223372036854775807.0, std::nullopt, std::nullopt, std::nullopt},  // 2^63 as a double
      {-9223372036854775808.0, std::nullopt, std::numeric_limits<qint64>::min(), std::nullopt},
      {1e300, std::nullopt, std::nullopt, std::nullopt},
      {-1e300, std::nullopt, std::nullopt, std::nullopt},
      {kInf, std::nullopt, std::nullopt, std::nullopt},
      {-kInf, std::nullopt, std::nullopt, std::nullopt},
      {kNaN, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fnd::integerFromDouble<int>(c.value), c.asInt);
    EXPECT_EQ(fnd::integerFromDouble<qint64>(c.value), c.asInt64);
    EXPECT_EQ(fnd::integerFromDouble<std::uint16_t>(c.value), c.asUnsigned16);
  }
}

TEST(OutsideNumbers, SaturatingReadersAnswerTheNearestEnd) {
  // The literal 9223372036854775807.0 rounds up to 2^63, one past the largest qint64, so it has to
  // be clamped; casting it directly is undefined behaviour in C++.
  const std::pair<double, qint64> cases[] = {{2.9, 2},
                                             {-2.9, -2},
                                             {1e300, std::numeric_limits<qint64>::max()},
                                             {9223372036854775807.0, std::numeric_limits<qint64>::max()},
                                             {-1e300, std::numeric_limits<qint64>::min()},
                                             {kInf, std::numeric_limits<qint64>::max()},
                                             {-kInf, std::numeric_limits<qint64>::min()},
                                             {kNaN, 0}};
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(fnd::saturatingIntegerFromDouble<qint64>(value), expected) << value;
  }
  // A narrow unsigned type clamps at both of its ends: -1 lies below 0 and 300 above 255.
  EXPECT_EQ(fnd::saturatingIntegerFromDouble<std::uint8_t>(-1), 0);
  EXPECT_EQ(fnd::saturatingIntegerFromDouble<std::uint8_t>(300), 255);
}

TEST(OutsideNumbers, JsonKeepsWholeNumbersExactAndRefusesEverythingElse) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the value is lost if it passes
  // through a double on the way.
  const QJsonObject parsed = QJsonDocument::fromJson(
      R"({"big": 9007199254740993, "max": 9223372036854775807, "huge": 1e300, "frac": -7.75, "text": "12"})").object();
  EXPECT_EQ(fnd::integerFromJson<qint64>(parsed.value("big")), 9007199254740993LL);
  EXPECT_EQ(fnd::integerFromJson<qint64>(parsed.value("max")), std::numeric_limits<qint64>::max());
  EXPECT_EQ(fnd::integerFromJson<int>(parsed.value("max")), std::nullopt);
  EXPECT_EQ(fnd::integerFromJson<int>(parsed.value("huge")), std::nullopt);
  EXPECT_EQ(fnd::integerFromJson<int>(parsed.value("frac")), -7);
  EXPECT_EQ(fnd::integerFromJson<int>(parsed.value("text")), std::nullopt);
  // A missing key yields an undefined QJsonValue, which is refused just like the text "12" above.
  EXPECT_EQ(fnd::integerFromJson<int>(parsed.value("absent")), std::nullopt);
  // JSON text has no notation for NaN, so this value is built directly instead of parsed.
  EXPECT_EQ(fnd::integerFromJson<int>(QJsonValue(kNaN)), std::nullopt);
}

}  // namespace
