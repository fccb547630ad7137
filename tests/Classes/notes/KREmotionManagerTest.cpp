/*
 * Checks the manager behind the keyboard's emoji, the bracketed face tokens such as "[/微笑]" and
 * the expression packages on disk. Tokens go through maps that load on first use, and the quick
 * reading of a token is held against a regular expression and against the combined placement
 * answer, on fixed and on random texts. Packages are folders with a conf.json, of which the last
 * one read is kept. The manager is one shared object, so the fixture resets it before and after
 * each test, which also starts the count of package reads anew.
 */
#include "Classes/notes/helpers/KREmotionManager.h"
#include "Classes/shell/helpers/NSString+Regex.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Zip.h"
#include "tests/support/TestCase.h"

#include <QDir>
#include <QColor>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

// 3,000 tokens "[/" + up to four characters of the alphabet, three in four closed.
QStringList randomTokens(const QStringList& alphabet, unsigned seed) {
  // The fixed seed makes a run repeat its tokens with the same C library, so a failure can be
  // reproduced. The alphabet must not be empty, as its size is a divisor. A draw of n = 2 can give
  // "[/微笑]" when closed and "[/微笑" when not; n = 0 gives "[/]" or "[/".
  QStringList tokens;
  std::srand(seed);
  for (int i = 0; i < 3000; ++i) {
    QString t = QStringLiteral("[/");
    const int n = std::rand() % 5;
    for (int k = 0; k < n; ++k) t += alphabet[std::rand() % alphabet.size()];
    if (std::rand() % 4 != 0) t += QLatin1Char(']');
    tokens << t;
  }
  return tokens;
}

// A plain test without the fixture: the lists it reads are static and need neither maps nor
// packages.
TEST(KREmotionManager, EmojiListIsTheKeyboardsBlocksInOrder) {
  EXPECT_EQ(KREmotionManager::shareManager(), KREmotionManager::shareManager());
  EXPECT_EQ(KREmotionManager::allEmoticons().size(), 76);
  EXPECT_EQ(KREmotionManager::allMapSymbols().size(), 33);
  EXPECT_EQ(KREmotionManager::allPictographs().size(), 533);
  EXPECT_EQ(KREmotionManager::allTransport().size(), 37);
  const QStringList all = KREmotionManager::allEmoji();
  // The four blocks add up without overlap or loss: 76 + 33 + 533 + 37 = 679.
  ASSERT_EQ(all.size(), 679);
  EXPECT_EQ(all.first(), QStringLiteral("😀"));
  EXPECT_EQ(all.last(), QStringLiteral("🚤"));
  // Both codes lie inside the Unicode blocks the lists draw from, so a list made by running
  // through whole ranges would wrongly contain them.
  EXPECT_FALSE(all.contains(KREmotionManager::emojiWithCode(0x1F641)));
  EXPECT_FALSE(all.contains(KREmotionManager::emojiWithCode(0x1F43F)));
  EXPECT_EQ(KREmotionManager::emojiWithCode(0x1F44D), QStringLiteral("👍"));
  // A code point above U+FFFF takes two UTF-16 units in a QString but must come out as one
  // character of four UTF-8 bytes, not as two halves.
  EXPECT_EQ(KREmotionManager::emojiWithCode(0x1F44D).toUtf8().size(), 4);
  EXPECT_EQ(KREmotionManager::shareManager()->emojiEmotions(), all);
}

