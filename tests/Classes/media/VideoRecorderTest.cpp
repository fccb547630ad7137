#include "tests/Classes/media/VideoTestSupport.h"

#include "Classes/media/video/AVAsset+VideoInfo.h"
#include "Classes/media/video/KRVideoRecordViewController.h"
#include "Classes/shell/helpers/KRToast.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Photos/AssetsGroup.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Views/StatusBar.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <string>
#include <vector>

namespace recorder_test {
// Stands for the passcode screen: the recorder knows it by its class name only.
class KRPasscodeViewController : public ui::ViewController {};
}  // namespace recorder_test

namespace {

using korrintest::video::colourName;
using korrintest::video::quadrantColours;
using korrintest::videoscreens::VideoScreenTestCase;

class Caller : public KRVideoRecordViewControllerDelegate {
 public:
  std::vector<std::string> calls;
  QString path;
  bool recorderWasGone = false;
  std::shared_ptr<ui::ViewController> host;

  void videoRecordViewControllerDismissWithError(KRVideoRecordViewController&,
                                                 const std::optional<fnd::Error>& error) override {
    calls.push_back(error ? "error+value" : "error");
    recorderWasGone = host->presentedViewController() == nullptr;
  }
  void videoRecordViewControllerDismissWithVideoPath(KRVideoRecordViewController&, const QString& p) override {
    calls.push_back("path");
    path = p;
    recorderWasGone = host->presentedViewController() == nullptr;
  }
};

QImage firstFrame(const QString& path) {
  fnd::Error error;
  auto reader = media::VideoFrameReader::open(path, &error);
  if (!reader) return {};
  auto frame = reader->nextFrame(&error);
  return frame ? frame->image : QImage();
}

int videosInTmp() {
  int count = 0;
  QDirIterator it(fnd::Sandbox::temporaryPath(), {QStringLiteral("video_*.mp4")}, QDir::Files);
  while (it.hasNext()) {
    it.next();
    ++count;
  }
  return count;
}

class VideoRecorderTest : public VideoScreenTestCase {
 protected:
  void SetUp() override {
    VideoScreenTestCase::SetUp();
    caller->host = host;
    media::CaptureDevice::setAuthorizationStatus(media::CaptureDevice::Authorized);
    KRToast::clearHistory();
    // The first-use guide takes the first touch; only its own test sees it.
    fnd::UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("everVedioRecordLoadLocalData"));
  }
  void TearDown() override {
    media::CaptureDevice::setAuthorizationStatus(media::CaptureDevice::Authorized);
    VideoScreenTestCase::TearDown();
  }

  KRVideoRecordViewController::Ptr open() {
    auto recorder = KRVideoRecordViewController::create();
    recorder->setDelegate(caller);
    nav = presentInNavigation(recorder);
    advance(0.5);
    return recorder;
  }
  // Holds the red button down for a while, then lets go.
  void film(const KRVideoRecordViewController::Ptr& recorder, double seconds) {
    const ui::Point centre = recorder->captureButton()->convertPointToView(
        recorder->captureButton()->bounds().center(), nullptr);
    driver().touchDown(centre);
    advance(seconds);
    driver().touchUp(centre);
    advance(0.05);
  }
  static QString banner(const KRVideoRecordViewController::Ptr& recorder) {
    return recorder->instructionLabel() ? recorder->instructionLabel()->label()->text() : QString();
  }
  // Puts a movie file into the saved photos, as a user's own video.
  void addToLibrary(const QString& path, double duration) {
    bool done = false;
    ui::AssetsLibrary().writeVideoAtPathToSavedPhotosAlbum(
        path, [&](const std::optional<fnd::URL>&, const std::optional<fnd::Error>&) { done = true; }, duration);
    ASSERT_TRUE(waitUntil([&] { return done; }));
  }
  KRVideoPlayerController::Ptr playerOnTop() const {
    return std::dynamic_pointer_cast<KRVideoPlayerController>(nav->topViewController());
  }

