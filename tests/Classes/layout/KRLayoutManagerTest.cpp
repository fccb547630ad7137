/*
 * Checks the frames, texts and picture addresses that the shared layout manager gives for notes,
 * feed rows, comments, album media and date cards. Each parameterised test fills a model with
 * fixed values, hands it to one of the manager's layout calls, then compares the returned items
 * and total size with sums written in terms of the screen width W(), so the same expectations hold
 * at 320, 375 and 414 points. The fixture sets the width and the two account users before a test
 * and clears the account after it, because the account is a shared object. The address table runs
 * outside the fixture, as it depends on neither width nor account.
 */
#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRRestComment.h"
#include "Classes/Model/KRRestDating.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestQuote.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/layout/KRDrawItemHead.h"
#include "Classes/layout/KRDrawItemIcon.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemInteractionRect.h"
#include "Classes/layout/KRLayoutManager.h"
#include "LayoutTestSupport.h"
#include "Platform/Foundation/Clock.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using layouttest::texts;

// Filters by dynamic cast and keeps the layout's order, so an index into the result counts items
// of that kind only. The result holds its own shared pointers; callers can therefore pass a
// temporary layout and still use the items after it is gone.
template <typename T>
std::vector<std::shared_ptr<T>> itemsOf(const KRLayoutInfo& info) {
  std::vector<std::shared_ptr<T>> out;
  for (const auto& item : info.items()) {
    if (auto cast = std::dynamic_pointer_cast<T>(item)) out.push_back(cast);
  }
  return out;
}

// Builds a note of resource type 1 with a single text resource. The fixed timestamps keep the time
// line in the header independent of when the test runs.
std::shared_ptr<KRRestNote> textNote(const QString& text) {
  auto note = std::make_shared<KRRestNote>();
  note->setResource_type(1);
  note->setLast_update_timestamp(1699990000);
  note->setEvent_happen_datetime(1699990000);
  auto resource = std::make_shared<KRRestText>();
  resource->setContent(text);
  note->setResource({resource});
  return note;
}

// One picture makes a note of resource type 2, any other count type 5, and the two are laid out by
// different rules. All pictures share one size, while the paths p0.jpg, p1.jpg and so on show in a
// slot's URL which picture it took.
std::shared_ptr<KRRestNote> pictureNote(int count, double width, double height) {
  auto note = std::make_shared<KRRestNote>();
  note->setResource_type(count == 1 ? 2 : 5);
  note->setIsLocal(false);
  std::vector<std::shared_ptr<KRRestResource>> resources;
  for (int i = 0; i < count; ++i) {
    auto image = std::make_shared<KRRestImage>();
    image->setWidth(width);
    image->setHeight(height);
    image->setHost(QStringLiteral("media.example"));
    image->setPath(QStringLiteral("p%1.jpg").arg(i));
    resources.push_back(image);
  }
  note->setResource(resources);
  return note;
}

// Runs each TEST_P once per screen width. The comment test relies on the user ids set here: an
// owner id of 7 leads to me.jpg and 8 to other.jpg.
class KRLayoutManagerTest : public layouttest::LayoutTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    layouttest::LayoutTest::SetUp();
    setScreenWidth(GetParam());
    auto account = KRUserInfo::shareInfo();
    account->setMe(std::make_shared<KRRestUser>(
        QJsonObject{{"id", 7}, {"gender", 1}, {"avatar", QJsonObject{{"host", "h"}, {"path", "me.jpg"}}}}));
    account->setOther(std::make_shared<KRRestUser>(
        QJsonObject{{"id", 8}, {"gender", 2}, {"avatar", QJsonObject{{"host", "h"}, {"path", "other.jpg"}}}}));
  }
  void TearDown() override {
    // The account is a shared object, so users left in it would still be there for whichever test
    // runs next.
    KRUserInfo::shareInfo()->clear();
    layouttest::LayoutTest::TearDown();
  }
  [[nodiscard]] double W() const { return GetParam(); }
  // Characters of the 15-point content font (7.5 points each) that fill one line of the note body.
  [[nodiscard]] int bodyLineChars() const { return int((W() - 38) / 7.5); }
  // Fetched when the fixture is constructed, which is before SetUp sets the width. The
  // expectations therefore hold only if the manager reads the width when it makes a layout, not
  // when it is created.
  const std::shared_ptr<KRLayoutManager> manager = KRLayoutManager::shareManager();
};

