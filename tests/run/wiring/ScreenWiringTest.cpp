// The screens the program wires into the main interface at start-up (app/AppSetup.cpp), reached with touches on
// the running interface of a signed-in couple against the stand-in services and the photo library.
#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "app/AppSetup.h"

#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/Model/community/OMRestUser.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRAssetsPicker/KRAssetsSelectedAssetsView.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewCell.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewController.h"
#include "Libraries/KRCamera/KRCameraContainerViewController.h"
#include "Libraries/KRCamera/KRCameraDevice.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"
#include "Libraries/KRCamera/KRMotionManager.h"
#include "Libraries/KRCamera/KRCameraView.h"
#include "Libraries/KRCamera/KRCameraViewController.h"

#include "Platform/Foundation/Device.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Controls/BarButtonItem.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "tests/support/RestCounter.h"

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class PickerResults : public KRAssetsPickerControllerDelegate {
 public:
  std::vector<ui::Image::Ptr> crops;
  void assetsPickerControllerDidFinishPickerCropImage(KRAssetsPickerController&, const ui::Image::Ptr& image) override {
    crops.push_back(image);
  }
};

class ScreenWiringTest : public MainInterface {
 protected:
  std::shared_ptr<KRAppDelegate> delegate_ = std::make_shared<KRAppDelegate>();

  void SetUp() override {
    MainInterface::SetUp();
    KRCameraDevice::resetForTests();
    KRMotionManager::resetForTests();
    AppSetup::wire(delegate_);
  }
  void TearDown() override {
    for (auto top = menu_->presentedViewController(); top; top = menu_->presentedViewController()) {
      top->dismissViewControllerAnimated(false);
      settle();
    }
    fnd::Device::setCameraAvailable(false);
    KRCameraDevice::resetForTests();
    KRMotionManager::resetForTests();
    KRChatManager::resetSharedInstanceForTests();
    MainInterface::TearDown();
  }

  // A photo of one colour in the camera roll.
  std::shared_ptr<ui::Asset> savePhoto(QColor color) {
    QImage bitmap(40, 30, QImage::Format_RGB32);
    bitmap.fill(color);
    std::shared_ptr<ui::Asset> saved;
    library_.writeImageToSavedPhotosAlbum(bitmap, ui::ImageOrientation::Up, [&](const auto& url, const auto&) {
      if (url) library_.assetForURL(*url, [&](const std::shared_ptr<ui::Asset>& a) { saved = a; }, [](const fnd::Error&) {});
    });
    EXPECT_TRUE(waitUntil([&] { return saved != nullptr; }));
    settle();
    return saved;
  }

  // The picture entrance (the album's upload button) and the picker it presents over the main interface.
  KRAssetsPickerController::Ptr openPicker() {
    drawer_->openCreationUIWithType(2, {});
    settle();
    return std::dynamic_pointer_cast<KRAssetsPickerController>(menu_->presentedViewController());
  }

  void tapItem(const KRAssetsPickerController::Ptr& picker, int item) {
    const auto grid = picker->assetsViewController();
    driver().tap(grid->collectionView()->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(item, 0)));
    settle(0.5);
  }

  // The screen presented over the picker's stack, or none.
  static ui::ViewController::Ptr presentedOver(const KRAssetsPickerController::Ptr& picker) {
    for (const auto& screen : picker->viewControllers()) {
      if (const auto presented = screen->presentedViewController()) return presented;
    }
    return picker->presentedViewController();
  }

  template <class T>
  static std::shared_ptr<T> rootOf(const ui::ViewController::Ptr& presented) {
    const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presented);
    return nav && !nav->viewControllers().empty() ? std::dynamic_pointer_cast<T>(nav->viewControllers().front()) : nullptr;
  }

  ui::AssetsLibrary library_;
};

TEST_F(ScreenWiringTest, TheCentreItemOpensThePartnersChatAndItsBackButtonLeavesIt) {
  driver().tap(menu_->centerItem());
  settle();
  const auto chat = std::dynamic_pointer_cast<KRChatViewController>(KRAppDelegate::topVC());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chatter(), QString::number(couple_.femaleId));
  EXPECT_NE(rootOf<KRChatViewController>(menu_->presentedViewController()), nullptr);

  driver().tap(chat->navigationItem()->leftBarButtonItem()->customView());
  settle();
  EXPECT_EQ(menu_->presentedViewController(), nullptr);
}

