#include "tests/support/UIDriver.h"

#include "Libraries/KRCamera/KRCameraContainerViewController.h"
#include "Libraries/KRCamera/KRCameraDevice.h"
#include "Libraries/KRCamera/KRCameraLibraryManager.h"
#include "Libraries/KRCamera/KRCameraLibraryViewController.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"
#include "Libraries/KRCamera/KRMotionManager.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Photos/AssetsGroup.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Views/Screen.h"

#include <QColor>
#include <QDir>

#include <optional>

namespace {

class Opener : public KRCameraViewControllerDelegate {
 public:
  std::vector<ui::Image::Ptr> photos;
  std::vector<QVariantMap> metadata;
  void camera(ui::ViewController&, const ui::Image::Ptr& image, const QVariantMap& m) override {
    photos.push_back(image);
    metadata.push_back(m);
  }
};

class CameraLibraryTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    korrintest::UITestCase::SetUp();
    ui::Screen::mainScreen().configure({320, 568}, 2);
    ui::AssetsLibrary::resetForTests();
    KRCameraDevice::resetForTests();
    KRMotionManager::resetForTests();
  }
  void TearDown() override {
    ui::AssetsLibrary::resetForTests();
    KRCameraDevice::resetForTests();
    KRMotionManager::resetForTests();
    korrintest::UITestCase::TearDown();
  }

  const std::shared_ptr<ui::AssetsLibrary>& library() { return KRCameraLibraryManager::defaultAssetsLibrary(); }

  QString savePhoto(const QColor& colour, QSize size = {60, 40}) {
    QImage bitmap(size, QImage::Format_RGB32);
    bitmap.fill(colour);
    std::optional<fnd::URL> saved;
    library()->writeImageToSavedPhotosAlbum(bitmap, ui::ImageOrientation::Up,
                                            [&](const auto& url, const auto&) { saved = url; });
    drainMainQueue();
    EXPECT_TRUE(saved.has_value());
    return saved ? saved->absoluteString() : QString();
  }
  void saveVideo() {
    const QString path = QDir(sandboxRoot()).filePath("clip.mov");
    EXPECT_TRUE(fnd::FileManager::writeAtomically(path, QByteArray("not really a movie")));
    library()->writeVideoAtPathToSavedPhotosAlbum(path, [](const auto&, const auto&) {}, 2);
    drainMainQueue();
  }
  std::shared_ptr<ui::Asset> asset(const QString& url) {
    std::shared_ptr<ui::Asset> found;
    library()->assetForURL(*fnd::URL::URLWithString(url), [&](const auto& a) { found = a; }, [](const auto&) {});
    drainMainQueue();
    return found;
  }
  std::shared_ptr<ui::AssetsGroup> album(const QString& name) {
    std::shared_ptr<ui::AssetsGroup> group;
    library()->findOrCreateAlbum(name, [&](const auto& g) { group = g; }, [](const auto&) {});
    drainMainQueue();
    return group;
  }

  // The pager alone, presented in a navigation controller with a hidden bar.
  void showPager() {
    root = std::make_shared<ui::ViewController>();
    window()->setRootViewController(root);
    pager = KRCameraLibraryViewController::initWithDelegate({});
    pager->setDelegate(opener);
    pager->setUseCameraSegue(true);
    pager->setLibraryMaxImageSize(0);
    nav = ui::NavigationController::withRootViewController(pager);
    nav->setNavigationBarHidden(true);
    root->presentViewController(nav, false);
    advance(1.0);
  }

  std::shared_ptr<Opener> opener = std::make_shared<Opener>();
  ui::ViewController::Ptr root;
  std::shared_ptr<ui::NavigationController> nav;
  KRCameraLibraryViewController::Ptr pager;
};

TEST_F(CameraLibraryTest, PagesAreTheCameraRollThenAlbumsWithPhotosNewestFirst) {
  const QString first = savePhoto(Qt::red);
  const QString second = savePhoto(Qt::green);
  saveVideo();
  const auto ours = album("云笺集");
  ASSERT_NE(ours, nullptr);
  EXPECT_TRUE(ours->addAsset(*asset(second)));
  // An album holding only a video is left out.
  const auto videos = album("片段");
  std::shared_ptr<ui::Asset> video;
  library()->enumerateGroupsWithTypes(
      ui::AssetsLibrary::kGroupSavedPhotos,
      [&](const auto& group, bool&) {
        if (group != nullptr) {
          group->enumerateAssetsUsingBlock([&](const auto& a, int, bool&) {
            if (a != nullptr && a->type() == ui::AssetType::Video) video = a;
          });
        }
      },
      [](const auto&) {});
  drainMainQueue();
  ASSERT_NE(video, nullptr);
  videos->addAsset(*video);
  ui::AssetsLibrary::addGroupForTests(ui::AssetsLibrary::kGroupEvent, "trip", {asset(first)});

  showPager();
  ASSERT_EQ(pager->items().size(), 3);
  EXPECT_EQ(pager->items()[0].value(KRCameraLibraryManager::kPropertyType).toUInt(), 16u);
  EXPECT_EQ(pager->items()[0].value(KRCameraLibraryManager::kGroupAssets).toStringList(), QStringList({second, first}));
  EXPECT_EQ(pager->items()[1].value(KRCameraLibraryManager::kGroupTitle).toString(), "云笺集");
  EXPECT_EQ(pager->items()[2].value(KRCameraLibraryManager::kGroupTitle).toString(), "trip");
  EXPECT_EQ(pager->titleLabel()->text(), pager->items()[0].value(KRCameraLibraryManager::kGroupTitle).toString().toUpper());
  EXPECT_EQ(pager->pageLabel()->text(), "1 / 3");
  EXPECT_EQ(pager->loading()->superview(), nullptr);
  EXPECT_EQ(pager->pageViewController()->view()->frame(), ui::Rect(0, 65, 320, 568 - 95));

  // The pager asks for the page after the first, and a swipe towards it switches the labels as it starts.
  const auto next = pager->viewControllerAfterViewController(*pager->pageViewController(), pager->pageAt(0));
  EXPECT_EQ(next, pager->pageAt(1));
  EXPECT_EQ(pager->viewControllerBeforeViewController(*pager->pageViewController(), pager->pageAt(0)), nullptr);
  EXPECT_EQ(pager->viewControllerAfterViewController(*pager->pageViewController(), pager->pageAt(2)), nullptr);
  pager->willTransitionToViewControllers(*pager->pageViewController(), {next});
  EXPECT_EQ(pager->titleLabel()->text(), "云笺集");
  EXPECT_EQ(pager->pageLabel()->text(), "2 / 3");

  // Back from the background with a new photo: the pages are rebuilt and the album shown stays.
  savePhoto(Qt::blue);
  fnd::NotificationCenter::defaultCenter().postNotificationName(fnd::Application::kDidBecomeActiveNotification);
  advance(1.0);
  EXPECT_EQ(pager->items()[0].value(KRCameraLibraryManager::kGroupAssets).toStringList().size(), 3);
  EXPECT_EQ(pager->titleLabel()->text(), "云笺集");

  const QImage shot = driver().screenshot(tempPath("library.png"));
  EXPECT_EQ(shot.pixelColor(20, 20).rgb() & 0xFFFFFF, 0x000000u);  // the top bar
}