  std::shared_ptr<Caller> caller = std::make_shared<Caller>();
  std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(VideoRecorderTest, ControlsFollowTheScreenHeight) {
  struct Case {
    ui::Size screen;
    ui::Rect local, flip, capture, flash;
  };
  const std::vector<Case> cases{
      {{320, 480}, {15, 400, 40, 40}, {15, 320, 40, 40}, {120, 380, 80, 80}, {265, 400, 40, 40}},
      {{375, 667}, {15, 587, 40, 40}, {167.5, 467, 40, 40}, {133, 543, 109, 109}, {320, 587, 40, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen.height);
    ui::Screen::mainScreen().configure(c.screen, 2);
    auto recorder = KRVideoRecordViewController::create();
    (void)recorder->view();
    EXPECT_EQ(recorder->localVideoButton()->frame(), c.local);
    EXPECT_EQ(recorder->flipButton()->frame(), c.flip);
    EXPECT_EQ(recorder->captureButton()->frame(), c.capture);
    EXPECT_EQ(recorder->flashlightButton()->frame(), c.flash);
    EXPECT_EQ(recorder->progressBar()->frame(), ui::Rect(0, 1, c.screen.width, 42));
    EXPECT_EQ(recorder->previewView()->frame(), ui::Rect(0, 44, c.screen.width, c.screen.width));
    EXPECT_EQ(recorder->doneButton()->frame(), ui::Rect(c.screen.width - 39, 5, 34, 34));
    ASSERT_NE(recorder->instructionLabel(), nullptr);
    EXPECT_EQ(recorder->instructionLabel()->frame(), ui::Rect(10, 20, c.screen.width - 20, 40));
  }
}

TEST_F(VideoRecorderTest, BannersWhoSeeThemAndThePermissionNotice) {
  fnd::UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("everCompeleteVideoRec"));
  auto seasoned = KRVideoRecordViewController::create();
  (void)seasoned->view();
  EXPECT_EQ(seasoned->instructionLabel(), nullptr);
  EXPECT_EQ(seasoned->permissionLabel(), nullptr);

  // The recorder asks the platform's camera permission, as the rest of the program does: a restricted camera
  // is not a refusal (it films), a refused one is.
  media::CaptureDevice::setAuthorizationStatus(media::CaptureDevice::Restricted);
  auto restricted = open();
  EXPECT_EQ(restricted->permissionLabel(), nullptr);
  film(restricted, 1.0);
  EXPECT_TRUE(restricted->isRecording());
  host->dismissViewControllerAnimated(false, {});
  nav.reset();
  advance(0.5);

  media::CaptureDevice::setAuthorizationStatus(media::CaptureDevice::Denied);
  auto denied = open();
  ASSERT_NE(denied->permissionLabel(), nullptr);
  EXPECT_EQ(denied->permissionLabel()->frame(), ui::Rect(10, 20, 355, 50));
  const auto text = denied->permissionLabel()->label()->attributedText();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->string(), QStringLiteral("阿笺没有权限访问您的相机T_T\n您可以在系统的[设置]-[隐私]-[相机]中开放权限"));
  EXPECT_EQ(text->attributesAtIndex(14).font->pointSize(), 16);
  EXPECT_EQ(text->attributesAtIndex(16).font->pointSize(), 12);
  // Nothing is filmed without the camera, and the controls stay.
  film(denied, 1.0);
  EXPECT_FALSE(denied->isRecording());
  EXPECT_FALSE(denied->captureButton()->isHidden());
}

