/*
 * Drives the full-screen picture viewer through simulated touches and checks what it shows and
 * what it leaves behind. A thumbnail in a host controller gets a tap recognizer from one of the
 * set-up calls; open() taps it and finds the viewer among the host's children. Pages, captions and
 * the note button's visibility come from a Series object, which also records the viewer's
 * callbacks. Tests change that object before opening, or while the viewer is up followed by a
 * refresh notification. Animations move only when a test advances the clock, so the length of each
 * advance decides which stage a gesture meets.
 */
#include "tests/support/UIDriver.h"

#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Libraries/KRAssetsPicker/KRPhotoRollSaver.h"
#include "Libraries/KRFullImageViewer/KRFullImageCaptionView.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerCell.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerControlView.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerTapGestureRecognizer.h"
#include "Libraries/KRFullImageViewer/UIImageView+KRFullImageViewer.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Photos/AssetsGroup.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Screen.h"

#include <QColor>
#include <QImage>

#include <cmath>
#include <vector>

namespace {

ui::Image::Ptr solid(QColor color, int width, int height) {
  QImage bitmap(width, height, QImage::Format_RGB32);
  bitmap.fill(color);
  return ui::Image::make(bitmap);
}

// Serves as both data source and delegate, which is why tests pass it twice to the set-up call.
// The viewer reads the vectors through it, so a test can change the pages while the viewer is
// open.
class Series : public KRFullImageViewerDatasource, public KRFullImageViewerDelegate {
 public:
  std::vector<ui::Image::Ptr> images;
  std::vector<std::optional<QString>> captions;
  int loadMore = 0;
  bool noteButton = false;
  // Starts at -1 so that a button that never reported differs from one that reported page 0.
  int notes = -1;

  int numberImagesForImageViewer(KRFullImageViewer&) override { return static_cast<int>(images.size()); }
  // Without an address, the pictures come from imageDefaultAtIndex.
  std::optional<QUrl> imageURLAtIndex(int, KRFullImageViewer&) override { return std::nullopt; }
  ui::Image::Ptr imageDefaultAtIndex(int index, KRFullImageViewer&) override {
    // The index is not checked, so it must lie below the count the series reports at that moment.
    return images[static_cast<std::size_t>(index)];
  }
  std::optional<QString> captionAtIndex(int index, KRFullImageViewer&) override {
    // captions may be shorter than images; pages past its end have no caption.
    return static_cast<std::size_t>(index) < captions.size() ? captions[static_cast<std::size_t>(index)] : std::nullopt;
  }
  void imageViewerLoadMoreData(KRFullImageViewer&) override { ++loadMore; }
  bool imageViewerShouldShowNoteButton(KRFullImageViewer&) override { return noteButton; }
  void imageViewerNoteButtonDidClicked(KRFullImageViewer&, int index) override { notes = index; }
};

class ImageViewerTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    // Marks the guide as already seen so that it does not lie over the pages. Tests about the
    // guide set this back to false before opening.
    fnd::UserDefaults::standardUserDefaults()->setBool(true, KRFullImageViewer::kGuideShownKey);
    host = std::make_shared<ui::ViewController>();
    window()->setRootViewController(host);
    thumb = std::make_shared<ui::ImageView>(ui::Rect{20, 100, 80, 60});
    thumb->setImage(solid(Qt::red, 80, 60));
    host->view()->addSubview(thumb);
    advance(0.5);
  }
  void TearDown() override {
    thumb.reset();
    host.reset();
    UITestCase::TearDown();
  }

  // Appends, so a second call grows the series. Hues step by 30 degrees, which gives neighbouring
  // pages different colours and repeats after 12.
  void addPages(int count) {
    for (int i = 0; i < count; ++i) series->images.push_back(solid(QColor::fromHsv(i * 30 % 360, 255, 200), 300, 200));
  }
  // Taps the thumbnail and lets the opening run.
  std::shared_ptr<KRFullImageViewer> open() {
    // One second lets the opening finish. The result is nullptr when the tap opened nothing, which
    // some tests expect and the others must assert against before using the viewer.
    driver().tap(thumb);
    advance(1);
    for (const auto& child : host->childViewControllers()) {
      if (auto viewer = std::dynamic_pointer_cast<KRFullImageViewer>(child)) return viewer;
    }
    return nullptr;
  }
  static std::shared_ptr<KRFullImageViewerCell> page(KRFullImageViewer& viewer) { return viewer.currentCell(); }
  ui::Point screenCentre() const { return ui::Screen::mainScreen().bounds().center(); }

  std::shared_ptr<ui::ViewController> host;
  std::shared_ptr<ui::ImageView> thumb;
  std::shared_ptr<Series> series = std::make_shared<Series>();
};

