#include "tests/support/UIDriver.h"

#include "Libraries/KRCamera/KRCameraContainerViewController.h"
#include "Libraries/KRCamera/KRCameraDevice.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"
#include "Libraries/KRCamera/KRCameraViewController.h"
#include "Libraries/KRCamera/KRMotionManager.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Screen.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

class Opener : public KRCameraViewControllerDelegate {
 public:
  std::vector<ui::Image::Ptr> photos;
  std::vector<QVariantMap> metadata;
  int dismissals = 0;
  void camera(ui::ViewController&, const ui::Image::Ptr& image, const QVariantMap& m) override {
    photos.push_back(image);
    metadata.push_back(m);
  }
  void dismissCamera(ui::ViewController&) override { ++dismissals; }
};

// Left half red, right half blue: the scene in front of the phone held upright.
QImage scene() {
  QImage picture(400, 300, QImage::Format_RGB32);
  QPainter p(&picture);
  p.fillRect(0, 0, 200, 300, QColor(220, 30, 30));
  p.fillRect(200, 0, 200, 300, QColor(30, 30, 220));
  return picture;
}

QColor at(const QImage& shot, double x, double y) {
  return shot.pixelColor(int(std::floor(x * 2)), int(std::floor(y * 2)));
}

class CameraScreenTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    korrintest::UITestCase::SetUp();
    ui::Screen::mainScreen().configure({320, 568}, 2);
    KRCameraDevice::resetForTests();
    KRCameraDevice::setPicture(scene());
    KRMotionManager::resetForTests();
  }
  void TearDown() override {
    KRCameraDevice::resetForTests();
    KRMotionManager::resetForTests();
    korrintest::UITestCase::TearDown();
  }

  void open(KRCameraSettingsBlock block = {}) {
    root = std::make_shared<ui::ViewController>();
    window()->setRootViewController(root);
    container = KRCameraContainerViewController::initWithDelegate(opener, std::move(block));
    nav = ui::NavigationController::withRootViewController(container);
    nav->setNavigationBarHidden(true);
    root->presentViewController(nav, true);
    advance(1.0);
    camera = container->cameraViewController();
    ASSERT_NE(camera, nullptr);
  }
  KRCameraView& view() { return *camera->cameraView(); }
  ui::Point inWindow(const ui::View::Ptr& v, ui::Point p) { return v->convertPointToView(p, nullptr); }
  void tapButton(const std::shared_ptr<ui::Button>& button) { driver().tap(button); }
  // The result screen draws a sharper picture off the main thread; wait for it so none is left running.
  void settleResult() {
    EXPECT_TRUE(runUntil([&] {
      const auto image = result()->imageView()->image();
      return image != nullptr && std::max(image->size().width, image->size().height) == 1024;
    }, 30));
  }
  std::shared_ptr<KRCameraSegueViewController> result() const {
    return std::dynamic_pointer_cast<KRCameraSegueViewController>(nav->topViewController());
  }

  std::shared_ptr<Opener> opener = std::make_shared<Opener>();
  ui::ViewController::Ptr root;
  KRCameraContainerViewController::Ptr container;
  std::shared_ptr<ui::NavigationController> nav;
  KRCameraViewController::Ptr camera;
};

