#include "tests/Classes/Http/Upload/CloudStoreFixture.h"
#include "tests/Classes/media/VideoTestSupport.h"

#include "Classes/media/video/KRVideoPreviewView.h"
#include "Classes/media/widgets/KRMoviePlayerViewController.h"
#include "Classes/media/widgets/KRVideoPlayerView.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Gestures/TouchDelivery.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <string>
#include <utility>
#include <vector>

namespace {

using korrintest::video::colourName;
using korrintest::video::quadrantColours;
using korrintest::videoscreens::VideoScreenTestCase;

class Composer : public KRVideoPreviewViewDelegate {
 public:
  std::vector<std::string> calls;
  void videoPreviewDidTouched(KRVideoPreviewView&, const std::optional<fnd::Error>& e) override {
    calls.push_back(e ? "touched+error" : "touched");
  }
  void videoPreviewDidDeleteVideo(KRVideoPreviewView& tile, const std::optional<fnd::Error>& e) override {
    // Already cleared when it arrives.
    calls.push_back(tile.videoPath() || e ? "delete-early" : "delete");
  }
  void videoPreviewWillReShoot(KRVideoPreviewView& tile, const std::optional<fnd::Error>& e) override {
    calls.push_back(tile.videoPath() || e ? "reshoot-early" : "reshoot");
  }
};

QImage bitmap(const ui::Image::Ptr& image) { return image ? image->uprightBitmap() : QImage(); }

class VideoTilesTest : public VideoScreenTestCase {
 protected:
  // The composer's tile at the bottom of the host screen.
  KRVideoPreviewView::Ptr composerTile() {
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    auto tile = KRVideoPreviewView::create({0, screen.height() - 216, screen.width(), 216});
    tile->setDelegate(composer);
    host->view()->addSubview(tile);
    return tile;
  }
  std::shared_ptr<Composer> composer = std::make_shared<Composer>();
};

TEST_F(VideoTilesTest, ComposerTileEmptyShownTouchedDeleted) {
  auto tile = composerTile();
  EXPECT_EQ(tile->clearButton()->frame(), ui::Rect(375 - 52, 216 - 41, 27, 27));
  EXPECT_EQ(tile->preview()->frame(), ui::Rect((375 - 160) / 2.0, 28, 160, 160));
  EXPECT_TRUE(tile->preview()->isHidden());
  EXPECT_FALSE(tile->clearButton()->isEnabled());

  const QString path = clip(QStringLiteral("tile.mp4"));
  tile->setVideoPath(path);
  tile->setLength(2);
  tile->setWidth(240);
  tile->setHeight(240);
  EXPECT_FALSE(tile->preview()->isHidden());
  EXPECT_TRUE(tile->clearButton()->isEnabled());
  EXPECT_EQ(quadrantColours(bitmap(tile->preview()->image())), "red green blue yellow");

  driver().tap(tile->preview());
  EXPECT_EQ(composer->calls, std::vector<std::string>{"touched"});
  driver().tap(tile->clearButton());
  EXPECT_EQ(composer->calls, (std::vector<std::string>{"touched", "delete"}));
  EXPECT_FALSE(tile->videoPath().has_value());
  EXPECT_EQ(tile->length(), 0);
  // The size stays for the composer to read.
  EXPECT_EQ(tile->width(), 240);
  EXPECT_EQ(tile->height(), 240);
  EXPECT_TRUE(tile->preview()->isHidden());
  EXPECT_FALSE(tile->clearButton()->isEnabled());

  tile->setVideoPath(path);
  tile->reShoot();
  EXPECT_EQ(composer->calls.back(), "reshoot");
}

TEST_F(VideoTilesTest, StillsAreTakenAtWholeSecondsAndBadFilesGiveNone) {
  const QString path = clip(QStringLiteral("halves.mp4"));
  const QUrl url = QUrl::fromLocalFile(path);
  struct Case {
    double seconds;
    std::string colours;
  };
  // The clip swaps its halves at 1 s.
  for (const Case& c : {Case{0, "red green blue yellow"}, Case{0.9, "red green blue yellow"},
                        Case{1.7, "green red yellow blue"}}) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(quadrantColours(bitmap(KRVideoPreviewView::thumbnailImageForVideo(url, c.seconds))), c.colours);
  }
  const QString junk = QDir(fnd::Sandbox::temporaryPath()).filePath(QStringLiteral("junk.mp4"));
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a movie");
  f.close();
  EXPECT_EQ(KRVideoPreviewView::thumbnailImageForVideo(QUrl::fromLocalFile(junk), 0), nullptr);
  EXPECT_EQ(KRVideoPreviewView::thumbnailImageForVideo(QUrl::fromLocalFile(junk + "x"), 0), nullptr);

  // A tile on a file it cannot read is black, and its buttons still work.
  auto tile = composerTile();
  tile->setVideoPath(junk);
  EXPECT_FALSE(tile->preview()->isHidden());
  EXPECT_EQ(tile->preview()->image(), nullptr);
  driver().tap(tile->clearButton());
  EXPECT_EQ(composer->calls, std::vector<std::string>{"delete"});
}