TEST_F(ImageViewerTest, APictureTallerThanTheScreenAtFullWidthIsLongAndTopAligned) {
  ui::Screen::mainScreen().configure({320, 568}, 2);
  const ui::Size screen = ui::Screen::mainScreen().bounds().size;
  auto cellPtr = KRFullImageViewerCell::create(KRFullImageViewer::kCellIdentifier);
  KRFullImageViewerCell& cell = *cellPtr;
  struct Case {
    double width, height;
    bool isLong;
    ui::Rect frame;
  };
  const double w = screen.width;
  const double h = screen.height;
  // Pictures are fitted to the full width. On a 320 × 568 screen the last one is 160 × 142;
  // doubled it is 320 × 284, and (568 - 284) / 2 = 142 centres it. One point more than the
  // screen's height already counts as long, an exact fit does not.
  const std::vector<Case> cases{
      {w, h, false, {0, 0, w, h}},
      {w, h + 1, true, {0, 0, w, h + 1}},
      // Half as wide, a quarter as tall: at full width half the screen's height, centred.
      {w / 2, h / 4, false, {0, (h - h / 2) / 2, w, h / 2}},
  };
  for (const Case& c : cases) {
    const auto frame = cell.imageFrameFromImage(
        ui::Image::make(QImage(static_cast<int>(c.width), static_cast<int>(c.height), QImage::Format_RGB32)));
    EXPECT_EQ(frame, c.frame) << c.width << "x" << c.height;
    // Read after the frame call on the same cell: the second case must raise the flag and the
    // third must clear it again.
    EXPECT_EQ(cell.isLongImage(), c.isLong);
  }
  EXPECT_EQ(cell.imageFrameFromImage(nullptr), ui::Rect());
}

TEST_F(ImageViewerTest, CounterFollowsThePagesAndTheLastPageAsksForMore) {
  addPages(9);
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series, 3);
  const auto viewer = open();
  ASSERT_NE(viewer, nullptr);
  // The counter starts at 1 while imageIndex starts at 0, so start index 3 reads 4/9.
  EXPECT_EQ(viewer->controlView()->counterLabel()->text(), "4/9");
  EXPECT_EQ(viewer->imageIndex(), 3);
  EXPECT_EQ(series->loadMore, 0);
  EXPECT_EQ(thumb->alpha(), 0) << "the sender hides while its picture is up";

  // Swiping left pages forward to the last page, which asks for more.
  for (int i = 0; i < 5; ++i) {
    driver().swipe({300, 300}, {40, 300});
    advance(2);
  }
  EXPECT_EQ(viewer->imageIndex(), 8);
  EXPECT_EQ(viewer->controlView()->counterLabel()->text(), "9/9");
  EXPECT_GE(series->loadMore, 1);

  // A refresh with the reload operation grows the series in place; other operations are ignored.
  addPages(2);
  // The series already holds 11 pictures, but the table keeps its 9 rows until a reload operation
  // arrives.
  fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
      KRFullImageViewer::kRefreshNotification, KRRefreshOperationCreated, std::nullopt));
  EXPECT_EQ(viewer->tableView()->numberOfRowsInSection(0), 9);
  fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
      KRFullImageViewer::kRefreshNotification, KRRefreshOperationReload, std::nullopt));
  advance(0.5);
  EXPECT_EQ(viewer->tableView()->numberOfRowsInSection(0), 11);
  // The page on show stays at index 8 through the reload; just the total changes.
  EXPECT_EQ(viewer->controlView()->counterLabel()->text(), "9/11");
}