TEST_F(CameraScreenTest, BarsControlsAndPreviewOnANarrowScreen) {
  open();
  EXPECT_EQ(view().topContainerBar()->frame(), ui::Rect(0, 0, 320, 65));
  EXPECT_EQ(view().previewLayer()->frame(), ui::Rect(0, 65, 320, 430));
  EXPECT_EQ(view().bottomContainerBar()->frame(), ui::Rect(0, 495, 320, 73));
  EXPECT_EQ(view().triggerButton()->center(), ui::Point(160, 36.5));
  EXPECT_EQ(view().closeButton()->frame(), ui::Rect(25, 21.5, 30, 30));
  EXPECT_EQ(view().flashButton()->frame(), ui::Rect(265, 17.5, 30, 30));
  EXPECT_EQ(view().photoLibraryButton()->frame(), ui::Rect(261, 14.5, 44, 44));
  EXPECT_EQ(view().photoLibraryButton()->superview(), nullptr);  // the standard interface leaves it out
  EXPECT_EQ(camera->cameraGridView()->frame(), ui::Rect(0, 65, 320, 430));
  EXPECT_EQ(camera->cameraGridView()->alpha(), 0);
  EXPECT_TRUE(view().cameraButton()->isEnabled());
  EXPECT_TRUE(camera->cameraManager()->captureSession()->isRunning());
  EXPECT_EQ(camera->cameraManager()->captureSession()->sessionPreset(), KRCaptureSession::kPresetPhoto);

  advance(1.0);  // the start pulses are over
  const QImage shot = driver().screenshot(qEnvironmentVariableIsSet("KR_SHOTS") ? "/tmp/camera.png" : tempPath("camera.png"));
  EXPECT_EQ(at(shot, 100, 30).rgb() & 0xFFFFFF, 0x000000u);  // top bar
  EXPECT_EQ(at(shot, 300, 560).rgb() & 0xFFFFFF, 0x000000u);  // bottom bar, where the library button is not
  EXPECT_EQ(at(shot, 160, 495 + 36.5).rgb() & 0xFFFFFF, 0xFFFFFFu);  // the white shutter
  // The preview fills the band between the bars with the scene: red on the left, blue on the right.
  const QColor left = at(shot, 40, 280);
  const QColor right = at(shot, 280, 280);
  EXPECT_GT(left.red(), 150);
  EXPECT_LT(left.blue(), 90);
  EXPECT_GT(right.blue(), 150);
  EXPECT_LT(right.red(), 90);
}

TEST_F(CameraScreenTest, TheShutterTakesOnePhotoForTheResultScreenAndBackPreviewsAgain) {
  open([](KRCameraView&, KRCameraContainerViewController& c) {
    c.cameraViewController()->setForceQuadCrop(true);
  });
  const ui::Point shutter = inWindow(view().bottomContainerBar(), view().triggerButton()->center());
  driver().tapAt(shutter);
  driver().tapAt(shutter);
  ASSERT_TRUE(runUntil([&] { return result() != nullptr; }));
  advance(1.0);
  settleResult();
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_FALSE(camera->processingPhoto());
  EXPECT_FALSE(camera->cameraManager()->captureSession()->isRunning());
  const auto screen = result();
  EXPECT_TRUE(screen->forceQuadCrop());
  EXPECT_EQ(screen->capturedImageMetadata().value(kKRCameraSourceKey).toString(), "Camera");
  EXPECT_EQ(screen->capturedImageMetadata().value("Orientation").toInt(), 6);
  // Held upright, the photo is taller than wide: a 256 × 340 preview.
  EXPECT_EQ(screen->sourceImage()->size(), ui::Size(1224, 1632));
  EXPECT_EQ(screen->previewImage()->size(), ui::Size(256, 340));
  EXPECT_TRUE(screen->panEnabled());

  // Zoom and grid stay; the preview runs again after back.
  camera->cameraCaptureScale(2);
  driver().tap(screen->retakeButton());
  advance(1.0);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_TRUE(camera->cameraManager()->captureSession()->isRunning());
  EXPECT_EQ(camera->cameraManager()->maxScale(), 2);
  EXPECT_FALSE(camera->processingPhoto());
}

