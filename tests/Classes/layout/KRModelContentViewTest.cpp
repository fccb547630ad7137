/*
 * Sends touches, long presses and picture loads straight to a card's views, and draws whole cards
 * offscreen to probe their pixels. The first fixture builds a cell whose layout holds a link, an
 * area and a button on top of that area; a tap goes to the content view and on to the cell's
 * delegate, and a link the delegate declines ends in the recorder of opened targets. The picture
 * fixture reuses that cell and counts loads by the cloud store's request log, so the log and the
 * shared image caches are emptied before each test. The rendering fixture lays out a model through
 * the shared manager, draws it at scale 2 and reads colours at point coordinates.
 */
#include "tests/Classes/AppEnvironmentForTests.h"
#include "tests/Classes/Http/Upload/CloudStoreFixture.h"
#include "Classes/Model/KRRestComment.h"
#include "Classes/Model/KRRestDating.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestQuote.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/layout/KRDrawItemButton.h"
#include "Classes/layout/KRDrawItemHead.h"
#include "Classes/layout/KRDrawItemInteractionRect.h"
#include "Classes/layout/KRDrawItemURL.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/layout/KRLayoutText.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/layout/KRModelCell.h"
#include "Classes/shell/services/Tools.h"
#include "LayoutTestSupport.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/Net/ImageDownloader.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Answers the cell's callbacks and logs those it answers. A declined button, link or long press
// returns false and leaves no entry, so the events list holds just the touches the screen took, in
// order. Areas are always answered.
struct RecordingDelegate : KRModelCellDelegate {
  bool answerButtons = true;
  bool answerLinks = true;
  // Off by default, so a long press goes on to the copy unless a test claims it for the screen.
  bool answerLongPress = false;
  std::vector<std::string> events;
  std::shared_ptr<KRDrawItem> last;

  bool didClickedItemButton(const std::shared_ptr<KRDrawItemButton>& item) override {
    if (!answerButtons) return false;
    events.push_back("button");
    last = item;
    return true;
  }
  bool didClickedItemInteractionRect(const std::shared_ptr<KRDrawItemInteractionRect>& item) override {
    events.push_back("area");
    last = item;
    return true;
  }
  bool didClickedItemURL(const std::shared_ptr<KRDrawItemURL>& item) override {
    if (!answerLinks) return false;
    events.push_back("url");
    last = item;
    return true;
  }
  bool tableViewCellLongPressed(const std::shared_ptr<KRModelCell>&) override {
    if (answerLongPress) events.push_back("long");
    return answerLongPress;
  }
};

class KRModelContentViewTest : public layouttest::LayoutTest {
 protected:
  void SetUp() override {
    layouttest::LayoutTest::SetUp();
    // Filled when a link opens through the router, so an empty list proves that the delegate's
    // answer stopped the opening.
    linkScreens.heard = [this](const KRLinkTarget& target) { opened.push_back(target.url); };
    cell = std::make_shared<KRModelCell>();
    // Section and row differ, so an item stamped with the two swapped would fail the test.
    cell->setSection(2);
    cell->setRow(5);
    delegate = std::make_shared<RecordingDelegate>();
    cell->setDelegate(delegate);
    // A link at the top, an area under a button at the bottom.
    info = std::make_shared<KRLayoutInfo>();
    KRLayoutText text(ui::Rect(0, 0, 200, 0));
    text.setString(QStringLiteral("{url:http://a.b,text:open}"), ui::Font::systemFontOfSize(10), ui::Color::black());
    text.finish();
    info->addItems(text.layoutList());
    area = std::make_shared<KRDrawItemInteractionRect>();
    // Covers x 0 to 200 and y 50 to 100, well below the single line of 10-point link text.
    area->setRect({0, 50, 200, 50});
    area->setBgColor(ui::Color::clear());
    info->addItem(area);
    button = std::make_shared<KRDrawItemButton>();
    // Lies wholly inside the area (x 150 to 180, y 60 to 90) and is added after it. A tap at (160,
    // 70) therefore hits both items and shows which one is asked first.
    button->setRect({150, 60, 30, 30});
    info->addItem(button);
    cell->setInfo(info);
  }
  void TearDown() override {
    layouttest::LayoutTest::TearDown();
  }
  // Returns whether the view took the touch when it began. The end is sent even after a refusal,
  // so a test also sees that an untaken touch triggers nothing.
  bool tap(double x, double y) {
    const auto& view = cell->modelContentView();
    const bool began = view->touchBegan({x, y});
    view->touchEnded({x, y});
    return began;
  }