TEST_F(ImageViewerTest, TheURLFormWithoutAnAddressShowsTheViewsOwnPictureAlone) {
  UIImageView_KRFullImageViewer::setupImageViewer(thumb);
  // A second set-up replaces the first, so one tap opens one viewer.
  UIImageView_KRFullImageViewer::setupImageViewer(thumb);
  int taps = 0;
  // Adds 1 for a recognizer of the viewer's own class and 0 for another kind, so unrelated
  // gestures on the view do not count.
  for (const auto& r : thumb->gestureRecognizers()) taps += std::dynamic_pointer_cast<KRFullImageViewerTapGestureRecognizer>(r) != nullptr;
  EXPECT_EQ(taps, 1);
  const auto viewer = open();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(host->childViewControllers().size(), 1u);
  EXPECT_EQ(viewer->tableView()->numberOfRowsInSection(0), 1);
  // With a single page the counter text stays empty.
  EXPECT_EQ(viewer->controlView()->counterLabel()->text(), "");
  ASSERT_NE(page(*viewer), nullptr);
  // This compares pointers: the page shows the very image object the thumbnail holds.
  EXPECT_EQ(page(*viewer)->imageView()->image(), thumb->image());
  EXPECT_DOUBLE_EQ(viewer->blackMask()->alpha(), 1);
}

TEST_F(ImageViewerTest, DoubleAndTwoFingerTapsZoomBetweenTheLimits) {
  addPages(1);
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series);
  const auto viewer = open();
  ASSERT_NE(viewer, nullptr);
  const auto scroll = page(*viewer)->scrollView();
  driver().doubleTapAt(screenCentre());
  advance(1);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2.5);
  // Two fingers down and up together: a third smaller each time, never below 1.
  const std::vector<double> expected{2.5 / 1.5, 2.5 / 1.5 / 1.5, 1};
  // 2.5 falls to about 1.67 and then 1.11; a third division by 1.5 would reach 0.74 and is held at
  // 1.
  for (double scale : expected) {
    // The two touches have separate ids and overlap in time; lifting the first before the second
    // goes down would make two one-finger taps.
    driver().touchDown({150, 300}, 0);
    driver().touchDown({220, 300}, 1);
    advance(0.05);
    driver().touchUp({150, 300}, 0);
    driver().touchUp({220, 300}, 1);
    advance(1);
    EXPECT_NEAR(scroll->zoomScale(), scale, 1e-9);
  }
  // From scale 1 a double tap zooms in, and the next one zooms back out.
  driver().doubleTapAt(screenCentre());
  advance(1);
  driver().doubleTapAt(screenCentre());
  advance(1);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1);
  EXPECT_NE(viewer->viewIfLoaded()->superview(), nullptr) << "a double tap never closes";
}

TEST_F(ImageViewerTest, ASmallDragRollsBackAndALongOneCloses) {
  addPages(1);
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series);
  const auto viewer = open();
  ASSERT_NE(viewer, nullptr);
  const auto cell = page(*viewer);
  const ui::Rect fitted = cell->imageView()->frame();
  const double half = ui::Screen::mainScreen().bounds().height() / 2;
  // 10 % of half the screen height: back in place, backdrop opaque.
  driver().pan(screenCentre(), {screenCentre().x, screenCentre().y + half * 0.1}, 0.3, 10, false);
  // The finger is still down until touchUp, so this is the state in mid-drag. A backdrop no
  // fainter than kCloseAlpha goes with rolling back on release.
  EXPECT_LT(viewer->blackMask()->alpha(), 1);
  EXPECT_GE(viewer->blackMask()->alpha(), KRFullImageViewerCell::kCloseAlpha);
  driver().touchUp({screenCentre().x, screenCentre().y + half * 0.1});
  advance(1);
  EXPECT_EQ(cell->imageView()->frame(), fitted);
  EXPECT_DOUBLE_EQ(viewer->blackMask()->alpha(), 1);
  EXPECT_NE(viewer->viewIfLoaded()->superview(), nullptr);

  // Far past the screen edge: the backdrop stops at 0.3, and letting go closes.
  driver().pan(screenCentre(), {screenCentre().x, screenCentre().y + half * 3}, 0.3, 10, false);
  // The drag covers one and a half screen heights, yet the backdrop does not fade below
  // kLeastAlpha.
  EXPECT_DOUBLE_EQ(viewer->blackMask()->alpha(), KRFullImageViewerCell::kLeastAlpha);
  driver().touchUp({screenCentre().x, screenCentre().y + half * 3});
  advance(1);
  // The test's shared pointer keeps the viewer alive after the host has dropped it, so its view
  // can still be asked.
  EXPECT_EQ(viewer->viewIfLoaded()->superview(), nullptr);
  EXPECT_TRUE(host->childViewControllers().empty());
  EXPECT_DOUBLE_EQ(thumb->alpha(), 1);
  EXPECT_FALSE(thumb->isHidden());
}

