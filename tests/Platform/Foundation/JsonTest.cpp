/*
 * Pins down how JSON text, Qt values and variants convert into each other. Most tests parse a
 * literal or build a value, read it back through the typed readers, and compare the written bytes,
 * so both the value and its exact spelling are held fixed. The refusal tests check that bad input
 * gives an empty optional, and some also check the error filled in through the pointer argument.
 * The last test feeds thousands of mutated texts to the fuzz entry point and expects its
 * round-trip check to hold for each.
 */
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonOrderedObject.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <limits>

namespace {

using fnd::Json;

class JsonTest : public ::testing::Test {
 protected:
  // Filter rules belong to the whole process, not to the fixture, so TearDown has to replace them
  // or the muted category would stay muted for tests that run later.
  void SetUp() override { QLoggingCategory::setFilterRules(QStringLiteral("korrin.json.warning=false")); }
  void TearDown() override { QLoggingCategory::setFilterRules(QString()); }
};

TEST_F(JsonTest, SixtyFourBitIntegersSurviveParseAndWrite) {
  // 9007199254740993 is 2^53 + 1, the first positive integer a double cannot hold; a detour
  // through double would give 9007199254740992. The keys stand in alphabetical order because
  // QJsonObject sorts them, which lets the written bytes be compared with the input directly.
  const QByteArray text = R"({"id":9007199254740993,"max":9223372036854775807,"min":-9223372036854775808})";
  const auto object = Json::parseObject(text);
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(Json::toInt64(object->value(QStringLiteral("id"))), 9007199254740993LL);
  EXPECT_EQ(Json::toInt64(object->value(QStringLiteral("max"))), std::numeric_limits<qint64>::max());
  EXPECT_EQ(Json::toInt64(object->value(QStringLiteral("min"))), std::numeric_limits<qint64>::min());
  EXPECT_EQ(Json::write(*object), text);

  const auto fromVariant = Json::fromVariant(QVariantMap{{QStringLiteral("id"), qint64(9007199254740993LL)}});
  ASSERT_TRUE(fromVariant.has_value());
  EXPECT_EQ(Json::write(*fromVariant), QByteArray(R"({"id":9007199254740993})"));
}

TEST_F(JsonTest, TypedReadsAnswerOnlyForTheirKind) {
  const auto array = Json::parseArray(R"([3, 3.0, 3.5, "3", true, null, 1e300])");
  ASSERT_TRUE(array.has_value());
  const QJsonArray& a = *array;
  // Whole numbers answer as integers however they are spelled, so 3 and 3.0 both give 3, while 3.5
  // gives nothing rather than a rounded value. 1e300 is whole too but far above the qint64 range,
  // so it is refused instead of clamped.
  EXPECT_EQ(Json::toInt64(a[0]), 3);
  EXPECT_EQ(Json::toInt64(a[1]), 3);
  EXPECT_FALSE(Json::toInt64(a[2]).has_value());
  EXPECT_FALSE(Json::toInt64(a[3]).has_value());
  EXPECT_FALSE(Json::toInt64(a[6]).has_value());
  EXPECT_EQ(Json::toString(a[3]), QStringLiteral("3"));
  EXPECT_FALSE(Json::toString(a[0]).has_value());
  EXPECT_EQ(Json::toBool(a[4]), true);
  EXPECT_FALSE(Json::toBool(a[0]).has_value());
  EXPECT_EQ(Json::toDouble(a[2]), 3.5);
  EXPECT_TRUE(a[5].isNull());
  EXPECT_FALSE(Json::toString(a[5]).has_value());
}

TEST_F(JsonTest, MalformedInputGivesAnErrorNeverACrash) {
  // A parser that recursed once per bracket without a limit could run out of stack on 100000 open
  // brackets; here the input has to come back as an ordinary error.
  const QByteArray deep(100000, '[');
  // The last entry passes its length of 4 explicitly, because building a QByteArray from a plain
  // literal would stop at the zero byte and test "[1" instead.
  const QByteArray cases[] = {
      "",        "   ",     "{",    "[1,]", R"({"a"})", "[1] x",       "\xff\xfe",   "[\"\xc3\"]",          "[NaN]",
      "[1e400]", "{'a':1}", "[01]", deep,   "nul",      "[\"\\u12\"]", "{\"a\":1,}", QByteArray("[1\0]", 4)};
  for (const QByteArray& input : cases) {
    for (const auto mode : {Json::Mode::Strict, Json::Mode::AllowFragments}) {
      fnd::Error error;
      // The message is cut to 20 bytes so that a failure on the deeply nested case does not print
      // all 100000 brackets.
      EXPECT_FALSE(Json::parse(input, mode, &error).has_value()) << input.left(20).toStdString();
      EXPECT_EQ(error.domain, Json::kErrorDomain);
      EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
  }
}

TEST_F(JsonTest, FragmentsOnlyInLenientMode) {
  struct Case {
    QByteArray text;
    QJsonValue expected;
  };
  const Case good[] = {{"1", QJsonValue(1)},
                       {" \"s\" ", QJsonValue(QStringLiteral("s"))},
                       {"null", QJsonValue(QJsonValue::Null)},
                       {"true", QJsonValue(true)},
                       {"-2.5", QJsonValue(-2.5)},
                       {"9007199254740993", QJsonValue(qint64(9007199254740993LL))}};
  for (const auto& c : good) {
    // Called without a mode, parse is strict and accepts just an array or object at the top level,
    // so each fragment must fail here before it passes below.
    EXPECT_FALSE(Json::parse(c.text).has_value()) << c.text.toStdString();
    const auto value = Json::parse(c.text, Json::Mode::AllowFragments);
    ASSERT_TRUE(value.has_value()) << c.text.toStdString();
    EXPECT_EQ(*value, c.expected);
  }
  // Nothing beyond one value slips through the lenient path.
  for (const QByteArray bad : {"1,2", "1]", "]", "1],[2", "1 2", "\"a\" ]["}) {
    // If fragments were read by simply putting brackets around the text, "1,2" would turn into the
    // valid array [1,2]. Such inputs must fail, since a fragment is exactly one value.
    EXPECT_FALSE(Json::parse(bad, Json::Mode::AllowFragments).has_value()) << bad.toStdString();
  }
  EXPECT_TRUE(Json::parse("[1,2]", Json::Mode::AllowFragments)->isArray());
}

TEST_F(JsonTest, ParseObjectAndArrayRefuseTheOtherKind) {
  fnd::Error error;
  EXPECT_FALSE(Json::parseObject("[1]", &error).has_value());
  EXPECT_FALSE(error.localizedDescription().isEmpty());
  EXPECT_FALSE(Json::parseArray("{}").has_value());
  EXPECT_TRUE(Json::parseArray("[]").has_value());
}

TEST_F(JsonTest, CompactWritingHasNoBlanksAndKeepsUtf8) {
  const auto value = Json::parse(R"( { "b" : [ 1 , 2.5 , "中文 a/b" ] , "a" : { "x" : null } } )");
  ASSERT_TRUE(value.has_value());
  // Blanks between tokens go, but the one inside the string stays, the slash is not escaped and
  // the Chinese text remains raw UTF-8. "a" comes before "b" because the object sorts its keys,
  // whatever order the input had.
  EXPECT_EQ(Json::write(*value), QByteArray(R"({"a":{"x":null},"b":[1,2.5,"中文 a/b"]})"));
  EXPECT_EQ(Json::write(QJsonValue(QStringLiteral("q\"\n"))), QByteArray(R"("q\"\n")"));
  EXPECT_EQ(Json::write(QJsonValue(7)), QByteArray("7"));
  EXPECT_EQ(Json::write(QJsonValue()), QByteArray("null"));
}

TEST_F(JsonTest, FromVariantRefusesWhatJsonCannotHold) {
  // One unsuitable value refuses the whole tree, as the date nested inside a list and a map shows.
  // The unsigned maximum 18446744073709551615 is refused because it lies above the qint64 range.
  const QVariant refused[] = {
      QVariant(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)),
      QVariant(QByteArray("data")),
      QVariant(std::numeric_limits<double>::quiet_NaN()),
      QVariant(std::numeric_limits<double>::infinity()),
      QVariant(QVariantList{1, QVariantMap{{QStringLiteral("when"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC)}}}),
      QVariant(std::numeric_limits<qulonglong>::max()),
      QVariant::fromValue(QJsonValue(std::numeric_limits<double>::quiet_NaN())),
  };
  for (const QVariant& v : refused) {
    EXPECT_FALSE(Json::fromVariant(v).has_value()) << v.typeName();
  }
  // An invalid QVariant becomes null instead of being refused. 0.5 is exact in binary, so the
  // float prints as 0.5 with no stray digits after widening to double.
  const auto ok = Json::fromVariant(QVariantMap{{QStringLiteral("n"), QVariant()},
                                                {QStringLiteral("l"), QStringList{QStringLiteral("x")}},
                                                {QStringLiteral("h"), QVariantHash{{QStringLiteral("k"), false}}},
                                                {QStringLiteral("f"), 0.5f}});
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(Json::write(*ok), QByteArray(R"({"f":0.5,"h":{"k":false},"l":["x"],"n":null})"));
}

TEST_F(JsonTest, OrderedObjectKeepsInsertionOrder) {
  fnd::JsonOrderedObject status{{QStringLiteral("z"), 1}, {QStringLiteral("a"), QStringLiteral("b")}};
  fnd::JsonOrderedObject ext;
  ext.insert(QStringLiteral("type"), 3).insert(QStringLiteral("status"), status);
  ext.insert(QStringLiteral("id"), qint64(9007199254740993LL));
  ext.insert(QStringLiteral("type"), 4);  // replaced in place
  const QByteArray text = ext.toJson();
  EXPECT_EQ(text, QByteArray(R"({"type":4,"status":{"z":1,"a":"b"},"id":9007199254740993})"));
  // Comparing as QJsonObject ignores member order, so this checks content alone; the byte
  // comparison above is what proves the order. An empty optional would compare unequal, so a
  // failed parse fails here too.
  EXPECT_EQ(Json::parseObject(text), ext.toObject());
  EXPECT_TRUE(ext.remove(QStringLiteral("status")));
  EXPECT_EQ(ext.keys(), (QStringList{QStringLiteral("type"), QStringLiteral("id")}));
  EXPECT_EQ(fnd::JsonOrderedObject().toJson(), QByteArray("{}"));
}

TEST_F(JsonTest, FuzzEntryRoundTripsMutatedInput) {
  const QByteArray seed = R"({"a":[1,-2.5e3,"x\u00e9\ud83d\ude00",true,null,{"b":{}}],"c":9007199254740993})";
  // The fixed seed gives the same sequence of mutations on each run, so a failing input can be
  // reproduced.
  QRandomGenerator rng(12345);
  for (int i = 0; i < 3000; ++i) {
    QByteArray input = seed;
    const int edits = 1 + static_cast<int>(rng.bounded(4));
    for (int e = 0; e < edits; ++e) {
      // Positions run from 0 to size - 1, so an insertion lands before an existing byte and the
      // input must not be empty.
      const auto at = static_cast<qsizetype>(rng.bounded(static_cast<quint32>(input.size())));
      switch (rng.bounded(3)) {
        case 0:
          input[at] = static_cast<char>(rng.bounded(256));
          break;
        case 1:
          input.remove(at, 1);
          break;
        default:
          input.insert(at, static_cast<char>(rng.bounded(256)));
          break;
      }
      // Keeps at least one byte, because the next edit draws its position from a range as long as
      // the input.
      if (input.isEmpty()) input = "[";
    }
    ASSERT_TRUE(
        Json::fuzzOne(reinterpret_cast<const std::uint8_t*>(input.constData()), static_cast<std::size_t>(input.size())))
        << input.toStdString();
  }
}

}  // namespace
