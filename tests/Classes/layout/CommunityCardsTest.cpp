/*
 * Builds community model objects from small JSON literals, lays them out through the shared
 * KRLayoutManager and checks the size, texts, tags and rectangles of the resulting items. The
 * parameterized tests run at three screen widths, and their expected heights are sums of
 * fixed-metric line heights and gaps. A textual dump of a card lets two layouts be compared item
 * by item, which shows whether a layout keeps a model independent of the caller's. The last part
 * draws cards into images and reads pixels. Because the cache, sort and layout managers are shared
 * objects, a fixture has to undo what its tests change in them.
 */
#include "Classes/Model/community/OMRestBud.h"
#include "Classes/Model/community/OMRestGeneralBud.h"
#include "Classes/Model/community/OMRestRankModel.h"
#include "Classes/Model/community/OMRestSubBud.h"
#include "Classes/Model/community/OMRestSystemMessage.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/Model/community/OMRestUserMessage.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/community/services/OMContentSortManager.h"
#include "Classes/layout/KRDrawItemButton.h"
#include "Classes/layout/KRDrawItemHead.h"
#include "Classes/layout/KRDrawItemIcon.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemInteractionRect.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/layout/KRModelContentView.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "LayoutTestSupport.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Text/TextMetrics.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <map>

namespace {

using layouttest::texts;

// Fixed metrics: a character is half the point size wide, a line as high as the point size.
constexpr double kContent = 14;  // kOMTextContentFont
// Used for the grove's name, the line counting the remaining sub-buds and the quoted text of a
// message. Under the fixed metrics a character is 6 wide, so a two-character grove name takes 12.
constexpr double kMiddle = 12;   // kOMTextMiddleContentFont
constexpr double kSmall = 10;    // kOMTextSmallContentFont

// A block of text: one line is as high as its font; more lines are 4 apart, the last one included.
double blockHeight(int lines, double fontSize) { return lines <= 1 ? fontSize : lines * (fontSize + 4); }

// Text that does not parse gives an empty object instead of an error, so a typo in a literal shows
// up as a model without fields and not as a parse failure.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Collects by dynamic cast, so items of classes derived from T are included and KRDrawItem itself
// yields the whole list. The card's item order is kept, which is what lets callers speak of the
// first and last slot.
template <typename T>
std::vector<std::shared_ptr<T>> itemsOf(const KRLayoutInfo& info) {
  std::vector<std::shared_ptr<T>> out;
  for (const auto& item : info.items()) {
    if (auto cast = std::dynamic_pointer_cast<T>(item)) out.push_back(cast);
  }
  return out;
}

// Picture slots; badges placed in texts are inline pictures.
std::vector<std::shared_ptr<KRDrawItemImage>> photosOf(const KRLayoutInfo& info) {
  std::vector<std::shared_ptr<KRDrawItemImage>> out;
  for (const auto& image : itemsOf<KRDrawItemImage>(info)) {
    if (image->type() == KRDrawItemImageTypePhoto) out.push_back(image);
  }
  return out;
}

// Returns the first button with the tag, or null when the card has none. Tests use the null result
// to check that a button is absent, so assert on the pointer before reading from it.
std::shared_ptr<KRDrawItemButton> buttonTagged(const KRLayoutInfo& info, int tag) {
  for (const auto& b : itemsOf<KRDrawItemButton>(info)) {
    if (b->tag() == tag) return b;
  }
  return nullptr;
}

// The characters repeated here are single UTF-16 units, so the resulting string's size equals the
// count and can go straight into a line calculation.
QString repeated(const char* unit, int count) { return QString::fromUtf8(unit).repeated(count); }

// The test parameter is the screen width, and it must be set before a card is laid out because the
// manager derives its columns from it. The manager is a shared object, not one made per test.
class CommunityCards : public layouttest::LayoutTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    layouttest::LayoutTest::SetUp();
    setScreenWidth(GetParam());
    // Makes 501 the signed-in user as a JSON number. Buds and trees carrying that id count as the
    // user's own, which decides between the tree header's buttons 101 and 102.
    OMCacheManager::shareManager()->setCurrentUserIdProvider([] { return QJsonValue(501); });
  }
  void TearDown() override {
    // Read marks and praises are written to the shared cache, the latter even by a layout. Without
    // this a bud praised in one test would still be praised at the next width.
    OMCacheManager::shareManager()->clearMemory();
    OMCacheManager::shareManager()->setCurrentUserIdProvider(nullptr);
    // Restored here and not at the end of the test that changes it, so that an assertion leaving
    // the test early cannot pass its sort mode on to the next one.
    OMContentSortManager::shareInstance()->setGroveSortType(1);
    layouttest::LayoutTest::TearDown();
  }
  [[nodiscard]] static double width() { return GetParam(); }
  // Lines of `count` characters of a font in a width.
  static int lines(int count, double fontSize, double lineWidth) {
    // Whole characters per line, rounded down, then lines rounded up. For 90 characters of size 14
    // in a width of 295: 295 / 7 gives 42 a line, and (90 + 41) / 42 gives 3 lines. In a width of
    // 350 there are 50 a line and 2 lines.
    const int perLine = int(lineWidth / (fontSize / 2));
    return (count + perLine - 1) / perLine;
  }
  const std::shared_ptr<KRLayoutManager> manager = KRLayoutManager::shareManager();
};

// Each TEST_P of the suite runs once per width. Expected values must therefore be written in terms
// of width() or not depend on it.
INSTANTIATE_TEST_SUITE_P(Widths, CommunityCards, ::testing::Values(320.0, 375.0, 414.0));

// ---- Tree rows ----

TEST_P(CommunityCards, GroveAndProfileRowsDifferOnlyWhereTheyShould) {
  // The flags say which badge pictures a row should carry. Only their number is compared, so a
  // grove row that swapped the quality picture for the baby one would still match.
  struct Case {
    const char* json;
    bool groveQuality, groveBaby, profileQuality;
  };
  // The second row separates the two layouts: with score 12 and 100 comments the grove row has its
  // baby badge but no quality badge, while the profile row still has the quality badge. The third
  // row, with 99 comments and score 0, has none in either.
  const Case cases[] = {
      {R"({"score": 11, "comments_count": 3})", true, false, true},
      {R"({"score": 12, "comments_count": 100})", false, true, true},
      {R"({"score": 0, "comments_count": 99})", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const OMRestTree tree(c.json[0] ? object(c.json) : QJsonObject());
    const auto grove = manager->layoutWithGroveTreeModel(tree);
    const auto profile = manager->layoutWithProfileTreeModel(tree);
    EXPECT_EQ(grove->size(), ui::Size(width(), 56));
    EXPECT_EQ(profile->size(), ui::Size(width(), 56));
    EXPECT_EQ(itemsOf<KRDrawItemImage>(*grove).size(), std::size_t(c.groveQuality) + std::size_t(c.groveBaby));
    EXPECT_EQ(itemsOf<KRDrawItemImage>(*profile).size(), std::size_t(c.profileQuality));
  }
  OMRestTree tree(object(R"({"id": 9101, "title": "树", "comments_count": 12, "last_reply_timestamp": 1699999000,
      "create_timestamp": 1699990000, "block": {"name": "恋爱"}, "user": {"pre": "甜", "suf": "心"}})"));
  const auto grove = manager->layoutWithGroveTreeModel(tree);
  // The same tree names its author in the grove row and its grove in the profile row, since each
  // screen already implies the other piece.
  EXPECT_TRUE(texts(grove->items()).contains(QStringLiteral("甜·心")));
  EXPECT_FALSE(texts(grove->items()).contains(QStringLiteral("恋爱")));
  const auto profile = manager->layoutWithProfileTreeModel(tree);
  EXPECT_TRUE(texts(profile->items()).contains(QStringLiteral("恋爱")));
  // Tag 21002 marks the title in the grove row alone. It is counted, not just searched for, so a
  // title split into several tagged runs would fail.
  int titleRuns = 0;
  for (const auto& text : itemsOf<KRDrawItemText>(*grove)) titleRuns += text->tag() == 21002 ? 1 : 0;
  EXPECT_EQ(titleRuns, 1);
  for (const auto& text : itemsOf<KRDrawItemText>(*profile)) EXPECT_NE(text->tag(), 21002);
  // The count ends 15 from the edge, its icon 18 before it, the whole model copied.
  const auto count = std::find_if(grove->items().begin(), grove->items().end(), [](const auto& item) {
    const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item);
    return text && text->text() == QStringLiteral("12");
  });
  ASSERT_NE(count, grove->items().end());
  EXPECT_DOUBLE_EQ((*count)->rect().origin.x + (*count)->rect().size.width, width() - 15);
  // The layout must hold a model of its own, because the tree passed in is a local object of the
  // caller and may change or go away while the card is still shown.
  EXPECT_NE(grove->model().get(), &tree);

  // A read tree's title is grey in the grove row; an unknown sort mode leaves the time empty.
  OMCacheManager::shareManager()->markAsReadWithTreeId(QJsonValue(9101));
  // The mark is set before the layout, since the title's colour is fixed when the item is built,
  // and removed right after it. The finished card stays grey, and the shared cache is clean again
  // before the checks run.
  OMContentSortManager::shareInstance()->setGroveSortType(4);
  const auto read = manager->layoutWithGroveTreeModel(tree);
  OMCacheManager::shareManager()->removeReadWithTreeId(QJsonValue(9101));
  const auto titles = itemsOf<KRDrawItemText>(*read);
  const auto title = std::find_if(titles.begin(), titles.end(), [](const auto& t) { return t->tag() == 21002; });
  ASSERT_NE(title, titles.end());
  EXPECT_EQ((*title)->color(), ui::Color::lightGray());
  EXPECT_TRUE(texts(read->items()).contains(QString()));
}