TEST_F(ImageViewerTest, APageWithoutACaptionClearsTheOneBeforeAndLongCaptionsScroll) {
  // Fixed metrics keep line heights independent of the installed fonts. The scope lasts to the end
  // of the test, because later pages lay out their captions too.
  ui::TextMetrics::Scope metrics(std::make_shared<ui::FixedTextMetrics>());
  addPages(3);
  series->captions = {QString("第一行\n第二行"), std::nullopt, QString("1\n2\n3\n4\n5")};
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series);
  const auto viewer = open();
  ASSERT_NE(viewer, nullptr);
  // The same panel and caption view serve all three pages, so text left over from an earlier page
  // would show up through these references.
  const auto& panel = viewer->controlView();
  const auto& caption = panel->captionView();
  EXPECT_FALSE(caption->isHidden());
  ASSERT_NE(caption->innerView()->info(), nullptr);
  // Two lines sit 5 points above the panel's bottom; nothing to scroll.
  const auto& items = caption->innerView()->info()->items();
  ASSERT_FALSE(items.empty());
  // Finds the top of the text as the smallest minY among its items, starting from the view's full
  // height. Top plus text height must then end 5 points above the bottom.
  double top = caption->bounds().height();
  for (const auto& item : items) top = std::min(top, item->rect().minY());
  EXPECT_EQ(caption->innerView()->info()->textLines(), 2u);
  EXPECT_NEAR(top + caption->innerView()->info()->size().height, caption->bounds().height() - 5, 1e-6);
  // A zero content height leaves nothing to scroll; the five-line caption further down must make
  // it positive.
  EXPECT_EQ(caption->contentSize().height, 0);

  driver().swipe({300, 300}, {40, 300});
  advance(2);
  EXPECT_EQ(viewer->imageIndex(), 1);
  EXPECT_TRUE(caption->isHidden());
  EXPECT_EQ(panel->caption(), std::nullopt);

  driver().swipe({300, 300}, {40, 300});
  advance(2);
  EXPECT_FALSE(caption->isHidden());
  EXPECT_GT(caption->contentSize().height, 0);
}

TEST_F(ImageViewerTest, TheGuideShowsOnTheFirstOpeningOnly) {
  fnd::UserDefaults::standardUserDefaults()->setBool(false, KRFullImageViewer::kGuideShownKey);
  addPages(1);
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series);
  auto viewer = open();
  ASSERT_NE(viewer, nullptr);
  ASSERT_NE(viewer->guideView(), nullptr);
  EXPECT_NE(viewer->guideView()->superview(), nullptr);
  // The opening itself sets the flag, so the guide counts as shown while it is still up, before
  // the user closes it.
  EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults()->boolForKey(KRFullImageViewer::kGuideShownKey));
  viewer->guideView()->removeFromSuperview();
  viewer->dismissViewControllerWithCompletion({});
  advance(1);
  viewer = open();
  ASSERT_NE(viewer, nullptr);
  // The second opening builds a new viewer, which makes no guide at all; the pointer is null and
  // not merely a removed view.
  EXPECT_EQ(viewer->guideView(), nullptr);
}

// The first-use guide lies over the pages: a swipe over it turns the picture and takes it away, a tap on it takes
// only the guide away and leaves the picture open.
TEST_F(ImageViewerTest, ASwipeOverTheGuideTurnsThePictureAndATapClosesOnlyTheGuide) {
  addPages(9);
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series);
  for (const bool swipeFirst : {true, false}) {
    SCOPED_TRACE(swipeFirst ? "swipe" : "tap");
    // The opening in the first round sets the flag, so it has to be cleared again for the second
    // round to get a guide.
    fnd::UserDefaults::standardUserDefaults()->setBool(false, KRFullImageViewer::kGuideShownKey);
    const auto viewer = open();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->guideView(), nullptr);
    ASSERT_NE(viewer->guideView()->superview(), nullptr);
    EXPECT_EQ(viewer->controlView()->counterLabel()->text(), "1/9");
    if (swipeFirst) {
      driver().swipe({300, 300}, {40, 300});
    } else {
      driver().tapAt(screenCentre());
    }
    advance(2);
    EXPECT_EQ(viewer->guideView()->superview(), nullptr);
    EXPECT_NE(viewer->view()->superview(), nullptr) << "the viewer stays open";
    EXPECT_EQ(viewer->controlView()->counterLabel()->text(), swipeFirst ? "2/9" : "1/9");
    // Without the guide every swipe turns a page.
    for (int i = 0; i < 2; ++i) {
      driver().swipe({300, 300}, {40, 300});
      advance(2);
    }
    // Two more turns lead from 2 to 4 in the swipe round and from 1 to 3 in the tap round; a swipe
    // caught by a leftover view would end lower.
    EXPECT_EQ(viewer->controlView()->counterLabel()->text(), swipeFirst ? "4/9" : "3/9");
    viewer->dismissViewControllerWithCompletion({});
    advance(1);
  }
}