TEST_F(CameraScreenTest, UsingThePhotoHandsItToTheOpener) {
  open();
  driver().tap(view().triggerButton());
  ASSERT_TRUE(runUntil([&] { return result() != nullptr; }));
  advance(1.0);
  settleResult();
  driver().tap(result()->useButton());
  ASSERT_TRUE(runUntil([&] { return !opener->photos.empty(); }));
  EXPECT_EQ(opener->photos.front()->size(), ui::Size(1224, 1632));
  EXPECT_EQ(opener->metadata.front().value(kKRCameraSourceKey).toString(), "Camera");
  // Stood upright, the photo shows the scene as the preview did: red on the left, blue on the right.
  const QImage upright = opener->photos.front()->uprightBitmap();
  ASSERT_EQ(upright.size(), QSize(1224, 1632));
  for (const int y : {200, 816, 1400}) {
    SCOPED_TRACE(y);
    const QColor left = upright.pixelColor(150, y);
    const QColor right = upright.pixelColor(1070, y);
    EXPECT_GT(left.red(), 150);
    EXPECT_LT(left.blue(), 90);
    EXPECT_GT(right.blue(), 150);
    EXPECT_LT(right.red(), 90);
  }
}

TEST_F(CameraScreenTest, ACaptureErrorShowsAnAlertAndTheTriggerWorksAgain) {
  KRCameraDevice::setDevicesForTests({});
  open();
  EXPECT_FALSE(view().cameraButton()->isEnabled());
  driver().tap(view().triggerButton());
  ASSERT_TRUE(runUntil([] { return !ui::AlertView::visibleAlerts().empty(); }));
  const auto alert = ui::AlertView::visibleAlerts().back();
  EXPECT_EQ(alert->title(), "Error");
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
  EXPECT_FALSE(camera->processingPhoto());
  EXPECT_TRUE(driver().tapAlertButton("Ok"));
  // Closing still works.
  driver().tap(view().closeButton());
  EXPECT_EQ(opener->dismissals, 1);
}

TEST_F(CameraScreenTest, DeniedCameraShowsThePermissionAlertWhoseButtonCloses) {
  KRCameraDevice::setAuthorizationStatus(KRCameraDevice::Denied);
  open();
  ASSERT_FALSE(ui::AlertView::visibleAlerts().empty());
  const auto alert = ui::AlertView::visibleAlerts().back();
  EXPECT_EQ(alert->title(), "阿笺没有权限访问您的相机T_T");
  EXPECT_EQ(alert->message(), "您可以在系统的[设置]-[隐私]-[相机]中开放权限");
  EXPECT_TRUE(driver().tapAlertButton("确定"));
  advance(1.0);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(opener->dismissals, 0);
  EXPECT_TRUE(opener->photos.empty());
}

TEST_F(CameraScreenTest, GridFlashAndCameraControls) {
  open();
  const auto& manager = camera->cameraManager();
  driver().tap(view().gridButton());
  advance(0.5);
  EXPECT_EQ(camera->cameraGridView()->alpha(), 1);
  EXPECT_TRUE(view().gridButton()->isSelected());
  driver().tap(view().gridButton());
  advance(0.5);
  EXPECT_EQ(camera->cameraGridView()->alpha(), 0);

  driver().tap(view().flashButton());
  EXPECT_TRUE(view().flashButton()->isSelected());
  EXPECT_EQ(manager->videoInput()->flashMode(), 1);
  const auto back = manager->videoInput();
  // The front camera: flash off on the back one first, and the flash button unusable.
  driver().tap(view().cameraButton());
  EXPECT_EQ(back->flashMode(), 0);
  EXPECT_FALSE(view().flashButton()->isSelected());
  EXPECT_FALSE(view().flashButton()->isEnabled());
  EXPECT_EQ(manager->videoInput()->position(), 2);
  driver().tap(view().cameraButton());
  EXPECT_TRUE(view().flashButton()->isEnabled());
  EXPECT_FALSE(view().flashButton()->isSelected());
  EXPECT_EQ(manager->videoInput()->position(), 1);
}