TEST_P(CommunityCards, RecommendationRowMakesRoomForItsPicture) {
  // Sixty characters are too long for the title at any of the three widths, so the title has to be
  // shortened. The spaces and line feed added around it below make the shortened text start from
  // untrimmed input.
  const QString longTitle = repeated("长", 60);
  for (const bool picture : {false, true}) {
    SCOPED_TRACE(picture);
    QJsonObject json{{"title", "  " + longTitle + "\n"},
                     {"summary", "摘要"},
                     {"comments_count", 5},
                     {"block", QJsonObject{{"name", "恋爱"}}}};
    if (picture) {
      json.insert("resource_type", 1);
      json.insert("resource", QJsonObject{{"host", "h"}, {"path", "p.jpg"}});
    }
    const auto info = manager->layoutWithRecommendTreeModel(OMRestTree(json));
    EXPECT_EQ(info->size(), ui::Size(width(), 80));
    // Room left for the title. At width 320 it is 230 with a picture and 300 without, so the title
    // ends by 240 or 310. The picture starts at 250, which leaves 10 between them.
    const double a = width() - (picture ? 90 : 20);
    for (const auto& text : itemsOf<KRDrawItemText>(*info)) {
      if (text->tag() == 21002) {
        EXPECT_LE(text->rect().origin.x + text->rect().size.width, 10 + a + 0.001);
        EXPECT_TRUE(text->text().endsWith(QStringLiteral("...")));
      }
    }
    const auto slots = itemsOf<KRDrawItemImage>(*info);
    ASSERT_EQ(slots.size(), picture ? 1U : 0U);
    if (picture) {
      EXPECT_EQ(slots[0]->rect(), ui::Rect(width() - 70, 10, 60, 60));
      // The slot is only 60 points square, so it starts with the small picture instead of loading
      // a larger one.
      EXPECT_EQ(slots[0]->currentURL(), slots[0]->smallURL());
    }
  }
}

// An empty name has no width, which leaves just the fixed parts: the comment icon moves to the
// row's left margin at 10, and the header's button keeps its 30 of padding. A two-character name
// makes the same button 12 + 30 = 42 wide.
TEST_P(CommunityCards, AnEmptyGroveNameLeavesTheCommentIconAtTheLeftAndTheGroveButtonThirtyWide) {
  const OMRestTree tree(object(R"({"title": "t", "block": {"name": ""}})"));
  const auto row = manager->layoutWithRecommendTreeModel(tree);
  const auto icon = std::find_if(row->items().begin(), row->items().end(), [](const auto& item) {
    return std::dynamic_pointer_cast<KRDrawItemIcon>(item) && item->rect().size == ui::Size(11, 11);
  });
  ASSERT_NE(icon, row->items().end());
  EXPECT_EQ((*icon)->rect().origin, ui::Point(10, 62));
  const auto header = manager->layoutWithTreeModel(tree);
  ASSERT_TRUE(buttonTagged(*header, 104));
  EXPECT_DOUBLE_EQ(buttonTagged(*header, 104)->rect().size.width, 30);
}

// Fonts whose lines stand taller than the grove tag's picture: the tag's text ends below the picture, and the
// title band under the grove line must start below the text's foot, not cut through it.
TEST_P(CommunityCards, TreeHeaderGroveLineIsAsTallAsItsTextWhenTheTextOutgrowsThePicture) {
  const ui::TextMetrics::Scope tall(std::make_shared<ui::FixedTextMetrics>(ui::FixedTextMetrics::Spec{
      .advancePerPoint = 0.5, .ascenderPerPoint = 2.0, .descenderPerPoint = -0.5, .lineHeightPerPoint = 2.5}));
  const OMRestTree tree(object(R"({"title": "t", "block": {"name": "情感树洞"}})"));
  const auto header = manager->layoutWithTreeModel(tree);
  const auto grove = buttonTagged(*header, 104);
  ASSERT_TRUE(grove);
  std::shared_ptr<KRDrawItem> tag;
  for (const auto& item : header->items()) {
    const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item);
    if (text && text->text() == QStringLiteral("情感树洞")) tag = item;
  }
  ASSERT_TRUE(tag);
  const double foot = tag->rect().origin.y + tag->rect().size.height;
  // Guards the case itself: if the text ended inside the picture, the band's position would be the
  // same whether the layout followed the picture or the text, and the last check would prove
  // nothing.
  ASSERT_GT(foot, grove->rect().origin.y + grove->rect().size.height);
  const auto bands = itemsOf<KRDrawItemIcon>(*header);
  // The band carries no tag to look for, so it is recognised by its size, the full screen width by
  // 8.
  const auto band = std::find_if(bands.begin(), bands.end(),
                                 [&](const auto& icon) { return icon->rect().size == ui::Size(width(), 8); });
  ASSERT_NE(band, bands.end());
  EXPECT_DOUBLE_EQ((*band)->rect().origin.y, foot + 10);
}

