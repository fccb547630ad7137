/*
 * Tests reading and writing of XML property lists as QVariant trees. One sample document serves
 * both as the reference for the type mapping and as the seed for random mutations. Failures are
 * expected to come back as an empty optional or false together with a filled fnd::Error, and a
 * refused write must leave the existing file as it was.
 */
#include "Platform/Foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

#include <limits>

namespace {

using fnd::PropertyList;

// Mutes the parser's warnings, which the malformed inputs would otherwise print in bulk, and gives
// the file tests a directory that is removed with the fixture.
class PropertyListTest : public ::testing::Test {
 protected:
  void SetUp() override { QLoggingCategory::setFilterRules(QStringLiteral("korrin.plist.warning=false")); }
  // Filter rules are process-wide, so they are replaced here, or the muting would reach into tests
  // that run later in the same process.
  void TearDown() override { QLoggingCategory::setFilterRules(QString()); }
  QTemporaryDir dir_;
};

// The base64 data is split over two indented lines on purpose: the whitespace has to be skipped to
// get the bytes 00 01 02 ff. The list holds an empty string in both XML spellings.
const char* const kSample = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>name</key>
	<string>晴天 &amp; rain</string>
	<key>count</key>
	<integer>9007199254740993</integer>
	<key>ratio</key>
	<real>-0.25</real>
	<key>on</key>
	<true/>
	<key>off</key>
	<false/>
	<key>when</key>
	<date>2014-05-20T13:14:00Z</date>
	<key>blob</key>
	<data>
	AAEC
	/w==
	</data>
	<key>list</key>
	<array>
		<string></string>
		<string/>
		<dict/>
		<array/>
	</array>
</dict>
</plist>
)";

TEST_F(PropertyListTest, ReadsEveryKind) {
  const auto value = PropertyList::read(kSample);
  ASSERT_TRUE(value.has_value());
  const QVariantMap map = value->toMap();
  EXPECT_EQ(map.value(QStringLiteral("name")), QStringLiteral("晴天 & rain"));
  // The type is checked as well as the number, because 9007199254740993 is 2^53 + 1 and would lose
  // its last digit as a double.
  EXPECT_EQ(map.value(QStringLiteral("count")).metaType().id(), QMetaType::LongLong);
  EXPECT_EQ(map.value(QStringLiteral("count")).toLongLong(), 9007199254740993LL);
  EXPECT_EQ(map.value(QStringLiteral("ratio")).toDouble(), -0.25);
  EXPECT_EQ(map.value(QStringLiteral("on")), QVariant(true));
  EXPECT_EQ(map.value(QStringLiteral("off")), QVariant(false));
  // 1400591640 is 13:14:00 on that day in UTC; taking the Z time as local time would shift it by
  // the machine's offset.
  EXPECT_EQ(map.value(QStringLiteral("when")).toDateTime().toSecsSinceEpoch(), 1400591640);
  // The length is given because the first byte is zero, which would end a plain C string at once.
  EXPECT_EQ(map.value(QStringLiteral("blob")).toByteArray(), QByteArray("\x00\x01\x02\xff", 4));
  const QVariantList list = map.value(QStringLiteral("list")).toList();
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list[0], QString());
  EXPECT_EQ(list[1], QString());
  EXPECT_EQ(list[2].metaType().id(), QMetaType::QVariantMap);
  EXPECT_EQ(list[3].metaType().id(), QMetaType::QVariantList);
}

TEST_F(PropertyListTest, WriteReadsBackTheSame) {
  // XML parsers turn a literal CR LF into a single LF, so the "s" text survives only if the
  // carriage return is written as an escape. The date carries 123 milliseconds, which must come
  // back too.
  const QVariantMap value{
      {QStringLiteral("s"), QStringLiteral("a<b>&\"c\"\r\n\t中")},
      {QStringLiteral("n"), qint64(-9223372036854775807LL)},
      {QStringLiteral("i"), 7},
      {QStringLiteral("d"), 0.1},
      {QStringLiteral("b"), true},
      {QStringLiteral("t"), QDateTime::fromMSecsSinceEpoch(1400591640123LL, Qt::UTC)},
      {QStringLiteral("data"), QByteArray("\x00z", 2)},
      {QStringLiteral("nested"), QVariantList{QVariantMap{{QStringLiteral("k"), QStringList{QStringLiteral("v")}}}}},
  };
  const auto bytes = PropertyList::write(value);
  ASSERT_TRUE(bytes.has_value());
  const auto back = PropertyList::read(*bytes);
  ASSERT_TRUE(back.has_value()) << bytes->toStdString();
  // Reading yields one integer kind and one array kind, so the int returns as qint64 and the
  // QStringList as a QVariantList.
  QVariantMap expected = value;
  expected[QStringLiteral("i")] = qint64(7);
  expected[QStringLiteral("nested")] =
      QVariantList{QVariantMap{{QStringLiteral("k"), QVariantList{QStringLiteral("v")}}}};
  EXPECT_EQ(*back, QVariant(expected));
}

