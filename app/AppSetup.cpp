#include "app/AppSetup.h"

#include "app/LinkRelay.h"

#include "Classes/account/KRAccountHooks.h"
#include "Classes/chat/KRChatImageBubbleView.h"
#include "Classes/account/KRUserInfo+Refresh.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/chat/UIInputToolbar.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/OMUserInfo.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRPushManager.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/media/KRAssetsPickerController.h"
#include "Classes/media/KRCameraContainerViewController.h"
#include "Classes/media/KRCameraSegueViewController.h"
#include "Classes/media/UIImageView+KRFullImageViewer.h"
#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/memories/KRAllMemoryViewController.h"
#include "Classes/memories/KRMemoryHooks.h"
#include "Classes/notes/KRCoverView.h"
#include "Classes/notes/KRDraftViewController.h"
#include "Classes/notes/KREmotionView.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/settings/KRFeedBackViewController.h"
#include "Classes/settings/KRSettingsHooks.h"
#include "Classes/shell/KRAppConfiguration.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/KRLogger.h"
#include "Classes/shell/Tools.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Screen.h"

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

  // A chat picture opens the full-screen viewer on its full-size address.
  KRChatImageBubbleView::setImageViewerInstaller([](const std::shared_ptr<ui::ImageView>& view, const QUrl& url) {
    UIImageView_KRFullImageViewer::setupImageViewerWithImageURL(view, url);
  });
  // Settings pages: the login screen's feedback is the conversation in its from-start form.
  KRAccountHooks::setFeedbackScreen([] { return std::make_shared<KRFeedBackViewController>(true); });

  // The feed cover's shortcuts open the memories and the album on the feed's stack.
  KRCoverView::setShortcutOpener([](int tag, KRCoverView&) {
    const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
    const auto nav = tabs.empty() ? nullptr : std::dynamic_pointer_cast<ui::NavigationController>(tabs.front());
    if (!nav) return;
    if (tag == 0) nav->pushViewController(std::make_shared<KRAllMemoryViewController>(), true);
    if (tag == 2) nav->pushViewController(std::make_shared<KRAlbumViewController>(), true);
  });

  // A memory row or search result opens the note's detail.
  KRMemoryHooks memories = KRMemoryHooks::get();
  memories.noteDetail = [](const std::shared_ptr<KRRestNote>& note) -> ui::ViewController::Ptr {
    return note ? KRNoteDetailViewController::initWithNoteId(note->id()) : nullptr;
  };
  memories.noteDetailWithId = [](const QString& noteId) -> ui::ViewController::Ptr {
    return KRNoteDetailViewController::initWithNoteId(QJsonValue(noteId));
  };
  KRMemoryHooks::set(std::move(memories));

  // The chat's input bar shows the composer's emoticon keyboard, reporting through the bar.
  UIInputToolbar::setEmotionViewFactory([](UIInputToolbar& bar) -> ui::View::Ptr {
    const auto keyboard = KREmotionView::initWithFrame({0, 0, ui::Screen::mainScreen().bounds().width(),
                                                        KREmotionView::kHeight});
    std::weak_ptr<UIInputToolbar> weak = std::static_pointer_cast<UIInputToolbar>(bar.sharedView());
    KREmotionView::Callbacks callbacks;
    callbacks.insert = [weak](const QString& token) {
      if (const auto b = weak.lock()) b->emotionWithString(token);
    };
    callbacks.deleteBackward = [weak] {
      if (const auto b = weak.lock()) b->emotionWithString(QStringLiteral("del"));
    };
    callbacks.sticker = [weak](const QString& package, int index) {
      if (const auto b = weak.lock()) b->emotionWithPackage(package, index);
    };
    callbacks.send = [weak] {
      if (const auto b = weak.lock()) b->emotionDidSend();
    };
    keyboard->setCallbacks(std::move(callbacks));
    keyboard->setShowEmotionMenu(true);
    keyboard->setShowSendButton(true);
    return keyboard;
  });

  // The settings' drafts row opens the drafts box; web pages that the settings and the community open go to the
  // in-app browser.
  KRSettingsHooks settings = KRSettingsHooks::get();
  settings.makeDraftBox = [] { return std::make_shared<KRDraftViewController>(); };
  settings.makeWebPage = [](const QString& url, const QString& title) -> ui::ViewController::Ptr {
    auto page = std::make_shared<KRWebViewController>(url);
    if (!title.isEmpty()) page->setTitle(title);
    return page;
  };
  KRSettingsHooks::set(std::move(settings));
  OMCommunityScreens::hooks().openWebPage = [](const OMCommunityScreens::Nav& nav, const QUrl& url,
                                               const QString& title) {
    if (!nav || !url.isValid()) return false;
    auto page = std::make_shared<KRWebViewController>(url.toString());
    if (!title.isEmpty()) page->setTitle(title);
    nav->pushViewController(page, true);
    return true;
  };

  // The chat logs in as soon as a profile refresh brings its password (right after a sign-in), not a tick later.
  KRUserInfo_Refresh::setChatLoginHandler([] { KRChatManager::shareInstance()->loginUser(); });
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