// The same one-line note must measure the same as a feed row, a note row and a detail page. Only
// the comment count and its icon differ between them.
TEST_P(KRLayoutManagerTest, ShortTextNoteInEveryVariant) {
  const auto note = textNote(QStringLiteral("abc"));
  note->setComments_count(3);
  const auto feed = manager->layoutWithNewFeedModel(KRRestFeed::initWithNote(*note));
  EXPECT_EQ(feed->size(), ui::Size(W() - 20, 72));  // 47 header + 15 text + 10 − 10 + 10
  EXPECT_EQ(manager->layoutWithNoteModel(*note)->size(), ui::Size(W() - 20, 72));
  EXPECT_EQ(manager->layoutWithDetailNoteModel(*note)->size(), ui::Size(W() - 20, 72));
  // The comment count sits right, its icon 17 points left of it; the detail shows neither.
  const auto icons = itemsOf<KRDrawItemIcon>(*feed);
  ASSERT_EQ(icons.size(), 1u);
  // At 320 points the icon starts at 320 - 30 - 5.5 - 17 = 267.5, which puts the left edge of the
  // one-digit count at 284.5. A count with more digits would need another expected value.
  EXPECT_EQ(icons[0]->rect(), ui::Rect(W() - 30 - 5.5 - 17, 18, 13, 11));
  EXPECT_TRUE(texts(feed->items()).contains(QStringLiteral("3")));
  EXPECT_TRUE(itemsOf<KRDrawItemIcon>(*manager->layoutWithDetailNoteModel(*note)).empty());
  // A count of zero hides the icon in the note row as well, where a count of 3 shows it.
  note->setComments_count(0);
  EXPECT_TRUE(itemsOf<KRDrawItemIcon>(*manager->layoutWithNoteModel(*note)).empty());
}

// The text fills exactly seven lines. Feed and note rows stop at five, giving 47 + 95 + 10 = 152,
// while the detail keeps all seven and reaches 47 + 133 + 10 = 190. Several lines count 19 points
// each, unlike the single line of the short note, which counts 15.
TEST_P(KRLayoutManagerTest, LongTextFoldsToFiveLinesOutsideTheDetail) {
  const auto note = textNote(QString(bodyLineChars() * 7, QChar(0x4E00)));
  const auto feed = manager->layoutWithNewFeedModel(KRRestFeed::initWithNote(*note));
  EXPECT_DOUBLE_EQ(feed->size().height, 47 + 5 * 19 + 10);
  const QStringList shown = texts(feed->items());
  ASSERT_EQ(shown.size(), 6);  // the time and five lines
  EXPECT_TRUE(shown.last().endsWith(QStringLiteral("...")));
  EXPECT_DOUBLE_EQ(manager->layoutWithNoteModel(*note)->size().height, 47 + 5 * 19 + 10);
  EXPECT_DOUBLE_EQ(manager->layoutWithDetailNoteModel(*note)->size().height, 47 + 7 * 19 + 10);
}