TEST_F(CameraLibraryTest, ACameraRollOfOnlyVideosIsStillTheFirstPage) {
  saveVideo();
  showPager();
  ASSERT_EQ(pager->items().size(), 1);
  EXPECT_TRUE(pager->items()[0].value(KRCameraLibraryManager::kGroupAssets).toStringList().isEmpty());
}

TEST_F(CameraLibraryTest, APickedPhotoOpensTheResultScreenAtABoundedSize) {
  savePhoto(Qt::red, {2400, 1600});
  showPager();
  const auto page = pager->pageAt(0);
  ASSERT_NE(page, nullptr);
  const auto cell = page->collectionView()->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(0, 0));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->frame().size, ui::Size(106, 106));
  driver().tap(cell);
  ASSERT_TRUE(runUntil([&] {
    return std::dynamic_pointer_cast<KRCameraSegueViewController>(nav->topViewController()) != nullptr;
  }));
  advance(1.0);
  const auto result = std::dynamic_pointer_cast<KRCameraSegueViewController>(nav->topViewController());
  // The sharper picture is drawn off the main thread; wait for it so none is left running.
  EXPECT_TRUE(runUntil([&] { return result->imageView()->image()->size().width == 1024; }, 30));
  EXPECT_EQ(result->sourceImage()->size(), ui::Size(1900, std::round(1600 * 1900.0 / 2400)));
  EXPECT_EQ(result->capturedImageMetadata().value(kKRCameraSourceKey).toString(), "Library");
  EXPECT_EQ(pager->loading()->superview(), nullptr);
}

TEST_F(CameraLibraryTest, WithoutAContainerCloseDismissesThePager) {
  savePhoto(Qt::red);
  showPager();
  pager->close();
  advance(1.0);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(CameraLibraryTest, TheCamerasLibraryButtonOpensThePagerAndCloseComesBack) {
  savePhoto(Qt::red);
  root = std::make_shared<ui::ViewController>();
  window()->setRootViewController(root);
  // A caller that places the library button, as the settings block allows.
  auto container = KRCameraContainerViewController::initWithDelegate(
      opener, [](KRCameraView& view, KRCameraContainerViewController&) {
        view.bottomContainerBar()->addSubview(view.photoLibraryButton());
      });
  nav = ui::NavigationController::withRootViewController(container);
  nav->setNavigationBarHidden(true);
  root->presentViewController(nav, false);
  advance(1.0);
  const auto camera = container->cameraViewController();
  const auto& button = camera->cameraView()->photoLibraryButton();
  ASSERT_NE(button->backgroundImageForState(ui::ControlStateNormal), nullptr);  // the newest photo

  driver().tap(button);
  advance(1.0);
  const auto library = std::dynamic_pointer_cast<KRCameraLibraryViewController>(container->childViewControllers().back());
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(container->childViewControllers().size(), 1u);
  EXPECT_EQ(library->libraryMaxImageSize(), 1900u);
  library->close();
  advance(1.0);
  ASSERT_EQ(container->childViewControllers().size(), 1u);
  EXPECT_EQ(container->childViewControllers().front(), camera);
  EXPECT_EQ(camera->view()->alpha(), 1);
  EXPECT_TRUE(camera->view()->transform().isIdentity());
}

TEST_F(CameraLibraryTest, DeniedPhotosKeepTheCameraAndExplainWhy) {
  ui::AssetsLibrary::setAuthorizationStatus(ui::PhotoAuthorizationStatus::Denied);
  root = std::make_shared<ui::ViewController>();
  window()->setRootViewController(root);
  auto container = KRCameraContainerViewController::initWithDelegate(opener);
  nav = ui::NavigationController::withRootViewController(container);
  nav->setNavigationBarHidden(true);
  root->presentViewController(nav, false);
  advance(1.0);
  container->cameraViewController()->openLibrary();
  advance(0.5);
  ASSERT_FALSE(ui::AlertView::visibleAlerts().empty());
  EXPECT_EQ(ui::AlertView::visibleAlerts().back()->buttonTitleAtIndex(0), "Ok");
  EXPECT_EQ(container->childViewControllers().front(), container->cameraViewController());
}

}  // namespace
