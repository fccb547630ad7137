#include "app/AppSetup.h"

#include "app/AppEnvironment.h"
#include "app/LinkRelay.h"

#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/account/KROfficialWeibo.h"
#include "Classes/account/KRUserInfo+Refresh.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/chat/dates/KRDatingViewController.h"
#include "Classes/community/groves/OMGroveViewController.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/community/trees/OMBudViewController.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRSunshineBoyViewController.h"
#include "Classes/discover/KRWebPageScreens.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/discover/services/KRPushManager.h"
#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/memories/KRAllMemoryViewController.h"
#include "Classes/notes/KRCoverView.h"
#include "Classes/notes/KRDraftViewController.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/notes/KRQRViewController.h"
#include "Classes/settings/KRFeedBackViewController.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRBaseNavController.h"
#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Classes/shell/widgets/KRShareActionSheet.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRCamera/KRCameraContainerViewController.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"
#include "Platform/UI/Controllers/AlertView.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Net/ImageDownloader.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Photos/AssetRepresentation.h"

#include <QHostAddress>
#include <QJsonObject>

#include <algorithm>
#include <optional>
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

// A web page's picture request: the picked photos' file bytes, or the square crop as JPEG; nothing when closed.
class PickerToPage final : public KRAssetsPickerControllerDelegate {
 public:
  using Done = std::function<void(std::optional<std::vector<QByteArray>>)>;
  explicit PickerToPage(Done done) : done_(std::move(done)) {}
  void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker, const KRAssetList& assets) override {
    std::vector<QByteArray> pictures;
    for (const auto& asset : assets) {
      const auto file = asset ? asset->defaultRepresentation() : nullptr;
      if (!file) continue;
      QByteArray bytes(static_cast<qsizetype>(file->size()), Qt::Uninitialized);
      fnd::Error error;
      bytes.resize(static_cast<qsizetype>(std::max(0LL, file->getBytes(bytes.data(), 0, file->size(), &error))));
      pictures.push_back(std::move(bytes));
    }
    picker.finishAnimated();
    answer(std::move(pictures));
  }
  void assetsPickerControllerDidCancel(KRAssetsPickerController& picker) override {
    picker.finishAnimated();
    answer(std::nullopt);
  }
  void assetsPickerControllerDidFinishPickerCropImage(KRAssetsPickerController& picker, const ui::Image::Ptr& image) override {
    picker.finishAnimated();
    answer(image ? std::optional(std::vector<QByteArray>{image->jpegData(0.8)}) : std::nullopt);
  }

 private:
  void answer(std::optional<std::vector<QByteArray>> pictures) {
    if (auto done = std::exchange(done_, nullptr)) done(std::move(pictures));
  }
  Done done_;
};

// The screen the user sees, as the message centre's routing needs to know it.
KRMessageCenterHooks::TopScreen topScreenForRouting() {
  using Kind = KRMessageCenterHooks::TopScreen::Kind;
  const auto shown = KRAppDelegate::topVC();
  const auto idText = [](const QJsonValue& id) { return NSString_Extension::decimalID(id).value_or(QString()); };
  if (std::dynamic_pointer_cast<KRPasscodeViewController>(shown)) return {Kind::Passcode, {}};
  if (std::dynamic_pointer_cast<KRChatViewController>(shown)) return {Kind::Chat, {}};
  if (std::dynamic_pointer_cast<KRNoteDetailViewController>(shown)) return {Kind::NoteDetail, {}};
  if (const auto page = std::dynamic_pointer_cast<KRWebViewController>(shown)) return {Kind::WebPage, page->url()};
  if (const auto tree = std::dynamic_pointer_cast<OMTreeViewController>(shown)) return {Kind::Tree, idText(tree->tree_id())};
  if (const auto bud = std::dynamic_pointer_cast<OMBudViewController>(shown)) return {Kind::Bud, idText(bud->bud_id())};
  if (const auto grove = std::dynamic_pointer_cast<OMGroveViewController>(shown)) {
    return {Kind::Grove, idText(grove->grove_id())};
  }
  return {};
}

// Screens a payload opens go onto the selected tab's stack, whatever is presented over it.
bool pushOnSelectedTab(const ui::ViewController::Ptr& screen) {
  const auto nav = std::dynamic_pointer_cast<KRBaseNavController>(KRDrawerManager::shareManager()->currentViewController());
  if (!nav || !screen) return false;
  nav->pushViewController(screen, true);
  return true;
}

