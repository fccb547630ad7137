#include "app/AppSetup.h"

#include "app/LinkRelay.h"

#include "Classes/chat/KRChatManager.h"
#include "Classes/community/OMUserInfo.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRPushManager.h"
#include "Classes/media/KRAssetsPickerController.h"
#include "Classes/media/KRCameraContainerViewController.h"
#include "Classes/media/KRCameraSegueViewController.h"
#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/memories/KRAllMemoryViewController.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/community/OMMainViewController.h"
#include "Classes/discover/KRDiscoverViewController.h"
#include "Classes/settings/KRSettingViewController.h"
#include "Classes/shell/KRNavManager.h"
#include "Classes/shell/KRAppConfiguration.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/KRLogger.h"
#include "Classes/shell/Tools.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"

#include <QHostAddress>
#include <QJsonObject>

#include <utility>
#include <vector>

namespace {

// The push manager hands payloads to the application delegate, which routes them once it is unlocked.
class PushToDelegate final : public KRPushManagerDelegate {
 public:
  explicit PushToDelegate(std::weak_ptr<KRAppDelegate> delegate) : delegate_(std::move(delegate)) {}
  void pushManagerDidRecevied(const std::optional<QVariantMap>& payload) override {
    if (const auto delegate = delegate_.lock()) delegate->pushManagerDidRecevied(payload);
  }

 private:
  std::weak_ptr<KRAppDelegate> delegate_;
};

// Screens hold their delegates weakly: an adapter made here lives as long as the screen it serves.
void keepWhileShown(const std::shared_ptr<const void>& screen, std::shared_ptr<const void> adapter) {
  static std::vector<std::pair<std::weak_ptr<const void>, std::shared_ptr<const void>>> kept;
  std::erase_if(kept, [](const auto& entry) { return entry.first.expired(); });
  kept.emplace_back(screen, std::move(adapter));
}

using PickedAssets = std::function<void(const ui::ViewController::Ptr& picker, const KRAssetList& assets)>;

// The note road's picker reports to the main interface.
class PickerToDrawer final : public KRAssetsPickerControllerDelegate {
 public:
  explicit PickerToDrawer(PickedAssets done) : done_(std::move(done)) {}
  void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker, const KRAssetList& assets) override {
    if (done_) done_(picker.sharedController(), assets);
  }

 private:
  PickedAssets done_;
};

// The camera opened from the picker's first tile hands its photo, or its closing, back to that picker.
class CameraToPicker final : public KRCameraViewControllerDelegate {
 public:
  explicit CameraToPicker(std::weak_ptr<KRAssetsPickerController> picker) : picker_(std::move(picker)) {}
  void camera(ui::ViewController&, const ui::Image::Ptr& image, const QVariantMap& metadata) override {
    if (const auto picker = picker_.lock()) picker->cameraDidFinishWithImage(image, metadata);
  }
  void dismissCamera(ui::ViewController&) override {
    if (const auto picker = picker_.lock()) picker->dismissCamera();
  }

 private:
  std::weak_ptr<KRAssetsPickerController> picker_;
};

// The square crop of a picked photo hands the cropped picture to whoever asked; its back button closes it.
class CropToCaller final : public KRCameraViewControllerDelegate {
 public:
  explicit CropToCaller(std::function<void(const ui::Image::Ptr&)> use) : use_(std::move(use)) {}
  void camera(ui::ViewController&, const ui::Image::Ptr& image, const QVariantMap&) override {
    if (use_) use_(image);
  }

 private:
  std::function<void(const ui::Image::Ptr&)> use_;
};