TEST_P(CommunityCards, TreeHeaderHeightButtonsAndPictures) {
  const QString content = repeated("字", 90);
  OMRestTree tree(QJsonObject{{"title", "标题"},
                              {"content", content},
                              {"score", 1},
                              {"comments_count", 120},
                              {"in_collection", 1},
                              {"block", QJsonObject{{"name", "恋爱"}}},
                              {"user", QJsonObject{{"id", 777}, {"gender", 1}}}});
  // The tree's author is 777 while the signed-in user is 501, so this is someone else's tree. The
  // same object is changed further down and laid out again as the user's own.
  const auto theirs = manager->layoutWithTreeModel(tree);
  // Title 16 + 10, grove line (picture height) + 10, band 8 + 5, author 35 + 10, content, 10.
  const auto groveButton = buttonTagged(*theirs, 104);
  ASSERT_TRUE(groveButton);
  // The grove line is as tall as its picture, so its height is read from the button instead of
  // being written down. With that height h, the expected total is 168 + h at width 320, where the
  // content takes 3 lines of 18, and 150 + h at 375, where it takes 2.
  const double groveHeight = groveButton->rect().size.height;
  const double expected = 10 + 16 + 10 + groveHeight + 10 + 8 + 5 + 35 + 10 +
                          blockHeight(lines(content.size(), kContent, width() - 25), kContent) + 10;
  EXPECT_DOUBLE_EQ(theirs->size().height, expected);
  EXPECT_DOUBLE_EQ(groveButton->rect().size.width, 2 * 6 + 30);
  // Button 101 stands on other people's trees and 102 on one's own, never both. Button 100 shows
  // the collection state and is selected because in_collection is 1.
  EXPECT_TRUE(buttonTagged(*theirs, 101));
  EXPECT_FALSE(buttonTagged(*theirs, 102));
  ASSERT_TRUE(buttonTagged(*theirs, 100));
  EXPECT_TRUE(buttonTagged(*theirs, 100)->isSelected());
  EXPECT_TRUE(texts(theirs->items()).join("|").contains(QStringLiteral("树爸爸  ")));
  // The id is a string here, while the fixture's provider returns the number 501. Ownership must
  // be recognised across the two JSON types.
  tree.user()->setId(QJsonValue("501"));
  tree.setOwner_user_id(QJsonValue("501"));
  const auto mine = manager->layoutWithTreeModel(tree);
  EXPECT_TRUE(buttonTagged(*mine, 102));
  EXPECT_FALSE(buttonTagged(*mine, 101));

  // Grids of 2, 3, 4, 5 and 9 pictures: columns × rows, and the block's height.
  struct Grid {
    // Two or four pictures use two columns of 120, and the other counts tested use three columns
    // of 90. With 7 after each picture, five pictures have a pitch of 97: the last is at 15 + 97 *
    // (4 % 3) = 112, and from the first picture's top to the card's foot is 97 * 2 + 10 = 204.
    int n, columns, rows;
    double side;
  };
  for (const Grid g :
       {Grid{2, 2, 1, 120}, Grid{3, 3, 1, 90}, Grid{4, 2, 2, 120}, Grid{5, 3, 2, 90}, Grid{9, 3, 3, 90}}) {
    SCOPED_TRACE(g.n);
    QJsonArray images;
    for (int i = 0; i < g.n; ++i) images.append(QJsonObject{{"host", "h"}, {"path", QString::number(i)}});
    const OMRestTree grid(QJsonObject{{"resource_type", 2}, {"resource", QJsonObject{{"images", images}}}});
    const auto info = manager->layoutWithTreeModel(grid);
    const auto slots = photosOf(*info);
    ASSERT_EQ(int(slots.size()), g.n);
    const double pitch = g.side + 7;
    EXPECT_DOUBLE_EQ(slots.back()->rect().origin.x, 15 + pitch * ((g.n - 1) % g.columns));
    EXPECT_DOUBLE_EQ(slots.back()->rect().size.width, g.side);
    EXPECT_DOUBLE_EQ(info->size().height - slots.front()->rect().origin.y, pitch * g.rows + 10);
    // The index is the picture's place in the model's list, so it runs on across the rows.
    EXPECT_EQ(slots.back()->index(), g.n - 1);
  }
  const OMRestTree single(
      object(R"({"resource_type": 1, "resource": {"host": "h", "path": "p", "width": 1000, "height": 500}})"));
  const auto one = photosOf(*manager->layoutWithTreeModel(single));
  // A lone picture is scaled to 0.6 of the screen width and keeps its proportions. At width 320
  // the 1000 x 500 source becomes 192 x 96, and its slot shows the big address, not the small one.
  ASSERT_EQ(one.size(), 1U);
  EXPECT_DOUBLE_EQ(one[0]->rect().size.width, 0.6 * width());
  EXPECT_DOUBLE_EQ(one[0]->rect().size.height, 500 * 0.6 * width() / 1000);
  EXPECT_EQ(one[0]->currentURL(), one[0]->bigURL());
}

// ---- Buds ----

QJsonObject budWithSubs(int subs, int total) {
  // The number of listed sub-buds and the claimed total are separate arguments, so a test can make
  // them disagree. The second sub-bud answers the first, id 100, and a 0 means it answers nobody.
  // The line feeds around each content are there to be trimmed.
  QJsonArray list;
  for (int i = 0; i < subs; ++i) {
    list.append(QJsonObject{{"id", 100 + i},
                            {"content", "\n好\n"},
                            {"to_sub_comment_id", i == 1 ? 100 : 0},
                            {"user", QJsonObject{{"id", 9}, {"pre", "甲"}, {"suf", "乙"}}}});
  }
  return QJsonObject{{"id", 70},
                     {"level", 4},
                     {"content", "芽的内容"},
                     {"praise_count", 0},
                     {"sub_comments", list},
                     {"sub_comment_count", total},
                     {"user", QJsonObject{{"id", 9}, {"tarno_lover_id", 3}}}};
}

TEST_P(CommunityCards, BudCardOnTheTreeScreenShowsThreeSubBudsAndTheRest) {
  const OMRestBud bud(budWithSubs(5, 5));
  const auto info = manager->layoutWithBudModel(bud, true);
  // A bud without sub-buds has a single touch area. Here the three shown sub-buds and the line for
  // the rest add four, and the areas must be numbered 0 to 4 in item order.
  std::vector<int> indexes;
  for (const auto& area : itemsOf<KRDrawItemInteractionRect>(*info)) indexes.push_back(area->index());
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3, 4}));
  const QStringList words = texts(info->items());
  // Five sub-buds less the three shown leave two.
  EXPECT_TRUE(words.contains(QStringLiteral("点击查看剩余2条")));
  EXPECT_EQ(words.count(QStringLiteral(" 回复 ")), 1);  // the second answers the first
  EXPECT_EQ(words.count(QStringLiteral("好")), 3);      // line feeds trimmed
  for (const auto& text : itemsOf<KRDrawItemText>(*info)) {
    if (text->text() == QStringLiteral("点击查看剩余2条")) {
      EXPECT_DOUBLE_EQ(text->rect().origin.x + text->rect().size.width, width() - 20);
    }
  }
  const auto praise = buttonTagged(*info, 103);
  ASSERT_TRUE(praise);
  // The praise button carries the bud's id as its index, which lets a touch handler tell which bud
  // was praised. A praise count of zero gives an empty title, not "0".
  EXPECT_EQ(praise->index(), 70);
  EXPECT_EQ(praise->title(), QString());
  EXPECT_FALSE(praise->isSelected());
  // Every sub-bud fits one line, whose height is that of its last run, the time.
  const double expected = 50 + kContent + 15 + 3 * (7 + kSmall + 7) + 7 + kMiddle + 7 + 10;
  // The parts add up to 187 at any of the widths: 50 + 14 + 15 for the bud, 3 * 24 for its
  // sub-buds, 26 for the remaining-count line and 10 at the foot.
  EXPECT_DOUBLE_EQ(info->size().height, expected);
  EXPECT_DOUBLE_EQ(info->size().width, width());

  // On the bud screen the same bud stands alone.
  const auto alone = manager->layoutWithBudModel(bud, false);
  // Passing false drops the sub-buds although the model still holds them. Only the bud's own touch
  // area is left, and the height falls to 50 + 14 + 10 = 74.
  EXPECT_EQ(itemsOf<KRDrawItemInteractionRect>(*alone).size(), 1U);
  EXPECT_FALSE(texts(alone->items()).contains(QStringLiteral("点击查看剩余2条")));
  EXPECT_TRUE(buttonTagged(*alone, 101));
  EXPECT_DOUBLE_EQ(alone->size().height, 50 + kContent + 10);

  // A count of 7 without any sub-bud in the list shows nothing of them.
  const auto empty = manager->layoutWithBudModel(OMRestBud(budWithSubs(0, 7)), true);
  // The claimed total alone must not bring up the sub-bud block or its remaining-count line; the
  // list decides.
  EXPECT_EQ(itemsOf<KRDrawItemInteractionRect>(*empty).size(), 1U);
}