TEST_F(PropertyListTest, MalformedInputGivesAClearError) {
  // These arrays are never closed, so they are malformed in any case; the 5000 levels check that
  // deep nesting ends in an error instead of exhausting the stack.
  const QByteArray deep = QByteArray("<plist>") + QByteArray("<array>").repeated(5000);
  // The long integer exceeds the qint64 range. In the DOCTYPE case entity a is ten letters and
  // each further entity repeats the one before ten times, so e stands for 100,000 letters and the
  // eight references for 800,000; the input must be refused rather than expanded.
  const QByteArray cases[] = {
      "",
      "not xml",
      "<plist><dict><key>a</key></dict></plist>",
      "<plist><dict><string>a</string></dict></plist>",
      "<plist><integer>12x</integer></plist>",
      "<plist><integer>99999999999999999999</integer></plist>",
      "<plist><real>nan</real></plist>",
      "<plist><date>yesterday</date></plist>",
      "<plist><data>@@@@</data></plist>",
      "<plist><true>x</true></plist>",
      "<plist><weird/></plist>",
      "<plist><string>a</string><string>b</string></plist>",
      "<plist></plist>",
      "<plist><array><string>a</array></plist>",
      "<plist><string>a</string></plist><x/>",
      "<plist><string>a<b/></string></plist>",
      R"(<!DOCTYPE p [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">]><plist><string>&e;&e;&e;&e;&e;&e;&e;&e;</string></plist>)",
      deep,
  };
  for (const QByteArray& input : cases) {
    fnd::Error error;
    // The message is cut to 60 bytes, since the nested case alone is some 35,000 bytes long.
    EXPECT_FALSE(PropertyList::read(input, &error).has_value()) << input.left(60).toStdString();
    EXPECT_EQ(error.domain, PropertyList::kErrorDomain);
    // A position is expected in the message for each input, the empty one included.
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("line")))
        << error.localizedDescription().toStdString();
  }
  // A bare root value without the plist element still reads.
  EXPECT_EQ(PropertyList::read("<string>x</string>"), QVariant(QStringLiteral("x")));
}

TEST_F(PropertyListTest, WritingRefusesUnsupportedValuesAndLeavesTheFileAlone) {
  const QString file = dir_.filePath(QStringLiteral("list.plist"));
  // A good file is put in place first, so that the refusals below have something they could
  // damage.
  ASSERT_TRUE(PropertyList::writeFile(QVariantList{1, QStringLiteral("two")}, file));
  const auto before = fnd::FileManager::contentsAtPath(file);

  // The control character U+0001 is not allowed in XML 1.0, and 0xD800 is half a surrogate pair,
  // used here as a key. The largest qulonglong lies beyond the signed 64-bit range, and the null
  // pointer sits one map deeper to show that nested values are checked too.
  const QVariant refused[] = {
      QVariantList{1, QVariant()},
      QVariantMap{{QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), QVariant::fromValue(nullptr)}}}},
      QVariantList{QUrl(QStringLiteral("http://x"))},
      QVariantList{std::numeric_limits<double>::quiet_NaN()},
      QVariantList{QString(QChar(0x01))},
      QVariantMap{{QString(QChar(0xD800)), 1}},
      QVariantList{std::numeric_limits<qulonglong>::max()},
      QVariantList{QDateTime()},
  };
  for (const QVariant& value : refused) {
    fnd::Error error;
    EXPECT_FALSE(PropertyList::writeFile(value, file, fnd::FileManager::Protection::Default, &error));
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_EQ(fnd::FileManager::contentsAtPath(file), before);
  }
  // Hidden files are listed as well, so a temporary file left behind by a refused write would show
  // up even with a leading dot.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.plist")});
  EXPECT_EQ(PropertyList::readFile(file), QVariant(QVariantList{qint64(1), QStringLiteral("two")}));
  fnd::Error error;
  EXPECT_FALSE(PropertyList::readFile(dir_.filePath(QStringLiteral("missing.plist")), &error).has_value());
  // The error keeps the file layer's domain, which lets a caller tell an unreadable file from a
  // malformed one.
  EXPECT_EQ(error.domain, fnd::FileManager::kErrorDomain);
}

TEST_F(PropertyListTest, FuzzEntryHoldsOnMutatedInput) {
  const QByteArray seed = QByteArray(kSample);
  // A fixed seed gives the same mutated inputs on each run, so a failure can be repeated.
  QRandomGenerator rng(777);
  for (int i = 0; i < 1500; ++i) {
    QByteArray input = seed;
    // An edit overwrites one byte or removes up to 7, so three edits take away at most 21 bytes.
    // The input therefore stays non-empty, which rng.bounded needs to pick a position.
    for (int e = 0; e < 3; ++e) {
      const auto at = static_cast<qsizetype>(rng.bounded(static_cast<quint32>(input.size())));
      if (rng.bounded(2) == 0) {
        input[at] = static_cast<char>(rng.bounded(256));
      } else {
        input.remove(at, static_cast<qsizetype>(rng.bounded(8)));
      }
    }
    ASSERT_TRUE(PropertyList::fuzzOne(reinterpret_cast<const std::uint8_t*>(input.constData()),
                                      static_cast<std::size_t>(input.size())))
        << input.toStdString();
  }
}

}  // namespace