// What the message centre asks of the screens around it.
void installMessageCenterHooks() {
  KRMessageCenterHooks hooks;
  hooks.topScreen = topScreenForRouting;
  hooks.showChat = [] { KRChatManager::shareInstance()->showChatVC(); };
  hooks.openDailyCompanion = [] { return pushOnSelectedTab(std::make_shared<KRSunshineBoyViewController>()); };
  hooks.openMall = [] { return pushOnSelectedTab(std::make_shared<KRBookViewController>()); };
  hooks.openNoteDetail = [](const QString& noteId) {
    return pushOnSelectedTab(KRNoteDetailViewController::initWithNoteId(QJsonValue(noteId)));
  };
  hooks.openComposer = [](const QString& text) {
    KRDrawerManager::shareManager()->openCreationUIWithType(1, {{QStringLiteral("text"), text}});
  };
  hooks.showNotice = [](const QString& message, bool withLink, std::function<void(bool openLink)> done) {
    const QStringList others = withLink ? QStringList{QStringLiteral("去看看")} : QStringList{};
    auto alert = std::make_shared<ui::AlertView>(QStringLiteral("通知"), message, QStringLiteral("确定"), others);
    UIView_Extension::showWithCompletionHandler(alert, [done = std::move(done)](int index) {
      if (done) done(index == 1);
    });
  };
  hooks.refreshBadge = [] { KRDrawerManager::shareManager()->refreshBadge(); };
  hooks.chatUnreadCount = [] { return KRChatManager::shareInstance()->unreadMessageCount(); };
  hooks.communityUserValid = [] { return OMUserInfo::shareInfo()->isValidity(); };
  hooks.fetchCommunityMessages = [](const QJsonObject& parameters,
                                    std::function<void(std::optional<QJsonValue> data)> done) {
    OMHttpApi::apiMessageWithData(parameters)->requestWithSuccess(
        [done](const QJsonValue& data) { done(data); },
        [done](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { done(std::nullopt); });
  };
  KRMessageCenter::setHooks(std::move(hooks));
}

QString socialPlatformOf(const QString& shareKey) {
  if (shareKey == KRShareWeiboKey) return clients::kSocialPlatformSina;
  if (shareKey == KRShareQQKey) return clients::kSocialPlatformQQ;
  if (shareKey == KRShareQZoneKey) return clients::kSocialPlatformQZone;
  if (shareKey == KRShareWeixinTimelineKey) return clients::kSocialPlatformWechatTimeline;
  if (shareKey == KRShareWeixinSessionKey) return clients::kSocialPlatformWechatSession;
  return {};
}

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
  installMessageCenterHooks();
}

