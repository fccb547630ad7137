/*
 * Drives the photo browser with simulated touches and checks its pages, controls, reports and
 * drawing. In the main fixture a test builds photos, presents the browser from a host controller,
 * sends gestures and moves time on with advance, then reads the browser's state and the calls its
 * delegate received. Animations and delayed taps need that advance between a gesture and its
 * check. A few tests use a photo or page object alone, without a browser. The second fixture plays
 * a stored video and follows it from the tile on the page to the player and back.
 */
#include "tests/Classes/Http/Upload/CloudStoreFixture.h"
#include "tests/Classes/media/VideoTestSupport.h"
#include "tests/support/UIDriver.h"

#include "Classes/media/widgets/KRMoviePlayerViewController.h"
#include "Classes/media/widgets/KRVideoPlayerView.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Libraries/KRPhotoBrowser/KRBrowserPhoto.h"
#include "Libraries/KRPhotoBrowser/KRPhotoBrowser.h"
#include "Libraries/KRPhotoBrowser/KRZoomingScrollView.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One pixel counts as one point, which the zoom and fitting checks rely on: a 640 pixel wide
// bitmap on a 300 point page needs a scale of 300 / 640. RGB32 has no alpha, so the picture is
// opaque.
ui::Image::Ptr solid(QColor color, int width, int height) {
  QImage bitmap(width, height, QImage::Format_RGB32);
  bitmap.fill(color);
  return ui::Image::make(bitmap);
}

// Keeps one list for each kind of call, so a test can check how often a call came as well as its
// values. The lists are not emptied between two presentations in the same test, so such a test
// looks at the last entry.
class Recorder : public KRPhotoBrowserDelegate {
 public:
  std::vector<unsigned> shown;
  std::vector<unsigned> dismissedAt;
  std::vector<std::set<int>> removed;
  void photoBrowserDidShowPhotoAtIndex(KRPhotoBrowser&, unsigned index) override { shown.push_back(index); }
  void photoBrowserDidDismissAtPageIndex(KRPhotoBrowser&, unsigned index) override { dismissedAt.push_back(index); }
  void photoBrowserDidDismissWithRemovePhotos(KRPhotoBrowser&, const std::set<int>& tags) override {
    removed.push_back(tags);
  }
};

class PhotoBrowserTest : public korrintest::UITestCase {
 protected:
  // The host must be in the window before it can present anything, and the pause lets it settle
  // there.
  void SetUp() override {
    UITestCase::SetUp();
    host = std::make_shared<ui::ViewController>();
    window()->setRootViewController(host);
    advance(0.5);
  }
  // The browser and its host are let go before the base class takes down the environment they were
  // shown in.
  void TearDown() override {
    browser.reset();
    host.reset();
    UITestCase::TearDown();
  }

  // Photos in memory tagged 10, 11, ...
  std::vector<KRBrowserPhoto::Ptr> photos(int count) {
    std::vector<KRBrowserPhoto::Ptr> list;
    for (int i = 0; i < count; ++i) {
      // Neighbouring photos differ by 40 degrees of hue. Qt accepts hues up to 359, so this works
      // for at most nine photos (the ninth has hue 320).
      auto photo = KRBrowserPhoto::photoWithImage(solid(QColor::fromHsv(i * 40, 255, 200), 300, 200));
      // The tag differs from the index, so after a deletion it tells which photo is left and not
      // just where it sits.
      photo->tag = 10 + i;
      list.push_back(photo);
    }
    return list;
  }
  // The delegate, counter and first page are set before the browser is presented, so its first
  // layout already uses them. A second call in one test replaces the browser member; the earlier
  // browser has to be dismissed first, because the host is still presenting it.
  void present(const std::vector<KRBrowserPhoto::Ptr>& list, KRPhotoBrowserMode mode, unsigned initial = 0) {
    browser = KRPhotoBrowser::create(list, mode);
    browser->delegate = recorder;
    browser->displayCounterLabel = true;
    browser->setInitialPageIndex(initial);
    host->presentViewController(browser, false);
    advance(1);
  }
  // The page is looked up on each call, so the answer changes after a swipe or a deletion. Keep
  // the result in a variable to follow one page through several gestures.
  std::shared_ptr<KRZoomingScrollView> current() const {
    return browser->pageDisplayedAtIndex(browser->currentPageIndex());
  }