// Without a place the 11-point header line is centred in the 47-point header, at y = 18. Setting a
// place moves that first item up to 9 and adds a second at 27, so the body below can still start
// at 47.
TEST_P(KRLayoutManagerTest, HeaderWithPlaceTakesTwoLines) {
  const auto note = textNote(QStringLiteral("x"));
  const auto plain = manager->layoutWithDetailNoteModel(*note);
  EXPECT_DOUBLE_EQ(plain->items()[0]->rect().origin.y, (47 - 11) / 2.0);
  note->setLocation_name(QString::fromUtf8("上海"));
  const auto placed = manager->layoutWithDetailNoteModel(*note);
  EXPECT_EQ(placed->items()[0]->rect(), ui::Rect(48, 9, W() - 79, 12));
  EXPECT_EQ(placed->items()[1]->rect(), ui::Rect(48, 27, W(), 12));
}

// A 2000 by 1000 picture shrinks to 0.6 of the width and keeps its proportions: 192 by 96 on a
// 320-point screen, for a total height of 47 + 96 + 10 = 153.
TEST_P(KRLayoutManagerTest, OnePictureIsCappedAtSixTenthsOfTheScreen) {
  const auto wide = manager->layoutWithDetailNoteModel(*pictureNote(1, 2000, 1000));
  const auto slots = itemsOf<KRDrawItemImage>(*wide);
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0]->rect(), ui::Rect(10, 47, 0.6 * W(), 0.3 * W()));
  EXPECT_EQ(slots[0]->type(), KRDrawItemImageTypePhoto);
  // The slot loads a reduced picture first, so its current URL carries a size query, while the
  // origin URL stays the plain address.
  EXPECT_EQ(slots[0]->currentURL(), QUrl(QStringLiteral("http://media.example/p0.jpg?imageView2/2/w/250")));
  EXPECT_EQ(slots[0]->originURL(), QUrl(QStringLiteral("http://media.example/p0.jpg")));
  EXPECT_DOUBLE_EQ(wide->size().height, 47 + 0.3 * W() + 10);
  const auto tall = itemsOf<KRDrawItemImage>(*manager->layoutWithDetailNoteModel(*pictureNote(1, 100, 300)));
  // A picture of 100 by 300 keeps its own size at every tested width. It is narrower than the
  // smallest cap of 192, and its height is not held to that cap.
  EXPECT_EQ(tall[0]->rect(), ui::Rect(10, 47, 100, 300));
}

// Covers the three ways to make an address: from a URL, from stored path and host strings, and
// from record values in JSON. In the stored forms the last argument picks the size query: 6 adds
// none, 3 asks for 250 wide and 0 for a 150 by 150 cut. Paths are percent-encoded, a number is
// written out as text, and an object or a missing value yields an empty address.
TEST(KRImageAddressTest, StoredAddressesMakeTheStoresURLWhenAskedFor) {
  struct Case {
    const char* what;
    KRImageAddress address;
    const char* url;
  };
  const Case cases[] = {
      {"a plain URL", KRImageAddress(QUrl(QStringLiteral("file:///tmp/a.jpg"))), "file:///tmp/a.jpg"},
      {"none", KRImageAddress(), ""},
      {"stored, full size", KRImageAddress::stored(QStringLiteral("p0.jpg"), QStringLiteral("media.example"), 6),
       "http://media.example/p0.jpg"},
      {"stored, 250 wide", KRImageAddress::stored(QStringLiteral("p0.jpg"), QStringLiteral("media.example"), 3),
       "http://media.example/p0.jpg?imageView2/2/w/250"},
      {"record parts", KRImageAddress::stored(QJsonValue(QStringLiteral("a b.jpg")), QJsonValue("h"), 0),
       "http://h/a%20b.jpg?imageView2/1/w/150/h/150"},
      {"a record part that is no text", KRImageAddress::stored(QJsonValue(QJsonObject()), QJsonValue("h"), 0), ""},
      {"a numbered record part", KRImageAddress::stored(QJsonValue(12), QJsonValue("h"), 6), "http://h/12"},
      {"a missing record part", KRImageAddress::stored(QJsonValue(QJsonValue::Undefined), QJsonValue("h"), 6), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.address.url(), QUrl(QString::fromUtf8(c.url), QUrl::TolerantMode)) << c.what;
    // With only the origin set, the slot must fall back to it for the current URL, also when the
    // address is empty.
    KRDrawItemImage slot;
    slot.setOriginURL(c.address);
    EXPECT_EQ(slot.currentURL(), slot.originURL()) << c.what;
  }
}