  std::shared_ptr<KRModelCell> cell;
  std::shared_ptr<RecordingDelegate> delegate;
  std::shared_ptr<KRLayoutInfo> info;
  std::shared_ptr<KRDrawItemInteractionRect> area;
  std::shared_ptr<KRDrawItemButton> button;
  std::vector<QUrl> opened;
  // The screens links ask for are recorded, not opened: the subject is the card's touch routing (the wiring tests
  // open the screens).
  korrintest::LinkScreensRecorder linkScreens;
  // Declared after the recorder, and so destroyed before it: the installed environment never
  // outlives the object it refers to.
  AppEnvironment::Installed linkScreensInstalled{linkScreens};
};

// The three points hit the link, the button over the area, and the area alone, since x 20 is left
// of the button's edge at 150. The items were built without a section or row, so the values read
// here must have come from the cell.
TEST_F(KRModelContentViewTest, TapsReachTheScreenWithTheRowStamped) {
  EXPECT_TRUE(tap(5, 5));
  EXPECT_TRUE(tap(160, 70));
  EXPECT_TRUE(tap(20, 70));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"url", "button", "area"}));
  EXPECT_EQ(area->section(), 2);
  EXPECT_EQ(area->row(), 5);
  EXPECT_EQ(button->row(), 5);
  EXPECT_TRUE(opened.empty());
}

TEST_F(KRModelContentViewTest, EmptySpaceGoesToTheTable) {
  // Right of the short link text and above the area, which starts at y 50, so no item lies under
  // the point.
  EXPECT_FALSE(tap(150, 20));
  EXPECT_FALSE(cell->modelContentView()->touchingElement());
  EXPECT_TRUE(delegate->events.empty());
}

TEST_F(KRModelContentViewTest, UnansweredLinkOpensThroughTheRouter) {
  delegate->answerLinks = false;
  tap(5, 5);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl(QStringLiteral("http://a.b")));
}

TEST_F(KRModelContentViewTest, UnansweredButtonFallsThroughToTheItemBelow) {
  // The declined button leaves no entry, so the single "area" shows that the touch went on to the
  // next item under the same point.
  delegate->answerButtons = false;
  tap(160, 70);
  EXPECT_EQ(delegate->events, std::vector<std::string>{"area"});
}

TEST_F(KRModelContentViewTest, HighlightClearsAfterTheTouch) {
  const auto& view = cell->modelContentView();
  // The highlight comes on with the touch itself, before any action. A cancelled touch must run no
  // action, and its highlight is checked only after 0.2 has passed, because clearing it may take a
  // moment.
  view->touchBegan({160, 70});
  EXPECT_TRUE(button->isHighlight());
  view->touchCancelled();
  EXPECT_TRUE(delegate->events.empty());
  advance(0.2);
  EXPECT_FALSE(button->isHighlight());
  // The action belongs to the item under the lifted finger.
  view->touchBegan({160, 70});
  // The finger goes down on the button but lifts at (20, 95), outside the button and still inside
  // the area's y range of 50 to 100.
  view->touchEnded({20, 95});
  EXPECT_EQ(delegate->events, std::vector<std::string>{"area"});
}

TEST_F(KRModelContentViewTest, LongPressCopiesTheRecordsText) {
  auto comment = std::make_shared<KRRestComment>();
  // A comment of type 2 has content too, yet the pasteboard must stay untouched; the same object
  // copies once its type is 1. The press is called directly, so no hold time plays a part.
  comment->setType(2);
  comment->setContent(QStringLiteral("voice"));
  cell->setModel(comment);
  fnd::Pasteboard::generalPasteboard()->setString(QStringLiteral("before"));
  cell->longPressBegan();
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("before"));
  comment->setType(1);
  cell->longPressBegan();
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("voice"));

  auto note = std::make_shared<KRRestNote>();
  auto text = std::make_shared<KRRestText>();
  text->setContent(QStringLiteral("note text"));
  note->setResource({text});
  cell->setModel(note);
  // The delegate is asked before the copy. While it answers, the pasteboard keeps "voice" from the
  // step before, although the cell already holds the note; once it declines, the note's text is
  // copied.
  delegate->answerLongPress = true;
  cell->longPressBegan();
  EXPECT_EQ(delegate->events, std::vector<std::string>{"long"});
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("voice"));
  delegate->answerLongPress = false;
  cell->longPressBegan();
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("note text"));
}