TEST_F(VideoRecorderTest, TheDoneButtonWaitsForThreeSecondsAndPausesAreLeftOut) {
  auto recorder = open();
  EXPECT_EQ(banner(recorder), QStringLiteral("按住红色按钮开始拍摄"));
  EXPECT_FALSE(recorder->doneButton()->isEnabled());
  film(recorder, 2.9);
  EXPECT_TRUE(recorder->isRecording());
  EXPECT_FALSE(recorder->doneButton()->isEnabled());
  EXPECT_EQ(banner(recorder), QStringLiteral("换个场景，按住继续拍摄"));
  EXPECT_TRUE(fnd::Application::sharedApplication()->isIdleTimerDisabled());
  const float paused = recorder->progressBar()->progress();
  EXPECT_NEAR(paused, 2.9 / 15, 1.5 / 12 / 15);
  advance(2.0);  // paused: nothing grows
  EXPECT_EQ(recorder->progressBar()->progress(), paused);

  const ui::Point centre =
      recorder->captureButton()->convertPointToView(recorder->captureButton()->bounds().center(), nullptr);
  driver().touchDown(centre);
  EXPECT_EQ(banner(recorder), QStringLiteral("至少录制到细线右边"));
  advance(0.4);
  driver().touchUp(centre);
  advance(0.05);
  EXPECT_TRUE(recorder->doneButton()->isEnabled());

  driver().tap(recorder->doneButton());
  ASSERT_TRUE(waitUntil([&] { return playerOnTop() != nullptr; }, 10));
  EXPECT_FALSE(fnd::Application::sharedApplication()->isIdleTimerDisabled());
  const QString path = playerOnTop()->videoPath();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("/tmp/video_[0-9a-f-]{36}\\.mp4$")).match(path).hasMatch()) << path.toStdString();
  const auto info = AVAsset_VideoInfo::probe(path);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->videoCodec, QStringLiteral("h264"));
  EXPECT_EQ(info->audioCodec, QStringLiteral("aac"));
  EXPECT_EQ(info->naturalSize, QSize(360, 360));
  EXPECT_NEAR(info->frameRate, 12, 0.01);
  // 3.3 s filmed in two pieces; the two seconds of pause are not in it.
  EXPECT_NEAR(info->duration, 3.3, 0.2);
}

TEST_F(VideoRecorderTest, FifteenSecondsEndTheCaptureAndConfirmReturnsTheFile) {
  auto recorder = open();
  const ui::Point centre =
      recorder->captureButton()->convertPointToView(recorder->captureButton()->bounds().center(), nullptr);
  driver().touchDown(centre);
  advance(15.5);
  ASSERT_TRUE(waitUntil([&] { return playerOnTop() != nullptr; }, 20));
  driver().touchUp(centre);
  auto player = playerOnTop();
  EXPECT_EQ(recorder->progressBar()->progress(), 1.0f);
  const QString path = player->videoPath();
  const auto info = AVAsset_VideoInfo::probe(path);
  ASSERT_TRUE(info.has_value());
  EXPECT_NEAR(info->duration, 15, 0.1);
  // The test pattern, filled into the square.
  EXPECT_EQ(quadrantColours(firstFrame(path)), "red green blue white");

  // A copy went into the photo library's album, entered with its length and picture size.
  int inAlbum = -1;
  std::shared_ptr<ui::Asset> saved;
  ui::AssetsLibrary().findOrCreateAlbum(
      QStringLiteral("云笺集"),
      [&](const std::shared_ptr<ui::AssetsGroup>& album) {
        inAlbum = album->numberOfAssets();
        album->enumerateAssetsUsingBlock([&](const std::shared_ptr<ui::Asset>& asset, int, bool&) {
          if (asset) saved = asset;
        });
      },
      [](const fnd::Error&) {});
  ASSERT_TRUE(waitUntil([&] { return inAlbum >= 0; }));
  EXPECT_EQ(inAlbum, 1);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->record().width, 360);
  EXPECT_EQ(saved->record().height, 360);
  EXPECT_NEAR(saved->duration(), 15, 0.1);

  advance(0.5);
  driver().tap(player->doneButton());
  ASSERT_TRUE(waitUntil([&] { return !caller->calls.empty(); }, 5));
  EXPECT_EQ(caller->calls, std::vector<std::string>{"path"});
  EXPECT_EQ(caller->path, path);
  EXPECT_TRUE(caller->recorderWasGone);
  EXPECT_TRUE(QFileInfo(path).isFile());
  EXPECT_FALSE(ui::StatusBar::shared().isHidden());
}

TEST_F(VideoRecorderTest, BackFromThePlayerStartsOverAndTheHintStaysUntilConfirmed) {
  auto recorder = open();
  film(recorder, 3.5);
  driver().tap(recorder->doneButton());
  ASSERT_TRUE(waitUntil([&] { return playerOnTop() != nullptr; }, 10));
  driver().tap(playerOnTop()->exitButton());
  advance(1.0);
  EXPECT_EQ(nav->topViewController(), recorder);
  EXPECT_EQ(recorder->progressBar()->progress(), 0.0f);
  EXPECT_FALSE(recorder->doneButton()->isEnabled());
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_EQ(banner(recorder), QStringLiteral("按住红色按钮开始拍摄"));
  // A new piece makes a new file.
  film(recorder, 3.5);
  driver().tap(recorder->doneButton());
  ASSERT_TRUE(waitUntil([&] { return playerOnTop() != nullptr; }, 10));
  EXPECT_EQ(videosInTmp(), 2);
}