  std::shared_ptr<ui::ViewController> host;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  KRPhotoBrowser::Ptr browser;
};

TEST_F(PhotoBrowserTest, ZoomLimitsFitThePageAndNeverLeaveTheMaximumBelowTheMinimum) {
  struct Case {
    int width, height;
    double minimum, maximum;
  };
  // A 300 x 480 page on a screen of scale 2.
  const std::vector<Case> cases{{640, 960, 0.46875, 2}, {100, 100, 3, 3}, {300, 480, 1, 2}};
  // The minimum is the smaller of the two fitting scales: 640 x 960 gives 300 / 640 = 0.46875 and
  // 480 / 960 = 0.5, so 0.46875. For 100 x 100 it is 3, which is above the usual maximum of 2, so
  // the maximum is raised to 3 as well.
  for (const Case& c : cases) {
    auto page = KRZoomingScrollView::create(nullptr);
    page->setFrame({0, 0, 300, 480});
    // The frame is set before the photo because the limits are worked out from the page's size.
    page->setPhoto(KRBrowserPhoto::photoWithImage(solid(Qt::gray, c.width, c.height)));
    EXPECT_DOUBLE_EQ(page->minimumZoomScale(), c.minimum) << c.width;
    EXPECT_DOUBLE_EQ(page->maximumZoomScale(), c.maximum) << c.width;
    // A new photo starts fitted, at the minimum scale.
    EXPECT_DOUBLE_EQ(page->zoomScale(), c.minimum);
  }
}

TEST_F(PhotoBrowserTest, ItemsFromListsSkipWrongKindsAndOnlyLoadedImagesAreDropped) {
  // The list mixes kinds: a QUrl and a string both become photos, while the number 3 is passed
  // over without failing the call, which leaves two.
  EXPECT_EQ(KRBrowserPhoto::photosWithURLs({QUrl("http://a.test/1.jpg"), QString("http://a.test/2.jpg"), 3}).size(), 2u);
  EXPECT_EQ(KRBrowserPhoto::photosWithFilePaths({QString("/x.png"), 7}).size(), 1u);
  const auto inMemory = KRBrowserPhoto::photoWithImage(solid(Qt::red, 4, 4));
  // A picture given in memory has no address or path to load it from again, so unloading must keep
  // it. The file item at the end of the test does lose its picture.
  inMemory->unloadUnderlyingImage();
  EXPECT_NE(inMemory->underlyingImage(), nullptr);

  // A file item loads off the main thread and reports on it, image or none.
  const QString path = QDir(sandboxRoot()).filePath("p.png");
  ASSERT_TRUE(solid(Qt::blue, 8, 6)->uprightBitmap().save(path));
  const auto fromFile = KRBrowserPhoto::photoWithFilePath(path);
  const auto missing = KRBrowserPhoto::photoWithFilePath(QDir(sandboxRoot()).filePath("none.png"));
  std::vector<std::shared_ptr<void>> ended;
  // The observer is registered before loading starts, so neither notification can be missed.
  fnd::NotificationCenter::defaultCenter().addObserver(KRBrowserPhoto::kLoadingDidEndNotification,
                                                       [&](const fnd::Notification& n) { ended.push_back(n.object()); });
  fromFile->loadUnderlyingImageAndNotify();
  missing->loadUnderlyingImageAndNotify();
  // Waiting for two notifications covers the missing file too: a failed load must also report its
  // end, or a page would wait for it for ever.
  ASSERT_TRUE(runUntil([&] { return ended.size() == 2; }));
  ASSERT_NE(fromFile->underlyingImage(), nullptr);
  EXPECT_EQ(fromFile->underlyingImage()->size(), ui::Size(8, 6));
  EXPECT_EQ(missing->underlyingImage(), nullptr);
  fromFile->unloadUnderlyingImage();
  EXPECT_EQ(fromFile->underlyingImage(), nullptr);
}