// Uses an id of its own, 8801, because praise is remembered in the shared cache by bud id. The
// order of the layouts matters: the first one writes the praise that the second one must find.
TEST_P(CommunityCards, BudPraiseHotGroupAndFloorLabel) {
  QJsonObject json = budWithSubs(1, 1);
  json.insert("id", 8801);
  json.insert("praise_count", 7);
  json.insert("hot_mark", kOMRestBudHotMark_Top);
  OMRestBud bud(json);
  bud.setPraised(true);
  const auto top = manager->layoutWithBudModel(bud, true);
  const auto praise = buttonTagged(*top, 103);
  ASSERT_TRUE(praise);
  EXPECT_TRUE(praise->isSelected());
  EXPECT_TRUE(OMCacheManager::shareManager()->isPraisedWithBudID(QJsonValue(8801)));  // written on the way
  EXPECT_EQ(praise->title(), QStringLiteral("7"));
  ASSERT_TRUE(praise->textItem());
  EXPECT_DOUBLE_EQ(praise->textItem()->rect().origin.x + praise->textItem()->rect().size.width, width() - 15);
  // A top hot mark puts a strip 10 high above the card as its first item. The bottom mark puts the
  // same strip at the foot as the last item.
  EXPECT_EQ(top->items().front()->rect(), ui::Rect(0, 0, width(), 10));
  // The cache wins over the bud's own flag.
  bud.setPraised(false);
  // The bud now says it is not praised, yet the button stays selected, because the first layout
  // stored the praise under this id. Clearing the flag on a model is therefore not enough to take
  // a praise back on screen.
  EXPECT_TRUE(buttonTagged(*manager->layoutWithBudModel(bud, true), 103)->isSelected());

  json.insert("hot_mark", kOMRestBudHotMark_Bottom);
  const auto bottom = manager->layoutWithBudModel(OMRestBud(json), true);
  EXPECT_EQ(bottom->items().back()->rect(), ui::Rect(0, bottom->size().height - 10, width(), 10));
  // With the same texts and sub-bud, the card at the bottom of the hot group is 19 points shorter
  // than the one at its top.
  EXPECT_DOUBLE_EQ(bottom->size().height - top->size().height, 10 - 29 + 0.0);
  EXPECT_TRUE(texts(top->items()).join("|").contains(QStringLiteral("4号芽  ")));
}

TEST_P(CommunityCards, SubBudRowAndMyBudRow) {
  auto sub = std::make_shared<OMRestSubBud>(object(R"({"id": 2, "content": "回答", "to_sub_comment_id": 1,
      "user": {"pre": "甲", "suf": "乙"}})"));
  auto row = manager->layoutWithSubBudModel(*sub);
  QStringList words = texts(row->items());
  // The name after the reply word comes from the linked sub-bud object, not from
  // to_sub_comment_id. Until that object is set, the next run is the bare colon; once it is
  // linked, the next run is its author's name.
  const auto reply = words.indexOf(QStringLiteral(" 回复 "));
  ASSERT_GE(reply, 0);
  EXPECT_EQ(words.at(reply + 1), QStringLiteral(":"));  // the answered sub-bud is not linked
  EXPECT_DOUBLE_EQ(row->size().height, 7 + kSmall + 10);
  ASSERT_EQ(itemsOf<KRDrawItemInteractionRect>(*row).size(), 1U);
  EXPECT_EQ(itemsOf<KRDrawItemInteractionRect>(*row)[0]->index(), 0);
  auto answered = std::make_shared<OMRestSubBud>(object(R"({"id": 1, "user": {"pre": "丙", "suf": "丁"}})"));
  sub->setTo_sub_comment(answered);
  words = texts(manager->layoutWithSubBudModel(*sub)->items());
  EXPECT_EQ(words.at(words.indexOf(QStringLiteral(" 回复 ")) + 1), QStringLiteral("丙·丁"));

  // A long reply takes two lines at most; the row is as tall as its content.
  auto me = std::make_shared<OMRestUser>(object(R"({"id": 501})"));
  const auto mine = OMRestGeneralBud::initWithDictionary(QJsonObject{{"content", repeated("芽", 200)},
                                                                     {"target", "原文"},
                                                                     {"block_name", "恋爱"},
                                                                     {"create_timestamp", 1690000000}},
                                                         me);
  const auto info = manager->layoutWithMyBudModel(*mine);
  // Two hundred characters need at least four lines even at width 414, so the limit of two is
  // really reached. The height is 5 + 36 + 5 + 8 + 14 + 8 + 10 + 5 = 91 at any of the widths.
  EXPECT_DOUBLE_EQ(info->size().height, 5 + blockHeight(2, kContent) + 5 + 8 + kContent + 8 + kSmall + 5);
  EXPECT_EQ(itemsOf<KRDrawItem>(*info).size() >= 2, true);
  // The coloured bar at the left is 4 wide and must follow the row's full height. It is searched
  // for by rectangle, so its place among the items is left open.
  bool bar = false;
  for (const auto& item : info->items()) {
    bar = bar || item->rect() == ui::Rect(0, 0, 4, info->size().height);
  }
  EXPECT_TRUE(bar);
}

// ---- A tree screen of bud cards, item by item ----

// Everything a bud card hands to its view, one line per item, exact to the bit.
class CardDump {
 public:
  // Images are told apart by address, so a name is found only as long as the same name yields the
  // same image object. The keys are compared and never dereferenced. A picture missing from this
  // list is dumped as "?" with its size, so add new ones here to keep dumps exact.
  CardDump() {
    for (const char* name :
         {"community_icon_new", "community_icon_photo", "community_post_reply", "community_board_hot",
          "community_post_good_normal", "community_post_good_down", "comunity_btn_report", "comunity_btn_delete",
          "common_pic_loading_image_1", "common_pic_loading_image_2", "common_pic_loading_image_3",
          "community_post_host_boy", "community_post_host_girl"}) {
      if (auto image = ui::Image::named(QString::fromLatin1(name))) images_.emplace(image.get(), name);
    }
    for (const char* key : {"kCommonBoyDefaultHeadImage", "kCommonGirlDefaultHeadImage"}) {
      if (auto image = KRSkinManager::shareInstance()->imageWithKey(QString::fromLatin1(key))) {
        images_.emplace(image.get(), key);
      }
    }
  }

  // The card's size comes first, then its items in drawing order. The dump therefore differs as
  // well when two cards hold the same items in another order.
  void add(const KRLayoutInfo& info) {
    line("card " + number(info.size().width) + " " + number(info.size().height));
    for (const auto& item : info.items()) add(*item, info);
  }
  [[nodiscard]] const QByteArray& text() const { return text_; }