// Three columns share W - 40 points, so c is about 93.3 at 320. Cells in the first two columns are
// 1 point narrower than c, which makes the gap to their right neighbour; the third column takes
// the full c.
TEST_P(KRLayoutManagerTest, PictureGridRowsAndGaps) {
  const double c = (W() - 40) / 3;
  const auto four = itemsOf<KRDrawItemImage>(*manager->layoutWithDetailNoteModel(*pictureNote(4, 10, 10)));
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four[0]->rect(), ui::Rect(10, 47, c - 1, c - 1));
  EXPECT_EQ(four[2]->rect(), ui::Rect(10 + 2 * c, 47, c, c - 1));
  // The fourth picture opens a second row. As nothing follows below, it is c high, without the
  // 1-point gap that the first row leaves.
  EXPECT_EQ(four[3]->rect(), ui::Rect(10, 47 + c, c - 1, c));
  // The index is the picture's zero-based place in the note's list, not its row or column.
  EXPECT_EQ(four[3]->index(), 3);
  EXPECT_EQ(four[3]->currentURL(), QUrl(QStringLiteral("http://media.example/p3.jpg?imageView2/1/w/150/h/150")));

  // Twelve pictures are cut to nine slots. Here the third row is c - 1 high like the others, yet
  // the total still counts three full rows of c: at 320 points 47 + 280 + 10 = 337.
  const auto twelve = manager->layoutWithDetailNoteModel(*pictureNote(12, 10, 10));
  const auto nine = itemsOf<KRDrawItemImage>(*twelve);
  ASSERT_EQ(nine.size(), 9u);
  for (const auto& slot : nine) EXPECT_DOUBLE_EQ(slot->rect().size.height, c - 1);
  EXPECT_DOUBLE_EQ(twelve->size().height, 47 + 3 * c + 10);
}

// Eight messages go in, but the record picture is only five rows high: 5 x 60 = 300. The count in
// the text still names all eight. Below the picture come two lines of 20 points and the closing
// 10, which makes 397.
TEST_P(KRLayoutManagerTest, SavedChatOfTypeTwentyShowsBothFlagsAndFiveRows) {
  auto note = std::make_shared<KRRestNote>();
  note->setType(20);
  note->setResource_type(6);
  note->setEvent_happen_datetime(1699990000);
  std::vector<std::shared_ptr<KRRestResource>> messages;
  for (int i = 0; i < 8; ++i) {
    messages.push_back(std::make_shared<KRRestChatMessage>(QJsonObject{
        {"msgid", QString::number(i)}, {"from", "8"}, {"to", "7"}, {"body", QJsonObject{{"type", 5}, {"length", 3}}}}));
  }
  note->setResource(messages);
  const auto feed = manager->layoutWithNewFeedModel(KRRestFeed::initWithNote(*note));
  const auto slot = itemsOf<KRDrawItemImage>(*feed);
  ASSERT_EQ(slot.size(), 1u);
  EXPECT_EQ(slot[0]->type(), KRDrawItemImageTypeChatRecord);
  EXPECT_EQ(slot[0]->rect(), ui::Rect(10, 47, W() - 40, 5 * 60));  // voice rows: 40 + 20 each
  const QStringList shown = texts(feed->items());
  // The last digit of the day is left out on purpose of the comparison: 1699990000 is 19:26 UTC on
  // 14 November 2023, which is already the 15th in time zones well east of it.
  EXPECT_TRUE(shown.at(1).startsWith(QString::fromUtf8("补充点滴至2023-11-1")));
  EXPECT_EQ(shown.at(2), QString::fromUtf8("记录了8条聊天对话"));
  EXPECT_DOUBLE_EQ(feed->size().height, 47 + 300 + 20 + 20 + 10);
}

