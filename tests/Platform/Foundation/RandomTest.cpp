/*
 * Checks the form and freshness of generated UUID texts and the range of uniform random numbers.
 */
#include "Platform/Foundation/Random.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

namespace {

TEST(Random, UuidTextIsUpperCaseVersion4AndFresh) {
  // The fixed 4 is the version digit, and 8, 9, A or B carries the variant bits 10.
  static const QRegularExpression shape(
      QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
  QSet<QString> seen;
  for (int i = 0; i < 100; ++i) {
    const QString uuid = fnd::Random::uuidString();
    EXPECT_TRUE(shape.match(uuid).hasMatch()) << uuid.toStdString();
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 100);
}

TEST(Random, UniformStaysBelowItsBoundAndCoversIt) {
  // No number lies below 0, so a bound of 0 is answered with 0.
  EXPECT_EQ(fnd::Random::uniform(0), 0u);
  EXPECT_EQ(fnd::Random::uniform(1), 0u);
  QSet<std::uint32_t> seen;
  // With 2000 draws, missing one of seven values by chance is practically impossible.
  for (int i = 0; i < 2000; ++i) {
    const auto v = fnd::Random::uniform(7);
    ASSERT_LT(v, 7u);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 7);
}

}  // namespace