 private:
  // Seventeen significant digits are enough to tell any two doubles apart, so equal text means
  // equal numbers; 0.1 is written as 0.10000000000000001. Fewer digits would hide small
  // differences in layout arithmetic.
  static QByteArray number(double v) { return QByteArray::number(v, 'g', 17); }
  static QByteArray rect(const ui::Rect& r) {
    return number(r.origin.x) + "," + number(r.origin.y) + "," + number(r.size.width) + "," + number(r.size.height);
  }
  static QByteArray colour(const std::optional<ui::Color>& c) {
    if (!c) return "-";
    return number(c->redComponent()) + "/" + number(c->greenComponent()) + "/" + number(c->blueComponent()) + "/" +
           number(c->alpha()) + (c->isPattern() ? "p" : "");
  }
  QByteArray image(const ui::Image::Ptr& image) const {
    if (!image) return "-";
    const auto it = images_.find(image.get());
    const QByteArray size = number(image->size().width) + "x" + number(image->size().height);
    return (it != images_.end() ? QByteArray(it->second) : QByteArray("?")) + ":" + size +
           (image->isResizable() ? "r" : "");
  }
  void line(const QByteArray& l) { text_ += l + "\n"; }

  // The class checks are separate ifs and not an else chain, because one item may belong to
  // several of these classes and then adds a part for each. A new item class, or a new field that
  // affects drawing, needs its own part here or a difference in it goes unseen.
  void add(const KRDrawItem& item, const KRLayoutInfo& info) {
    QByteArray l = rect(item.rect()) + " bg" + colour(item.bgColor()) + " tag" + QByteArray::number(item.tag()) +
                   (item.handleTouch() ? " touch" : "") + " id" + item.identifier().toUtf8();
    if (const auto* text = dynamic_cast<const KRDrawItemText*>(&item)) {
      l += " text[" + text->text().toUtf8() + "] " + text->font().fontName().toUtf8() + "@" +
           number(text->font().pointSize()) + " " + colour(text->color());
    }
    if (const auto* icon = dynamic_cast<const KRDrawItemIcon*>(&item)) {
      l += " icon " + image(icon->originImage()) + " corner" + number(icon->cornerRadius());
    }
    if (const auto* slot = dynamic_cast<const KRDrawItemImage*>(&item)) {
      l += " slot" + QByteArray::number(slot->type()) + " i" + QByteArray::number(slot->index()) + " s" +
           QByteArray::number(slot->section()) + " small " + slot->smallURL().toEncoded() + " middle " +
           slot->middleURL().toEncoded() + " big " + slot->bigURL().toEncoded() + " origin " +
           slot->originURL().toEncoded() + " current " + slot->currentURL().toEncoded() + " hold " +
           image(slot->holdPlaceImage());
    }
    if (dynamic_cast<const KRDrawItemHead*>(&item) != nullptr) l += " head";
    if (const auto* button = dynamic_cast<const KRDrawItemButton*>(&item)) {
      const auto title = button->textItem();
      // The title's text item is written as its position in the card, not as an address, since
      // addresses differ between two layouts of the same bud. A button without a text item gives
      // -1.
      const auto at = std::find(info.items().begin(), info.items().end(), title);
      l += " button sel" + QByteArray::number(int(button->isSelected())) + " title[" + button->title().toUtf8() +
           "] inset" + rect({{button->inset().left, button->inset().top},
                             {button->inset().right, button->inset().bottom}}) +
           " selected " + image(button->selectedImage()) + " text@" +
           QByteArray::number(title ? int(at - info.items().begin()) : -1);
    }
    if (const auto* area = dynamic_cast<const KRDrawItemInteractionRect*>(&item)) {
      l += " tap" + QByteArray::number(area->index()) + " hl" + colour(area->highlightColor());
    }
    line(l);
  }

  QByteArray text_;
  std::map<const ui::Image*, const char*> images_;
};

// Buds as varied as a tree screen gets them: every floor kind, both genders and none, both photo kinds, hot
// marks, the poster's couple, sub-buds answering earlier ones, later ones or none.
std::vector<std::shared_ptr<OMRestBud>> treeScreenBuds() {
  // Two of the five entries are joined for each bud, giving 25 combinations, including the empty
  // text when i is 24. They cover emoticon codes, Latin text, mixed line endings and spaces at
  // both ends.
  const QStringList words{QStringLiteral("楼主说得对[/开心]我们也是"), QStringLiteral("Same here, on a train."),
                          QStringLiteral("\n抱抱[/拥抱]\n会好的\r\n"), QStringLiteral(" 周末去海边拍照，顺便看日落 "),
                          QString()};
  // The remainders use different moduli so that the gaps fall in varying combinations. An index
  // with i % 11 == 5 has no author, i % 17 == 0 is the signed-in user 501 unless the first rule
  // applies, i % 7 == 2 lacks the second half of the name, and i % 5 == 1 lacks an avatar.
  const auto user = [](int i) -> QJsonValue {
    if (i % 11 == 5) return QJsonValue();
    QJsonObject u{{"id", i % 17 == 0 ? 501 : 1000 + i % 13}, {"gender", i % 3}, {"pre", QStringLiteral("甜")},
                  {"tarno_lover_id", 500 + i % 4}};
    if (i % 7 != 2) u.insert("suf", QStringLiteral("心%1").arg(i % 13));
    if (i % 5 != 1) u.insert("avatar", QJsonObject{{"host", "media.example"}, {"path", QString("a%1.jpg").arg(i)}});
    return u;
  };
  const QJsonValue hot[] = {QJsonValue(), kOMRestBudHotMark_Top, kOMRestBudHotMark_Middle, kOMRestBudHotMark_Bottom};
  std::vector<std::shared_ptr<OMRestBud>> out;
  for (int i = 0; i < 500; ++i) {
    // Floors that are multiples of ten come only from the first branch: i = 9 gives 100, i = 19
    // gives 80 and i = 29 gives 300. Other indexes give ordinary floors, such as 13 for i = 12.
    const int level = i % 10 == 9 ? (i % 20 == 9 ? 100 * (1 + i % 3) : 20 * (i % 4 + 1)) : i % 50 + 1;
    QJsonObject json{{"id", 70000 + i},
                     {"level", level},
                     {"content", words[i % words.size()] + words[(i / 5) % words.size()]},
                     {"praise_count", i % 9 == 4 ? QJsonValue("12") : QJsonValue(i % 9)},
                     {"create_timestamp", 1699990000 - i * 6000},
                     {"hot_mark", hot[i % 4]},
                     {"user", user(i)}};
    // Every fourth bud has pictures, from one to nine of them.
    if (i % 4 == 3) {
      QJsonArray images;
      for (int k = 0; k < 1 + i % 9; ++k) {
        images.append(QJsonObject{{"host", "media.example"},
                                  {"path", QString("p%1-%2.jpg").arg(i).arg(k)},
                                  {"width", 200 + 100 * (k % 5)},
                                  {"height", 480}});
      }
      // One picture and several have different JSON shapes. With i = 27 there is one, stored
      // directly as the resource with type 1; with i = 3 there are four, stored in an images array
      // with type 2.
      json.insert("resource_type", images.size() == 1 ? 1 : 2);
      json.insert("resource", images.size() == 1 ? images.first() : QJsonValue(QJsonObject{{"images", images}}));
    }
    QJsonArray subs;
    for (int s = 0; s < i % 6; ++s) {
      // Zero answers nobody, the second choice names the id just before, and the third the bud's
      // second sub-bud. For i = 2, s = 0 that is 900021, which comes later in the list; for i = 5,
      // s = 0 it is 900049, which is not in the list at all.
      const int answered = (i + s) % 4 == 0 ? 0 : (i + s) % 4 == 1 ? 900000 + i * 10 + s - 1 : 900000 + i * 10 + 1;
      subs.append(QJsonObject{{"id", 900000 + i * 10 + s},
                              {"content", words[(i + s) % words.size()]},
                              {"to_sub_comment_id", answered},
                              {"create_timestamp", 1699990000 - s * 86000},
                              {"user", user(i + s + 1)}});
    }
    json.insert("sub_comments", subs);
    // The claimed total exceeds the list by 0, 1 or 2, so some buds report sub-buds that were not
    // delivered.
    json.insert("sub_comment_count", subs.size() + (i % 3));
    auto bud = std::make_shared<OMRestBud>(json);
    // An author's couple id is 500 + i % 4, so it equals this one when i % 12 is 0, 1 or 2. That
    // gives some authors the owner badge and leaves others without.
    bud->setPost_owner_lover_id(QJsonValue(500 + i % 3));
    bud->setPraised(i % 8 == 1);
    bud->setOrder(i % 7);
    out.push_back(bud);
  }
  return out;
}