TEST_F(ScreenWiringTest, TheFeedsButtonOpensTheComposerWhoseKeyboardLeavesWithIt) {
  const QImage before = driver().screenshot();
  driver().tap(std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers().front())
                   ->navigationBar()->leftViews().at(0));
  settle();
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(menu_->presentedViewController());
  const auto composer = rootOf<KRCreateNoteViewController>(nav);
  ASSERT_NE(composer, nullptr);
  driver().tap(composer->textView());
  settle(0.5);
  ASSERT_TRUE(ui::Keyboard::shared().isVisible());

  // Cancelled while typing: the main interface comes back without the keyboard over its tab bar.
  driver().tap(nav->navigationBar()->leftViews().at(0));
  settle();
  EXPECT_EQ(menu_->presentedViewController(), nullptr);
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
  EXPECT_EQ(window_->firstResponder(), nullptr);
  const QImage after = driver().screenshot();
  // The tab bar shows again where the keyboard was.
  for (const QPoint p : {QPoint(10, before.height() - 4), QPoint(before.width() - 10, before.height() - 30)}) {
    EXPECT_EQ(after.pixel(p), before.pixel(p)) << p.x() << "," << p.y();
  }
}

TEST_F(ScreenWiringTest, PicturesPickedInTheAlbumPickerReachAPictureComposer) {
  const auto older = savePhoto(QColor(200, 0, 0));
  const auto newer = savePhoto(QColor(0, 0, 200));
  const auto picker = openPicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->maximumNumberOfSelection(), KRDrawerManager::kMaximumPictures);
  EXPECT_EQ(picker->assetsFilter(), ui::AssetsFilter::AllPhotos);
  const auto strip = picker->assetsViewController()->selectedAssetsView();
  ASSERT_NE(strip, nullptr);
  EXPECT_FALSE(strip->imageQualityButton()->isHidden());

  // Newest first behind the camera tile: the older one picked first.
  tapItem(picker, 2);
  tapItem(picker, 1);
  ASSERT_EQ(strip->assets().size(), 2u);
  driver().tap(strip->doneButton());
  settle();

  EXPECT_EQ(picker->presentingViewController(), nullptr);
  const auto composer = rootOf<KRCreateNoteViewController>(menu_->presentedViewController());
  ASSERT_NE(composer, nullptr);
  EXPECT_EQ(composer->mode(), KRCreateNoteViewController::ModePictures);
  ASSERT_EQ(composer->pickedAssets().size(), 2u);
  EXPECT_EQ(composer->pickedAssets()[0]->assetURL(), older->assetURL());
  EXPECT_EQ(composer->pickedAssets()[1]->assetURL(), newer->assetURL());
  EXPECT_TRUE(events_.contains(QStringLiteral("4_feed_click_create_camera|photos")));

  // Left without keeping a draft, the next picker starts empty and reports to the interface again.
  driver().tap(std::dynamic_pointer_cast<ui::NavigationController>(menu_->presentedViewController())
                   ->navigationBar()->leftViews().at(0));
  settle();
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("不保存")));
  settle();
  ASSERT_EQ(menu_->presentedViewController(), nullptr);
  const auto again = openPicker();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->assetsViewController()->selectedAssetsView()->assets().empty());
  tapItem(again, 1);
  driver().tap(again->assetsViewController()->selectedAssetsView()->doneButton());
  settle();
  const auto second = rootOf<KRCreateNoteViewController>(menu_->presentedViewController());
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->pickedAssets().size(), 1u);
  EXPECT_EQ(second->pickedAssets()[0]->assetURL(), newer->assetURL());
}

