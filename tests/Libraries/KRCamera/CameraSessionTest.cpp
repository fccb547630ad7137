/*
 * Tests the camera manager, the motion tracker and the preview layer against simulated cameras and
 * gravity samples. Both are set through static calls, so the fixture resets them around each test,
 * and a test that needs its own cameras installs them before it builds a manager. What the manager
 * reports lands in a recording delegate. Photos and capture failures may arrive later, so those
 * tests run the event loop until the recorder holds one and only then look at its values.
 */
#include "tests/support/TestCase.h"

#include "Libraries/KRCamera/KRCameraDevice.h"
#include "Libraries/KRCamera/KRCameraManager.h"
#include "Libraries/KRCamera/KRCameraPreviewLayer.h"
#include "Libraries/KRCamera/KRMotionManager.h"

#include "Platform/UI/Photos/ImageSource.h"

#include <QCoreApplication>
#include <QThread>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Keeps what the manager reports so that a test can check contents and counts afterwards. Nothing
// here empties the lists; a test that captures repeatedly has to do that itself between rounds.
class Recorder : public KRCameraManagerDelegate {
 public:
  std::vector<ui::Image::Ptr> photos;
  std::vector<QVariantMap> metadata;
  std::vector<fnd::Error> failures;
  std::vector<fnd::Error> otherErrors;
  std::vector<fnd::Error> lockErrors;
  int started = 0;
  bool offMain = false;

  // Compares the calling thread with the one the application object lives on. The flag is raised
  // and never lowered, so one check after many captures covers them all. Just the two capture
  // callbacks come through here; the other errors and the start of the session are not checked for
  // their thread.
  void note() {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) offMain = true;
  }
  void captureImageDidFinish(const ui::Image::Ptr& image, const QVariantMap& m) override {
    note();
    photos.push_back(image);
    metadata.push_back(m);
  }
  void captureImageFailedWithError(const fnd::Error& e) override {
    note();
    failures.push_back(e);
  }
  void someOtherError(const fnd::Error& e) override { otherErrors.push_back(e); }
  void acquiringDeviceLockFailedWithError(const fnd::Error& e) override { lockErrors.push_back(e); }
  void captureSessionDidStartRunning() override { ++started; }
};

class CameraSessionTest : public korrintest::TestCase {
 protected:
  // The base class is set up first here and torn down last below, so both resets run while its
  // environment is in place.
  void SetUp() override {
    korrintest::TestCase::SetUp();
    KRCameraDevice::resetForTests();
    KRMotionManager::resetForTests();
  }
  // Resetting again on the way out keeps denied access, a missing accelerometer or made-up cameras
  // from leaking into tests outside this fixture.
  void TearDown() override {
    KRCameraDevice::resetForTests();
    KRMotionManager::resetForTests();
    korrintest::TestCase::TearDown();
  }

  // Install simulated cameras before calling this, because the session gets its camera during
  // setup. The delegate goes in first so that anything reported from setup would reach the
  // recorder. A failed setup marks the test as failed but doesn't stop it; the manager is returned
  // either way.
  KRCameraManager::Ptr managerWithSession() {
    auto manager = KRCameraManager::create();
    manager->setDelegate(recorder);
    fnd::Error error;
    EXPECT_TRUE(manager->setupSessionWithPreset(KRCaptureSession::kPresetPhoto, &error));
    return manager;
  }