// Pictures come from the cloud store's download host; its requests are the loads.
class KRModelContentViewPictureTest : public KRModelContentViewTest {
 protected:
  void SetUp() override {
    KRModelContentViewTest::SetUp();
    // The store, the image cache and the downloader are shared between tests. A picture or failed
    // address left from an earlier test could change how many requests are made, and the tests
    // count those requests.
    cloud_.clear();
    cloud_.downloadService(standin::CloudStore::kNoteBucket).clearCalls();
    net::ImageCache::sharedImageCache()->clearMemory();
    net::ImageCache::sharedImageCache()->clearDisk();
    net::ImageDownloader::sharedDownloader()->clearFailedURLs();
    // A small picture encoded in memory, so the tests need no image file.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    // Only these two keys exist in the bucket; any other, such as "missing.jpg", is a picture that
    // cannot be loaded.
    for (const char* key : {"me.jpg", "ok.jpg"}) {
      cloud_.putObject(standin::CloudStore::kNoteBucket, QString::fromLatin1(key), png, QStringLiteral("image/png"));
    }
  }
  // Builds the address on the store's download host, so that a load lands in the log read by
  // loads(): the key "me.jpg" appears there as the path "/me.jpg".
  [[nodiscard]] QUrl address(const QString& key) const {
    return QUrl(QStringLiteral("http://") + cloud_.downloadHost(standin::CloudStore::kNoteBucket) + '/' + key);
  }
  // Gives one path per request in the order of the log. A picture fetched twice is listed twice,
  // which is how a needless reload shows.
  [[nodiscard]] std::vector<QString> loads() const {
    std::vector<QString> paths;
    for (const auto& call : cloud_.downloadService(standin::CloudStore::kNoteBucket).calls()) paths.push_back(call.path);
    return paths;
  }
  standin::CloudStore& cloud_ = media_test::cloudStore();
};

TEST_F(KRModelContentViewPictureTest, AvatarIsPlacedWithTheLayoutAndDrawingLeavesTheViewsAlone) {
  const QUrl address = this->address(QStringLiteral("me.jpg"));
  auto withAvatar = std::make_shared<KRLayoutInfo>();
  auto head = std::make_shared<KRDrawItemHead>();
  head->setRect({19, 9, 30, 30});
  head->setCornerRadius(15);
  head->setSmallURL(address);
  withAvatar->addItem(head);
  withAvatar->setSize({200, 100});

  const auto& view = cell->modelContentView();
  view->setFrame({0, 0, 200, 100});
  // Setting the layout must place the avatar and start its load by itself, since nothing has been
  // drawn yet. The frame expected below is the head item's rect.
  view->setInfo(withAvatar);
  ASSERT_EQ(view->subviews().size(), 1u);
  const auto avatar = view->headImageView();
  EXPECT_FALSE(avatar->isHidden());
  EXPECT_EQ(avatar->frame(), ui::Rect(19, 9, 30, 30));
  ASSERT_TRUE(runUntil([&] { return loads().size() == 1; }, 10));
  EXPECT_EQ(loads(), std::vector<QString>{QStringLiteral("/me.jpg")});
  // The request is logged before the picture has arrived, so the image needs a wait of its own.
  ASSERT_TRUE(runUntil([&] { return avatar->image() != nullptr; }, 10));
  const auto shown = avatar->image();

  // Drawing neither adds, moves nor reloads a view.
  EXPECT_TRUE(view->snapshotImage(1));
  EXPECT_TRUE(view->snapshotImage(1));
  // The condition is never true, so this simply waits out the time and lets a late reload reach
  // the log before the counts are compared.
  runUntil([] { return false; }, 0.2);
  EXPECT_EQ(view->subviews().size(), 1u);
  EXPECT_EQ(loads().size(), 1u);
  EXPECT_EQ(avatar->image(), shown);

  // A card without an avatar hides it, and drawing does not bring it back.
  view->setInfo(info);
  EXPECT_TRUE(view->snapshotImage(1));
  runUntil([] { return false; }, 0.2);
  EXPECT_TRUE(avatar->isHidden());
  EXPECT_EQ(loads().size(), 1u);
}