TEST_F(PhotoBrowserTest, ProgressOnlyMovesForwardForTheSameAddress) {
  auto page = KRZoomingScrollView::create(nullptr);
  const auto item = KRBrowserPhoto::photoWithURL(QUrl("http://a.test/p.jpg"));
  page->setPhoto(item);
  // This is a different photo object with the same address, and its progress still counts: the
  // match is made on the address, not on the object.
  page->setProgress(0.5f, KRBrowserPhoto::photoWithURL(QUrl("http://a.test/p.jpg")));
  EXPECT_DOUBLE_EQ(page->progressView()->progress(), 0.5);
  // A late, lower value is ignored, so the bar stays at 0.5 and does not jump back.
  page->setProgress(0.3f, item);
  EXPECT_DOUBLE_EQ(page->progressView()->progress(), 0.5);
  // 0.9 is higher than 0.5 but belongs to another address, so it must not move this page's bar.
  page->setProgress(0.9f, KRBrowserPhoto::photoWithURL(QUrl("http://a.test/other.jpg")));
  EXPECT_DOUBLE_EQ(page->progressView()->progress(), 0.5);
}

TEST_F(PhotoBrowserTest, CounterInitialPageAndPaging) {
  present(photos(1), KRPhotoBrowserModeView);
  // A lone photo gets an empty counter instead of "1 / 1", even though the counter is switched on.
  EXPECT_EQ(browser->counterLabel()->text(), "");
  host->dismissViewControllerAnimated(false);
  advance(1);

  // Index 7 is past the end of three photos and is brought back to the last one, index 2, which
  // the counter shows as 3 because it counts from one.
  present(photos(3), KRPhotoBrowserModeView, 7);
  EXPECT_EQ(browser->currentPageIndex(), 2u);
  EXPECT_EQ(browser->counterLabel()->text(), "3 / 3");
  // The finger moves right, which brings in the previous page.
  driver().swipe({100, 300}, {340, 300});
  advance(2);
  EXPECT_EQ(browser->currentPageIndex(), 1u);
  EXPECT_EQ(browser->counterLabel()->text(), "2 / 3");
  ASSERT_FALSE(recorder->shown.empty());
  EXPECT_EQ(recorder->shown.back(), 1u);
  // Pages sit 20 points apart inside the wider pager.
  const ui::Rect frame = current()->frame();
  EXPECT_EQ(frame.width(), ui::Screen::mainScreen().bounds().width());
  // Page 1 starts one pager width plus the padding from the left, so each page has a margin inside
  // its pager-wide slot.
  EXPECT_EQ(frame.minX(), browser->pagingScrollView()->bounds().width() + KRPhotoBrowser::kPadding);
}