TEST_P(CommunityCards, AvatarsOfBudsAndTreesAreTheAuthorsFullSizePicture) {
  struct Case {
    const char* user;
    const char* url;
  };
  // An address needs both a host and a path inside an avatar object. A path given as a number is
  // accepted and becomes text; a plain string avatar, a null host or a missing author gives an
  // empty address, not a failure.
  const Case cases[] = {
      {R"({"avatar": {"host": "a.host", "path": "av.png"}})", "http://a.host/av.png"},
      {R"({"avatar": {"host": "a.host", "path": 12}})", "http://a.host/12"},
      {R"({"avatar": {"host": "a.host"}})", ""},
      {R"({"avatar": {"path": "av.png", "host": null}})", ""},
      {R"({"avatar": "http://a.host/av.png"})", ""},
      {R"({"gender": 1})", ""},
      {"null", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    // A Qt JSON document holds an object or an array at its top, so a bare null could not be
    // parsed by itself. Wrapping the text in brackets and taking element 0 handles both kinds of
    // case.
    const QJsonValue user = QJsonDocument::fromJson(QByteArray("[") + c.user + "]").array().at(0);
    const QUrl expected(QString::fromLatin1(c.url));
    const OMRestBud bud(QJsonObject{{"id", 1}, {"content", "c"}, {"user", user}});
    const OMRestTree tree(QJsonObject{{"title", "t"}, {"user", user}});
    for (const auto& info : {manager->layoutWithBudModel(bud, true), manager->layoutWithBudModel(bud, false),
                             manager->layoutWithTreeModel(tree)}) {
      const auto heads = itemsOf<KRDrawItemHead>(*info);
      // The head is there even when the author is null; only its address is empty.
      ASSERT_EQ(heads.size(), 1U);
      EXPECT_EQ(heads[0]->originURL(), expected);
      EXPECT_EQ(heads[0]->currentURL(), expected);
      EXPECT_EQ(heads[0]->originURL(), bud.avatarURL().value_or(QUrl()));
    }
  }
}

TEST_P(CommunityCards, BudCardsKeepACopyThatLaysOutTheSameCardWhateverTheCallerChangesLater) {
  for (const auto& source : treeScreenBuds()) {
    for (const bool withSubBud : {true, false}) {
      SCOPED_TRACE(testing::Message() << source->id().toInteger() << (withSubBud ? " tree screen" : " bud screen"));
      // Works on a copy of the source, since the changes below would otherwise carry over into the
      // second pass of the inner loop.
      const auto bud = source->copy();
      const auto info = manager->layoutWithBudModel(*bud, withSubBud);
      const auto kept = std::dynamic_pointer_cast<OMRestBud>(info->model());
      ASSERT_TRUE(kept);
      ASSERT_NE(kept, bud);
      CardDump card;
      // The dump is taken before the caller's bud is touched. Taken later, it could already
      // include changes leaking in through shared objects, and the comparison would pass wrongly.
      card.add(*info);
      const QJsonValue changed(QStringLiteral("改"));
      bud->setContent(changed);
      bud->setLevel(QJsonValue(100));
      // The changes reach the author, the sub-buds, their authors and the pictures, not just the
      // bud's own fields. A copy that shared one of these nested objects would pick up the change
      // and lay out a different card.
      if (const auto& user = bud->user()) {
        user->setPrefix(changed);
        user->setGender(QJsonValue(1));
      }
      for (const auto& sub : bud->sub_comments()) {
        sub->setContent(changed);
        if (const auto& user = sub->user()) {
          user->setSuffix(changed);
          user->setAvatar(QJsonValue());
        }
      }
      for (const auto& image : bud->resource()) image->setPath(changed);
      CardDump again;
      // Lays out the kept model, not the changed bud. Equal dumps show that it still holds what
      // the first card was made from.
      again.add(*manager->layoutWithBudModel(*kept, withSubBud));
      EXPECT_EQ(again.text(), card.text());
    }
  }
}

// ---- Ranks and messages ----

TEST_P(CommunityCards, RankRowsShowMedalsOrTheirPlace) {
  for (const int order : {1, 2, 3}) {
    const OMRestRankModel rank(QJsonObject{{"order", order}, {"full_username", "甜·心"}, {"total_credit", 90}});
    const auto info = manager->layoutWithRankModel(rank, false);
    EXPECT_EQ(info->size(), ui::Size(width(), 58));
    // Compares whole texts, so a digit inside another text, such as the credit line, does not
    // count as the place.
    EXPECT_FALSE(texts(info->items()).contains(QString::number(order)));
    // Picture slots pass the icon cast too, so they are excluded to leave the medal.
    const auto medal = std::find_if(info->items().begin(), info->items().end(), [](const auto& item) {
      return std::dynamic_pointer_cast<KRDrawItemIcon>(item) && !std::dynamic_pointer_cast<KRDrawItemImage>(item);
    });
    ASSERT_NE(medal, info->items().end());
    EXPECT_EQ((*medal)->rect(), ui::Rect(width() - 50, 12, 24, 31));
    EXPECT_TRUE(texts(info->items()).contains(QStringLiteral("本月积分:90")));
  }
  // Place 4 is the first without a medal. Place 0, which must not be taken for a medal either, is
  // written as a plain number.
  for (const int order : {4, 0}) {
    const auto info = manager->layoutWithRankModel(OMRestRankModel(QJsonObject{{"order", order}}), false);
    const auto texts_ = itemsOf<KRDrawItemText>(*info);
    const auto place = std::find_if(texts_.begin(), texts_.end(),
                                    [order](const auto& t) { return t->text() == QString::number(order); });
    ASSERT_NE(place, texts_.end()) << order;
    EXPECT_DOUBLE_EQ((*place)->rect().origin.x + (*place)->rect().size.width, width() - 33);
  }
  // The user's own row is 75 high instead of 58 and takes its place from the order_str text. An
  // empty avatar_host must leave the head's address empty and not produce half an address.
  const auto me = manager->layoutWithRankModel(
      OMRestRankModel(QJsonObject{{"order_str", "12"}, {"gender", 1}, {"avatar_host", ""}}), true);
  EXPECT_EQ(me->size(), ui::Size(width(), 75));
  const auto heads = itemsOf<KRDrawItemHead>(*me);
  ASSERT_EQ(heads.size(), 1U);
  EXPECT_TRUE(heads[0]->originURL().isEmpty());
  EXPECT_EQ(heads[0]->rect(), ui::Rect(10, 11, 38, 38));
  for (const auto& text : itemsOf<KRDrawItemText>(*me)) {
    if (text->text() == QStringLiteral("本月排名:12")) {
      EXPECT_DOUBLE_EQ(text->rect().origin.x + text->rect().size.width, width() - 25);
    }
  }
}

TEST_P(CommunityCards, MessagesFoldAndTagTheirTexts) {
  const QString longText = repeated("回", 400);
  OMRestUserMessage reply(QJsonObject{{"msg_to_type", 1},
                                      {"is_read", 0},
                                      {"create_timestamp", 1699999000},
                                      {"msg_to_content", QJsonObject{{"id", 1}, {"summary", longText}}},
                                      {"msg_content_detail", QJsonObject{{"id", 2}, {"content", longText}}}});
  const auto info = manager->layoutWithMessageModel(reply);
  // Both texts fold to three lines at each width: 3 * 18 = 54 for the reply and 3 * 16 = 48 for
  // the quoted text. The card is then 50 + 54 + 10 + 7 + 48 + 7 = 176 high.
  EXPECT_DOUBLE_EQ(info->size().height, 50 + blockHeight(3, kContent) + 10 + 7 + blockHeight(3, kMiddle) + 7);
  int tagged = 0;
  for (const auto& text : itemsOf<KRDrawItemText>(*info)) tagged += text->tag() == 11001 ? 1 : 0;
  EXPECT_EQ(tagged, 3);

  OMRestSystemMessage notice(QJsonObject{{"title", longText}, {"content", longText}, {"is_read", 1}});
  const auto folded = manager->layoutWithMessageModel(notice);
  // A new notice starts folded, with one line of title and two of content: 10 + 14 + 10 + 36 + 10
  // = 80.
  EXPECT_DOUBLE_EQ(folded->size().height, 10 + kContent + 10 + blockHeight(2, kContent) + 10);
  // Unfolding changes the model only, so the notice has to be laid out again. At width 320 each
  // text then takes 10 lines of 18, and with a gap of 15 between them the card is 10 + 180 + 15 +
  // 180 + 10 = 395 high.
  notice.setFold(false);
  const auto open = manager->layoutWithMessageModel(notice);
  const int titleLines = lines(longText.size(), kContent, width() - 30);
  EXPECT_DOUBLE_EQ(open->size().height,
                   10 + blockHeight(titleLines, kContent) + 15 + blockHeight(titleLines, kContent) + 10);
  const auto first = itemsOf<KRDrawItemText>(*open).front();
  EXPECT_EQ(first->color(), *KRSkinManager::shareInstance()->colorWithKey("kOMTextContentColor"));

  // A message type without a layout gives an empty card of size zero, not a null pointer, and it
  // still carries its model.
  const auto other = manager->layoutWithMessageModel(OMRestMessage(QJsonObject{{"msg_to_type", 1000}}));
  EXPECT_TRUE(other->items().empty());
  EXPECT_EQ(other->size(), ui::Size(0, 0));
  EXPECT_TRUE(other->model());
}

// ---- One rendered card per family ----

class CommunityCardRendering : public layouttest::LayoutTest {
 protected:
  void SetUp() override {
    layouttest::LayoutTest::SetUp();
    // One fixed width, because the sample points in these tests are written as plain coordinates.
    setScreenWidth(320);
  }
  // Draws through the real content view at two pixels per point on white. White therefore stands
  // for "nothing drawn" in the checks below.
  static QImage render(const std::shared_ptr<KRLayoutInfo>& info) {
    auto view = std::make_shared<KRModelContentView>();
    view->setFrame({0, 0, info->size().width, info->size().height});
    view->setBackgroundColor(ui::Color::white());
    view->setInfo(info);
    return view->snapshotImage(2)->cgImage().convertToFormat(QImage::Format_ARGB32);
  }
  // Takes points, not pixels. A row 56 high has pixel rows 0 to 111, so y = 55.75 reads row 111,
  // the last one, where the separator lies. The alpha is forced to opaque so that colours compare
  // by their RGB alone.
  static QRgb at(const QImage& image, double x, double y) { return image.pixel(int(x * 2), int(y * 2)) | 0xff000000; }
  // True if any pixel in the rectangle is not pure white, so edge smoothing counts as ink too. The
  // right and bottom edges are left out, and the rectangle must lie inside the image because
  // pixels are read without a bounds check.
  static bool inkIn(const QImage& image, const ui::Rect& r) {
    for (int y = int(r.origin.y * 2); y < int((r.origin.y + r.size.height) * 2); ++y) {
      for (int x = int(r.origin.x * 2); x < int((r.origin.x + r.size.width) * 2); ++x) {
        if ((image.pixel(x, y) & 0xffffff) != 0xffffff) return true;
      }
    }
    return false;
  }
  const std::shared_ptr<KRLayoutManager> manager = KRLayoutManager::shareManager();
};

TEST_F(CommunityCardRendering, TreeRowDrawsItsBarTitleAndSeparators) {
  const auto info = manager->layoutWithGroveTreeModel(OMRestTree(object(R"({"title": "第一棵树"})")));
  const QImage image = render(info);
  const QRgb bar = at(image, 2, 28);
  EXPECT_EQ(bar, KRSkinManager::shareInstance()->colorWithKey("kSkinOmelaMainColor")->toQColor().rgb());
  EXPECT_TRUE(inkIn(image, {15, 11, 60, 15}));
  EXPECT_EQ(at(image, 100, 55.75), 0xffe1e1e1);
  // The four-character title ends well before x = 100, so this part of the row must stay white.
  EXPECT_FALSE(inkIn(image, {100, 20, 100, 10}));
}

TEST_F(CommunityCardRendering, BudCardDrawsNameTextAndSubBudLine) {
  const auto info = manager->layoutWithBudModel(OMRestBud(budWithSubs(1, 1)), true);
  const QImage image = render(info);
  // y = 0.25 reads the first pixel row, so the bud card has its separator at the top, unlike the
  // tree row above.
  EXPECT_EQ(at(image, 100, 0.25), 0xffe1e1e1);
  EXPECT_TRUE(inkIn(image, {50, 50, 56, 14}));  // the bud's text
  EXPECT_TRUE(inkIn(image, {50, 72, 40, 12}));  // the sub-bud's line below its separator
  EXPECT_FALSE(inkIn(image, {0, 50, 45, 14}));  // nothing left of the text column
}

TEST_F(CommunityCardRendering, RankAndMessageRowsDrawTheirTexts) {
  const auto rank = manager->layoutWithRankModel(
      OMRestRankModel(QJsonObject{{"order", 7}, {"full_username", "甜·心"}, {"total_credit", 5}}), false);
  const QImage rankImage = render(rank);
  EXPECT_TRUE(inkIn(rankImage, {58, 12, 30, 13}));
  EXPECT_TRUE(inkIn(rankImage, {320 - 33 - 8, 20, 8, 16}));  // the place, ending 33 from the edge
  EXPECT_EQ(at(rankImage, 200, 57.75), 0xffe1e1e1);
  EXPECT_EQ(at(rankImage, 20, 57.75) & 0xffffff, 0xffffffU);  // the separator starts at 55

  const auto notice = manager->layoutWithMessageModel(
      OMRestSystemMessage(QJsonObject{{"title", "通知"}, {"content", "内容"}, {"is_read", 0}}));
  const QImage noticeImage = render(notice);
  EXPECT_TRUE(inkIn(noticeImage, {15, 10, 28, 14}));
  EXPECT_TRUE(inkIn(noticeImage, {15, 34, 28, 14}));
  // The height is taken from the layout and not written out; a quarter point above the foot reads
  // the last pixel row.
  EXPECT_EQ(at(noticeImage, 100, notice->size().height - 0.25), 0xffe1e1e1);
}

// ---- The owner badge after a name, drawn with the real fonts ----

class OwnerBadge : public korrintest::TestCase, public ::testing::WithParamInterface<double> {
 protected:
  static constexpr double kScale = 2;
  void SetUp() override {
    korrintest::TestCase::SetUp();
    // Derives from the plain test case, so the screen has to be set up here. The scale matches the
    // one used for snapshots, which lets pixel columns be turned back into points.
    ui::Screen::mainScreen().configure({GetParam(), 667}, kScale);
  }
  void TearDown() override {
    ui::Screen::mainScreen().reset();
    korrintest::TestCase::TearDown();
  }
  [[nodiscard]] static double width() { return GetParam(); }
  // The card's owner badge (its only picture of a planter).
  static std::shared_ptr<KRDrawItemIcon> badgeOf(const KRLayoutInfo& info) {
    const auto boy = ui::Image::named(QStringLiteral("community_post_host_boy"));
    const auto girl = ui::Image::named(QStringLiteral("community_post_host_girl"));
    // Recognises the badge by the identity of its picture, one per gender. Null means the card
    // shows no badge, so the caller asserts before using it.
    for (const auto& icon : itemsOf<KRDrawItemIcon>(info)) {
      if (icon->originImage() == boy || icon->originImage() == girl) return icon;
    }
    return nullptr;
  }
  // The texts that start on the badge's line left of it.
  static std::vector<std::shared_ptr<KRDrawItemText>> textsBefore(const KRLayoutInfo& info, const ui::Rect& badge) {
    std::vector<std::shared_ptr<KRDrawItemText>> out;
    for (const auto& text : itemsOf<KRDrawItemText>(info)) {
      const ui::Rect& r = text->rect();
      // A text counts when it starts left of the badge and overlaps it vertically. One that merely
      // touches the badge's top or bottom edge belongs to another line and is left out.
      if (r.origin.x < badge.origin.x && r.origin.y < badge.origin.y + badge.size.height &&
          r.origin.y + r.size.height > badge.origin.y) {
        out.push_back(text);
      }
    }
    return out;
  }
  // The right-most point the texts ink when drawn alone, or -1.
  static double inkEnd(const std::vector<std::shared_ptr<KRDrawItemText>>& items, double height) {
    // Puts only these texts into a fresh card, at their original positions, so that the badge,
    // separators and icons cannot be mistaken for the name's ink while the result still compares
    // with the badge's place.
    auto alone = std::make_shared<KRLayoutInfo>();
    for (const auto& item : items) alone->addItem(item);
    alone->setSize({width(), height});
    auto view = std::make_shared<KRModelContentView>();
    view->setFrame({0, 0, width(), height});
    view->setBackgroundColor(ui::Color::white());
    view->setInfo(alone);
    const QImage image = view->snapshotImage(kScale)->cgImage().convertToFormat(QImage::Format_ARGB32);
    // Scans columns from the right and stops at the first that is not white. The result is that
    // pixel's right edge in points: column 99 gives 50.
    for (int x = image.width() - 1; x >= 0; --x) {
      for (int y = 0; y < image.height(); ++y) {
        if ((image.pixel(x, y) & 0xffffff) != 0xffffff) return (x + 1) / kScale;
      }
    }
    return -1;
  }
};

INSTANTIATE_TEST_SUITE_P(Widths, OwnerBadge, ::testing::Values(320.0, 375.0, 414.0));

// The planter's badge stands on the name's line right after the name, clear of its last character's ink, for
// names ending in glyphs that fill their advance and for Latin ones; a name too long for its line keeps one line,
// cut with "..." before the badge, which stays left of what the card shows at the line's end.
TEST_P(OwnerBadge, StandsRightAfterTheWholeNameAndANameTooLongIsCutBeforeIt) {
  struct Case {
    const char* pre;
    const char* suf;
    int gender;
    bool cut;
  };
  const Case cases[] = {{"青禾", "老园丁", 1, false},
                        {"暖树", "阿树", 2, false},
                        {"Hai37", "WWW", 1, false},
                        {"一棵长在山顶上的老树", "看过许多许多年的日出和日落的园丁", 2, true}};
  for (const Case& c : cases) {
    const QJsonObject user{{"id", 9},
                           {"gender", c.gender},
                           {"pre", QString::fromUtf8(c.pre)},
                           {"suf", QString::fromUtf8(c.suf)},
                           {"tarno_lover_id", 5}};
    const QString name = QString::fromUtf8(c.pre) + QStringLiteral("·") + QString::fromUtf8(c.suf);
    // The badge appears because the author's couple id, 5, equals the post owner's id set on the
    // bud and sub-bud. The tree header needs no such setting, as its author is the planter.
    OMRestBud bud(QJsonObject{{"id", 1}, {"content", "芽"}, {"owner_lover_id", 5}, {"user", user}});
    bud.setPost_owner_lover_id(5);
    const OMRestTree tree(QJsonObject{{"id", 2}, {"content", "树"}, {"comments_count", 12345}, {"user", user}});
    OMRestSubBud sub(QJsonObject{{"id", 3}, {"content", "谢谢"}, {"owner_lover_id", 5}, {"user", user}});
    sub.setPost_owner_lover_id(5);
    const KRLayoutManager& manager = *KRLayoutManager::shareManager();
    struct Card {
      const char* what;
      std::shared_ptr<KRLayoutInfo> info;
      double lineEnd;  // where the card's own items on the name's line begin
      bool single;     // the name has a line of its own
    };
    const auto header = manager.layoutWithTreeModel(tree);
    // In the tree header the name's line ends where the 13 x 13 comment icon begins. The position
    // is read from the card because it moves with the length of the count, here five digits.
    double countIcon = width();
    for (const auto& icon : itemsOf<KRDrawItemIcon>(*header)) {
      if (icon->rect().size == ui::Size(13, 13)) countIcon = icon->rect().origin.x;
    }
    const Card cards[] = {{"tree screen bud", manager.layoutWithBudModel(bud, true), width() - 33, true},
                          {"bud screen bud", manager.layoutWithBudModel(bud, false), width(), true},
                          {"tree header", header, countIcon, true},
                          {"sub-bud row", manager.layoutWithSubBudModel(sub), width(), false}};
    for (const Card& card : cards) {
      // A sub-bud line is running text: a long name wraps there, and the badge with it.
      if (!card.single && c.cut) continue;
      SCOPED_TRACE(testing::Message() << card.what << " " << c.pre);
      const auto badge = badgeOf(*card.info);
      ASSERT_TRUE(badge);
      const ui::Rect b = badge->rect();
      const auto before = textsBefore(*card.info, b);
      ASSERT_FALSE(before.empty());
      // Texts come in item order, so the last one is the run next to the badge.
      const auto& last = before.back();
      EXPECT_NEAR(last->rect().origin.y + last->rect().size.height / 2, b.origin.y + b.size.height / 2, 0.5);
      if (card.single) {
        // A name wrapped or split into several runs would put more than one text here. Only one is
        // allowed where the name has a line of its own.
        ASSERT_EQ(before.size(), 1U);
        EXPECT_EQ(last->text().endsWith(QStringLiteral("...")), c.cut) << last->text().toStdString();
        if (!c.cut) EXPECT_EQ(last->text(), name);
        EXPECT_LE(b.origin.x + b.size.width, card.lineEnd);
        // Nothing of the name on a line of its own below the first.
        for (const auto& text : itemsOf<KRDrawItemText>(*card.info)) {
          // Looks for the name's last two characters in the other texts. Finding them there would
          // mean the name had wrapped onto a second line instead of being cut.
          if (text->text().contains(QString::fromUtf8(c.suf).right(2))) EXPECT_EQ(text, last);
        }
      }
      const double ink = inkEnd(before, card.info->size().height);
      // Together the two limits place the end of the ink between 1 and 20 points left of the
      // badge. Ink is measured, not the text's box, because a glyph can reach beyond its advance
      // and run under the badge even when the boxes do not meet.
      EXPECT_GT(ink, b.origin.x - 20);  // the name's end is drawn right before the badge
      EXPECT_LE(ink, b.origin.x - 1) << "the name's last character runs under the badge";
    }
  }
}

}  // namespace