// A resource type the layout does not know must still give a readable row, with the upgrade notice
// in place of the note's content.
TEST_P(KRLayoutManagerTest, UnknownResourceTypeShowsTheUpgradeText) {
  auto note = textNote(QStringLiteral("ignored"));
  note->setResource_type(9);
  const auto info = manager->layoutWithDetailNoteModel(*note);
  // The notice may wrap into several items at narrow widths, so the texts are joined before the
  // search; looking at single items would miss a phrase split across two lines.
  EXPECT_TRUE(texts(info->items()).join(QString()).contains(QString::fromUtf8("您使用的版本过低")));
}

// The same comment object is changed step by step: first one of the account's own, then a long one
// by the other user, then one of a type that cannot be shown.
TEST_P(KRLayoutManagerTest, CommentRows) {
  KRRestComment comment;
  comment.setType(1);
  comment.setContent(QStringLiteral("hi"));
  comment.setOwner_user_id(7);
  comment.setCreate_timestamp(1699990000);
  const auto mine = manager->layoutWithCommentModel(comment);
  // 10 + one 12-point line + 10, the time row 22 and the separators 3.5.
  EXPECT_EQ(mine->size(), ui::Size(W(), 57.5));
  const auto heads = itemsOf<KRDrawItemHead>(*mine);
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0]->rect(), ui::Rect(19, 9, 30, 30));
  EXPECT_EQ(heads[0]->currentURL(), QUrl(QStringLiteral("http://h/me.jpg")));
  EXPECT_TRUE(heads[0]->holdPlaceImage());

  comment.setOwner_user_id(8);
  // Two hundred characters need more than one line at each tested width, so the row must grow
  // beyond the 57.5 points of the one-line case.
  comment.setContent(QString(200, u'a'));
  const auto partner = manager->layoutWithCommentModel(comment);
  EXPECT_EQ(itemsOf<KRDrawItemHead>(*partner)[0]->currentURL(), QUrl(QStringLiteral("http://h/other.jpg")));
  EXPECT_GT(partner->size().height, 57.5);

  // Type 2 replaces the content by a notice. The list search matches whole entries, so the notice
  // must come out as one unbroken item.
  comment.setType(2);
  EXPECT_TRUE(texts(manager->layoutWithCommentModel(comment)->items())
                  .contains(QString::fromUtf8("此版本不支持语音对话,请升级")));
}

// The status chooses the last line of the row: 31 reports an edited description, 10 a newly added
// day. The day number 19676 is 14 November 2023 when 1 January 1970 counts as day 1.
TEST_P(KRLayoutManagerTest, AnniversaryRow) {
  auto favorite = std::make_shared<KRRestFavorite>();
  favorite->setDesc(QString::fromUtf8("第一次见面"));
  favorite->setDate(19676);  // 2023-11-14
  favorite->setStatus(31);
  auto feed = KRRestFeed::initWithFavorite(*favorite);
  const auto edited = manager->layoutWithNewFeedModel(feed);
  EXPECT_EQ(edited->size(), ui::Size(W() - 20, 47 + 15 + 10 + 22));
  EXPECT_EQ(texts(edited->items()).last(), QString::fromUtf8("修改了2023年11月14日的描述"));
  favorite->setStatus(10);
  EXPECT_EQ(texts(manager->layoutWithNewFeedModel(KRRestFeed::initWithFavorite(*favorite))->items()).last(),
            QString::fromUtf8("添加了2023年11月14日为纪念日"));
}

