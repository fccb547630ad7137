#include "tests/Classes/media/VideoTestSupport.h"

#include "Classes/media/KRImagePickerViewController.h"
#include "Classes/media/video/AVAsset+VideoInfo.h"

#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Photos/AssetsLibrary.h"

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
    KRImagePickerViewController::setCameraAuthorizationStatus(KRCameraAuthorizationStatus::Authorized);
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
  KRImagePickerViewController::setCameraAuthorizationStatus(KRCameraAuthorizationStatus::Denied);
  auto picker = libraryPicker(true, 15);
  const auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts.front()->title(), QStringLiteral("阿笺没有权限访问您的相机T_T"));
  EXPECT_EQ(alerts.front()->message(), QStringLiteral("您可以在系统的[设置]-[隐私]-[相机]中开放权限"));
  EXPECT_EQ(alerts.front()->numberOfButtons(), 1);
  EXPECT_EQ(alerts.front()->buttonTitleAtIndex(0), QStringLiteral("确定"));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  EXPECT_EQ(host->presentedViewController(), picker);

  KRImagePickerViewController::setCameraAuthorizationStatus(KRCameraAuthorizationStatus::Authorized);
  picker->dismissViewControllerAnimated(false);
  advance(0.3);
  (void)libraryPicker(true, 15);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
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