TEST_F(PhotoBrowserTest, DoubleTapZoomsInAndBackAndASingleTapTogglesTheControls) {
  present(photos(2), KRPhotoBrowserModeView);
  const auto page = current();
  ASSERT_NE(page, nullptr);
  // The fitted scale is noted before the first gesture, as it is the value the second double tap
  // must return to.
  const double fit = page->minimumZoomScale();
  const ui::Point centre = ui::Screen::mainScreen().bounds().center();
  driver().doubleTapAt(centre);
  advance(1);
  EXPECT_DOUBLE_EQ(page->zoomScale(), page->maximumZoomScale());
  EXPECT_FALSE(browser->areControlsHidden()) << "the double tap cancels the single tap's toggle";
  driver().doubleTapAt(centre);
  advance(1);
  EXPECT_DOUBLE_EQ(page->zoomScale(), fit);

  driver().tapAt(centre);
  // A single tap has to wait until it can no longer become a double tap. After 0.1 s nothing has
  // changed yet; a second later the controls are gone.
  advance(0.1);
  EXPECT_FALSE(browser->areControlsHidden());
  advance(1);
  EXPECT_TRUE(browser->areControlsHidden());
  driver().tapAt(centre);
  advance(1);
  EXPECT_FALSE(browser->areControlsHidden());
  // They hide by themselves 5 s after the last tap.
  advance(4);
  // By now 1 + 4 = 5 s have been run since the tap and the controls still show; the next 1.5 s
  // must take them past the limit.
  EXPECT_FALSE(browser->areControlsHidden());
  advance(1.5);
  EXPECT_TRUE(browser->areControlsHidden());
}

TEST_F(PhotoBrowserTest, TheVideoTileSitsByTheScreenHeightAndPlaysTheItemsAddressOverHTTP) {
  struct Case {
    ui::Size screen;
    QUrl item;
    double top;
    QUrl played;
  };
  const QUrl file = QUrl::fromLocalFile(QDir(sandboxRoot()).filePath(QStringLiteral("v.mp4")));
  const std::vector<Case> cases{
      {{320, 480}, QUrl(QStringLiteral("https://127.0.0.1:9/v/a.mp4?e=1&token=x")), 80,
       QUrl(QStringLiteral("http://127.0.0.1:9/v/a.mp4"))},
      {{320, 568}, QUrl(QStringLiteral("http://127.0.0.1/v/b.mp4")), 124, QUrl(QStringLiteral("http://127.0.0.1/v/b.mp4"))},
      // A file of this device is played as it is.
      {{375, 667}, file, 124, file},
      // An item without an address gets the tile with nothing to play.
      {{375, 667}, QUrl(), 124, QUrl()},
  };
  // The tile is a square as wide as the screen. On 320 x 480 its top is (480 - 320) / 2 = 80, and
  // on the taller screens it is 124. On 375 x 667 that is not the middle, which would be 146, so
  // the top is a fixed value there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.toString().toStdString() + " " + std::to_string(c.screen.height));
    // The screen is set before the browser is created, since the tile is placed by its height.
    ui::Screen::mainScreen().configure(c.screen, 2);
    auto item = c.item.isEmpty() ? KRBrowserPhoto::photoWithImage(solid(Qt::gray, 30, 20))
                                 : KRBrowserPhoto::photoWithURL(c.item);
    // Type 1 makes the item a video page, even when the item holds a picture and no address.
    item->type = 1;
    present({item}, KRPhotoBrowserModeView);
    const auto tile = browser->videoPlayerView();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->superview(), current());
    EXPECT_EQ(tile->frame(), ui::Rect(0, c.top, c.screen.width, c.screen.width));
    // For a web address the scheme becomes http and the query is dropped, while host, port and
    // path stay: the first case keeps its port 9.
    EXPECT_EQ(tile->url(), c.played);
    EXPECT_FALSE(current()->allowScale);
    host->dismissViewControllerAnimated(false);
    advance(0.5);
  }
}

