#include "tests/Classes/media/VideoTestSupport.h"

#include "Classes/media/KRImagePickerViewController.h"
#include "Classes/media/video/AVAsset+VideoInfo.h"

#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Photos/PhotoLibraryStore.h"

#include <QFile>

#include <string>
#include <vector>

namespace {

using korrintest::video::colourName;
using korrintest::videoscreens::VideoScreenTestCase;

class Picked : public KRImagePickerViewControllerDelegate {
 public:
  std::vector<KRPickedMediaInfo> picked;
  int cancelled = 0;
  void imagePickerControllerDidFinishPickingMediaWithInfo(KRImagePickerViewController&,
                                                          const KRPickedMediaInfo& info) override {
    picked.push_back(info);
  }
  void imagePickerControllerDidCancel(KRImagePickerViewController&) override { ++cancelled; }
};

class VideoImagePickerTest : public VideoScreenTestCase {
 protected:
  void TearDown() override {
    media::CaptureDevice::setAuthorizationStatus(media::CaptureDevice::Authorized);
    VideoScreenTestCase::TearDown();
  }
  KRImagePickerViewController::Ptr libraryPicker(bool editing, double maximum) {
    auto picker = KRImagePickerViewController::create();
    picker->setSourceType(KRImagePickerSourceType::SavedPhotosAlbum);
    picker->setAllowsEditing(editing);
    picker->setMediaTypes({kKRMediaTypeMovie});
    picker->setVideoMaximumDuration(maximum);
    picker->setDelegate(delegate);
    host->presentViewController(picker, false);
    advance(0.5);
    return picker;
  }
  void addToLibrary(const QString& path, double duration) {
    bool done = false;
    ui::AssetsLibrary().writeVideoAtPathToSavedPhotosAlbum(
        path, [&](const std::optional<fnd::URL>&, const std::optional<fnd::Error>&) { done = true; }, duration);
    ASSERT_TRUE(waitUntil([&] { return done; }));
  }
  std::shared_ptr<Picked> delegate = std::make_shared<Picked>();
};

TEST_F(VideoImagePickerTest, ModeSwitchesEditingOffOnlyForTheCamera) {
  struct Case {
    std::string name;
    KRImagePickerSourceType source;
    int mode;
    bool editingAfter;
  };
  const std::vector<Case> cases{
      {"mode 1 keeps it", KRImagePickerSourceType::Camera, 1, true},
      {"mode 2 on the camera", KRImagePickerSourceType::Camera, 2, false},
      {"mode 3 on the camera", KRImagePickerSourceType::Camera, 3, false},
      {"mode 2 on the library", KRImagePickerSourceType::PhotoLibrary, 2, true},
      {"mode 3 on the saved photos", KRImagePickerSourceType::SavedPhotosAlbum, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picker = KRImagePickerViewController::create();
    EXPECT_EQ(picker->mode(), 1);
    picker->setSourceType(c.source);
    picker->setAllowsEditing(true);
    picker->setMode(c.mode);
    EXPECT_EQ(picker->mode(), c.mode);
    EXPECT_EQ(picker->allowsEditing(), c.editingAfter);
  }
  // A source set after the mode is not looked at again.
  auto late = KRImagePickerViewController::create();
  late->setAllowsEditing(true);
  late->setMode(2);
  late->setSourceType(KRImagePickerSourceType::Camera);
  EXPECT_TRUE(late->allowsEditing());
  (void)late->view();
  EXPECT_EQ(late->videoQuality(), KRImagePickerQualityType::High);
  EXPECT_EQ(late->preferredStatusBarStyle(), ui::StatusBarStyle::LightContent);
}

TEST_F(VideoImagePickerTest, DeniedCameraAlertsEvenOverTheLibrary) {
  media::CaptureDevice::setAuthorizationStatus(media::CaptureDevice::Denied);
  auto picker = libraryPicker(true, 15);
  const auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts.front()->title(), QStringLiteral("阿笺没有权限访问您的相机T_T"));
  EXPECT_EQ(alerts.front()->message(), QStringLiteral("您可以在系统的[设置]-[隐私]-[相机]中开放权限"));
  EXPECT_EQ(alerts.front()->numberOfButtons(), 1);
  EXPECT_EQ(alerts.front()->buttonTitleAtIndex(0), QStringLiteral("确定"));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  EXPECT_EQ(host->presentedViewController(), picker);
  picker->dismissViewControllerAnimated(false);
  advance(0.3);

  // Only the platform's "denied" is a refusal; the other answers open the picker quietly.
  for (const int status : {media::CaptureDevice::Authorized, media::CaptureDevice::Restricted,
                           media::CaptureDevice::NotDetermined}) {
    SCOPED_TRACE(status);
    media::CaptureDevice::setAuthorizationStatus(status);
    auto quiet = libraryPicker(true, 15);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    quiet->dismissViewControllerAnimated(false);
    advance(0.3);
  }
}

TEST_F(VideoImagePickerTest, DeniedCameraSourceShowsNoPicture) {
  media::CaptureDevice::setAuthorizationStatus(media::CaptureDevice::Denied);
  auto picker = KRImagePickerViewController::create();
  picker->setSourceType(KRImagePickerSourceType::Camera);
  picker->setDelegate(delegate);
  host->presentViewController(picker, false);
  advance(0.5);
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("picker_camera_denied.png")));
  EXPECT_EQ(colourName(at(shot, picker->view(), 40, 80)), "black");
  driver().tap(picker->shutterButton());
  EXPECT_TRUE(delegate->picked.empty());
}