TEST_F(VideoTilesTest, ComposerTileScreenshot) {
  auto tile = composerTile();
  tile->setVideoPath(clip(QStringLiteral("shot.mp4")));
  advance(0.1);
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("composer_tile.png")));
  ASSERT_FALSE(shot.isNull());
  const auto& preview = tile->preview();
  EXPECT_EQ(colourName(at(shot, preview, 20, 20)), "red");
  EXPECT_EQ(colourName(at(shot, preview, 140, 140)), "yellow");
  // The play mark's white ring in the middle of the picture.
  EXPECT_EQ(colourName(at(shot, preview, 80, 80 - 36 + 0.5)), "white");
}

class InlineTileTest : public VideoScreenTestCase {
 protected:
  KRVideoPlayerView::Ptr inlineTile(const ui::Rect& frame = {20, 100, 200, 150}) {
    auto tile = KRVideoPlayerView::create(frame);
    host->view()->addSubview(tile);
    return tile;
  }
  static bool hasStill(const KRVideoPlayerView::Ptr& tile) { return tile->imageView()->image() != nullptr; }
};

TEST_F(InlineTileTest, LocalStillIsCutToTheTileAndReuseDropsTheEarlierOne) {
  auto tile = inlineTile();
  EXPECT_EQ(tile->imageView()->frame(), ui::Rect(0, 0, 200, 150));
  EXPECT_EQ(tile->playIcon()->center(), ui::Point(100, 75));
  EXPECT_EQ(tile->layer()->cornerRadius(), 5);

  // A second file before the first still is in: only the second one's still is shown.
  const QString upright = clip(QStringLiteral("upright.mp4"));
  const QString turned = clip(QStringLiteral("turned.mp4"), {{240, 240}, 2.0, 12, 180, false});
  tile->setUrl(QUrl::fromLocalFile(upright));
  tile->setUrl(QUrl::fromLocalFile(turned));
  ASSERT_TRUE(waitUntil([&] { return hasStill(tile); }));
  drainMainQueue();
  advance(0.1);
  const QImage still = bitmap(tile->imageView()->image());
  EXPECT_EQ(tile->imageView()->image()->size(), ui::Size(200, 150));
  EXPECT_EQ(tile->imageView()->contentMode(), ui::ContentMode::Center);
  // Turned half round: the bottom-right quadrant's yellow is now at the top left.
  EXPECT_EQ(colourName(still.pixelColor(10, 10)), "yellow");
  EXPECT_EQ(colourName(still.pixelColor(still.width() - 10, still.height() - 10)), "red");
  ASSERT_NE(tile->player(), nullptr);
}

TEST_F(InlineTileTest, TwoTilesKeepTheirOwnStills) {
  auto local = inlineTile({0, 80, 160, 160});
  auto empty = inlineTile({180, 80, 160, 160});
  local->setUrl(QUrl::fromLocalFile(clip(QStringLiteral("one.mp4"))));
  ASSERT_TRUE(waitUntil([&] { return hasStill(local); }));
  advance(0.2);
  EXPECT_FALSE(hasStill(empty));
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("inline_tiles.png")));
  EXPECT_EQ(colourName(at(shot, local, 20, 20)), "red");
  EXPECT_EQ(colourName(at(shot, local, 140, 140)), "yellow");
  // The empty tile is the grey box with the play icon's white ring.
  const QColor grey = at(shot, empty, 10, 10);
  EXPECT_EQ(grey.red(), grey.blue());
  EXPECT_GT(grey.red(), 150);
  EXPECT_LT(grey.red(), 240);
  EXPECT_EQ(colourName(at(shot, empty, 80, 80 - 18 + 0.5)), "white");
}

TEST_F(InlineTileTest, TapPlaysFullScreenAndANewAddressPlaysTheNewVideo) {
  auto tile = inlineTile();
  const QString first = clip(QStringLiteral("first.mp4"));
  tile->setUrl(QUrl::fromLocalFile(first));
  driver().tap(tile);
  advance(1.0);
  auto player = std::dynamic_pointer_cast<KRMoviePlayerViewController>(host->presentedViewController());
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player, tile->player());
  EXPECT_EQ(player->playingPath(), first);
  EXPECT_TRUE(player->isPlaying());

  driver().tap(player->doneButton());
  advance(1.0);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_FALSE(player->isPlaying());

  const QString second = clip(QStringLiteral("second.mp4"), {{240, 240}, 3.0, 12, 0, false});
  tile->setUrl(QUrl::fromLocalFile(second));
  driver().tap(tile);
  advance(1.0);
  ASSERT_EQ(host->presentedViewController(), player);
  EXPECT_EQ(player->playingPath(), second);
  // At the end of the movie the player leaves full screen by itself.
  advance(3.0);
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