// A viewer closed from outside leaves nothing over the window, whether its guide was up or still to come, so the
// next tap reaches the screen below.
TEST_F(ImageViewerTest, AViewerClosedFromOutsideTakesItsGuideAlong) {
  addPages(2);
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series);
  // Counted before the first opening, this is the number of window views each closing must return
  // to.
  const auto windowViews = window()->subviews().size();
  // After 1 second the guide is up; after 0 the opening has only begun. The tap is made by hand
  // because open() would run the clock a second further.
  for (const double openFor : {1.0, 0.0}) {
    SCOPED_TRACE(openFor);
    fnd::UserDefaults::standardUserDefaults()->setBool(false, KRFullImageViewer::kGuideShownKey);
    driver().tap(thumb);
    advance(openFor);
    std::shared_ptr<KRFullImageViewer> viewer;
    for (const auto& child : host->childViewControllers()) {
      if (!viewer) viewer = std::dynamic_pointer_cast<KRFullImageViewer>(child);
    }
    ASSERT_NE(viewer, nullptr);
    bool closed = false;
    viewer->dismissViewControllerWithCompletion([&] { closed = true; });
    advance(1);
    // The completion has to run even when closing starts during the opening.
    EXPECT_TRUE(closed);
    EXPECT_EQ(window()->subviews().size(), windowViews);
    const auto again = open();
    ASSERT_NE(again, nullptr);
    again->dismissViewControllerWithCompletion({});
    advance(1);
  }
}

// A series with no page for the tapped picture opens nothing, and one emptied while the viewer is up closes it:
// no viewer lies over the window without a page to close it by, and the thumbnail answers its next tap.
TEST_F(ImageViewerTest, AViewerWithoutItsPageNeverStaysOverTheWindow) {
  const auto windowViews = window()->subviews().size();
  struct Case {
    const char* name;
    int pages;
    int initialIndex;
  };
  // With two pages the valid indexes are 0 and 1, so 3 has no page.
  for (const Case& c : std::vector<Case>{{"no pictures", 0, 0}, {"index past the end", 2, 3}}) {
    SCOPED_TRACE(c.name);
    series->images.clear();
    addPages(c.pages);
    // Setting up again replaces the recognizer from the round before, so the new start index
    // applies.
    UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series, c.initialIndex);
    EXPECT_EQ(open(), nullptr);
    EXPECT_EQ(window()->subviews().size(), windowViews);
    // An opening that comes to nothing must not leave the thumbnail at alpha 0, the value it has
    // while its picture is up.
    EXPECT_DOUBLE_EQ(thumb->alpha(), 1);
  }

  series->images.clear();
  addPages(2);
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series, 1);
  ASSERT_NE(open(), nullptr);
  // Emptying the vector does not notify the viewer; the reload below makes it look again and find
  // no page for index 1.
  series->images.clear();
  fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
      KRFullImageViewer::kRefreshNotification, KRRefreshOperationReload, std::nullopt));
  advance(1);
  EXPECT_TRUE(host->childViewControllers().empty());
  EXPECT_EQ(window()->subviews().size(), windowViews);
  EXPECT_DOUBLE_EQ(thumb->alpha(), 1);
  addPages(1);
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series, 0);
  const auto again = open();
  ASSERT_NE(again, nullptr);
  driver().tap(again->currentCell());
  advance(1);
  EXPECT_EQ(window()->subviews().size(), windowViews);
}