TEST_F(VideoRecorderTest, LeavingBelowThreeSecondsIsAtOnceAboveItAsks) {
  auto quick = open();
  film(quick, 1.0);
  driver().tap(quick->exitButton());
  advance(1.0);
  EXPECT_EQ(caller->calls, std::vector<std::string>{"error"});
  EXPECT_TRUE(caller->recorderWasGone);
  EXPECT_EQ(videosInTmp(), 0);

  caller->calls.clear();
  auto slow = open();
  film(slow, 3.5);
  driver().tap(slow->exitButton());
  auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts.back()->message(), QStringLiteral("确定要放弃本视频吗?"));
  EXPECT_EQ(alerts.back()->buttonTitleAtIndex(0), QStringLiteral("确定"));
  EXPECT_EQ(alerts.back()->buttonTitleAtIndex(1), QStringLiteral("取消"));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("取消")));
  advance(0.5);
  EXPECT_TRUE(caller->calls.empty());
  driver().tap(slow->exitButton());
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  advance(1.0);
  EXPECT_EQ(caller->calls, std::vector<std::string>{"error"});
  EXPECT_EQ(videosInTmp(), 0);
}

TEST_F(VideoRecorderTest, CameraFlashAndFocus) {
  auto recorder = open();
  EXPECT_FALSE(recorder->usesFrontCamera());
  driver().tap(recorder->flashlightButton());
  EXPECT_TRUE(recorder->isFlashOn());
  EXPECT_TRUE(recorder->flashlightButton()->isSelected());
  driver().tap(recorder->flipButton());
  EXPECT_TRUE(recorder->usesFrontCamera());
  EXPECT_TRUE(recorder->flipButton()->isSelected());
  EXPECT_FALSE(recorder->flashlightButton()->isEnabled());
  EXPECT_FALSE(recorder->flashlightButton()->isSelected());
  EXPECT_FALSE(recorder->isFlashOn());
  driver().tap(recorder->flipButton());
  EXPECT_FALSE(recorder->usesFrontCamera());
  EXPECT_TRUE(recorder->flashlightButton()->isEnabled());

  const auto& preview = recorder->previewView();
  driver().tapAt(preview->convertPointToView({100.4, 150.6}, nullptr));
  const auto& ring = recorder->focusView();
  const ui::Size size = ring->bounds().size;
  EXPECT_EQ(ring->frame().origin, ui::Point(std::round(100.4 - size.width / 2), std::round(150.6 - size.height / 2)));
  EXPECT_TRUE(ring->isPulsing());
  ASSERT_TRUE(recorder->focusPointOfInterest().has_value());
  EXPECT_NEAR(recorder->focusPointOfInterest()->x, 100.4 / 375, 0.002);
  advance(0.3);
  EXPECT_TRUE(ring->isPulsing());
  advance(0.5);
  EXPECT_FALSE(ring->isPulsing());
  advance(0.5);
  EXPECT_EQ(ring->alpha(), 0);
}

TEST_F(VideoRecorderTest, ComingBackFromTheBackgroundClosesItUnlessThePasscodeIsOnTop) {
  auto recorder = open();
  auto passcode = std::make_shared<recorder_test::KRPasscodeViewController>();
  recorder->presentViewController(passcode, false);
  advance(0.3);
  fnd::NotificationCenter::defaultCenter().postNotificationName(fnd::Application::kDidBecomeActiveNotification);
  advance(1.0);
  EXPECT_TRUE(caller->calls.empty());
  passcode->dismissViewControllerAnimated(false);
  advance(0.3);
  fnd::NotificationCenter::defaultCenter().postNotificationName(fnd::Application::kDidBecomeActiveNotification);
  advance(1.0);
  EXPECT_EQ(caller->calls, std::vector<std::string>{"error"});
  EXPECT_EQ(host->presentedViewController(), nullptr);
  // Closed, it stays closed.
  fnd::NotificationCenter::defaultCenter().postNotificationName(fnd::Application::kDidBecomeActiveNotification);
  advance(1.0);
  EXPECT_EQ(caller->calls.size(), 1u);
}