// Fixture for the tests that touch the shared manager's state or write packages to disk.
class KREmotionManagerTest : public korrintest::TestCase {
 protected:
  // The reset follows the base's set-up, so whatever the manager loads next is read in this test's
  // surroundings. Tests that count package reads rely on starting from zero.
  void SetUp() override {
    korrintest::TestCase::SetUp();
    KREmotionManager::shareManager()->reset();
  }
  // Reversed order: the manager drops what it read while the test's surroundings still stand.
  void TearDown() override {
    KREmotionManager::shareManager()->reset();
    korrintest::TestCase::TearDown();
  }
  // Writes the bytes as they are, so a test can also give a conf with odd content. The id is
  // joined to the path unchecked. The file is closed, and so flushed, when the function returns,
  // before the manager reads it. A failed assertion leaves only this helper, not the calling test.
  static void writePackage(const QString& id, const QByteArray& conf) {
    const QString dir = KREmotionManager::expressionDirectory() + QLatin1Char('/') + id;
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile file(dir + QStringLiteral("/conf.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(conf);
  }
};

TEST_F(KREmotionManagerTest, TokensResolveThroughTheMaps) {
  const auto manager = KREmotionManager::shareManager();
  EXPECT_EQ(manager->map().size(), 86);
  EXPECT_EQ(manager->map_ch().size(), 85);
  EXPECT_EQ(manager->trans_map().size(), 85);
  // Each row gives the token, the picture name or none, and the width at height 10. The two host
  // pictures are twice as wide as high, 20; the others are square, and a token without a picture
  // still takes 10.
  const struct {
    const char* token;
    std::optional<QString> picture;
    double width;
  } cases[] = {
      {"[/微笑]", QStringLiteral("face_01"), 10},
      {"[/ok]", QStringLiteral("face_85"), 10},
      {"[/OK]", std::nullopt, 10},  // found by the pattern, but "OK" is not "ok"
      {"[/树爸爸]", QStringLiteral("community_post_host_boy"), 20},
      {"[/树妈妈]", QStringLiteral("community_post_host_girl"), 20},
      {"[/没有这个]", std::nullopt, 10},
  };
  for (const auto& c : cases) {
    const QString token = QString::fromUtf8(c.token);
    EXPECT_EQ(manager->getEmotionNameWithNode(token), c.picture) << c.token;
    EXPECT_DOUBLE_EQ(manager->getImageWidthWithHeigth(10, token), c.width) << c.token;
  }
  // Ids are not one unbroken range: 1 and 999 have a picture, while 86, the number after face_85,
  // has none.
  EXPECT_TRUE(manager->getFaceImageFromEmotionID(1));
  EXPECT_TRUE(manager->getFaceImageFromEmotionID(999));
  EXPECT_TRUE(manager->getFaceImageFromEmotionName(QStringLiteral("community_post_host_girl")));
  EXPECT_FALSE(manager->getFaceImageFromEmotionID(86));
}

// Each code's picture fits its name: a smile curves up, a sad mouth down, tears are blue, the heart is red, an
// angry face is flushed. Read from the 48-pixel pictures the keyboard and the bubbles draw.
TEST_F(KREmotionManagerTest, PicturesFitTheirCodes) {
  const auto manager = KREmotionManager::shareManager();
  // A token without a name or a picture gives a null image, which the size check on the smile
  // would catch. The fixed format lets alpha and colour be read the same way for each picture.
  const auto picture = [&](const char* token) {
    const auto name = manager->getEmotionNameWithNode(QString::fromUtf8(token));
    const auto image = name ? manager->getFaceImageFromEmotionName(*name) : nullptr;
    return image ? image->cgImage().convertToFormat(QImage::Format_ARGB32) : QImage();
  };
  // The lowest dark pixel of a column in the lower half: the mouth's line there.
  const auto mouthAt = [](const QImage& face, int x) {
    // For a 48-pixel face this runs from row 45 up to row 25, so the two lowest rows are left out
    // and eyes in the upper half are not taken for a mouth.
    for (int y = face.height() - 3; y > face.height() / 2; --y) {
      const QColor c = face.pixelColor(x, y);
      // Nearly opaque and dark; the soft edge pixels around the outline have lower alpha and are
      // passed over.
      if (c.alpha() > 200 && c.lightness() < 90) return y;
    }
    // No dark pixel in this column, a value no real row can have.
    return -1;
  };
  const auto count = [](const QImage& face, const std::function<bool(const QColor&)>& test) {
    int n = 0;
    for (int y = 0; y < face.height(); ++y) {
      // Adds 1 for each pixel that passes. Transparent pixels are ruled out before the colour
      // test, as their colour says nothing about what is drawn.
      for (int x = 0; x < face.width(); ++x) n += face.pixelColor(x, y).alpha() > 200 && test(face.pixelColor(x, y));
    }
    return n;
  };
  const auto yellow = [](const QColor& c) { return c.red() > 220 && c.green() > 170 && c.blue() < 110; };
  // Measured against red and not as a fixed level, so white does not count: (60, 120, 230) passes
  // because 230 > 140, (255, 255, 255) fails.
  const auto blue = [](const QColor& c) { return c.blue() > c.red() + 80; };
  const auto red = [](const QColor& c) { return c.red() > 190 && c.green() < 90 && c.blue() < 100; };

  const QImage smile = picture("[/微笑]");
  ASSERT_EQ(smile.size(), QSize(48, 48));
  EXPECT_TRUE(yellow(smile.pixelColor(24, 8)));
  // Rows count downwards, so a greater number lies lower. The extra 1 demands a difference of at
  // least two pixels: with the middle at row 36, a side at 34 passes and one at 35 does not.
  EXPECT_GT(mouthAt(smile, 24), mouthAt(smile, 16) + 1) << "the middle of a smile lies lowest";
  EXPECT_GT(mouthAt(smile, 24), mouthAt(smile, 32) + 1);
  EXPECT_EQ(count(smile, blue), 0);
  const QImage sad = picture("[/难过]");
  // The smile's comparison turned round: the middle has to lie at least two rows above the side.
  EXPECT_LT(mouthAt(sad, 24), mouthAt(sad, 16) - 1) << "a sad mouth bends down at its ends";
  EXPECT_GT(count(picture("[/流泪]"), blue), 4);
  // Compares the two pictures with each other instead of a fixed count, so loud crying has to show
  // more tears than quiet tears.
  EXPECT_GT(count(picture("[/大哭]"), blue), count(picture("[/流泪]"), blue));
  const QImage heart = picture("[/爱心]");
  EXPECT_TRUE(red(heart.pixelColor(24, 26)));
  EXPECT_EQ(count(heart, yellow), 0);
  // The same forehead pixel that had to be yellow in the smile.
  EXPECT_FALSE(yellow(picture("[/生气]").pixelColor(24, 8))) << "flushed";
  EXPECT_GT(count(picture("[/爱你]"), red), 20) << "heart eyes";
}

// Tokens read without the pattern must give what the pattern gives: any text, also texts that are not one token.
TEST_F(KREmotionManagerTest, TokensResolveAsThePatternReadsThem) {
  // Group 2 is the name in Chinese characters, from 一 (U+4E00) to 龥 (U+9FA5), and group 4 is "ok".
  // The brackets belong to the match but not to either group.
  const QString pattern = QString::fromUtf8(R"((\[\/([一-龥]+?)\])|(\[\/(ok)\]))");
  const auto manager = KREmotionManager::shareManager();
  const KRStringMap names = manager->trans_map();
  // The slow reading that serves as the reference. The order matters: "ok" is asked first through
  // group 4, since group 2 is empty for it; then come the two host names, whose pictures are
  // answered directly; what is left goes through the name map.
  const auto byPattern = [&](const QString& token) -> std::optional<QString> {
    QString name = NSString_Regex::translateOccurrencesOfRegex(token, pattern, QStringLiteral("$2"));
    if (NSString_Regex::translateOccurrencesOfRegex(token, pattern, QStringLiteral("$4")) == QLatin1String("ok")) {
      name = QStringLiteral("ok");
    } else if (name == QString::fromUtf8("树爸爸")) {
      return QStringLiteral("community_post_host_boy");
    } else if (name == QString::fromUtf8("树妈妈")) {
      return QStringLiteral("community_post_host_girl");
    }
    // A text that is not a single token leaves something that is no key of the map, so it ends
    // here without a picture.
    const auto it = names.constFind(name);
    return it == names.cend() ? std::nullopt : std::optional<QString>(*it);
  };
  // Picked around the edges of the pattern: U+4DFF and U+9FA6 lie one before and one after the
  // range, and U+212A is the Kelvin sign, which equals "k" when case is ignored. Two tokens in a
  // row, text before a token, a bracket within the name and missing brackets test what counts as
  // one token.
  QStringList tokens{QString::fromUtf8("[/微笑]"),
                     QStringLiteral("[/ok]"),
                     QStringLiteral("[/OK]"),
                     QStringLiteral("[/oK]"),
                     QString::fromUtf8("[/o\u212A]"),
                     QString::fromUtf8("[/树爸爸]"),
                     QString::fromUtf8("[/微笑][/大笑]"),
                     QString::fromUtf8("x[/微笑]"),
                     QString::fromUtf8("[/微]笑]"),
                     QString::fromUtf8("[/一龥]"),
                     QString::fromUtf8("[/\u9FA6]"),
                     QString::fromUtf8("[/\u4DFF]"),
                     QStringLiteral("[/]"),
                     QStringLiteral("[/ok"),
                     QStringLiteral("[ok]"),
                     QString()};
  // And random strings over the characters that matter at the edges.
  const QStringList alphabet{QStringLiteral("["),         QStringLiteral("/"),         QStringLiteral("]"),
                             QString::fromUtf8("微"),     QString::fromUtf8("笑"),     QStringLiteral("o"),
                             QStringLiteral("O"),         QStringLiteral("k"),         QStringLiteral("K"),
                             QString::fromUtf8("\u212A"), QString::fromUtf8("\u9FA5"), QString::fromUtf8("\u9FA6"),
                             QStringLiteral("a")};
  // 3,000 random tokens join the 16 fixed ones. The characters are few, so valid names, near
  // misses and broken brackets come up often.
  tokens << randomTokens(alphabet, 11);
  for (const QString& token : tokens) {
    EXPECT_EQ(manager->getEmotionNameWithNode(token), byPattern(token)) << token.toStdString();
    const QString name = NSString_Regex::translateOccurrencesOfRegex(token, pattern, QStringLiteral("$2"));
    const bool host = name == QString::fromUtf8("树爸爸") || name == QString::fromUtf8("树妈妈");
    // Width is judged apart from the picture: only the two host names double it, and a text
    // without a picture still gets the plain 10.
    EXPECT_DOUBLE_EQ(manager->getImageWidthWithHeigth(10, token), host ? 20 : 10) << token.toStdString();
  }
}

// A placement, asked with the token itself or with a slice of the text around it, answers what the width and the
// picture questions answer, at any height, also after the maps are dropped and read again.
TEST_F(KREmotionManagerTest, PlacementsAnswerTheWidthAndPictureQuestions) {
  const auto manager = KREmotionManager::shareManager();
  // Adds near misses of the host names, one character short and one too long, and a character
  // outside the basic plane, which takes two units in the string.
  QStringList tokens{QString::fromUtf8("[/微笑]"),
                     QStringLiteral("[/ok]"),
                     QStringLiteral("[/OK]"),
                     QStringLiteral("[/oK]"),
                     QString::fromUtf8("[/o\u212A]"),
                     QString::fromUtf8("[/树爸爸]"),
                     QString::fromUtf8("[/树妈妈]"),
                     QString::fromUtf8("[/树爸]"),
                     QString::fromUtf8("[/树爸爸爸]"),
                     QString::fromUtf8("[/没有这个]"),
                     QString::fromUtf8("[/微笑][/大笑]"),
                     QString::fromUtf8("x[/微笑]"),
                     QString::fromUtf8("[/微笑a]"),
                     QStringLiteral("[/]"),
                     QStringLiteral("[/ok"),
                     QStringLiteral("[ok]"),
                     QString::fromUtf8("[/\U0001F600]"),
                     QString()};
  const QStringList alphabet{QStringLiteral("["),     QStringLiteral("/"),     QStringLiteral("]"),
                             QString::fromUtf8("微"), QString::fromUtf8("笑"), QString::fromUtf8("树"),
                             QString::fromUtf8("爸"), QString::fromUtf8("妈"), QStringLiteral("o"),
                             QStringLiteral("k"),     QStringLiteral("K"),     QString::fromUtf8("\u212A")};
  tokens << randomTokens(alphabet, 12);
  // The second round starts with the maps dropped, so its first question has to load them again
  // and the answers must not change.
  for (const bool dropped : {false, true}) {
    if (dropped) manager->reset();
    for (const QString& token : tokens) {
      // A "]" follows the token directly. For the unclosed "[/ok" a reader that looks one
      // character past the end of its slice would find the bracket and wrongly answer face_85.
      const QString around = QStringLiteral("ab") + token + QStringLiteral("]cd");
      // The slice skips "ab" and takes exactly the token's length. It does not own its characters,
      // so `around` has to live as long as it is used.
      const QStringView slice = QStringView(around).mid(2, token.size());
      // Zero, a whole and a fractional height. The widths are compared exactly, so both ways have
      // to calculate them alike and not just nearly.
      for (const double height : {0.0, 10.0, 16.5}) {
        const auto width = manager->getImageWidthWithHeigth(height, token);
        const auto picture = manager->getEmotionNameWithNode(token);
        const KREmotionManager::Placement byString = manager->placementWithHeight(height, token);
        const KREmotionManager::Placement byView = manager->placementWithHeight(height, slice);
        EXPECT_EQ(byString.width, width) << token.toStdString() << " at " << height;
        EXPECT_EQ(byString.pictureName, picture) << token.toStdString() << " at " << height;
        EXPECT_EQ(byView.width, width) << token.toStdString() << " at " << height;
        EXPECT_EQ(byView.pictureName, picture) << token.toStdString() << " at " << height;
      }
    }
  }
  // A slice over a literal, with no QString behind it.
  EXPECT_EQ(manager->placementWithHeight(10, QStringView(u"[/ok]")).pictureName, QStringLiteral("face_85"));
}

// The fixture's reset has just dropped the maps, so the eight threads meet at the first load.
TEST_F(KREmotionManagerTest, MapsLoadOnceFromManyThreads) {
  const auto manager = KREmotionManager::shareManager();
  std::vector<std::thread> threads;
  // Atomic because several threads may add to it at the same time.
  std::atomic<int> resolved{0};
  for (int i = 0; i < 8; ++i) {
    // Captures by reference, which holds only because the threads are joined below before the
    // locals go out of scope.
    threads.emplace_back([&] {
      if (manager->getEmotionNameWithNode(QString::fromUtf8("[/大笑]")) == QStringLiteral("face_02")) ++resolved;
    });
  }
  for (auto& t : threads) t.join();
  // A thread that saw maps still being filled would have missed the name and left the count below
  // 8.
  EXPECT_EQ(resolved.load(), 8);
}

TEST_F(KREmotionManagerTest, PackageInfoIsCachedForTheLastPackage) {
  const auto manager = KREmotionManager::shareManager();
  // The count is a string here and a number in the other package; both have to be read, as 12 and
  // as 3.
  writePackage(QStringLiteral("bunny"), R"({"package":"bunny","count":"12","items":[{"name":"a.png","desc":"你好"}]})");
  writePackage(QStringLiteral("panda"), R"({"package":"panda","count":3,"items":[]})");
  EXPECT_EQ(manager->getExpressionCountWithPackage(QStringLiteral("bunny")), 12);
  EXPECT_EQ(manager->getExpressionDescWithPackage(QStringLiteral("bunny"), 0), QString::fromUtf8("你好"));
  // Count and description came from one read of the file.
  EXPECT_EQ(manager->packageReads(), 1);
  EXPECT_EQ(manager->getExpressionCountWithPackage(QStringLiteral("panda")), 3);
  EXPECT_EQ(manager->getExpressionCountWithPackage(QStringLiteral("bunny")), 12);
  // One package is kept, not one for each id: bunny is read, panda takes its place, and bunny has
  // to be read again, which makes 3.
  EXPECT_EQ(manager->packageReads(), 3);
  // The count says 12, but there is one item. Descriptions go by the items, so index 1 has to
  // answer nothing instead of reading past the end.
  EXPECT_FALSE(manager->getExpressionDescWithPackage(QStringLiteral("bunny"), 1).has_value());
  EXPECT_FALSE(manager->getExpressionWithPackage(QStringLiteral("bunny"), 5));
  // A missing package is read again every time: nothing is cached for it.
  EXPECT_EQ(manager->getExpressionCountWithPackage(QStringLiteral("heart")), 0);
  EXPECT_EQ(manager->getExpressionCountWithPackage(QStringLiteral("heart")), 0);
  // The 3 reads from before and one for each of the two questions about the missing package. The
  // two questions past the end of the items added none, as bunny was still kept.
  EXPECT_EQ(manager->packageReads(), 5);
}

TEST_F(KREmotionManagerTest, IdsAndNamesThatClimbOutAreRefused) {
  const auto manager = KREmotionManager::shareManager();
  // A conf.json placed one level above the expression folder must stay unreachable.
  writePackage(QStringLiteral("bunny"),
               R"({"package":"bunny","count":1,"items":[{"name":"../../secret.png","desc":"x"}]})");
  // This conf.json lies directly in the expression folder, beside the package folders. Joined to
  // the path, the ids ".", "" and "bunny/.." would all lead to it and give a readable package.
  QFile outside(QDir(KREmotionManager::expressionDirectory()).filePath(QStringLiteral("conf.json")));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write(R"({"package":"..","count":7})");
  outside.close();
  // Covers the parent and the folder itself, both kinds of separator, the empty id, and a valid
  // name followed by a step back.
  for (const char* id : {"..", ".", "a/b", "a\\b", "", "bunny/.."}) {
    EXPECT_FALSE(manager->getPackageInfo(QString::fromUtf8(id)).has_value()) << id;
    EXPECT_FALSE(manager->getExpressionThumbnailWithPackage(QString::fromUtf8(id))) << id;
  }
  // A string holding a single null character is neither empty nor a separator, so it needs its own
  // refusal.
  EXPECT_FALSE(KREmotionManager::isPlainFileName(QString(QChar(0))));
  EXPECT_TRUE(KREmotionManager::isPlainFileName(QStringLiteral("bunny_01.png")));
  // The package itself is still read. Only the item whose name climbs two folders up is refused,
  // and its picture is absent.
  EXPECT_EQ(manager->getExpressionCountWithPackage(QStringLiteral("bunny")), 1);
  EXPECT_FALSE(manager->getExpressionWithPackage(QStringLiteral("bunny"), 0));
}

TEST_F(KREmotionManagerTest, BuiltInPackagesUnpackWithTheirPictures) {
  const auto manager = KREmotionManager::shareManager();
  const QStringList ids = manager->getExpressionPackage();
  ASSERT_EQ(ids.size(), 3);
  for (const QString& id : ids) {
    // Each archive lies in the bundle under its package id with the ending "zip".
    const auto archive = fnd::Bundle::mainBundle().pathForResource(id, QStringLiteral("zip"));
    ASSERT_TRUE(archive.has_value()) << id.toStdString();
    // The target folder has to be named after the id, because that is where the manager looks for
    // the package's conf.json.
    ASSERT_TRUE(fnd::Zip::unzipFile(*archive, KREmotionManager::expressionDirectory() + QLatin1Char('/') + id));
    const int count = manager->getExpressionCountWithPackage(id);
    EXPECT_EQ(count, 12);
    // The name within the conf must agree with the folder, otherwise a package would be found
    // under one id and call itself another.
    EXPECT_EQ(manager->getPackageInfo(id)->value(QStringLiteral("package")).toString(), id);
    EXPECT_TRUE(manager->getExpressionThumbnailWithPackage(id));
    // Goes through the indices 0 to 11, so a count larger than the items or a picture missing from
    // the archive shows up with its index.
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(manager->getExpressionWithPackage(id, i)) << i;
      EXPECT_TRUE(manager->getExpressionDescWithPackage(id, i).has_value());
    }
  }
}

TEST(KREmotionManager, Utf8OfACodePointIsFourBytes) {
  // U+1F600 splits into the bits 000, 011111, 011000 and 000000, which with their UTF-8 prefixes
  // make F0, 9F, 98 and 80.
  EXPECT_EQ(KREmotionManager::emojiWithCode(0x1F600).toUtf8(), QByteArray::fromHex("F09F9880"));
  // Asking again must not lengthen the list, as it would if each call added the blocks to a kept
  // one.
  const int before = KREmotionManager::allEmoji().size();
  EXPECT_EQ(KREmotionManager::allEmoji().size(), before);
}

}  // namespace