bool isLoopback(const QString& host) {
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

namespace AppSetup {

void installAppHooks(const std::shared_ptr<KRAppDelegate>& delegate) {
  auto hooks = KRAppDelegate::hooks();
  auto pushDelegate = std::make_shared<PushToDelegate>(delegate);
  hooks.startPush = [pushDelegate] {
    const auto manager = KRPushManager::shareInstance();
    manager->setDelegate(pushDelegate);
    manager->startSdk();
  };
  hooks.reportPushInfo = [] { KRPushManager::shareInstance()->reportPushInfo(); };
  hooks.setDeviceToken = [](const QString& token) { KRPushManager::shareInstance()->setDeviceToken(token); };
  hooks.handleRemoteNotification = [](const QVariantMap& payload) {
    KRMessageCenter::shareCenter()->handleRemoteNotification(payload);
  };
  hooks.messageCount = [] { return KRMessageCenter::shareCenter()->messageCount(); };
  hooks.registerLocalNotification = [] { KRMessageCenter::shareCenter()->registerLocalNotification(); };
  hooks.restoreCommunityUser = [] { OMUserInfo::shareInfo()->unarchiveFromDisk(); };
  hooks.clearCommunityUser = [] { OMUserInfo::shareInfo()->clear(); };
  // Memories: until the feed's cover carries its shortcuts, the feed's left bar buttons open the memories and
  // the album.
  if (!hooks.makeTabRoots) {
    hooks.makeTabRoots = []() -> std::vector<ui::ViewController::Ptr> {
      auto feed = std::make_shared<KRFeedViewController>();
      std::weak_ptr<ui::ViewController> weak = feed;
      const auto push = [weak](const ui::ViewController::Ptr& screen) {
        if (const auto f = weak.lock(); f && f->navigationController()) f->navigationController()->pushViewController(screen, true);
      };
      const auto nav = KRNavManager::shareInstance();
      feed->navigationItem()->setLeftBarButtonItems(
          {nav->createBarButtonItemWithTitle(QStringLiteral("点滴"), weak,
                                             [push] { push(std::make_shared<KRAllMemoryViewController>()); }),
           nav->createBarButtonItemWithTitle(QStringLiteral("相册"), weak,
                                             [push] { push(std::make_shared<KRAlbumViewController>()); })});
      return {feed, std::make_shared<OMMainViewController>(), std::make_shared<KRDiscoverViewController>(),
              std::make_shared<KRSettingViewController>()};
    };
  }
  KRAppDelegate::setHooks(std::move(hooks));
}

void installScreenHooks() {
  KRDrawerHooks drawer = KRDrawerManager::hooks();
  drawer.showChat = [] { KRChatManager::shareInstance()->showChatVC(); };
  drawer.makeAssetsPicker = [](int maximum, PickedAssets done) -> ui::ViewController::Ptr {
    const auto picker = KRAssetsPickerController::create(KRAssetList{});
    picker->setShowHDButton(true);
    picker->setMaximumNumberOfSelection(maximum);
    picker->setAssetsFilter(ui::AssetsFilter::AllPhotos);
    auto delegate = std::make_shared<PickerToDrawer>(std::move(done));
    picker->setPickerDelegate(delegate);
    keepWhileShown(picker, std::move(delegate));
    return picker;
  };
  KRDrawerManager::setHooks(std::move(drawer));

  KRAssetsPickerScreens screens;
  screens.camera = [](const KRAssetsPickerController::Ptr& picker) -> ui::ViewController::Ptr {
    auto delegate = std::make_shared<CameraToPicker>(picker);
    const auto camera = KRCameraContainerViewController::initWithDelegate(delegate);
    keepWhileShown(camera, std::move(delegate));
    return camera;
  };
  screens.crop = [](const ui::Image::Ptr& image, const ui::Image::Ptr& thumb,
                    std::function<void(const ui::Image::Ptr&)> use) -> ui::ViewController::Ptr {
    const auto crop = KRCameraSegueViewController::initWithImage(image, thumb, [](KRCameraSegueViewController& screen) {
      screen.retakeButton()->setTitle(QStringLiteral("返回"), ui::ControlStateNormal);
      screen.setForceQuadCrop(true);
      screen.enableGestures(true);
    });
    auto delegate = std::make_shared<CropToCaller>(std::move(use));
    crop->setDelegate(delegate);
    keepWhileShown(crop, std::move(delegate));
    return crop;
  };
  KRAssetsPickerController::setScreens(std::move(screens));
}

void configureChatServer() {
  const QJsonObject chat = KRAppConfiguration::all().value(QStringLiteral("chat")).toObject();
  const QString host = chat.value(QStringLiteral("host")).toString();
  const int port = chat.value(QStringLiteral("port")).toInt();
  if (host.isEmpty() || port <= 0 || port > 65535) return;
  clients::IMServer server;
  server.host = host;
  server.port = static_cast<quint16>(port);
  server.domain = chat.value(QStringLiteral("domain")).toString(server.domain);
  server.requireTls = !isLoopback(host);
  server.uploadService = chat.value(QStringLiteral("upload_service")).toString();
  server.fileUrlPrefix = chat.value(QStringLiteral("file_url_prefix")).toString();
  clients::IMClient::sharedClient()->setServer(server);
}

bool routeLink(const QUrl& link) {
  bool taken = false;
  if (link.scheme() == LinkRelay::kAppScheme) {
    taken = fnd::Application::sharedApplication()->handleOpenURL(link, QStringLiteral("command line"));
  } else {
    taken = Tools::jumpToURL(fnd::URL::URLWithString(link.toString(QUrl::FullyEncoded)));
  }
  // Scheme and host only: a query may carry what the log must not.
  KRLOG(4, "UI", "link %1://%2 %3", link.scheme(), link.host(), taken ? QStringLiteral("routed") : QStringLiteral("not taken"));
  return taken;
}

}  // namespace AppSetup