void installScreenHooks() {
  KRDrawerHooks drawer = KRDrawerManager::hooks();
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

  // What a service page asks through the browser's bridge: the share sheet and the sharing client, the composer,
  // the album picker and the QR scanner. Pushes of the companion page, the mall and a note's comments open theirs.
  KRWebViewController::setDefaultBridgeHooks([](KRWebViewController& browser, KRWebBridge::Hooks& hooks) {
    std::weak_ptr<KRWebViewController> weak = std::static_pointer_cast<KRWebViewController>(browser.sharedController());
    hooks.chooseShareTarget = [](const QStringList& keys, std::function<void(std::optional<QString>)> chosen) {
      const auto sheet = KRShareActionSheet::initWithTitle(QStringLiteral("分享"), keys);
      if (!sheet) return;
      sheet->showWithCompletionHandlerKey([chosen = std::move(chosen)](const QString& key) { chosen(key); });
    };
    hooks.share = [weak](const QString& key, const QJsonObject& args, std::function<void(QString)> done) {
      const QString platform = socialPlatformOf(key);
      const auto self = weak.lock();
      if (platform.isEmpty() || !self) return;
      clients::SocialShareContent content;
      content.text = args.value(QStringLiteral("content")).toString();
      const bool microblog = platform == clients::kSocialPlatformSina;
      const auto post = [weak, platform, microblog, done](const clients::SocialShareContent& ready) {
        const auto shown = weak.lock();
        if (!shown) return;
        clients::SocialClient::shared().share(platform, ready, shown, [done, microblog](const clients::SocialResponse& r) {
          if (r.succeeded()) {
            done(QString());
          } else if (microblog) {
            done(QStringLiteral("error code:%1").arg(r.error ? r.error->localizedDescription() : QString()));
          } else {
            done(QStringLiteral("error code:%1").arg(r.responseCode));
          }
        });
      };
      if (microblog) {
        // A page that asks to follow the official account gets the follow and the recommendation post first.
        if (args.contains(QStringLiteral("follow"))) KROfficialWeibo::followOfficalWeiboWithPost(true);
        content.imageURL = args.value(QStringLiteral("imgUrl")).toString();
        post(content);
        return;
      }
      const QString title = args.value(QStringLiteral("title")).toString();
      clients::SocialClient::shared().setShareLink(platform, args.value(QStringLiteral("url")).toString(),
                                                   title.isEmpty() ? QStringLiteral("云笺集") : title);
      // The page's picture when it loads, else the application's icon.
      const QUrl picture(args.value(QStringLiteral("imgUrl")).toString());
      if (picture.isEmpty()) {
        content.image = ui::Image::named(QStringLiteral("appicon"));
        post(content);
        return;
      }
      net::ImageDownloader::sharedDownloader()->downloadImageWithURL(
          picture, 0, {},
          [post, content](const ui::Image::Ptr& image, const std::optional<fnd::Error>&, net::ImageCacheType) mutable {
            content.image = image ? image : ui::Image::named(QStringLiteral("appicon"));
            post(content);
          });
    };
    hooks.openNoteComposer = [](const QString& text, const QString& title) {
      auto note = std::make_shared<KRRestNote>();
      auto content = std::make_shared<KRRestText>();
      content->setContent(text);
      note->setResource({content});
      auto composer = std::make_shared<KRCreateNoteViewController>(note);
      std::weak_ptr<KRCreateNoteViewController> shown = composer;
      // The composer names itself when its view loads; the page's title goes over that.
      KRDrawerManager::shareManager()->presentComposer(composer, true, [shown, title] {
        const auto c = shown.lock();
        if (!c || title.isEmpty()) return;
        if (c->titleView()) c->titleView()->setTitle(title);
        c->setTitle(title);
      });
    };
    hooks.postNote = [](const QJsonObject& args, std::function<void(bool)> done) {
      auto note = std::make_shared<KRRestNote>();
      note->setLocation(QString());
      note->setLocation_name(QString());
      note->setEvent_happen_datetime(fnd::Clock::now());
      const QString text = args.value(QStringLiteral("text")).toString();
      const QJsonValue pictures = args.value(QStringLiteral("pictures"));
      std::vector<std::shared_ptr<KRRestResource>> resources;
      if (!pictures.isUndefined() && !pictures.isNull()) {
        note->setResource_type(5);
        for (const QJsonValue& entry : pictures.toArray()) {
          const QJsonObject picture = entry.toObject();
          auto image = std::make_shared<KRRestImage>();
          image->setHost(picture.value(QStringLiteral("host")));
          image->setPath(picture.value(QStringLiteral("path")));
          image->setWidth(picture.value(QStringLiteral("width")));
          image->setHeight(picture.value(QStringLiteral("height")));
          image->setDesc(text);
          resources.push_back(image);
        }
      } else {
        note->setResource_type(1);
        auto content = std::make_shared<KRRestText>();
        content->setContent(text);
        resources.push_back(content);
      }
      note->setResource(resources);
      KRDrawerManager::shareManager()->postReadyNote(note, std::move(done));
    };
    hooks.openQRScanner = [weak] {
      const auto self = weak.lock();
      if (const auto nav = self ? self->navigationController() : nullptr) {
        nav->pushViewController(std::make_shared<KRQRViewController>(), true);
      }
    };
    hooks.pickPictures = [weak](int maxCount, bool crop, PickerToPage::Done done) {
      const auto self = weak.lock();
      if (!self) return;
      const auto picker = KRAssetsPickerController::create(KRAssetList{});
      picker->setShowHDButton(true);
      picker->setAssetsFilter(ui::AssetsFilter::AllPhotos);
      if (crop) {
        picker->setMode(KRAssetsPickerModeCrop);
      } else if (maxCount > 0) {
        picker->setMaximumNumberOfSelection(maxCount);
      }
      auto delegate = std::make_shared<PickerToPage>(std::move(done));
      picker->setPickerDelegate(delegate);
      keepWhileShown(picker, std::move(delegate));
      self->presentViewController(picker, true);
    };
  });
  // The chat logs in as soon as a profile refresh brings its password (right after a sign-in), not a tick later.
  KRUserInfo_Refresh::setChatLoginHandler([] { KRChatManager::shareInstance()->loginUser(); });
}

void wire(const std::shared_ptr<KRAppDelegate>& delegate) {
  AppEnvironment::install();
  installAppHooks(delegate);
  installScreenHooks();
  configureChatServer();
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