TEST_F(PhotoBrowserTest, DeletingMovesToTheRightPageAndReportsTagsOnClosing) {
  present(photos(3), KRPhotoBrowserModeEdit, 0);
  EXPECT_TRUE(browser->rightButton()->isEnabled());
  // Deleting the first of tags 10, 11 and 12 keeps the index at 0, and the next photo, tag 11,
  // moves into it.
  driver().tap(browser->rightButton());
  advance(1);
  EXPECT_EQ(browser->numberOfPhotos(), 2u);
  EXPECT_EQ(browser->currentPageIndex(), 0u);
  EXPECT_EQ(browser->photoAtIndex(0)->tag, 11);

  // Called on a browser already on screen, this moves it to the last page. Deleting there leaves
  // no photo at index 1, so the browser falls back to index 0.
  browser->setInitialPageIndex(1);
  advance(0.5);
  driver().tap(browser->rightButton());
  advance(1);
  EXPECT_EQ(browser->numberOfPhotos(), 1u);
  EXPECT_EQ(browser->currentPageIndex(), 0u);
  EXPECT_EQ(browser->photoAtIndex(0)->tag, 11);

  // Removing the last photo closes the browser without a tap on the back button.
  driver().tap(browser->rightButton());
  advance(2);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  ASSERT_EQ(recorder->removed.size(), 1u);
  // The tags of the three deletions arrive together in one call on closing, not one call for each
  // deletion.
  EXPECT_EQ(recorder->removed[0], (std::set<int>{10, 11, 12}));
  ASSERT_EQ(recorder->dismissedAt.size(), 1u);
}

TEST_F(PhotoBrowserTest, SavingAsksForAccessFirstThenSavesThePhoto) {
  present(photos(1), KRPhotoBrowserModeView);
  ui::AssetsLibrary::setAuthorizationStatus(ui::PhotoAuthorizationStatus::Denied);
  // Emptying the history first makes the exact list checked at the end hold just the messages of
  // this test.
  KRToast::clearHistory();
  driver().tap(browser->rightButton());
  advance(1);
  const auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), "无法保存照片");
  EXPECT_TRUE(KRToast::history().isEmpty());
  // The alert is closed so that the second attempt starts with none showing.
  alerts[0]->dismissWithClickedButtonIndex(0, false);

  ui::AssetsLibrary::setAuthorizationStatus(ui::PhotoAuthorizationStatus::Authorized);
  driver().tap(browser->rightButton());
  advance(1);
  QStringList texts;
  for (const auto& shown : KRToast::history()) texts << shown.text;
  // The order matters: the first message appears when saving starts and the second when it has
  // succeeded. An extra message from the refused attempt would also break this comparison.
  EXPECT_EQ(texts, QStringList({"保存中...", "保存成功"}));
}

TEST_F(PhotoBrowserTest, WithSenderViewsItZoomsOutOfThePictureAndBackOntoTheCurrentOne) {
  std::vector<ui::View::Ptr> senders;
  for (int i = 0; i < 2; ++i) {
    auto thumb = std::make_shared<ui::ImageView>(ui::Rect{20.0 + 100 * i, 100, 80, 60});
    thumb->setImage(solid(Qt::red, 80, 60));
    host->view()->addSubview(thumb);
    senders.push_back(thumb);
  }
  // The browser is created here instead of through present because it needs the sender views, one
  // for each photo in the same order.
  browser = KRPhotoBrowser::create(photos(2), KRPhotoBrowserModeView, senders);
  browser->delegate = recorder;
  host->presentViewController(browser, false);
  advance(0.1);
  // Half-way through the zoom the browser is still hidden behind the growing picture.
  EXPECT_EQ(browser->view()->alpha(), 0);
  // The thumbnail hides while its picture flies out, otherwise the picture would be seen twice.
  EXPECT_TRUE(senders[0]->isHidden());
  advance(1);
  EXPECT_EQ(browser->view()->alpha(), 1);
  // The page shows the sender's picture until its own is in.
  EXPECT_EQ(browser->pageDisplayedAtIndex(0)->photoImageView()->isHidden(), false);

  driver().swipe({300, 300}, {40, 300});
  advance(2);
  ASSERT_EQ(browser->currentPageIndex(), 1u);
  driver().tap(browser->leftButton());
  advance(0.1);
  // The browser was opened from thumbnail 0 but is closed on page 1, so thumbnail 0 must be
  // visible again while the picture shrinks towards the other one.
  EXPECT_FALSE(senders[0]->isHidden());
  EXPECT_TRUE(browser->view()->isHidden());
  advance(2);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  ASSERT_EQ(recorder->dismissedAt.size(), 1u);
  EXPECT_EQ(recorder->dismissedAt[0], 1u);
  EXPECT_TRUE(recorder->removed.empty()) << "view mode reports no deletions";
}