TEST_F(ScreenWiringTest, ThePickersCameraTileOpensTheCameraWhosePhotoJoinsTheStrip) {
  savePhoto(QColor(200, 0, 0));
  fnd::Device::setCameraAvailable(true);
  const auto picker = openPicker();
  ASSERT_NE(picker, nullptr);

  tapItem(picker, 0);
  auto camera = rootOf<KRCameraContainerViewController>(presentedOver(picker));
  ASSERT_NE(camera, nullptr);
  // Closed without a photo: back on the picker, nothing picked.
  ASSERT_NE(camera->delegate(), nullptr);
  camera->delegate()->dismissCamera(*camera);
  settle();
  EXPECT_EQ(presentedOver(picker), nullptr);
  EXPECT_EQ(menu_->presentedViewController(), picker);

  tapItem(picker, 0);
  camera = rootOf<KRCameraContainerViewController>(presentedOver(picker));
  ASSERT_NE(camera, nullptr);
  QImage shot(20, 20, QImage::Format_RGB32);
  shot.fill(Qt::yellow);
  // What the camera's result screen hands over with its use button.
  camera->delegate()->camera(*camera, ui::Image::make(shot), {});
  const auto strip = picker->assetsViewController()->selectedAssetsView();
  EXPECT_TRUE(waitUntil([&] {
    return strip->assets().size() == 1 && presentedOver(picker) == nullptr;
  }));
  EXPECT_EQ(picker->assetsViewController()->assets().size(), 2u);
}

// The camera's orientation sampler runs only while a camera screen shows: closed with its button, the picker rests
// as before it opened; opened again it samples again, and still reports only changes of how the phone is held.
TEST_F(ScreenWiringTest, TheCamerasSamplerRunsOnlyWhileACameraShows) {
  fnd::Device::setCameraAvailable(true);
  const auto picker = openPicker();
  ASSERT_NE(picker, nullptr);
  const auto before = korrintest::restFor(window_, 10);
  const auto tracker = KRMotionManager::sharedManager();

  KRMotionManager::setAcceleration(KRMotionManager::Acceleration{-1, 0, 0});
  tapItem(picker, 0);
  auto camera = rootOf<KRCameraContainerViewController>(presentedOver(picker));
  ASSERT_NE(camera, nullptr);
  settle();
  EXPECT_TRUE(tracker->isAccelerometerActive());
  EXPECT_EQ(camera->cameraViewController()->deviceOrientation(), 3);
  driver().tap(camera->cameraViewController()->cameraView()->closeButton());
  settle();
  ASSERT_EQ(presentedOver(picker), nullptr);
  EXPECT_FALSE(tracker->isAccelerometerActive());
  const auto after = korrintest::restFor(window_, 10);
  EXPECT_LE(after.wakeups, before.wakeups + 1) << before.wakeups << " wakeups in 10 s before the camera";
  EXPECT_EQ(tracker->lastOrientation(), 3);

  // Held as before: the new camera hears nothing until the phone turns.
  tapItem(picker, 0);
  camera = rootOf<KRCameraContainerViewController>(presentedOver(picker));
  ASSERT_NE(camera, nullptr);
  settle();
  EXPECT_TRUE(tracker->isAccelerometerActive());
  EXPECT_EQ(camera->cameraViewController()->deviceOrientation(), 1);
  KRMotionManager::setAcceleration(KRMotionManager::Acceleration{1, 0, 0});
  settle(0.5);
  EXPECT_EQ(camera->cameraViewController()->deviceOrientation(), 4);
}

TEST_F(ScreenWiringTest, ACropPickOpensTheSquareCropScreenWhoseBackButtonReturnsToTheGrid) {
  savePhoto(QColor(0, 160, 0));
  const auto results = std::make_shared<PickerResults>();
  const auto picker = KRAssetsPickerController::create(std::nullopt);
  picker->setMode(KRAssetsPickerModeCrop);
  picker->setPickerDelegate(results);
  menu_->presentViewController(picker, false);
  settle();

  tapItem(picker, 1);
  auto crop = rootOf<KRCameraSegueViewController>(presentedOver(picker));
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(crop->retakeButton()->currentTitle(), QStringLiteral("返回"));
  EXPECT_TRUE(crop->forceQuadCrop());
  EXPECT_TRUE(crop->cropMode());
  driver().tap(crop->retakeButton());
  settle();
  EXPECT_EQ(presentedOver(picker), nullptr);
  EXPECT_EQ(menu_->presentedViewController(), picker);
  EXPECT_TRUE(results->crops.empty());

  tapItem(picker, 1);
  crop = rootOf<KRCameraSegueViewController>(presentedOver(picker));
  ASSERT_NE(crop, nullptr);
  driver().tap(crop->useButton());
  EXPECT_TRUE(waitUntil([&] {
    return !results->crops.empty();
  }));
  ASSERT_EQ(results->crops.size(), 1u);
  EXPECT_EQ(results->crops[0]->size().width, results->crops[0]->size().height);
  EXPECT_EQ(menu_->presentedViewController(), nullptr);
}

}  // namespace