// Quick opens and closes, by tap and by drag, each started before the one before had finished: every viewer
// answers and leaves the window.
TEST_F(ImageViewerTest, QuickOpensAndClosesLeaveNothingBehind) {
  addPages(3);
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series, 1);
  const auto windowViews = window()->subviews().size();
  const ui::Point centre = screenCentre();
  // The waits place the gestures at different stages of opening and closing; with 0 they all
  // arrive without the test advancing the clock between them. The rounds share one set-up, so
  // anything a round leaves behind also disturbs the next.
  for (const double wait : {0.0, 0.1, 0.25, 0.45}) {
    SCOPED_TRACE(wait);
    driver().tap(thumb);
    advance(wait);
    driver().tapAt(centre);
    advance(wait);
    driver().swipe(centre, {centre.x, centre.y + 300});
    advance(wait);
    driver().swipe(centre, {centre.x, centre.y - 300});
    advance(1.5);
    // A viewer still up (its gestures came while it was busy) closes on the next tap.
    if (!host->childViewControllers().empty()) {
      driver().tapAt(centre);
      advance(1.5);
    }
    EXPECT_TRUE(host->childViewControllers().empty());
    EXPECT_EQ(window()->subviews().size(), windowViews);
    EXPECT_DOUBLE_EQ(thumb->alpha(), 1);
    EXPECT_FALSE(thumb->isHidden());
  }
}

TEST_F(ImageViewerTest, NoteButtonShowsOnlyWhenAskedAndReportsThePage) {
  addPages(2);
  series->noteButton = true;
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series, 1);
  const auto viewer = open();
  ASSERT_NE(viewer, nullptr);
  const auto& note = viewer->controlView()->noteButton();
  EXPECT_FALSE(note->isHidden());
  EXPECT_FALSE(viewer->controlView()->saveButton()->isHidden());
  driver().tap(note);
  advance(0.5);
  // The delegate gets the zero-based index of the page on show, here the start index.
  EXPECT_EQ(series->notes, 1);
}

TEST_F(ImageViewerTest, SavingWritesThePictureToTheRollAndTheAlbumOrSaysItFailed) {
  addPages(1);
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series);
  const auto viewer = open();
  ASSERT_NE(viewer, nullptr);
  // Cleared because the texts are compared as a complete list below.
  KRToast::clearHistory();
  driver().tap(viewer->controlView()->saveButton());
  advance(1);
  QStringList texts;
  for (const auto& shown : KRToast::history()) texts << shown.text;
  EXPECT_EQ(texts, QStringList({"保存中...", "保存成功"}));
  std::shared_ptr<ui::AssetsGroup> album;
  // This call creates the album if there is none, so a non-null album alone proves little; the one
  // asset in it shows that saving put the picture there.
  ui::AssetsLibrary().findOrCreateAlbum(KRPhotoRollSaver::kAlbumName, [&](const auto& g) { album = g; },
                                        [](const fnd::Error&) {});
  // The callback may arrive through the main queue, so album is read after draining it.
  drainMainQueue();
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(album->numberOfAssets(), 1);

  ui::AssetsLibrary::setAuthorizationStatus(ui::PhotoAuthorizationStatus::Denied);
  KRToast::clearHistory();
  driver().tap(viewer->controlView()->saveButton());
  advance(1);
  ASSERT_FALSE(KRToast::history().isEmpty());
  // Only the last toast is compared, so a progress message before it is allowed.
  EXPECT_EQ(KRToast::history().back().text, "保存失败");
  EXPECT_NE(viewer->viewIfLoaded()->superview(), nullptr) << "the viewer stays open";
}

TEST_F(ImageViewerTest, ScreenshotShowsThePictureOverTheBlackBackdrop) {
  series->images.push_back(solid(QColor(0, 200, 0), 300, 200));
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(thumb, series, series);
  const auto viewer = open();
  ASSERT_NE(viewer, nullptr);
  const QImage shot = driver().screenshot(tempPath("image-viewer.png"));
  const ui::Size screen = ui::Screen::mainScreen().bounds().size;
  // Takes points and reads pixels at two per point, so it holds only for a screen of scale 2.
  const auto at = [&](double x, double y) { return QColor(shot.pixel(static_cast<int>(x * 2), static_cast<int>(y * 2))); };
  const QColor middle = at(screen.width / 2, screen.height / 2);
  EXPECT_GT(middle.green(), 150);
  EXPECT_LT(middle.red(), 40);
  // At full width the 300 × 200 picture is two thirds as high as wide. On a 320 × 568 screen it
  // spans about y = 177 to 391, so y = 40 shows the backdrop.
  const QColor above = at(screen.width / 2, 40);
  EXPECT_LT(above.red() + above.green() + above.blue(), 30);
}

}  // namespace