  // GoogleTest builds a new fixture object for each test, so the recorder starts empty each time.
  // Managers made within the same test share it.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(CameraSessionTest, OrientationFollowsTheAngleOfGravityAndFlatKeepsOnlyLandscape) {
  struct Case {
    std::string name;
    KRMotionManager::Acceleration sample;
    // The orientation known before the sample. It decides the flat rows: 3 stays 3, while 1 turns
    // into 0.
    int last;
    int expected;
  };
  // The rows show the numbering: 1 upright, 2 upside down, 3 and 4 the landscapes with the left or
  // right side down, 0 unknown. {1, -1, 0} sits exactly on a boundary and gives 2, neither of its
  // neighbours. All zeros gives 4 even after portrait, so it isn't treated as lying flat, which
  // would give 0 there.
  const std::vector<Case> cases{
      {"upright", {0, -1, 0}, 0, 1},
      {"left side down", {-1, 0, 0}, 0, 3},
      {"right side down", {1, 0, 0}, 0, 4},
      {"upside down, exactly pi", {0, 1, 0}, 0, 2},
      {"exactly a quarter turn between portrait and landscape", {1, -1, 0}, 1, 2},
      {"no sample reads as zeros", {0, 0, 0}, 1, 4},
      {"flat after landscape left keeps it", {0, 0, -1}, 3, 3},
      {"flat after landscape right keeps it", {0, 0, 1}, 4, 4},
      {"flat after portrait is unknown", {0, 0, -1}, 1, 0},
      {"slightly tilted stays portrait", {0.2, -0.9, 0.3}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KRMotionManager::orientationForAcceleration(c.sample, c.last), c.expected);
  }
}

TEST_F(CameraSessionTest, TrackerReportsOnlyChangesOnTheMainLoop) {
  auto tracker = KRMotionManager::sharedManager();
  std::vector<int> heard;
  // The handler keeps a reference to the local list, so it must not be called once the test has
  // returned.
  tracker->setMotionRotationHandler([&](int o) { heard.push_back(o); });
  KRMotionManager::setAcceleration(KRMotionManager::Acceleration{-1, 0, 0});
  tracker->startMotionHandler();
  advance(1.0);
  // A full second covers more than one sample of the same pose (0.4 seconds is enough for a report
  // further down), yet the handler hears 3 just once.
  EXPECT_EQ(heard, std::vector<int>{3});
  // Laid flat from landscape: nothing new.
  KRMotionManager::setAcceleration(KRMotionManager::Acceleration{0, 0, -1});
  advance(1.0);
  EXPECT_EQ(heard, std::vector<int>{3});

  // Stopped as the screen goes: no samples, the last orientation kept.
  tracker->stopMotionHandler();
  EXPECT_FALSE(tracker->isAccelerometerActive());
  // This pose would read as 4, so a sample taken after the stop would show up as a second entry.
  KRMotionManager::setAcceleration(KRMotionManager::Acceleration{1, 0, 0});
  advance(1.0);
  EXPECT_EQ(heard, std::vector<int>{3});
  // Turned back to the pose of the last report before the restart; otherwise the next handler
  // would rightly hear a change.
  KRMotionManager::setAcceleration(KRMotionManager::Acceleration{-1, 0, 0});

  // A second screen with the phone held as before hears nothing until it turns.
  std::vector<int> second;
  // Replaces the first handler but not the remembered orientation, which is still 3. That is why
  // the new handler isn't told the current pose on start.
  tracker->setMotionRotationHandler([&](int o) { second.push_back(o); });
  tracker->startMotionHandler();
  advance(1.0);
  EXPECT_TRUE(second.empty());
  // With no sample the reading counts as zeros, which gives 4. Coming from 3 that is a change, so
  // it is reported.
  KRMotionManager::setAcceleration(std::nullopt);
  advance(0.4);
  EXPECT_EQ(second, std::vector<int>{4});
  EXPECT_EQ(tracker->lastOrientation(), 4);
}

TEST_F(CameraSessionTest, WithoutAnAccelerometerTheTrackerSaysLandscapeRightAndNothingMore) {
  KRMotionManager::setAccelerometerAvailableForTests(false);
  auto tracker = KRMotionManager::sharedManager();
  // The value is there before anything is started, so a screen can ask for it without waiting for
  // a callback.
  EXPECT_EQ(tracker->lastOrientation(), 4);
  int calls = 0;
  tracker->setMotionRotationHandler([&](int) { ++calls; });
  tracker->startMotionHandler();
  advance(1.0);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(tracker->isAccelerometerActive());
}