// A one-line quote starts at y = 30, a longer one at y = 10, so that a short text does not cling
// to the top of the row. Quote rows span the full width W, not W - 20 like the note rows.
TEST_P(KRLayoutManagerTest, QuoteSitsLowerWhenShort) {
  KRRestQuote quote;
  quote.setDate(QStringLiteral("19676"));
  quote.setContent(QStringLiteral("short"));
  const auto one = manager->layoutWithNewFeedModel(KRRestFeed::initWithQuote(quote));
  const QStringList shown = texts(one->items());
  EXPECT_EQ(shown.at(0), QStringLiteral("14"));
  EXPECT_EQ(shown.at(1), QStringLiteral("Nov.2023"));
  EXPECT_EQ(one->items()[1]->tag(), 21001);
  EXPECT_DOUBLE_EQ(one->items().back()->rect().origin.y, 30);  // two 15-point line heights
  EXPECT_EQ(one->textLines(), 1u);
  EXPECT_EQ(one->size(), ui::Size(W(), 106));  // the title's bottom + 10

  // At 320 points this is 205 / 7.5, cut to 27 characters, so the text below fills five lines
  // exactly.
  const int perLine = int((W() - 115) / 7.5);
  quote.setContent(QString(perLine * 5, u'x'));
  const auto five = manager->layoutWithNewFeedModel(KRRestFeed::initWithQuote(quote));
  // The last item is the fifth line, four steps of 19 below the first line at 10, hence 86. The
  // row closes at 95 + 20 = 115.
  EXPECT_DOUBLE_EQ(five->items().back()->rect().origin.y, 4 * 19 + 10);
  EXPECT_EQ(five->size(), ui::Size(W(), 5 * 19 + 20));
}

// A content type with no layout of its own must still produce a visible row, even for a feed that
// holds no content: 300 by 45 points on a 320-point screen.
TEST_P(KRLayoutManagerTest, UndefinedRowLooksTheSameWhateverItHolds) {
  auto feed = std::make_shared<KRRestFeed>();
  feed->setContent_type(77);
  const auto a = manager->layoutWithNewFeedModel(feed);
  EXPECT_EQ(a->size(), ui::Size(W() - 20, 15 + 10 + 20));  // the 13-point inset is not counted
  EXPECT_EQ(a->items()[0]->rect().origin, ui::Point(10, 13));
}

// A card fills half of the width left after 20 points, 150 at 320. The 100 by 50 picture is
// enlarged to 150 by 75 here, whereas a single picture in a note keeps its size when it is small.
TEST_P(KRLayoutManagerTest, AlbumMediaCard) {
  const double half = (W() - 20) / 2;
  KRRestImage image;
  image.setHost(QStringLiteral("h"));
  image.setPath(QStringLiteral("a.jpg"));
  image.setWidth(100);
  image.setHeight(50);
  image.setEvent_happen_datetime(1699990000);
  image.setDesc(QString(70, u'x'));
  const auto wide = manager->layoutWithVisibleMediaResourceModel(image);
  const auto slot = itemsOf<KRDrawItemImage>(*wide);
  ASSERT_EQ(slot.size(), 1u);
  EXPECT_EQ(slot[0]->rect(), ui::Rect(0, 0, half, half / 2));
  EXPECT_EQ(slot[0]->currentURL(), QUrl(QStringLiteral("http://h/a.jpg?imageView2/2/w/250")));
  EXPECT_EQ(texts(wide->items()).mid(0, 3).join(QString()).size(), 60);  // the first 60 characters, 3 lines
  EXPECT_EQ(wide->size().width, half);

  // Very tall pictures, and pictures without a usable size, keep the square cut: no division by zero.
  for (const auto& [w, h] : {std::pair{100.0, 300.0}, std::pair{0.0, 50.0}, std::pair{100.0, 0.0}}) {
    image.setWidth(w);
    image.setHeight(h);
    // The description is emptied so that the height below consists of the square and a fixed 40
    // points: 190 at a 320-point screen.
    image.setDesc(QString());
    const auto info = manager->layoutWithVisibleMediaResourceModel(image);
    const auto square = itemsOf<KRDrawItemImage>(*info);
    EXPECT_EQ(square[0]->rect(), ui::Rect(0, 0, half, half)) << w << "x" << h;
    EXPECT_EQ(square[0]->currentURL(), QUrl(QStringLiteral("http://h/a.jpg?imageView2/1/w/150/h/150")));
    EXPECT_DOUBLE_EQ(info->size().height, half + 40);
  }
}