TEST_F(VideoRecorderTest, TheImportGuideShowsOnlyTheFirstTime) {
  fnd::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("everVedioRecordLoadLocalData"));
  auto first = open();
  ASSERT_NE(first->guideView(), nullptr);
  EXPECT_EQ(first->guideView()->superview(), window());
  const auto& picture = first->guideView()->subviews().front();
  EXPECT_EQ(picture->frame(), ui::Rect(30, first->localVideoButton()->frame().origin.y - 160, 196, 130));
  EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("everVedioRecordLoadLocalData")));
  // Any touch takes it away, and nothing under it is pressed.
  driver().tap(first->exitButton());
  advance(0.5);
  EXPECT_EQ(first->guideView()->superview(), nullptr);
  EXPECT_TRUE(caller->calls.empty());
  driver().tap(first->exitButton());
  advance(1.0);
  auto second = open();
  EXPECT_EQ(second->guideView(), nullptr);
}

TEST_F(VideoRecorderTest, ReEncodingTurnsPortraitClipsUprightAndKeepsTheirShape) {
  struct Case {
    int rotation;
    int code;
    QSize size;
    std::string colours;
  };
  // Stored as red | green over blue | yellow, 320 x 240; the clip's turn shows it upright.
  const std::vector<Case> cases{
      {0, 1, {320, 240}, "red green blue yellow"},
      {90, 2, {240, 320}, "blue red yellow green"},
      {180, 0, {320, 240}, "yellow blue green red"},
      {270, 3, {240, 320}, "green yellow red blue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    const QString source = clip(QStringLiteral("turn%1.mp4").arg(c.rotation), {{320, 240}, 1.0, 25, c.rotation, true});
    const auto sourceInfo = AVAsset_VideoInfo::probe(source);
    EXPECT_EQ(AVAsset_VideoInfo::videoOrientationInfo(sourceInfo), c.code);
    EXPECT_EQ(AVAsset_VideoInfo::videoSizeInfo(sourceInfo), QSize(320, 240));
    std::optional<std::optional<QUrl>> result;
    KRVideoRecordViewController::compressVideoWithURL(QUrl::fromLocalFile(source),
                                                      [&](const std::optional<QUrl>& out) { result = out; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20));
    ASSERT_TRUE(result->has_value());
    EXPECT_TRUE((*result)->toLocalFile().endsWith(QStringLiteral("/tmp/cropedvideo.mp4")));
    const auto info = AVAsset_VideoInfo::probe((*result)->toLocalFile());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->displaySize(), c.size);
    EXPECT_EQ(AVAsset_VideoInfo::videoOrientationInfo(info), 1);
    EXPECT_NEAR(info->frameRate, 15, 0.01);
    EXPECT_EQ(quadrantColours(firstFrame((*result)->toLocalFile())), c.colours);
  }
  EXPECT_EQ(AVAsset_VideoInfo::videoOrientationInfo(std::nullopt), 0);
  EXPECT_EQ(AVAsset_VideoInfo::videoSizeInfo(std::nullopt), QSize(0, 0));

  // A file that does not decode gives no address and leaves nothing behind.
  const QString junk = QDir(fnd::Sandbox::temporaryPath()).filePath(QStringLiteral("junk.mp4"));
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(2048, '\x01'));
  f.close();
  std::optional<std::optional<QUrl>> failed;
  KRVideoRecordViewController::compressVideoWithURL(QUrl::fromLocalFile(junk),
                                                    [&](const std::optional<QUrl>& out) { failed = out; });
  ASSERT_TRUE(waitUntil([&] { return failed.has_value(); }, 20));
  EXPECT_FALSE(failed->has_value());
  EXPECT_FALSE(QFileInfo::exists(QDir(fnd::Sandbox::temporaryPath()).filePath(QStringLiteral("cropedvideo.mp4"))));
}