TEST_F(CameraSessionTest, PreviewPointsBecomePointsOfInterestByGravity) {
  KRCameraDevice::Capabilities caps;
  caps.photoSize = {3264, 2448};
  KRCameraDevice::setDevicesForTests({KRCameraDevice::make(1, caps)});
  auto manager = managerWithSession();
  auto layer = KRCameraPreviewLayer::layerWithSession(manager->captureSession());
  // Results are in the camera's turned axes: x grows down the preview and y grows from its right
  // edge to its left. A tap at the left edge therefore has y near 1.
  const auto poi = [&](const QString& gravity, ui::Rect frame, ui::Point p) {
    layer->setVideoGravity(gravity);
    return manager->convertToPointOfInterestFrom(frame, p, *layer);
  };
  const QString fill = KRCameraPreviewLayer::kGravityResizeAspectFill;
  const QString fit = KRCameraPreviewLayer::kGravityResizeAspect;
  EXPECT_EQ(poi(fill, {0, 0, 320, 430}, {160, 215}), ui::Point(0.5, 0.5));
  // The 4:3 photo stands upright here, so filling a height of 430 makes it 322.5 wide and hides
  // 1.25 on each side. The left edge of the preview is then 1.25 / 322.5 = 0.00388 into the
  // picture, and y is 1 - 0.00388 = 0.99612.
  const ui::Point corner = poi(fill, {0, 0, 320, 430}, {0, 0});
  EXPECT_NEAR(corner.x, 0, 1e-6);
  EXPECT_NEAR(corner.y, 0.99612, 1e-5);
  // The other fill branch: a wide preview.
  const ui::Point wide = poi(fill, {0, 0, 400, 300}, {400, 150});
  EXPECT_NEAR(wide.x, 0.5, 1e-6);
  EXPECT_NEAR(wide.y, 0, 1e-6);
  // Stretching cuts nothing off, so plain fractions do: x is 100 / 400 and y is 1 - 80 / 320.
  EXPECT_EQ(poi(KRCameraPreviewLayer::kGravityResize, {0, 0, 320, 400}, {80, 100}), ui::Point(0.25, 0.75));
  // Fitted: the black bars give the middle; the picture maps across.
  EXPECT_EQ(poi(fit, {0, 0, 320, 568}, {160, 10}), ui::Point(0.5, 0.5));
  // Fitted to a width of 320 the picture is 426.67 high with bars of 70.67, so 284 is its exact
  // middle.
  const ui::Point inside = poi(fit, {0, 0, 320, 568}, {0, 284});
  EXPECT_NEAR(inside.x, 0.5, 1e-6);
  EXPECT_NEAR(inside.y, 1.0, 1e-6);
  EXPECT_EQ(poi(QStringLiteral("unknown"), {0, 0, 320, 568}, {0, 0}), ui::Point(0.5, 0.5));
}

