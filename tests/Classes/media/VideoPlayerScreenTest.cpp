#include "tests/Classes/media/VideoTestSupport.h"

#include "Classes/media/video/KRVideoPlayerController.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Views/StatusBar.h"

#include <QUrl>

#include <string>
#include <vector>

namespace {

using korrintest::videoscreens::VideoScreenTestCase;
using State = KRVideoPlayerPlaybackState;

// Writes down what the screen tells its opener, and whether the opener was back on top at the confirm.
class Opener : public KRVideoPlayerControllerDelegate {
 public:
  std::vector<std::string> events;
  std::vector<State> states;
  QString confirmedPath;
  bool playerWasOffStack = false;

  void videoPlayerDismiss(KRVideoPlayerController& player, const QString& path) override {
    events.push_back("dismiss");
    confirmedPath = path;
    playerWasOffStack = player.navigationController() == nullptr;
  }
  void videoPlayerReady(KRVideoPlayerController&) override { events.push_back("ready"); }
  void videoPlayerPlaybackStateDidChange(KRVideoPlayerController& player) override {
    states.push_back(player.playbackState());
  }
  void videoPlayerPlaybackWillStartFromBeginning(KRVideoPlayerController&) override { events.push_back("fromStart"); }
  void videoPlayerPlaybackDidEnd(KRVideoPlayerController&) override { events.push_back("didEnd"); }
};

class VideoPlayerScreenTest : public VideoScreenTestCase {
 protected:
  // The screen pushed without animation over a root screen in a presented stack, as the recorder does.
  KRVideoPlayerController::Ptr pushPlayer(const QString& path) {
    root = std::make_shared<ui::ViewController>();
    nav = presentInNavigation(root);
    auto player = KRVideoPlayerController::initWithVideoPath(path);
    player->setDelegate(opener);
    nav->pushViewController(player, false);
    advance(0.1);
    return player;
  }
  void tapVideo() { driver().tapAt({187, 200}); }

  std::shared_ptr<Opener> opener = std::make_shared<Opener>();
  ui::ViewController::Ptr root;
  std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(VideoPlayerScreenTest, ButtonsFollowTheScreenHeight) {
  struct Case {
    ui::Size screen;
    ui::Rect done;
  };
  for (const Case& c : {Case{{320, 480}, {120, 390, 80, 80}}, Case{{320, 568}, {105.5, 444, 109, 109}},
                        Case{{375, 667}, {133, 543, 109, 109}}}) {
    SCOPED_TRACE(c.screen.height);
    ui::Screen::mainScreen().configure(c.screen, 2);
    auto player = KRVideoPlayerController::create();
    EXPECT_EQ(player->doneButton()->frame(), c.done);
    EXPECT_EQ(player->exitButton()->frame(), ui::Rect(5, 5, 34, 34));
    EXPECT_EQ(player->videoView()->frame(), ui::Rect(0, 44, c.screen.width, c.screen.width));
    // The buttons lie above the video.
    const auto& subviews = player->view()->subviews();
    EXPECT_EQ(subviews.back(), player->exitButton());
    EXPECT_TRUE(player->videoView()->playerLayer()->isHidden());
    EXPECT_EQ(player->playbackState(), State::Stopped);
  }
}

TEST_F(VideoPlayerScreenTest, PathsAddressesAndBadFiles) {
  const QString good = clip(QStringLiteral("good.mp4"));
  const QString broken = QDir(fnd::Sandbox::temporaryPath()).filePath(QStringLiteral("broken.mp4"));
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
  }
  struct Case {
    std::string name;
    QString path;
    bool ready;
  };
  const std::vector<Case> cases{
      {"a plain path is a file", good, true},
      {"a file address", QUrl::fromLocalFile(good).toString(), true},
      {"a web address cannot be played here", QStringLiteral("https://example.com/v.mp4"), false},
      {"a missing file", good + QStringLiteral(".gone"), false},
      {"a damaged file", broken, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto watcher = std::make_shared<Opener>();
    auto player = KRVideoPlayerController::create();
    player->setDelegate(watcher);
    player->setVideoPath(c.path);
    EXPECT_EQ(player->videoPath(), c.path);
    advance(0.05);
    if (c.ready) {
      EXPECT_EQ(watcher->events, std::vector<std::string>{"ready"});
      EXPECT_FALSE(player->videoView()->playerLayer()->isHidden());
      EXPECT_EQ(player->playbackState(), State::Stopped);
    } else {
      EXPECT_TRUE(watcher->events.empty());
      EXPECT_EQ(watcher->states, std::vector<State>{State::Failed});
      EXPECT_TRUE(player->videoView()->playerLayer()->isHidden());
      // A failed screen stays failed: pause does nothing there.
      player->pause();
      EXPECT_EQ(player->playbackState(), State::Failed);
    }
    // An empty path changes nothing.
    player->setVideoPath(QString());
    EXPECT_EQ(player->videoPath(), c.path);
  }
}

TEST_F(VideoPlayerScreenTest, TapsPlayPauseAndRestartAfterTheEnd) {
  auto player = pushPlayer(clip(QStringLiteral("two.mp4")));
  // Shown: it plays on its own as soon as the video is ready.
  ASSERT_EQ(player->playbackState(), State::Playing);
  EXPECT_TRUE(ui::StatusBar::shared().isHidden());
  advance(0.5);
  EXPECT_TRUE(player->player()->isPlaying());
  EXPECT_GT(player->player()->currentTime(), 0.3);

  tapVideo();
  EXPECT_EQ(player->playbackState(), State::Paused);
  const double pausedAt = player->player()->currentTime();
  advance(0.5);
  EXPECT_EQ(player->player()->currentTime(), pausedAt);
  tapVideo();
  EXPECT_EQ(player->playbackState(), State::Playing);

  // Through to the end: back at zero and stopped, which the opener hears.
  opener->events.clear();
  advance(2.0);
  EXPECT_EQ(player->playbackState(), State::Stopped);
  EXPECT_EQ(player->player()->currentTime(), 0);
  EXPECT_EQ(opener->events, std::vector<std::string>{"didEnd"});
  tapVideo();
  EXPECT_EQ(opener->events, (std::vector<std::string>{"didEnd", "fromStart"}));
  EXPECT_EQ(player->playbackState(), State::Playing);
  advance(0.3);
  EXPECT_GT(player->player()->currentTime(), 0.1);
}

TEST_F(VideoPlayerScreenTest, GoingToTheBackgroundLeavesItPaused) {
  auto player = pushPlayer(clip(QStringLiteral("bg.mp4")));
  advance(0.3);
  auto& center = fnd::NotificationCenter::defaultCenter();
  center.postNotificationName(fnd::Application::kWillResignActiveNotification);
  center.postNotificationName(fnd::Application::kDidEnterBackgroundNotification);
  center.postNotificationName(fnd::Application::kWillEnterForegroundNotification);
  EXPECT_EQ(player->playbackState(), State::Paused);
  EXPECT_FALSE(player->player()->isPlaying());
}

TEST_F(VideoPlayerScreenTest, ConfirmHandsThePathBackAfterLeavingTheStack) {
  const QString path = clip(QStringLiteral("confirm.mp4"));
  auto player = pushPlayer(path);
  advance(0.3);
  ASSERT_FALSE(fnd::UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("everCompeleteVideoRec")));
  driver().tap(player->doneButton());
  EXPECT_EQ(opener->confirmedPath, path);
  EXPECT_TRUE(opener->playerWasOffStack);
  EXPECT_EQ(nav->topViewController(), root);
  EXPECT_FALSE(ui::StatusBar::shared().isHidden());
  // Playing, so the stop is heard before the confirm.
  EXPECT_EQ(opener->events, (std::vector<std::string>{"ready", "didEnd", "dismiss"}));
  EXPECT_EQ(player->playbackState(), State::Stopped);
  EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("everCompeleteVideoRec")));
}