TEST_F(CameraScreenTest, TapsFocusDoubleTapsExposeAndBarsDoNeither) {
  open();
  advance(1.0);
  const auto& device = camera->cameraManager()->videoInput();
  // The preview's centre.
  driver().tapAt({160, 280});
  advance(0.5);
  EXPECT_EQ(device->focusPointOfInterest(), std::make_pair(0.5, 0.5));
  EXPECT_EQ(device->focusMode(), 1);
  EXPECT_NE(view().focusBox()->animationForKey("opacity"), nullptr);
  EXPECT_EQ(view().focusBox()->position(), ui::Point(160, 280));

  driver().tapAt({40, 100});
  advance(0.5);
  const auto focus = device->focusPointOfInterest();
  EXPECT_NEAR(focus.first, 35.0 / 430, 1e-4);
  driver().tapAt({160, 30});  // the top bar
  advance(0.5);
  EXPECT_EQ(device->focusPointOfInterest(), focus);

  driver().doubleTapAt({160, 280});
  advance(0.5);
  EXPECT_EQ(device->exposurePointOfInterest(), std::make_pair(0.5, 0.5));
  EXPECT_EQ(device->focusPointOfInterest(), focus);
  EXPECT_NE(view().exposeBox()->animationForKey("transform.scale"), nullptr);
}

TEST_F(CameraScreenTest, PinchesMultiplyTheZoomWithinItsLimits) {
  open();
  const auto& manager = camera->cameraManager();
  driver().pinch({160, 280}, 80, 2);
  EXPECT_NEAR(view().scaleNum(), 2, 1e-6);
  EXPECT_NEAR(view().preScaleNum(), 2, 1e-6);
  EXPECT_NEAR(manager->maxScale(), 2, 1e-6);
  EXPECT_NEAR(view().previewLayer()->affineTransform().a, 2, 1e-6);
  driver().pinch({160, 280}, 80, 2);
  EXPECT_NEAR(view().scaleNum(), 3, 1e-6);
  driver().pinch({160, 280}, 160, 0.25);
  EXPECT_NEAR(view().scaleNum(), 1, 1e-6);
}

TEST_F(CameraScreenTest, ACameraWithASmallerMaximumStopsTheZoomThere) {
  KRCameraDevice::Capabilities caps;
  caps.maxScaleAndCropFactor = 1.5;
  KRCameraDevice::setDevicesForTests({KRCameraDevice::make(1, caps), KRCameraDevice::make(2, caps)});
  open();
  driver().pinch({160, 280}, 80, 2);
  EXPECT_NEAR(view().scaleNum(), 1.5, 1e-6);
  EXPECT_NEAR(camera->cameraManager()->maxScale(), 1.5, 1e-6);
}

TEST_F(CameraScreenTest, GoingToTheBackgroundClosesThePresentedCamera) {
  open();
  fnd::NotificationCenter::defaultCenter().postNotificationName(fnd::Application::kDidEnterBackgroundNotification);
  EXPECT_EQ(opener->dismissals, 1);
}

TEST_F(CameraScreenTest, TheTrackerOrientationReachesTheCapture) {
  KRMotionManager::setAcceleration(KRMotionManager::Acceleration{-1, 0, 0});
  open();
  advance(0.5);
  EXPECT_EQ(camera->deviceOrientation(), 3);
  driver().tap(view().triggerButton());
  ASSERT_TRUE(runUntil([&] { return result() != nullptr; }));
  advance(1.0);
  settleResult();
  // Landscape left: the photo stands as the sensor took it, wider than tall.
  EXPECT_EQ(result()->sourceImage()->size(), ui::Size(1632, 1224));
  EXPECT_EQ(result()->previewImage()->size(), ui::Size(340, 255));
}

TEST(CameraPreviewSize, FollowsThePhotosShape) {
  EXPECT_EQ(KRCameraViewController::previewSizeForPhoto({3264, 2448}), ui::Size(340, 255));
  EXPECT_EQ(KRCameraViewController::previewSizeForPhoto({2448, 3264}), ui::Size(256, 340));
  EXPECT_EQ(KRCameraViewController::previewSizeForPhoto({1000, 1000}), ui::Size(256, 340));
}

}  // namespace