struct ThumbDelegate : KRMediaThumbViewDelegate {
  std::vector<unsigned> taps;
  void mediaThumbView(const std::shared_ptr<KRMediaThumbView>&, unsigned index) override { taps.push_back(index); }
};

// A failed load and a good one run through the same view. With the missing picture the request is
// made, but the placeholder stays and tap() returns false; with the stored one tap() returns true
// and the delegate gets the item's index, 3.
TEST_F(KRModelContentViewPictureTest, ThumbnailTakesTapsOnlyOnceItsPictureLoaded) {
  const auto placeholder = ui::Image::imageWithColor(ui::Color::gray(), {2, 2});
  auto slot = std::make_shared<KRDrawItemImage>();
  slot->setRect({1, 2, 30, 40});
  slot->setIndex(3);
  slot->setHoldPlaceImage(placeholder);
  slot->setSmallURL(address(QStringLiteral("missing.jpg")));
  auto thumb = std::make_shared<KRMediaThumbView>();
  auto thumbDelegate = std::make_shared<ThumbDelegate>();
  thumb->setDelegate(thumbDelegate);
  thumb->setItem(slot);
  EXPECT_EQ(thumb->frame(), ui::Rect(1, 2, 30, 40));
  EXPECT_EQ(thumb->image(), placeholder);
  ASSERT_TRUE(runUntil([&] { return loads().size() == 1; }, 10));
  runUntil([] { return false; }, 0.2);
  EXPECT_EQ(thumb->image(), placeholder);
  EXPECT_FALSE(thumb->tap());

  slot->setSmallURL(address(QStringLiteral("ok.jpg")));
  // The same slot is set again with a new address, so the view must read the item afresh and not
  // skip it as already shown.
  thumb->setItem(slot);
  ASSERT_TRUE(runUntil([&] { return thumb->image() != placeholder; }, 10));
  // A null image would also end the wait above, as it differs from the placeholder, so it is ruled
  // out here.
  EXPECT_NE(thumb->image(), nullptr);
  EXPECT_TRUE(thumb->tap());
  EXPECT_EQ(thumbDelegate->taps, std::vector<unsigned>{3});
}

// ---- One offscreen rendering per card family, checked by probes ----

class CardRendering : public layouttest::LayoutTest {
 protected:
  void SetUp() override {
    layouttest::LayoutTest::SetUp();
    // The expected coordinates depend on this width: with 10 points left at each side, a separator
    // is 300 points wide.
    setScreenWidth(320);
    // The user is held by a shared object, so TearDown has to clear it or it would leak into later
    // tests.
    KRUserInfo::shareInfo()->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 7}, {"gender", 1}}));
  }
  void TearDown() override {
    KRUserInfo::shareInfo()->clear();
    layouttest::LayoutTest::TearDown();
  }
  // The card drawn on white at scale 2.
  static QImage render(const std::shared_ptr<KRLayoutInfo>& info) {
    auto view = std::make_shared<KRModelContentView>();
    // The frame takes the layout's own size, so the layout must be finished before it is drawn.
    // The white background matters as well, because inkIn() counts every other colour as ink.
    view->setFrame({0, 0, info->size().width, info->size().height});
    view->setBackgroundColor(ui::Color::white());
    view->setInfo(info);
    return view->snapshotImage(2)->cgImage().convertToFormat(QImage::Format_ARGB32);
  }
  // Turns points into pixels at scale 2, so (100, 56.5) reads pixel (200, 113). Alpha is forced to
  // ff, so that results compare with plain 0xff... constants.
  static QRgb at(const QImage& image, double x, double y) { return image.pixel(int(x * 2), int(y * 2)) | 0xff000000; }
  // Tells whether any pixel in the rectangle is not pure white, ignoring alpha. The right and
  // bottom edges are excluded: {10, 47, 50, 15} scans x 20 to 119 and y 94 to 123. The rectangle
  // must lie within the image, as QImage::pixel needs a valid position.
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