TEST_F(CameraSessionTest, CaptureTurnsThePhotoByThePhoneAndStopsTheSession) {
  auto manager = managerWithSession();
  manager->startRunning();
  EXPECT_TRUE(manager->captureSession()->isRunning());
  EXPECT_EQ(recorder->started, 1);
  const QSize sensor = KRCameraDevice::devices().front()->capabilities().photoSize;

  struct Case {
    int device;
    int video;
    ui::ImageOrientation turn;
  };
  // Device orientations 0, 5 and 6 have no matching video orientation and fall back to portrait.
  // The landscapes need no quarter turn: 3 is already upright and 4 is upside down.
  const std::vector<Case> cases{{1, 1, ui::ImageOrientation::Right}, {0, 1, ui::ImageOrientation::Right},
                                {5, 1, ui::ImageOrientation::Right}, {6, 1, ui::ImageOrientation::Right},
                                {2, 2, ui::ImageOrientation::Left},  {3, 3, ui::ImageOrientation::Up},
                                {4, 4, ui::ImageOrientation::Down}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    // Without emptying the lists, the wait below would end at once on the previous round's photo.
    recorder->photos.clear();
    recorder->metadata.clear();
    // Each capture stops the session, so every round has to start it again.
    manager->startRunning();
    manager->captureImageForDeviceOrientation(c.device);
    ASSERT_TRUE(runUntil([&] { return !recorder->photos.empty(); }));
    const auto connection = KRCameraManager::connectionWithMediaType(KRCaptureSession::kMediaTypeVideo,
                                                                     manager->captureSession()->stillConnections());
    EXPECT_EQ(connection->videoOrientation, c.video);
    EXPECT_EQ(recorder->photos.front()->imageOrientation(), c.turn);
    // The bitmap keeps the sensor's size in every case: the turn is carried by the orientation
    // value, not by moving pixels.
    EXPECT_EQ(recorder->photos.front()->cgImage().size(), sensor);
    EXPECT_FALSE(manager->captureSession()->isRunning());
    // The metadata has to name the same turn as the image, or a reader that relies on EXIF would
    // show the photo differently.
    EXPECT_EQ(recorder->metadata.front().value("Orientation").toInt(), ui::ImageSource::exifOrientation(c.turn));
  }
  EXPECT_FALSE(recorder->offMain);
  EXPECT_TRUE(recorder->failures.empty());
}

TEST_F(CameraSessionTest, ZoomIsHeldWithinTheCurrentCamerasMaximum) {
  KRCameraDevice::Capabilities back;
  back.maxScaleAndCropFactor = 4;
  KRCameraDevice::Capabilities front;
  front.maxScaleAndCropFactor = 1.5;
  // Position 1 is the camera setup picks; the toggle below moves to position 2.
  KRCameraDevice::setDevicesForTests({KRCameraDevice::make(1, back), KRCameraDevice::make(2, front)});
  auto manager = managerWithSession();
  EXPECT_EQ(manager->cameraMaxScale(), 4);
  manager->setCameraMaxScale(3);
  EXPECT_EQ(manager->cameraMaxScale(), 4);  // the connection's maximum, not the stored zoom
  ASSERT_TRUE(manager->cameraToggle());
  EXPECT_EQ(manager->videoInput()->position(), 2);
  EXPECT_EQ(manager->cameraMaxScale(), 1.5);
  manager->captureImageForDeviceOrientation(1);
  ASSERT_TRUE(runUntil([&] { return !recorder->photos.empty(); }));
  // The stored zoom of 3 survives the switch, while the photo is taken at the front camera's
  // limit, min(3, 1.5) = 1.5.
  EXPECT_EQ(manager->maxScale(), 3);
  EXPECT_EQ(recorder->metadata.front().value("{Exif}").toMap().value("DigitalZoomRatio").toDouble(), 1.5);
}

TEST_F(CameraSessionTest, WithoutACameraTheSessionStillSetsUpAndACaptureFails) {
  KRCameraDevice::setAuthorizationStatus(KRCameraDevice::Denied);
  auto manager = KRCameraManager::create();
  manager->setDelegate(recorder);
  fnd::Error error;
  EXPECT_TRUE(manager->setupSessionWithPreset(KRCaptureSession::kPresetPhoto, &error));
  // Setup returns true and still fills in the error, so the return value alone doesn't tell
  // whether there is a camera.
  EXPECT_FALSE(error.domain.isEmpty());
  EXPECT_EQ(manager->videoInput(), nullptr);
  EXPECT_EQ(manager->captureSession()->input(), nullptr);
  EXPECT_FALSE(manager->hasFlash());
  // The failure has to come through the delegate; a capture that did nothing would leave the wait
  // below to run out.
  manager->captureImageForDeviceOrientation(1);
  ASSERT_TRUE(runUntil([&] { return !recorder->failures.empty(); }));
  EXPECT_TRUE(recorder->photos.empty());
}