TEST_F(VideoPlayerScreenTest, ConfirmWhilePausedKeepsThePauseAndBackPops) {
  auto player = pushPlayer(clip(QStringLiteral("paused.mp4")));
  advance(0.3);
  tapVideo();
  driver().tap(player->doneButton());
  EXPECT_EQ(player->playbackState(), State::Paused);
  EXPECT_EQ(opener->events, (std::vector<std::string>{"ready", "dismiss"}));

  auto again = KRVideoPlayerController::initWithVideoPath(clip(QStringLiteral("back.mp4")));
  nav->pushViewController(again, false);
  advance(0.3);
  driver().tap(again->exitButton());
  advance(1.0);
  EXPECT_EQ(nav->topViewController(), root);
  EXPECT_EQ(again->playbackState(), State::Stopped);
}

TEST_F(VideoPlayerScreenTest, WithoutOpenerConfirmDismissesAndTheBackButtonCanHide) {
  auto player = KRVideoPlayerController::initWithVideoPath(clip(QStringLiteral("composer.mp4")));
  player->setHideBackButton(true);
  EXPECT_TRUE(player->exitButton()->isHidden());
  host->presentViewController(player, false);
  advance(0.3);
  EXPECT_EQ(player->playbackState(), State::Playing);
  driver().tap(player->doneButton());
  advance(1.0);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_FALSE(ui::StatusBar::shared().isHidden());
  EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("everCompeleteVideoRec")));
}

TEST_F(VideoPlayerScreenTest, ScreenshotShowsTheVideoUnderTheBars) {
  auto player = pushPlayer(clip(QStringLiteral("shot.mp4")));
  tapVideo();  // paused on the first half's picture
  advance(0.1);
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("player.png")));
  ASSERT_FALSE(shot.isNull());
  using korrintest::video::colourName;
  const auto& video = player->videoView();
  const double side = video->bounds().width();
  EXPECT_EQ(colourName(at(shot, video, side / 4, side / 4)), "red");
  EXPECT_EQ(colourName(at(shot, video, 3 * side / 4, side / 4)), "green");
  EXPECT_EQ(colourName(at(shot, video, side / 4, 3 * side / 4)), "blue");
  EXPECT_EQ(colourName(at(shot, video, 3 * side / 4, 3 * side / 4)), "yellow");
  // Black above the video, and the confirm button's disc below it.
  EXPECT_EQ(colourName(at(shot, player->view(), 187, 20)), "black");
  EXPECT_NE(colourName(at(shot, player->doneButton(), 20, 54.5)), "black");
}

}  // namespace