TEST_F(CardRendering, NoteCardDrawsItsTextAndCommentIcon) {
  auto note = std::make_shared<KRRestNote>();
  note->setResource_type(1);
  note->setComments_count(2);
  auto text = std::make_shared<KRRestText>();
  text->setContent(QString::fromUtf8("今天一起去看海[/微笑]"));
  note->setResource({text});
  const auto info = manager->layoutWithDetailNoteModel(*note);
  const QImage image = render(info);
  EXPECT_TRUE(inkIn(image, {10, 47, 50, 15}));
  // The last item's rect is taken from the layout, so the probe follows it wherever it was placed.
  // The blank strip checked next shows that the ink is not just a fill across the card.
  const auto emotion = info->items().back()->rect();
  EXPECT_TRUE(inkIn(image, emotion));
  EXPECT_FALSE(inkIn(image, {200, 50, 80, 10}));
}

TEST_F(CardRendering, CommentSeparatorsAreHairlines) {
  KRRestComment comment;
  comment.setType(1);
  comment.setContent(QStringLiteral("hello"));
  const auto info = manager->layoutWithCommentModel(comment);
  const QImage image = render(info);
  // The first separator lies at 10 + 12 + 10 + 22 + 2.5 = 56.5.
  EXPECT_EQ(at(image, 100, 56.5), 0xffdddddd);
  // The second one lies half a point below the row's height, where the next row begins.
  EXPECT_EQ(info->items().back()->rect(), ui::Rect(10, 58, 300, 0.5));
  EXPECT_TRUE(inkIn(image, {58, 10, 30, 12}));
}

TEST_F(CardRendering, AnniversaryShowsItsMemorialIcon) {
  KRRestFavorite favorite;
  favorite.setDesc(QStringLiteral("day"));
  favorite.setDate(19676);
  const auto info = manager->layoutWithFeedFavoriteModel(favorite, std::make_shared<KRLayoutInfo>());
  const QImage image = render(info);
  // The sum is y 76, so the probe reads pixel (30, 152).
  EXPECT_EQ(at(image, 15, 47 + 15 + 10 + 4), qRgb(255, 140, 153));
}

TEST_F(CardRendering, QuoteBadgeIsAGenderColouredCircle) {
  KRRestQuote quote;
  quote.setDate(QStringLiteral("19676"));
  quote.setContent(QStringLiteral("words"));
  const auto info = manager->layoutWithQuoteModel(quote, std::make_shared<KRLayoutInfo>());
  const QImage image = render(info);
  // Two probes tell a circle from a filled square: this one must have the badge's colour, while
  // the corner must keep the white background.
  EXPECT_EQ(at(image, 42.5, 72), 0xff5dd2ff);  // below the date
  EXPECT_EQ(at(image, 11, 11), 0xffffffff);  // outside the circle
}

TEST_F(CardRendering, UndefinedRowShowsTheUpgradeText) {
  const auto info = manager->layoutWithFeedUndefineModel(std::make_shared<KRLayoutInfo>());
  EXPECT_TRUE(inkIn(render(info), {10, 13, 100, 15}));
}

TEST_F(CardRendering, DateCardDrawsWavesAndTimeline) {
  KRRestDating dating;
  dating.setRemark(QStringLiteral("dinner"));
  dating.setAddress(QStringLiteral("home"));
  // The time lies in the past, 86400 before now; the prompt probed at the end is expected for such
  // a card.
  dating.setDating_time(qint64(fnd::Clock::now()) - 86400);
  const auto info = manager->layoutWithDatingModel(dating);
  const QImage image = render(info);
  const QRgb wave = at(image, 150, 80);  // lower part of the boy's waves, scaled
  // Scaling the picture may shift its colours slightly, so each channel may be off by up to 4
  // instead of matching exactly.
  EXPECT_NEAR(qRed(wave), 0x5d, 4);
  EXPECT_NEAR(qGreen(wave), 0xd2, 4);
  EXPECT_NEAR(qBlue(wave), 0xff, 4);
  EXPECT_EQ(at(image, 29.2, 150), 0xffe1e1e1);      // the timeline
  EXPECT_TRUE(inkIn(image, {39, 175.5, 100, 60}));  // the prompt to add memories
}

}  // namespace