// A movie that cannot play while the player still slides in: the player leaves once it is on screen, and nothing of
// it stays over the window; the screen below and the tile answer taps again. So too after a tap on the tile while
// the player leaves.
TEST_F(InlineTileTest, PlayerThatFailsWhileSlidingInLeavesAndTakesItsShield) {
  const QString damaged = QDir(fnd::Sandbox::temporaryPath()).filePath(QStringLiteral("damaged.mp4"));
  QFile bad(damaged);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(QByteArray(4096, 'x'));
  bad.close();
  int below = 0;
  auto button = std::make_shared<ui::Button>(ui::Rect(250, 400, 100, 60));
  button->addTarget(host, [&below](ui::Control&) { ++below; }, ui::ControlEventTouchUpInside);
  host->view()->addSubview(button);
  auto tile = inlineTile();
  const auto windowViews = window()->subviews().size();
  const auto answers = [&] {
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_EQ(window()->subviews().size(), windowViews);
    const int taps = below;
    driver().tap(button);
    EXPECT_EQ(below, taps + 1);
  };
  const QUrl missing = QUrl::fromLocalFile(QDir(fnd::Sandbox::temporaryPath()).filePath(QStringLiteral("gone.mp4")));
  for (const QUrl& url : {missing, QUrl::fromLocalFile(damaged), QUrl(QStringLiteral("ftp://example.invalid/v.mp4"))}) {
    SCOPED_TRACE(url.toString().toStdString());
    tile->setUrl(url);
    driver().tap(tile);
    ASSERT_NE(tile->player(), nullptr);
    advance(2.0);
    answers();
  }

  // Done, and the tile tapped again while the player slides away: the tap is held, the player leaves.
  tile->setUrl(QUrl::fromLocalFile(clip(QStringLiteral("good.mp4"))));
  driver().tap(tile);
  advance(1.0);
  ASSERT_EQ(host->presentedViewController(), tile->player());
  driver().tap(tile->player()->doneButton());
  advance(0.1);
  driver().tap(tile);
  advance(2.0);
  answers();
  driver().tap(tile);
  advance(1.0);
  EXPECT_EQ(host->presentedViewController(), tile->player());
  driver().tap(tile->player()->doneButton());
  advance(1.0);
  answers();
}

// A program too busy to read its input while the player slides away after 完成: a second tap on 完成, made during
// the slide, still waits in the window system when the slide ends. It was meant for the player and does not
// reach the button the player uncovers there.
TEST_F(InlineTileTest, ATapQueuedWhileThePlayerSlidesAwayDoesNotReachTheScreenBelow) {
  auto tile = inlineTile();
  tile->setUrl(QUrl::fromLocalFile(clip(QStringLiteral("busy.mp4"))));
  driver().tap(tile);
  advance(1.0);
  const auto player = tile->player();
  ASSERT_EQ(host->presentedViewController(), player);
  const auto& done = player->doneButton();
  const ui::Point spot = done->convertPointToView(done->bounds().center(), nullptr);
  int below = 0;
  auto back = std::make_shared<ui::Button>(ui::Rect(spot.x - 30, spot.y - 20, 60, 40));
  back->addTarget(host, [&below](ui::Control&) { ++below; }, ui::ControlEventTouchUpInside);
  host->view()->addSubview(back);

  bool queued = true;
  const auto handOver = [&] {
    if (std::exchange(queued, false)) driver().tapAt(spot);
  };
  ui::TouchDelivery::setPendingInputSource(handOver);
  driver().tapAt(spot);
  // Busy past the slide's end; the window system hands the tap over when asked, or at the next turn after.
  advance(1.0);
  ui::TouchDelivery::setPendingInputSource(nullptr);
  handOver();
  advance(1.0);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_EQ(below, 0);
  driver().tapAt(spot);
  EXPECT_EQ(below, 1);
}

TEST_F(InlineTileTest, StoredVideoShowsTheStoreFirstFrameAndPlaysAfterDownload) {
  auto& store = media_test::cloudStore();
  store.clear();
  const QString source = clip(QStringLiteral("stored.mp4"));
  QFile f(source);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  store.putObject(standin::CloudStore::kNoteBucket, QStringLiteral("v/stored.mp4"), f.readAll(),
                  QStringLiteral("video/mp4"));
  const QUrl address(QStringLiteral("http://") + store.downloadHost(standin::CloudStore::kNoteBucket) +
                     QStringLiteral("/v/stored.mp4"));
  auto tile = inlineTile({20, 100, 160, 160});
  tile->setUrl(address);
  ASSERT_TRUE(waitUntil([&] { return hasStill(tile); }, 20));
  EXPECT_EQ(tile->imageView()->contentMode(), ui::ContentMode::Center);
  EXPECT_EQ(tile->player(), nullptr);
  const QImage still = bitmap(tile->imageView()->image());
  EXPECT_EQ(quadrantColours(still), "red green blue yellow");

  // Given a local file now: the stored still may not land in the tile any more.
  const auto storedView = tile->imageView();
  tile->setUrl(QUrl::fromLocalFile(clip(QStringLiteral("after.mp4"), {{240, 240}, 2.0, 12, 180, false})));
  EXPECT_NE(tile->imageView(), storedView);
  EXPECT_EQ(storedView->superview(), nullptr);

  tile->setUrl(address);
  driver().tap(tile);
  ASSERT_TRUE(waitUntil([&] { return !tile->player()->playingPath().isEmpty(); }, 20));
  EXPECT_TRUE(tile->player()->isPlaying());
}

}  // namespace