// ---- Date cards ----

std::shared_ptr<KRRestDating> dating(qint64 time, const QString& content, int images) {
  auto p = std::make_shared<KRRestDating>();
  KRRestDating& d = *p;
  d.setRemark(QStringLiteral("dinner"));
  d.setTheme(QStringLiteral("1"));
  d.setAddress(QStringLiteral("home"));
  d.setDating_time(time);
  d.setContent(content);
  d.setImage_count(images);
  std::vector<std::shared_ptr<KRRestImage>> list;
  for (int i = 0; i < images; ++i) {
    auto image = std::make_shared<KRRestImage>();
    image->setHost(QStringLiteral("h"));
    image->setPath(QStringLiteral("d%1.jpg").arg(i));
    list.push_back(image);
  }
  d.setImages(list);
  return p;
}

// Checks what follows the field block: nothing for a coming date without content, a prompt for a
// past one, and text with pictures once there is content. One reading of the clock serves all
// cards, and a full day's distance keeps the time spent running from moving a date across now.
TEST_P(KRLayoutManagerTest, DateCardsByMemoryState) {
  const qint64 now = qint64(fnd::Clock::now());
  // Field block: 100 + three rows of 15 + 10.
  const auto future = manager->layoutWithDatingModel(*dating(now + 86400, QString(), 0));
  // 100 + 3 x (15 + 10) = 175: each of the three rows brings its own 10 points of spacing.
  EXPECT_EQ(future->size(), ui::Size(W() - 20, 175));
  EXPECT_TRUE(itemsOf<KRDrawItemInteractionRect>(*future).empty());
  EXPECT_EQ(future->items().back()->rect(), ui::Rect(29, 90, 0.5, 85));  // the timeline

  const auto past = manager->layoutWithDatingModel(*dating(now - 86400, QString(), 0));
  // The prompt starts half a point below the field block and is 60 high: 175.5 + 60 = 235.5.
  EXPECT_DOUBLE_EQ(past->size().height, 235.5);
  const auto prompt = itemsOf<KRDrawItemInteractionRect>(*past);
  ASSERT_EQ(prompt.size(), 1u);
  EXPECT_EQ(prompt[0]->rect(), ui::Rect(29, 175.5, W() - 69, 60));
  // Milliseconds are read as such: a future date given in milliseconds shows no prompt, and the time row
  // shows the same day as the seconds would.
  const auto futureMs = manager->layoutWithDatingModel(*dating((now + 86400) * 1000, QString(), 0));
  EXPECT_DOUBLE_EQ(futureMs->size().height, 175);
  EXPECT_EQ(texts(futureMs->items()), texts(future->items()));

  // The side of a picture in a grid of four columns with a step of u + 10. At 320 points u is 222
  // / 4 - 10 = 45.5.
  const double u = (W() - 98) / 4 - 10;
  const auto list = manager->layoutWithDatingModel(*dating(now + 86400, QStringLiteral("fun"), 12));
  const auto pictures = itemsOf<KRDrawItemImage>(*list);
  ASSERT_EQ(pictures.size(), 8u);
  // The sixth picture is the second of the second row, one step right and one step down: at 320
  // points x = 93.5 and y = 266.
  EXPECT_EQ(pictures[5]->rect(), ui::Rect(38 + (u + 10), 210.5 + (u + 10), u, u));
  EXPECT_EQ(pictures[5]->currentURL(), QUrl(QStringLiteral("http://h/d5.jpg")));
  EXPECT_FALSE(pictures[5]->holdPlaceImage());
  const auto area = itemsOf<KRDrawItemInteractionRect>(*list);
  ASSERT_EQ(area.size(), 1u);
  // The area that takes touches starts under the field block and covers the text and both picture
  // rows: 146.5 points high at a 320-point screen.
  EXPECT_EQ(area[0]->rect(), ui::Rect(29, 175, W() - 69, 210.5 + 2 * (u + 10) - 175));
  EXPECT_DOUBLE_EQ(list->size().height, 210.5 + 2 * (u + 10) + 10);

  const auto detail = manager->layoutWithDetailDatingModel(*dating(now + 86400, QStringLiteral("fun"), 12));
  // The detail shows all twelve pictures in three rows where the card stops at eight in two, so it
  // is one step of u + 10 higher.
  EXPECT_EQ(itemsOf<KRDrawItemImage>(*detail).size(), 12u);
  EXPECT_TRUE(itemsOf<KRDrawItemImage>(*detail)[0]->holdPlaceImage());
  EXPECT_DOUBLE_EQ(detail->size().height, 210.5 + 3 * (u + 10) + 10);

  // More pictures counted than listed: the card stops at the list's end.
  auto short_ = dating(now, QString(), 3);
  short_->setImage_count(6);
  EXPECT_EQ(itemsOf<KRDrawItemImage>(*manager->layoutWithDetailDatingModel(*short_)).size(), 3u);
}