TEST_F(VideoImagePickerTest, LongMoviesAreTrimmedOnlyWhenEditingIsAllowed) {
  addToLibrary(clip(QStringLiteral("long.mp4"), {{160, 160}, 6.0, 12, 0, true}), 6.0);
  struct Case {
    bool editing;
    double expected;
  };
  for (const Case& c : {Case{true, 4.0}, Case{false, 6.0}}) {
    SCOPED_TRACE(c.editing);
    delegate->picked.clear();
    auto picker = libraryPicker(c.editing, 4.0);
    ASSERT_TRUE(waitUntil([&] { return picker->itemButtons().size() == 1; }));
    driver().tap(picker->itemButtons().front());
    ASSERT_TRUE(waitUntil([&] { return !delegate->picked.empty(); }, 20));
    const KRPickedMediaInfo& info = delegate->picked.front();
    EXPECT_EQ(info.mediaType, QStringLiteral("public.movie"));
    ASSERT_TRUE(info.mediaURL.isLocalFile());
    EXPECT_TRUE(info.mediaURL.toLocalFile().startsWith(fnd::Sandbox::temporaryPath()));
    const auto probed = AVAsset_VideoInfo::probe(info.mediaURL.toLocalFile());
    ASSERT_TRUE(probed.has_value());
    EXPECT_NEAR(probed->duration, c.expected, 0.15);
    picker->dismissViewControllerAnimated(false);
    advance(0.3);
  }
}

TEST_F(VideoImagePickerTest, RecordedDamagedAndEmptyClipsLieSafelyInTheLibrary) {
  // The recorder's own square clip, one cut short and one with no bytes at all.
  const QString recorded = clip(QStringLiteral("recorded.mp4"), {{360, 360}, 2.0, 12, 0, true});
  QFile source(recorded);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray bytes = source.readAll();
  const QString damaged = tempPath(QStringLiteral("damaged.mp4"));
  QFile cut(damaged);
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  cut.write(bytes.left(bytes.size() / 3));
  cut.close();
  addToLibrary(recorded, 2.0);
  addToLibrary(damaged, 2.0);
  ui::AssetRecord empty;
  empty.type = ui::AssetType::Video;
  ASSERT_TRUE(ui::PhotoLibraryStore::shared()->addAsset({}, QStringLiteral("MP4"), empty, nullptr));

  auto picker = libraryPicker(false, 15);
  ASSERT_TRUE(waitUntil([&] { return picker->itemButtons().size() == 3; }));
  const auto& items = picker->itemButtons();
  EXPECT_NE(items[0]->backgroundImageForState(ui::ControlStateNormal), nullptr);
  EXPECT_EQ(items[2]->backgroundImageForState(ui::ControlStateNormal), nullptr);
  // Nothing to hand on: nothing is picked and the picker takes the next touch.
  driver().tap(items[2]);
  advance(0.5);
  EXPECT_TRUE(delegate->picked.empty());
  EXPECT_FALSE(picker->isBusy());
  driver().tap(items[0]);
  ASSERT_TRUE(waitUntil([&] { return !delegate->picked.empty(); }, 10));
  const auto probed = AVAsset_VideoInfo::probe(delegate->picked.front().mediaURL.toLocalFile());
  ASSERT_TRUE(probed.has_value());
  EXPECT_EQ(probed->naturalSize, QSize(360, 360));
}

TEST_F(VideoImagePickerTest, CameraTakesAPhotoAndCancelIsReported) {
  ASSERT_TRUE(KRImagePickerViewController::isSourceTypeAvailable(KRImagePickerSourceType::Camera));
  KRImagePickerViewController::setCameraAvailable(false);
  EXPECT_FALSE(KRImagePickerViewController::isSourceTypeAvailable(KRImagePickerSourceType::Camera));
  EXPECT_TRUE(KRImagePickerViewController::isSourceTypeAvailable(KRImagePickerSourceType::PhotoLibrary));
  KRImagePickerViewController::setCameraAvailable(true);

  auto picker = KRImagePickerViewController::create();
  picker->setSourceType(KRImagePickerSourceType::Camera);
  picker->setDelegate(delegate);
  host->presentViewController(picker, false);
  advance(0.5);
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("picker_camera.png")));
  ASSERT_NE(picker->shutterButton(), nullptr);
  EXPECT_EQ(colourName(at(shot, picker->view(), 40, 80)), "red");
  EXPECT_EQ(colourName(at(shot, picker->shutterButton(), 36, 36)), "white");
  driver().tap(picker->shutterButton());
  ASSERT_EQ(delegate->picked.size(), 1u);
  EXPECT_EQ(delegate->picked.front().mediaType, QStringLiteral("public.image"));
  ASSERT_NE(delegate->picked.front().originalImage, nullptr);
  EXPECT_EQ(delegate->picked.front().originalImage->size(), ui::Size(480, 360));
  driver().tap(picker->cancelButton());
  EXPECT_EQ(delegate->cancelled, 1);
  ui::AssetsLibrary::setAuthorizationStatus(ui::PhotoAuthorizationStatus::NotDetermined);
  EXPECT_TRUE(KRImagePickerViewController::ALAuthorizationStatusNotDetermined());
  ui::AssetsLibrary::setAuthorizationStatus(ui::PhotoAuthorizationStatus::Authorized);
  EXPECT_FALSE(KRImagePickerViewController::ALAuthorizationStatusNotDetermined());
}

}  // namespace
