/*
 * Checks JSON parsing into maps and lists and compact writing back to text. Both directions return
 * an optional, so a wrong top-level kind, malformed text or a value JSON cannot hold gives an
 * absent result, not a partial one. The fixture mutes the warnings of one logging category around
 * each test.
 */
#include "Classes/shell/helpers/NSArray+JSON.h"
#include "Classes/shell/helpers/NSDictionary+JSON.h"
#include "Classes/shell/helpers/NSString+JSON.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLoggingCategory>

#include <limits>

namespace {

class JsonCategories : public ::testing::Test {
 protected:
  void SetUp() override { QLoggingCategory::setFilterRules(QStringLiteral("korrin.json.warning=false")); }
  // Filter rules apply to the whole process, so they are cleared before other tests run.
  void TearDown() override { QLoggingCategory::setFilterRules(QString()); }
};

TEST_F(JsonCategories, TextIntoCollectionsOfTheRightKindOnly) {
  const auto dict = NSString_JSON::toDicationary(QStringLiteral(R"({"id":9007199254740993,"name":"小明"})"));
  ASSERT_TRUE(dict.has_value());
  // This is 2^53 + 1, which a double cannot hold; passing through one would give 9007199254740992.
  EXPECT_EQ(dict->value(QStringLiteral("id")).toInteger(), 9007199254740993LL);
  EXPECT_EQ(dict->value(QStringLiteral("name")).toString(), QStringLiteral("小明"));
  EXPECT_EQ(NSString_JSON::toArray(QStringLiteral("[1,[2]]"))->size(), 2);

  EXPECT_FALSE(NSString_JSON::toDicationary(QStringLiteral("[1,2]")).has_value());
  EXPECT_FALSE(NSString_JSON::toArray(QStringLiteral(R"({"a":1})")).has_value());
  // The bare number and the quoted string are valid JSON, but neither is an object or an array.
  for (const char* bad : {"", "{", "not json", "1", "\"text\"", "{\"a\":}"}) {
    EXPECT_FALSE(NSString_JSON::toDicationary(QString::fromUtf8(bad)).has_value()) << bad;
    EXPECT_FALSE(NSString_JSON::toArray(QString::fromUtf8(bad)).has_value()) << bad;
  }
}

TEST_F(JsonCategories, CollectionsIntoCompactText) {
  const QVariantMap dict{{QStringLiteral("text"), QStringLiteral("你好 world")},
                         {QStringLiteral("list"), QVariantList{1, 2.5, true, QVariant()}},
                         {QStringLiteral("id"), qint64(9007199254740993LL)}};
  // QVariantMap keeps its keys sorted, so id comes first although text was listed first.
  EXPECT_EQ(NSDictionary_JSON::toJSONString(dict),
            QStringLiteral(R"({"id":9007199254740993,"list":[1,2.5,true,null],"text":"你好 world"})"));
  EXPECT_EQ(NSArray_JSON::toJSONString(QVariantList{QStringLiteral("a"), QVariantMap{}}),
            QStringLiteral(R"(["a",{}])"));
  EXPECT_EQ(NSDictionary_JSON::toJSONString(QJsonObject{{QStringLiteral("k"), 1}}), QStringLiteral(R"({"k":1})"));
  EXPECT_EQ(NSArray_JSON::toJSONString(QJsonArray{1, QStringLiteral("x")}), QStringLiteral(R"([1,"x"])"));

  const QVariantMap withDate{{QStringLiteral("when"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC)}};
  EXPECT_FALSE(NSDictionary_JSON::toJSONString(withDate).has_value());
  // The date sits inside a map inside a list, so the check must reach nested values.
  EXPECT_FALSE(NSArray_JSON::toJSONString(QVariantList{withDate}).has_value());
  EXPECT_FALSE(NSArray_JSON::toJSONString(QVariantList{QByteArray("raw")}).has_value());
  EXPECT_FALSE(NSArray_JSON::toJSONString(QJsonArray{std::numeric_limits<double>::infinity()}).has_value());
}

}  // namespace