TEST_F(PhotoBrowserTest, ScreenshotShowsThePhotoFittedOnBlackWithTheToolbar) {
  std::vector<KRBrowserPhoto::Ptr> list{KRBrowserPhoto::photoWithImage(solid(QColor(220, 0, 0), 300, 200))};
  present(list, KRPhotoBrowserModeView);
  const QImage shot = driver().screenshot(tempPath("photo-browser.png"));
  const ui::Size screen = ui::Screen::mainScreen().bounds().size;
  // The screenshot has two pixels for each point, so coordinates in points are doubled.
  const auto at = [&](double x, double y) { return QColor(shot.pixel(static_cast<int>(x * 2), static_cast<int>(y * 2))); };
  const QColor middle = at(screen.width / 2, screen.height / 2);
  EXPECT_GT(middle.red(), 180);
  EXPECT_LT(middle.green(), 40);
  // Fitted to the screen's width, a 300 x 200 picture is two thirds as high as it is wide: on a
  // 375 point wide screen 250 points, centred. A point 60 from the top therefore lies well above
  // it, on the background.
  const QColor top = at(screen.width / 2, 60);
  EXPECT_LT(top.red() + top.green() + top.blue(), 30);
  // The toolbar's back button is drawn near the bottom.
  const ui::Rect back = browser->leftButton()->convertRectToView(browser->leftButton()->bounds(), nullptr);
  EXPECT_GT(back.minY(), screen.height - 61);
}

class PhotoBrowserVideoTest : public korrintest::videoscreens::VideoScreenTestCase {
 protected:
  // The browser goes before the base class ends the video environment it was using.
  void TearDown() override {
    browser.reset();
    VideoScreenTestCase::TearDown();
  }
  KRPhotoBrowser::Ptr browser;
};