TEST_F(CameraSessionTest, SettingsChangeOnlyWhatTheCameraSupportsAndReportLockFailures) {
  KRCameraDevice::Capabilities caps;
  caps.whiteBalanceModes = {2};
  caps.exposureModes = {0, 2};
  KRCameraDevice::setDevicesForTests({KRCameraDevice::make(1, caps)});
  auto manager = managerWithSession();
  const auto& device = manager->videoInput();
  EXPECT_EQ(manager->flashMode(), 0);  // setup turns the flash off
  // Mode 2 is supported, yet a single mode leaves nothing to choose, so white balance isn't
  // offered. Exposure has two modes and is.
  EXPECT_FALSE(manager->hasWhiteBalance());
  EXPECT_TRUE(manager->hasExposure());

  manager->setExposureMode(0);
  EXPECT_EQ(manager->exposureMode(), 0);
  manager->setExposureMode(1);  // once means continuous
  EXPECT_EQ(manager->exposureMode(), 2);
  manager->setWhiteBalanceMode(0);  // not supported
  EXPECT_EQ(manager->whiteBalanceMode(), 2);
  manager->setFlashMode(1);
  EXPECT_EQ(device->flashMode(), 1);
  manager->focusAtPoint({0.2, 0.3});
  EXPECT_EQ(device->focusPointOfInterest(), std::make_pair(0.2, 0.3));
  // Focusing at a point also switches the focus mode to 1, besides moving the point.
  EXPECT_EQ(device->focusMode(), 1);
  manager->exposureAtPoint({0.7, 0.1});
  EXPECT_EQ(device->exposurePointOfInterest(), std::make_pair(0.7, 0.1));

  // From here the device can't be locked for changes, so the flash stays at 1 and the error goes
  // to the delegate.
  device->setLockFailureForTests(fnd::Error{QStringLiteral("lock"), 7, {}});
  manager->setFlashMode(0);
  EXPECT_EQ(device->flashMode(), 1);
  ASSERT_EQ(recorder->lockErrors.size(), 1u);
  EXPECT_EQ(recorder->lockErrors.front().code, 7);
  manager->setFlashMode(1);  // equal to the current mode: not even tried
  EXPECT_EQ(recorder->lockErrors.size(), 1u);
}

TEST_F(CameraSessionTest, SwitchingCamerasHandlesOneCameraFailuresAndRefusals) {
  KRCameraDevice::setDevicesForTests({KRCameraDevice::make(1)});
  auto single = managerWithSession();
  EXPECT_FALSE(single->hasMultipleCameras());
  EXPECT_FALSE(single->cameraToggle());

  KRCameraDevice::resetForTests();
  // The reset brings back the default cameras, a front one among them. The recorder is shared with
  // the manager above, so the single error counted below also shows that its refused toggle
  // reported none.
  auto manager = managerWithSession();
  const auto back = manager->videoInput();
  KRCameraManager::frontCamera()->setInputFailureForTests(fnd::Error{QStringLiteral("input"), 3, {}});
  EXPECT_FALSE(manager->cameraToggle());
  EXPECT_EQ(manager->videoInput(), back);
  ASSERT_EQ(recorder->otherErrors.size(), 1u);
  EXPECT_EQ(recorder->otherErrors.front().code, 3);

  // The input failure is lifted first so that the next toggle gets as far as the session's
  // refusal.
  KRCameraManager::frontCamera()->setInputFailureForTests(std::nullopt);
  manager->captureSession()->setRefusesInputsForTests(true);
  // True here doesn't mean that the camera changed; compare the input to find out.
  EXPECT_TRUE(manager->cameraToggle());  // the old camera goes back in
  EXPECT_EQ(manager->videoInput(), back);
  EXPECT_EQ(manager->captureSession()->input(), back);

  manager->captureSession()->setRefusesInputsForTests(false);
  EXPECT_TRUE(manager->cameraToggle());
  EXPECT_EQ(manager->videoInput()->position(), 2);
  EXPECT_TRUE(manager->cameraToggle());
  EXPECT_EQ(manager->videoInput()->position(), 1);
}

}  // namespace