// Ten UTF-16 units still fit one address row; the eleventh moves to a second row that adds 20
// points. In the last case the emoji takes units ten and eleven, so the cut moves back to nine.
TEST_P(KRLayoutManagerTest, LongAddressSplitsAfterTenCharacters) {
  const qint64 now = qint64(fnd::Clock::now());
  auto d = dating(now + 86400, QString(), 0);
  d->setAddress(QStringLiteral("abcdefghij"));
  EXPECT_DOUBLE_EQ(manager->layoutWithDatingModel(*d)->size().height, 175);
  d->setAddress(QStringLiteral("abcdefghijk"));
  const auto split = manager->layoutWithDatingModel(*d);
  EXPECT_DOUBLE_EQ(split->size().height, 175 + 20);
  const QStringList shown = texts(split->items());
  EXPECT_TRUE(shown.contains(QStringLiteral("abcdefghij")));
  EXPECT_TRUE(shown.contains(QStringLiteral("k")));
  // A surrogate pair across the tenth unit stays whole.
  d->setAddress(QString::fromUtf8("abcdefghi😀z"));
  const QStringList pair = texts(manager->layoutWithDatingModel(*d)->items());
  EXPECT_TRUE(pair.contains(QStringLiteral("abcdefghi")));
  EXPECT_TRUE(pair.contains(QString::fromUtf8("😀z")));
}

// A date inside a feed gets the 47-point header first: 47 + 15 + 10 + 10.5 + 75 = 157.5. The
// layout's model must be the feed itself, not the date it carries.
TEST_P(KRLayoutManagerTest, FeedDateCard) {
  auto feed = std::make_shared<KRRestFeed>();
  feed->setContent_type(4);
  feed->setContent(dating(1699990000, QString(), 0));
  const auto info = manager->layoutWithNewFeedModel(feed);
  EXPECT_EQ(info->size(), ui::Size(W() - 20, 47 + 15 + 10 + 10.5 + 3 * 25));
  EXPECT_TRUE(texts(info->items()).contains(QString::fromUtf8("约会主题")));
  EXPECT_TRUE(std::dynamic_pointer_cast<KRRestFeed>(info->model()));
}

// The parameter becomes an integer for the test name, since names may hold only letters, digits
// and underscores and 320.000000 has a dot.
INSTANTIATE_TEST_SUITE_P(Widths, KRLayoutManagerTest, ::testing::Values(320.0, 375.0, 414.0),
                         [](const auto& test) { return std::to_string(int(test.param)); });

}  // namespace