TEST_F(VideoRecorderTest, ImportingAVideoReturnsItReEncodedAtOnce) {
  addToLibrary(clip(QStringLiteral("portrait.mp4"), {{320, 240}, 1.0, 25, 90, true}), 1.0);
  auto recorder = open();
  driver().tap(recorder->localVideoButton());
  advance(1.0);
  auto picker = std::dynamic_pointer_cast<KRImagePickerViewController>(nav->presentedViewController());
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->sourceType(), KRImagePickerSourceType::SavedPhotosAlbum);
  EXPECT_TRUE(picker->allowsEditing());
  EXPECT_EQ(picker->mediaTypes(), QStringList{QStringLiteral("public.movie")});
  EXPECT_EQ(picker->videoMaximumDuration(), 15.0);
  ASSERT_TRUE(waitUntil([&] { return picker->itemButtons().size() == 1; }));
  driver().tap(picker->itemButtons().front());
  ASSERT_TRUE(waitUntil([&] { return !caller->calls.empty(); }, 20));
  EXPECT_EQ(caller->calls, std::vector<std::string>{"path"});
  EXPECT_TRUE(caller->recorderWasGone);
  EXPECT_TRUE(caller->path.endsWith(QStringLiteral("/tmp/cropedvideo.mp4")));
  const auto info = AVAsset_VideoInfo::probe(caller->path);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->displaySize(), QSize(240, 320));
  ASSERT_FALSE(KRToast::history().isEmpty());
  EXPECT_EQ(KRToast::history().front().text, QStringLiteral("处理中..."));
  EXPECT_FALSE(KRToast::current().has_value());
  // The picker's own copy is gone.
  QDirIterator it(fnd::Sandbox::temporaryPath(), {QStringLiteral("picked*")}, QDir::Files);
  EXPECT_FALSE(it.hasNext());
}

TEST_F(VideoRecorderTest, AnImportThatCannotBeReEncodedSaysSoAndStays) {
  const QString junk = QDir(fnd::Sandbox::temporaryPath()).filePath(QStringLiteral("junk.mp4"));
  {
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, '\x02'));
  }
  addToLibrary(junk, 2.0);
  auto recorder = open();
  driver().tap(recorder->localVideoButton());
  advance(1.0);
  auto picker = std::dynamic_pointer_cast<KRImagePickerViewController>(nav->presentedViewController());
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(waitUntil([&] { return picker->itemButtons().size() == 1; }));
  driver().tap(picker->itemButtons().front());
  ASSERT_TRUE(waitUntil([&] { return KRToast::current() && KRToast::current()->kind == KRToast::Kind::Error; }, 20));
  EXPECT_EQ(KRToast::current()->text, QStringLiteral("视频保存出错"));
  advance(1.0);
  EXPECT_TRUE(caller->calls.empty());
  EXPECT_EQ(host->presentedViewController(), nav);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(VideoRecorderTest, ScreenshotWhileFilming) {
  auto recorder = open();
  advance(0.5);
  const ui::Point centre =
      recorder->captureButton()->convertPointToView(recorder->captureButton()->bounds().center(), nullptr);
  driver().touchDown(centre);
  advance(4.5);
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("recorder.png")));
  driver().touchUp(centre);
  ASSERT_FALSE(shot.isNull());
  const auto& preview = recorder->previewView();
  EXPECT_EQ(colourName(at(shot, preview, 60, 60)), "red");
  EXPECT_EQ(colourName(at(shot, preview, 315, 60)), "green");
  EXPECT_EQ(colourName(at(shot, preview, 60, 250)), "blue");
  // The filled part of the bar (4.5 of 15 s) in the boy colour, and empty beyond it.
  const QColor filled = at(shot, recorder->progressBar(), 40, 21);
  EXPECT_EQ(filled, QColor(0x5D, 0xD2, 0xFF));
  EXPECT_EQ(colourName(at(shot, recorder->progressBar(), 300, 21)), "black");
  // The mark at a fifth of the bar.
  EXPECT_EQ(colourName(at(shot, recorder->progressBar(), 0.2 * 375 + 0.5, 21)), "white");
  // The red button's middle.
  EXPECT_EQ(colourName(at(shot, recorder->captureButton(), 54.5, 54.5)), "red");
}

}  // namespace