TEST_F(PhotoBrowserVideoTest, AVideoPageShowsThePlayTileOverTheStoreStillAndATapPlaysIt) {
  auto& store = media_test::cloudStore();
  store.clear();
  QFile source(clip(QStringLiteral("browser.mp4")));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  // The object's key has to equal the path in the item's address, or neither the still nor the
  // video is found.
  store.putObject(standin::CloudStore::kNoteBucket, QStringLiteral("v/browser.mp4"), source.readAll(),
                  QStringLiteral("video/mp4"));
  const QString storeHost = store.downloadHost(standin::CloudStore::kNoteBucket);

  QImage green(300, 200, QImage::Format_RGB32);
  green.fill(Qt::green);
  auto video = KRBrowserPhoto::photoWithURL(QUrl(QStringLiteral("https://%1/v/browser.mp4?e=1").arg(storeHost)));
  video->type = 1;
  // The photo comes first and the video second, so the test can start on the video and later page
  // back to a page that may zoom.
  browser = KRPhotoBrowser::create({KRBrowserPhoto::photoWithImage(ui::Image::make(green)), video});
  browser->setInitialPageIndex(1);
  // A known style is set before presenting, because the last check expects the browser to give
  // back exactly this one.
  ui::StatusBar::shared().setStyle(ui::StatusBarStyle::Default);
  host->presentViewController(browser, false);
  advance(1);

  const auto page = browser->pageDisplayedAtIndex(1);
  const auto tile = browser->videoPlayerView();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->superview(), page);
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  // The top of 124 checked next holds for screens higher than 480 points; on a lower one the tile
  // sits at 80.
  ASSERT_GT(screen.height(), 480);
  EXPECT_EQ(tile->frame(), ui::Rect(0, 124, screen.width(), screen.width()));
  // Played over plain HTTP, without the item's query.
  EXPECT_EQ(tile->url(), QUrl(QStringLiteral("http://%1/v/browser.mp4").arg(storeHost)));
  EXPECT_FALSE(page->allowScale);
  // Either no pinch recognizer or a disabled one will do, as both keep the page from zooming.
  EXPECT_TRUE(!page->pinchGestureRecognizer() || !page->pinchGestureRecognizer()->isEnabled());
  EXPECT_FALSE(browser->rightButton()->isEnabled()) << "a video page saves nothing";

  // The still arrives from the store: quadrants of the first frame around the play icon's white ring.
  ASSERT_TRUE(waitUntil([&] { return tile->imageView()->image() != nullptr; }, 20));
  advance(1);
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("photo-browser-video.png")));
  const double mid = screen.width() / 2;
  // The samples are taken 60 points from the tile's centre along the diagonal, clear of the play
  // icon, whose ring reaches 18 points out. Half a point inside its upper edge the ring itself is
  // hit.
  EXPECT_EQ(korrintest::video::colourName(at(shot, tile, mid - 60, mid - 60)), "red");
  EXPECT_EQ(korrintest::video::colourName(at(shot, tile, mid + 60, mid + 60)), "yellow");
  EXPECT_EQ(korrintest::video::colourName(at(shot, tile, mid, mid - 18 + 0.5)), "white");
  // Below the tile the page is black, and a double tap there does not zoom the video page.
  const ui::Point below{mid, 124 + screen.width() + 40};
  EXPECT_EQ(korrintest::video::colourName(at(shot, browser->view(), below.x, below.y)), "black");
  const double zoom = page->zoomScale();
  driver().doubleTapAt(below);
  advance(1);
  EXPECT_DOUBLE_EQ(page->zoomScale(), zoom);

  // A tap on the tile plays the stored video full screen over the browser; done comes back to the browser.
  driver().tap(tile);
  advance(0.5);
  const auto player = std::dynamic_pointer_cast<KRMoviePlayerViewController>(browser->presentedViewController());
  ASSERT_NE(player, nullptr);
  // The player can be on screen before it has a file to play, so the path is awaited before
  // playback is checked.
  ASSERT_TRUE(waitUntil([&] { return !player->playingPath().isEmpty(); }, 20));
  EXPECT_TRUE(player->isPlaying());
  driver().tap(player->doneButton());
  advance(1);
  EXPECT_EQ(browser->presentedViewController(), nullptr);
  // Done closes just the player: the host must still be presenting the browser.
  EXPECT_EQ(host->presentedViewController(), browser);

  // Paging to the photo takes the tile off and lets the photo zoom again.
  driver().swipe({40, below.y}, {320, below.y});
  // The swipe ran at the height of the point below the tile, so it did not begin on the tile,
  // where a touch starts the video.
  advance(2);
  ASSERT_EQ(browser->currentPageIndex(), 0u);
  EXPECT_EQ(tile->superview(), nullptr);
  const auto photoPage = browser->pageDisplayedAtIndex(0);
  ASSERT_NE(photoPage, nullptr);
  EXPECT_TRUE(photoPage->allowScale);
  ASSERT_NE(photoPage->pinchGestureRecognizer(), nullptr);
  EXPECT_TRUE(photoPage->pinchGestureRecognizer()->isEnabled());

  // Closed, the browser gives the application back the status bar it found, the movie in between or not.
  if (browser->areControlsHidden()) {
    // The controls may have hidden themselves by now, and the back button can be tapped just while
    // they show. The tap is conditional because it toggles: with the controls visible it would
    // hide them.
    driver().tapAt(screen.center());
    advance(1);
  }
  ASSERT_FALSE(browser->areControlsHidden());
  driver().tap(browser->leftButton());
  advance(2);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_EQ(ui::StatusBar::shared().style(), ui::StatusBarStyle::Default);
}

}  // namespace
