/*
 * Takes the application from launch to termination and decides which root the window shows: the
 * start pages, the main interface, or the unlock screen when the account is locked. Launch
 * restores the account, sets up the clients and picks the root; switchToStart and switchToMainWith
 * later swap the two interfaces and the account state with them. Notifications meet in
 * handleRemoteNotification, which keeps a payload in pushUserInfo_ while the unlock screen is on
 * top; the unlock paths take it out and post it. unlockRoot_ tells a lock that is the root from
 * one presented over a running interface.
 */
#include "Classes/shell/KRAppDelegate.h"

#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/Http/community/OMHttpClient.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRLoginViewController.h"
#include "Classes/account/KRPendingSignOut.h"
#include "Classes/account/KRRegisterInviteViewController.h"
#include "Classes/account/KRRegisterViewController.h"
#include "Classes/account/KRStartViewController.h"
#include "Classes/account/KRUserInfo+Refresh.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/community/main/OMMainViewController.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/discover/KRDiscoverViewController.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/notes/helpers/KREmotionManager.h"
#include "Classes/settings/KRSettingViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/KRStartManager.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/NSString+Encryption.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/helpers/NSString+JSON.h"
#include "Classes/shell/helpers/NSString+MacString.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"

#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Libraries/NavProgress/UINavigationController+NavProgress.h"
#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/Payment/PaymentClient.h"
#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/Zip.h"
#include "Platform/Net/HttpOperation.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/Net/ImageDownloader.h"
#include "Platform/Net/URLRequest.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"
#include "Platform/UI/Widgets/ProgressStrip.h"

#include <QJsonObject>
#include <QUrlQuery>

#include <optional>
#include <utility>

namespace {

void analyticsEvent(const QString& name, const QString& label = {}) {
  clients::AnalyticsClient::shared().event(name, label);
}

QString configured(const QString& section, const QString& key) { return KRAppConfiguration::string(section, key); }

void postRefresh(const QString& name, int type) {
  fnd::NotificationCenter::defaultCenter().post(
      NSNotification_KRNotification::notificationWithName(name, KRRefreshOperationReload, type));
}

// Tests the class only, so a passcode screen in any mode counts, and a null controller gives
// false. handleRemoteNotification needs the narrower test and checks the screen's action as well.
bool isUnlockScreen(const ui::ViewController::Ptr& controller) {
  return std::dynamic_pointer_cast<KRPasscodeViewController>(controller) != nullptr;
}

// What a notification routes: the JSON text wrapped under "payload" when there is one, else the whole payload;
// nothing when the wrapped text does not parse (rather than an empty record).
std::optional<QVariantMap> routablePayload(const QVariantMap& userInfo) {
  const QVariant inner = userInfo.value(QStringLiteral("payload"));
  // No "payload" key means the map is already the record: {"type": 3} comes back as it is, while
  // {"payload": "{\"type\": 3}"} comes back as the parsed inner map.
  if (!inner.isValid()) return userInfo;
  if (const auto parsed = NSString_JSON::toDicationary(inner.toString())) return parsed->toVariantMap();
  return std::nullopt;
}

}  // namespace

// Null while the application has no delegate or has one of another class. The root switches start
// from here and check for that.
std::shared_ptr<KRAppDelegate> KRAppDelegate::current() {
  return std::dynamic_pointer_cast<KRAppDelegate>(fnd::Application::sharedApplication()->delegate());
}

// Fallbacks for settings that were not stored yet; launchEnv registers them. The two service hosts
// default to the first entry of each client's list, and value(0) gives an empty string rather than
// failing if a list is empty. "everShowIntroPage" must start as false, or showIntro would skip the
// intro on a new install.
QVariantMap KRAppDelegate::registeredDefaults() {
  const QStringList coupleHosts = KRHttpClient::domainArray();
  const QStringList communityHosts = OMHttpClient::domainArray();
  return {
      {QStringLiteral("everFullImageViewerLoadData"), false},
      {QStringLiteral("everOmelaGrovePlantTree"), false},
      {QStringLiteral("everVedioRecordLoadLocalData"), false},
      {QStringLiteral("everCompeleteVideoRec"), false},
      {QStringLiteral("everShowIntroPage"), false},
      {QStringLiteral("everCreateChatDating"), false},
      {QStringLiteral("everNoteCreateTips"), false},
      {QStringLiteral("lastLoginEmail"), QString()},
      {QStringLiteral("kQuoteSwitch"), true},
      {QStringLiteral("kSoundEffectSwitch"), true},
      {QStringLiteral("kSunshineBoySwitch"), true},
      {QStringLiteral("kBackgroundURL"), QString()},
      {QStringLiteral("kKRServiceEnvironment"), coupleHosts.value(0)},
      {QStringLiteral("kOMServiceEnvironment"), communityHosts.value(0)},
      {QStringLiteral("kCreateNoteTips"), QStringLiteral("在这里记录我们的点点滴滴")},
      {QStringLiteral("kThemeName"), QStringLiteral("default")},
  };
}

// Launch road.

bool KRAppDelegate::didFinishLaunchingWithOptions(fnd::Application& application, const QVariantMap& launchOptions) {
  launchLogger();
  const auto user = KRUserInfo::shareInfo();
  // The account has to be back from disk before anything below asks about it: the pending sign-out
  // check, the validity test and the lock test all read this object.
  user->unarchiveFromDisk();
  // The lock's sign-out began and the program died before the account was cleared: it is gone all the same,
  // before anything (a profile refresh, say) could bring its state back.
  if (KRPendingSignOut::isPendingFor(*user)) user->clear();
  KRLOG(8, "UI", "login user %1", user->description().value_or(QString()));
  OMUserInfo::shareInfo()->unarchiveFromDisk();
  // The community user carries no secret; the couple's account state above prints its own as "***".
  const auto omela = OMUserInfo::shareInfo()->user();
  KRLOG(8, "UI", "login omela user %1",
        omela ? omela->description().value_or(QStringLiteral("<OMRestUser>")) : QStringLiteral("(null)"));
  analyticsEvent(QStringLiteral("4_app_opened"));
  // The chat client is registered in here, so this comes before the loginUser and logoutUser calls
  // further down.
  launchEnv(application, launchOptions);
  // Takes up a sign-out recorded in an earlier run. logout() makes the same call right after
  // recording one.
  KRPendingSignOut::resume();

  if (!window_) window_ = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
  window_->makeKeyAndVisible();

  // Three outcomes: a valid account with a lock gets the unlock screen as root, a valid one
  // without a lock gets the main interface, and anything else gets the start pages with the chat
  // and community accounts signed out.
  if (user->isValidity()) {
    user->setSessionStatus(KRSessionStatus::SignedIn);
    KRChatManager::shareInstance()->loginUser();
    if (user->shouldBeLocked()) {
      // The notification the user opened is routed once the right passcode is in, read as a live one is.
      const QVariant payload = launchOptions.value(fnd::Application::kLaunchOptionsRemoteNotificationKey);
      // A payload whose wrapped text does not parse becomes an empty map, which
      // showMainAfterUnlock treats as nothing waiting.
      if (payload.isValid()) pushUserInfo_ = routablePayload(payload.toMap()).value_or(QVariantMap());
      // Kept in unlockRoot_ as well as in the window: lockIsRoot compares the two, and that
      // decides whether a right passcode replaces the root or dismisses a presented screen.
      unlockRoot_ = KRNavManager::shareInstance()->createNavControllerWithRootController(makeUnlockScreen());
      window_->setRootViewController(unlockRoot_);
      // The main interface, the start-up picture and the intro are not made on this path;
      // showMainAfterUnlock does all three once the passcode is right.
      return true;
    }
    window_->setRootViewController(launchMainUIWithOptions(launchOptions));
    const QVariant payload = launchOptions.value(fnd::Application::kLaunchOptionsRemoteNotificationKey);
    // Routed only after the root is set, because the handler looks for the top screen through the
    // window's root.
    if (payload.isValid()) didReceiveRemoteNotification(application, payload.toMap());
    // Both calls put their views on the current root's view, so they must follow
    // setRootViewController; without a root they show nothing.
    showStartup();
    showIntro();
  } else {
    user->setSessionStatus(KRSessionStatus::SignedOut);
    KRChatManager::shareInstance()->logoutUser();
    OMUserInfo::shareInfo()->clear();
    window_->setRootViewController(launchStartUIWithOptions(launchOptions));
    showStartup();
    showIntro();
  }
  return true;
}

void KRAppDelegate::launchLogger() {
  const auto logger = KRLogger::instance();
  logger->setLevel(kLoggerLevel);
  logger->openExceptionCatch();
  logger->uploadLog();
}

void KRAppDelegate::launchEnv(fnd::Application& application, const QVariantMap& options) {
  (void)options;
  // The SDK is registered before the chat manager is first touched on the next line.
  registerChatClient();
  (void)KRChatManager::shareInstance();
  launchNetwork();
  launchPush(application);
  launchDataAnalyze();
  // Stickers are first needed in a composer, never in the first frame.
  application.afterFirstFrame([weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->launchExpression();
  });

  const auto defaults = fnd::UserDefaults::standardUserDefaults();
  defaults->registerDefaults(registeredDefaults());
  defaults->synchronize();
  ui::StatusBar::shared().setStyle(ui::StatusBarStyle::Default);
  ui::StatusBar::shared().setHidden(false);

  // What earlier pieces of the shell left for start-up.
  UINavigationController_NavProgress::setDefaultTintColorProvider([] {
    // Passed as a function, so the colour is looked up in the skin when it is asked for instead of
    // being fixed at launch. A skin without the key gives a default colour.
    return KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kGenderReverseColor")).value_or(ui::Color());
  });
  UINavigationController_NavProgress::forgetTemporaryTitle();
}

// The app key and the push certificate must come from the same side, so both hang on one test. It
// is a case-sensitive prefix test: a host starting "dev" gets dev_app_key with korrin_dev, while
// one like "api-dev" gets the ordinary pair.
KRAppDelegate::ChatRegistration KRAppDelegate::chatRegistrationFor(const QString& coupleServiceHost) {
  // The development service has a chat application of its own.
  const bool development = coupleServiceHost.startsWith(QLatin1String("dev"));
  return {configured(QStringLiteral("chat"), development ? QStringLiteral("dev_app_key") : QStringLiteral("app_key")),
          development ? QStringLiteral("korrin_dev") : QStringLiteral("korrin")};
}

void KRAppDelegate::registerChatClient() {
  const auto registration = chatRegistrationFor(KRHttpClient::client_API()->domain());
  const auto client = clients::IMClient::sharedClient();
  // Registration goes first; the launch event is then reported to a client that knows its key.
  client->registerSDK(registration.appKey, registration.certificateName);
  client->applicationEvent(clients::IMApplicationEvent::DidFinishLaunching);
}

void KRAppDelegate::launchNetwork() {
  KRHttpClient::client_API()->registerErrorHandler(KRApiError::handlerClass());
}

void KRAppDelegate::launchPush(fnd::Application& application) {
  application.registerForRemoteNotificationTypes(fnd::RemoteNotificationTypeBadge | fnd::RemoteNotificationTypeSound |
                                                 fnd::RemoteNotificationTypeAlert);
  const auto push = KRPushManager::shareInstance();
  // The delegate is set before the SDK starts, so a payload delivered during the start still
  // reaches pushManagerDidRecevied.
  push->setDelegate(shared_from_this());
  push->startSdk();
}

void KRAppDelegate::launchDataAnalyze() {
  const QString social = QStringLiteral("social");
  clients::AnalyticsSettings settings;
  settings.appKey = configured(QStringLiteral("analytics"), QStringLiteral("app_key"));
  auto& analytics = clients::AnalyticsClient::shared();
  analytics.start(settings, 0, {});

  clients::SocialKeys keys;
  // One key serves three users: analytics, the social client and the install tracking request.
  keys.appKey = settings.appKey;
  keys.wechatAppId = configured(social, QStringLiteral("wechat_app_id"));
  keys.wechatAppSecret = configured(social, QStringLiteral("wechat_app_secret"));
  keys.wechatURL = configured(social, QStringLiteral("site_url"));
  keys.qqAppId = configured(social, QStringLiteral("qq_app_id"));
  keys.qqAppKey = configured(social, QStringLiteral("qq_app_key"));
  keys.qqURL = keys.wechatURL;
  keys.qqWebLogin = true;
  keys.weiboRedirectURL = configured(social, QStringLiteral("weibo_redirect_url"));
  const QString official = configured(social, QStringLiteral("official_weibo"));
  // The account to follow is entered only when configured, so the map never carries an empty name.
  if (!official.isEmpty()) keys.followAccounts.insert(QStringLiteral("sina"), official);
  clients::SocialClient::shared().setKeys(std::move(keys));
  // No vendor application runs here: the configuration says which are "installed" and who signs in through them.
  const QJsonValue script = KRAppConfiguration::value(social, QStringLiteral("script"));
  if (script.isObject()) clients::SocialClient::shared().applyScript(script.toObject());

  analytics.setAppVersion(Tools::appVersion());
  analytics.updateOnlineConfig();
  // Deferred past the first frame to keep the request out of start-up. The key is copied into the
  // closure because settings is gone by the time it runs.
  fnd::Application::sharedApplication()->afterFirstFrame([appKey = settings.appKey] { sendInstallTracking(appKey); });
}

void KRAppDelegate::sendInstallTracking(const QString& appKey) {
  // The vendor's tracking host comes from the configuration; without one nothing is sent.
  const QString host = configured(QStringLiteral("analytics"), QStringLiteral("tracking_host"));
  if (host.isEmpty() || appKey.isEmpty()) return;
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(host);
  url.setPath(QStringLiteral("/ping/%1/").arg(appKey));
  QUrlQuery query;
  // QUrlQuery reads percent escapes in a value as escapes, so the free-text device name is encoded
  // first: "A&B" goes in as "A%26B" and stays one item.
  query.addQueryItem(QStringLiteral("devicename"), QString::fromLatin1(QUrl::toPercentEncoding(fnd::Device::name())));
  query.addQueryItem(QStringLiteral("mac"), NSString_MacString::macString().value_or(QString()));
  query.addQueryItem(QStringLiteral("idfa"), NSString_MacString::idfaString());
  query.addQueryItem(QStringLiteral("idfv"), NSString_MacString::idfvString());
  url.setQuery(query);
  if (!url.isValid()) return;
  // Fire and forget: the answer is not read.
  net::HttpOperation::make(net::URLRequest(url))->start();
}

// Unpacks the bundled sticker packages into the expression folder, one folder per package. The
// presence of conf.json marks a package as done, so later launches only check for that file. A
// package with no zip in the bundle is passed over.
void KRAppDelegate::launchExpression() {
  const QString root = Tools::expressionPath();
  const auto bundle = fnd::Bundle::mainBundle();
  for (const QString& package : KREmotionManager::shareManager()->getExpressionPackage()) {
    const QString folder = root + u'/' + package;
    if (fnd::FileManager::fileExists(folder + QStringLiteral("/conf.json"))) continue;
    // A package that does not unpack stays without conf.json and is tried again at the next launch.
    if (const auto archive = bundle.pathForResource(package, QStringLiteral("zip"))) {
      fnd::Zip::unzipFile(*archive, folder);
    }
  }
}

// The two interfaces.

ui::ViewController::Ptr KRAppDelegate::launchMainUIWithOptions(const QVariantMap& options) {
  const auto drawer = KRDrawerManager::shareManager();
  // Building happens only while the drawer holds no controllers; otherwise the existing menu is
  // handed back and none of the steps below are repeated, including the chat manager's run().
  if (!drawer->realViewControllers().empty()) return drawer->menuViewController();
  drawer->setRealViewControllers({std::make_shared<KRFeedViewController>(), std::make_shared<OMMainViewController>(),
                                  std::make_shared<KRDiscoverViewController>(),
                                  std::make_shared<KRSettingViewController>()});
  ui::StatusBar::shared().setStyle(ui::StatusBarStyle::LightContent, true);
  // Applies only when the interface is built directly from a launch by notification. After a lock,
  // showMainAfterUnlock passes empty options and local notifications are left alone.
  if (options.contains(fnd::Application::kLaunchOptionsRemoteNotificationKey)) {
    fnd::Application::sharedApplication()->cancelAllLocalNotifications();
  }
  KRChatManager::shareInstance()->run();
  return drawer->menuViewController();
}

ui::ViewController::Ptr KRAppDelegate::launchStartUIWithOptions(const QVariantMap& options) {
  (void)options;
  const auto start = KRStartManager::shareManager();
  // The pages are made once and then reused. Callers rely on this: logout, switchToStart and
  // switchToMainWith call this function to get the start root and compare it with the window's
  // root, which only works if the same controller comes back. The first such call also builds the
  // pages and changes the status bar style.
  if (!start->realViewControllers().empty()) return start->startViewController();
  // The order matters: switchToStart selects index 1 after a sign-out, which is the login page
  // here. Moving an entry changes where a signed-out user lands.
  const ui::ViewController::Ptr pages[] = {std::make_shared<KRStartViewController>(),
                                           std::make_shared<KRLoginViewController>(),
                                           std::make_shared<KRRegisterViewController>()};
  std::vector<ui::ViewController::Ptr> navs;
  for (const auto& page : pages) navs.push_back(KRNavManager::shareInstance()->createNavControllerWithRootController(page));
  start->setRealViewControllers(std::move(navs));
  ui::StatusBar::shared().setStyle(ui::StatusBarStyle::Default, true);
  return start->startViewController();
}

// Start-up picture and intro.

namespace {

// Written by refreshStartupRecord and read by showStartup; it holds the service's record, while
// the picture itself lies in the image cache.
const QString kAdImageKey = QStringLiteral("adimage");
// The same name as in registeredDefaults; introDidFinish sets it to true.
const QString kIntroSeenKey = QStringLiteral("everShowIntroPage");

// Only web addresses are fetched: the record comes from the service.
std::optional<QUrl> webAddress(const QString& text) {
  // Strict parsing refuses a malformed address instead of repairing it. An ftp or file address, a
  // bare path and an empty text all give nothing.
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return std::nullopt;
  }
  return url;
}

// Prepares the picture for a later launch: the one shown in this run was read from the stored
// record before this request is sent.
void refreshStartupRecord() {
  KRHttpApi::apiAdImageWithData({})->requestWithSuccess(
      [](const QJsonValue& data) {
        const QJsonObject startup = data.toObject().value(QStringLiteral("startup")).toObject();
        const QString address = startup.value(QStringLiteral("image")).toString();
        // Both outcomes of the download end here. The record and the address are captured by
        // value, because the download finishes after the surrounding block has returned.
        const auto keep = [startup, address](const ui::Image::Ptr& image) {
          const auto defaults = fnd::UserDefaults::standardUserDefaults();
          if (image) {
            // The cache key is the MD5 of the address text; showStartup computes the same key from
            // the stored record, so the two must change together.
            net::ImageCache::sharedImageCache()->storeImage(image, std::nullopt, NSString_Encryption::md5(address));
            defaults->setObject(startup.toVariantMap(), kAdImageKey);
          } else {
            // No stale picture at the next launch.
            defaults->removeObjectForKey(kAdImageKey);
          }
          defaults->synchronize();
        };
        const auto url = webAddress(address);
        // An answer without a usable address, one with no "startup" object for instance, removes
        // the stored record just as a failed download does.
        if (!url) {
          keep(nullptr);
          return;
        }
        net::ImageDownloader::sharedDownloader()->downloadImageWithURL(
            *url, 0, {},
            [keep](const ui::Image::Ptr& image, const std::optional<fnd::Error>&, net::ImageCacheType) { keep(image); });
      },
      // A failed refresh is silent: the central error handler stays out of it.
      [](const fnd::Error&, const std::optional<QJsonValue>&, bool* handled) {
        // A failed request leaves the stored record as it was, unlike a failed download, so the
        // earlier picture may still be shown until it expires.
        if (handled) *handled = true;
      });
}

}  // namespace

// Pages are numbered from 1, and the number picks the images. On a 320 by 568 frame the content is
// 320 by 480 at the top; a progress image of 60 by 10 sits at x 130, y 508, leaving 50 below it;
// the button on the last page spans y 454 to 488.
std::shared_ptr<KRToturialView> KRToturialView::toturialViewWithFrame(const ui::Rect& frame, int index) {
  auto page = std::shared_ptr<KRToturialView>(new KRToturialView(frame));
  page->setBackgroundColor(ui::Color::white());
  const double w = frame.size.width;
  const double h = frame.size.height;
  const auto content = std::make_shared<ui::ImageView>(ui::Rect(0, 0, w, 1.5 * w));
  content->setImage(ui::Image::named(QStringLiteral("toturial_contnet_%1").arg(index)));
  page->addSubview(content);
  const auto progressImage = ui::Image::named(QStringLiteral("toturial_progress_%1").arg(index));
  // A missing progress image counts as zero size, so the layout still works and nothing is drawn
  // for it.
  const ui::Size s = progressImage ? progressImage->size() : ui::Size{};
  const auto progress = std::make_shared<ui::ImageView>(ui::Rect((w - s.width) / 2, h - s.height - 50, s.width, s.height));
  progress->setImage(progressImage);
  page->addSubview(progress);
  // Only the last page gets a button; doneButton() stays null on the others, and showIntro uses
  // that to find the one to wire up.
  if (index == kPageCount) {
    page->doneButton_ = std::make_shared<ui::Button>(ui::Rect((w - 140) / 2, h - 114, 140, 34));
    page->doneButton_->setImage(ui::Image::named(QStringLiteral("toturial_btn_start_normal")), ui::ControlStateNormal);
    page->doneButton_->setImage(ui::Image::named(QStringLiteral("toturial_btn_start_down")),
                                ui::ControlStateHighlighted);
    page->addSubview(page->doneButton_);
  }
  return page;
}

void KRAppDelegate::showStartup() {
  const auto record = fnd::UserDefaults::standardUserDefaults()->dictionaryForKey(kAdImageKey);
  const auto root = window_ ? window_->rootViewController() : nullptr;
  // The picture is shown only from a record that has both fields and expires strictly later than
  // now: with expires 1000, a clock at 999 shows it and one at 1000 does not.
  if (record && root && record->contains(QStringLiteral("image")) && record->contains(QStringLiteral("expires")) &&
      record->value(QStringLiteral("expires")).toLongLong() > static_cast<qint64>(fnd::Clock::now())) {
    const auto host = root->view();
    const QString address = record->value(QStringLiteral("image")).toString();
    auto picture = std::make_shared<ui::ImageView>(host->bounds());
    picture->setUserInteractionEnabled(true);
    // A picture no longer in the cache still holds its place for the moment.
    picture->setImage(net::ImageCache::sharedImageCache()->imageFromDiskCacheForKey(NSString_Encryption::md5(address)));
    picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    host->addSubview(picture);
    std::weak_ptr<ui::ImageView> weak = picture;
    const QString link = record->value(QStringLiteral("url")).toString();
    // The picture owns this recogniser, so the closure holds the picture weakly; a strong
    // reference would keep both alive for good.
    picture->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, link](ui::GestureRecognizer&) {
      if (auto shown = weak.lock()) shown->removeFromSuperview();
      Tools::jumpToURL(fnd::URL::URLWithString(link));
    }));
    fnd::RunLoop::main().postAfter(kStartupPictureSeconds, [weak] {
      // After a tap the host has let go of the picture, its only lasting owner, and there is
      // nothing left to fade.
      if (!weak.lock()) return;
      ui::ViewAnimation::animateWithDuration(
          kStartupPictureFadeSeconds,
          [weak] {
            if (auto shown = weak.lock()) {
              shown->setAlpha(0);
              shown->setTransform(ui::AffineTransform::makeScale(1.5, 1.5));
            }
          },
          [weak](bool) {
            if (auto shown = weak.lock()) shown->removeFromSuperview();
          });
    });
  }
  // Runs whether or not a picture was shown, so an expired or missing record gets replaced.
  fnd::Application::sharedApplication()->afterFirstFrame(refreshStartupRecord);
}

void KRAppDelegate::showIntro() {
  const auto root = window_ ? window_->rootViewController() : nullptr;
  // The flag is set when the intro finishes, not when it appears, so an intro cut short by the
  // program ending is shown again at the next launch.
  if (!root || fnd::UserDefaults::standardUserDefaults()->boolForKey(kIntroSeenKey)) return;
  const auto host = root->view();
  std::vector<ui::View::Ptr> pages;
  std::shared_ptr<ui::Button> done;
  for (int index = 1; index <= KRToturialView::kPageCount; ++index) {
    auto page = KRToturialView::toturialViewWithFrame(host->bounds(), index);
    // Just the last page has a button, so after the loop done holds that one; addTarget below
    // depends on the loop reaching kPageCount.
    if (page->doneButton()) done = page->doneButton();
    pages.push_back(std::move(page));
  }
  // The member keeps the pager alive while it is on screen; introDidFinish lets it go.
  intro_ = std::make_shared<ui::IntroPager>(host->bounds(), std::move(pages));
  intro_->setMotionEffectsEnabled(true);
  intro_->setShowsSkipButtonOnlyOnLastPage(true);
  // The pager's own dots and skip button are hidden because the pages bring their own progress
  // images and start button.
  intro_->pageControl()->setHidden(true);
  intro_->skipButton()->setHidden(true);
  // The button lives inside a page of this pager, so a strong reference in its action would form a
  // cycle.
  std::weak_ptr<ui::IntroPager> weakIntro = intro_;
  done->addTarget(
      [weakIntro](ui::Control&) {
        if (auto intro = weakIntro.lock()) intro->hideWithFadeOutDuration(kIntroFadeSeconds);
      },
      ui::ControlEventTouchUpInside);
  intro_->setDelegate(std::static_pointer_cast<ui::IntroPagerDelegate>(shared_from_this()));
  intro_->showInView(host, 0);
}

void KRAppDelegate::introDidFinish(ui::IntroPager& intro) {
  (void)intro;
  const auto defaults = fnd::UserDefaults::standardUserDefaults();
  defaults->setObject(true, kIntroSeenKey);
  defaults->synchronize();
  // Comes last and drops our hold on the very pager that is calling, so the intro argument must
  // not be used after this.
  intro_.reset();
}

// Life cycle.

void KRAppDelegate::applicationDidEnterBackground(fnd::Application& application) {
  clients::IMClient::sharedClient()->applicationEvent(clients::IMApplicationEvent::DidEnterBackground);
  const auto centre = KRMessageCenter::shareCenter();
  // The badge is set from the message centre's count on the way out, when no screen of ours can
  // show it.
  application.setApplicationIconBadgeNumber(centre->messageCount());
  centre->registerLocalNotification();
}

void KRAppDelegate::applicationWillResignActive(fnd::Application& application) {
  clients::IMClient::sharedClient()->applicationEvent(clients::IMApplicationEvent::WillResignActive);
  (void)application;
  if (!window_ || !window_->rootViewController()) return;
  // Climbs to the topmost presented screen, since a controller that is already presenting cannot
  // present a second one.
  auto top = window_->rootViewController();
  while (auto presented = top->presentedViewController()) top = presented;
  if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(top)) {
    const auto shown = nav->topViewController();
    // A passcode screen already on top, or the launch lock as root, is not covered by another
    // lock. Without this, each loss of focus at the lock would stack one more.
    if (isUnlockScreen(shown) || nav == unlockRoot_) return;
  }
  if (!KRUserInfo::shareInfo()->shouldBeLocked()) return;
  // The lock goes up while the application is leaving the foreground, without animation, so it is
  // already there when the user returns.
  top->presentViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(makeUnlockScreen()),
                             false);
}

void KRAppDelegate::applicationWillEnterForeground(fnd::Application& application) {
  clients::IMClient::sharedClient()->applicationEvent(clients::IMApplicationEvent::WillEnterForeground);
  (void)application;
  analyticsEvent(QStringLiteral("4_theme_showing"),
                 fnd::UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("kThemeName")).value_or(QString()));
  KRDrawerManager::shareManager()->refreshRemoteData();
  // The feed and memory reloads need an account; on the start pages there is nothing to reload.
  if (KRUserInfo::shareInfo()->isValidity()) {
    postRefresh(kKRRefreshFeedNotification, KRRefreshTypeFeedCache);
    postRefresh(kKRRefreshMemoryNotification, KRRefreshTypeMemory);
  }
}

void KRAppDelegate::applicationDidBecomeActive(fnd::Application& application) {
  clients::IMClient::sharedClient()->applicationEvent(clients::IMApplicationEvent::DidBecomeActive);
  clients::SocialClient::shared().applicationDidBecomeActive();
  // At launch the profile and the push alias wait for the first frame (their requests and the push state's write).
  application.afterFirstFrame([weak = weak_from_this()] {
    const auto self = weak.lock();
    if (!self) return;
    KRUserInfo_Refresh::refreshInfoFromNetWork();
    self->refreshPushAlias();
  });
  analyticsEvent(QStringLiteral("4_app_enter_foreground"));
}

void KRAppDelegate::applicationWillTerminate(fnd::Application& application) {
  clients::IMClient::sharedClient()->applicationEvent(clients::IMApplicationEvent::WillTerminate);
  (void)application;
  KRChatManager::shareInstance()->willBecomeLogout();
  KRMessageCenter::shareCenter()->registerLocalNotification();
}

// Push.

void KRAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(fnd::Application& application,
                                                                     const QByteArray& deviceToken) {
  (void)application;
  // Both receivers get the token as lower-case hex: the bytes 0A FF become "0aff".
  const QString token = QString::fromLatin1(deviceToken.toHex());
  clients::IMClient::sharedClient()->bindDeviceToken(token);
  fnd::Console::log(QStringLiteral("deviceToken:%1").arg(token));
  KRPushManager::shareInstance()->setDeviceToken(token);
}

void KRAppDelegate::didFailToRegisterForRemoteNotificationsWithError(fnd::Application& application,
                                                                     const fnd::Error& error) {
  clients::IMClient::sharedClient()->applicationEvent(clients::IMApplicationEvent::DidFailToRegisterForRemoteNotifications);
  (void)application;
  clients::IMClient::sharedClient()->bindDeviceToken(QString());
  fnd::Console::log(
      QStringLiteral("did Fail To Register For Remote Notifications With Error: %1").arg(error.localizedDescription()));
  KRPushManager::shareInstance()->setDeviceToken(QString());
}

void KRAppDelegate::didReceiveRemoteNotification(fnd::Application& application, const QVariantMap& userInfo) {
  clients::IMClient::sharedClient()->applicationEvent(clients::IMApplicationEvent::DidReceiveRemoteNotification);
  // Only a notification that arrives while the application is not active counts as opening it; one
  // received in use is routed without this event.
  if (application.applicationState() != fnd::ApplicationState::Active) {
    analyticsEvent(QStringLiteral("4_app_opened_by_notification"), QStringLiteral("remote"));
  }
  // A wrapped text that does not parse is dropped here, after the chat client and the analytics
  // have been told.
  if (const auto payload = routablePayload(userInfo)) handleRemoteNotification(*payload);
}

void KRAppDelegate::didReceiveLocalNotification(fnd::Application& application,
                                                const fnd::LocalNotification& notification) {
  if (application.applicationState() != fnd::ApplicationState::Active) {
    analyticsEvent(QStringLiteral("4_app_opened_by_notification"), QStringLiteral("local"));
  }
  // A local notification's map is passed on as it stands; the "payload" unwrapping is for remote
  // ones only.
  handleRemoteNotification(notification.userInfo);
}

// An absent payload is ignored, and one that is present is routed without unwrapping.
void KRAppDelegate::pushManagerDidRecevied(const std::optional<QVariantMap>& payload) {
  if (payload) handleRemoteNotification(*payload);
}

void KRAppDelegate::handleRemoteNotification(const QVariantMap& payload) {
  // Only a payload the unlock screen holds back waits for the right passcode; one routed now is done with,
  // or a later unlock would open it again.
  const auto shown = std::dynamic_pointer_cast<KRPasscodeViewController>(topVC());
  // Three things must hold: a passcode screen on top, in unlock mode rather than another one, and
  // a valid account. There is a single slot, so a second notification behind the lock replaces the
  // first.
  if (shown && shown->action() == KRPasscodeActionUnlock && KRUserInfo::shareInfo()->isValidity()) {
    pushUserInfo_ = payload;
  }
  // The message centre hears of every payload that gets here, including one that was just kept for
  // the unlock.
  KRMessageCenter::shareCenter()->handleRemoteNotification(payload);
}

void KRAppDelegate::refreshPushAlias() { KRPushManager::shareInstance()->reportPushInfo(); }

// Inbound links.

bool KRAppDelegate::openURL(fnd::Application& application, const QUrl& url, const QString& sourceApplication,
                            const QVariant& annotation) {
  (void)application;
  (void)sourceApplication;
  (void)annotation;
  // The query is left out of the event, so the text carried by a create link is not sent to
  // analytics.
  analyticsEvent(QStringLiteral("4_open_from_thirdpart"), url.scheme() + url.host() + url.path());
  // Every link first reaches the payment client: a payment held for its return link is answered by it.
  clients::PaymentClient::shared().handleOpenURL(url);
  // A link with host "create" is ours and is reported as handled even if no text in it could be
  // used; for others the social client's answer decides.
  if (url.host() != QLatin1String("create")) return clients::SocialClient::shared().handleOpenURL(url);
  routeCreateLink(url);
  return true;
}

void KRAppDelegate::routeCreateLink(const QUrl& url) {
  // Split while still encoded, so an escaped separator stays inside its value: "text=a%26b&x=1"
  // splits into "text=a%26b" and "x=1", and the first then decodes to "a&b".
  const QString query = url.query(QUrl::FullyEncoded);
  for (const QString& part : query.split(u'&')) {
    const QStringList pieces = part.split(u'=');
    // Exactly one "=" is accepted: "text=a=b" makes three pieces and is skipped. The loop does not
    // stop at the first match, so each usable text part is acted on.
    if (pieces.size() != 2 || pieces[0] != QLatin1String("text")) continue;
    // A value whose escapes do not decode is skipped like a malformed part.
    const auto text = NSString_Extension::decodeFromPercentEscapeString(pieces[1]);
    if (!text) continue;
    const bool feedOnTop = std::dynamic_pointer_cast<KRFeedViewController>(topVC()) != nullptr;
    // The creation screen opens only for a signed-in user with the feed on top. Elsewhere the text
    // goes to the pasteboard with a toast, so it is not lost.
    if (KRUserInfo::shareInfo()->sessionStatus() == KRSessionStatus::SignedIn && feedOnTop) {
      KRDrawerManager::shareManager()->openCreationUIWithType(1, {{QStringLiteral("text"), *text}});
    } else {
      fnd::Pasteboard::generalPasteboard()->setString(*text);
      KRToast::showSuccessWithString(QStringLiteral("文字已复制"));
    }
  }
}

// The unlock screen.

ui::ViewController::Ptr KRAppDelegate::makeUnlockScreen() {
  // The same screen serves as the root at launch and as a presented screen later; the caller wraps
  // it in a navigation controller, and passcodeEntered works out which case it is in.
  const QString passcode = KRUserInfo::shareInfo()->passcode();
  auto screen = std::make_shared<KRPasscodeViewController>(KRPasscodeActionUnlock);
  screen->setDelegate(std::static_pointer_cast<KRPasscodeViewControllerDelegate>(shared_from_this()));
  screen->setPasscode(passcode);
  return screen;
}

void KRAppDelegate::KRPasscodeViewControllerDidEnterPasscode(KRPasscodeViewController& screen) {
  (void)screen;
  passcodeEntered();
}

void KRAppDelegate::KRPasscodeViewControllerDidCancel(KRPasscodeViewController& screen) {
  passcodeCancelled(screen.failedAttempts());
}

bool KRAppDelegate::lockIsRoot() const {
  return window_ && unlockRoot_ && window_->rootViewController() == unlockRoot_;
}

void KRAppDelegate::showMainAfterUnlock() {
  // Checked again because this runs from the run loop after the passcode was accepted, and the
  // root may have changed in between.
  if (!lockIsRoot()) return;
  unlockRoot_.reset();
  window_->setRootViewController(launchMainUIWithOptions({}));
  // What waited behind the lock (the notification the application was opened from, say) came through it.
  const QVariantMap payload = std::exchange(pushUserInfo_, {});
  if (!payload.isEmpty()) {
    fnd::NotificationCenter::defaultCenter().postNotificationName(kKRPasscodeDismissNotification, {}, payload);
  }
  showStartup();
  showIntro();
}

void KRAppDelegate::passcodeEntered() {
  if (lockIsRoot()) {
    // The lock's field is still handling the keystroke that unlocked it: the lock leaves the window (and is
    // freed) once that keystroke is done.
    std::weak_ptr<KRAppDelegate> weak = weak_from_this();
    fnd::RunLoop::main().postAfter(0, [weak] {
      if (const auto self = weak.lock()) self->showMainAfterUnlock();
    });
    return;
  }
  // Finds the controller that presents the topmost screen. If the root presents A and A presents
  // the lock, the first pass moves top to A and the second stops, because the lock presents
  // nothing; A then dismisses the lock and stays itself. With the lock straight on the root, top
  // remains the root.
  auto top = window_ ? window_->rootViewController() : nullptr;
  if (!top) return;
  while (auto presented = top->presentedViewController()) {
    if (!presented->presentedViewController()) break;
    top = presented;
  }
  std::weak_ptr<KRAppDelegate> weak = weak_from_this();
  top->dismissViewControllerAnimated(true, [weak] {
    const auto self = weak.lock();
    if (!self) return;
    // Read once the dismissal has finished, so a payload that came in during the animation is
    // included. The notification is posted even with an empty payload, unlike in
    // showMainAfterUnlock.
    const QVariantMap payload = std::exchange(self->pushUserInfo_, {});
    fnd::NotificationCenter::defaultCenter().postNotificationName(kKRPasscodeDismissNotification, {}, payload);
  });
}

void KRAppDelegate::passcodeCancelled(int failedAttempts) {
  // Beyond the limit the account is signed out without a question; a count equal to the limit
  // still gets the alert.
  if (failedAttempts > kMaxAttemptsBeforeSilentLogout) {
    logout();
    return;
  }
  std::weak_ptr<KRAppDelegate> weak = weak_from_this();
  auto alert = std::make_shared<ui::AlertView>(QStringLiteral("注销"),
                                               QStringLiteral("注销后,您将不再收到推送信息.密码锁也将自动取消."),
                                               QStringLiteral("取消"), QStringList{QStringLiteral("确定")});
  UIView_Extension::showWithCompletionHandler(alert, [weak](int index) {
    // Index 1 is the confirming button, the one after the cancel button.
    if (index == 1) {
      if (auto self = weak.lock()) self->logout();
    } else {
      analyticsEvent(QStringLiteral("4_settings_click_logout"), QStringLiteral("cancel"));
    }
  });
}

void KRAppDelegate::logout() {
  const auto user = KRUserInfo::shareInfo();
  // A second tap meets the sign-out already on its way.
  if (KRPendingSignOut::isPendingFor(*user)) return;
  // Recorded before anything is sent, so neither a kill nor a failed request leaves the lock on the service
  // with the account gone from the phone.
  KRPendingSignOut::record(*user);
  // The toast is put up only when there is an interface to leave. switchToStart returns early if
  // the start pages are already the root and would never dismiss it.
  if (window_ && window_->rootViewController() != launchStartUIWithOptions({})) {
    KRToast::showStatusWithString(QStringLiteral("正在注销"));  // the switch dismisses it
  }
  // The lock's field may still be handling the keystroke that got here: the screens leave once it is done.
  fnd::RunLoop::main().postAfter(0, [] { switchToStart(); });
  // Works through the sign-out just recorded. The switch above was only posted, so the account has
  // not been cleared yet at this point, and the switch does not wait for an answer from the
  // service.
  KRPendingSignOut::resume();
}

// Root switching.

ui::ViewController::Ptr KRAppDelegate::topVC() {
  // Follows presented screens first, then looks into a navigation stack or, for the tab bar, into
  // the drawer's current controller. With a lock presented over the main interface the result is
  // therefore the passcode screen, which handleRemoteNotification relies on. Null when there is no
  // key window or root, so callers must check.
  const auto window = ui::Window::keyWindow();
  if (!window) return nullptr;
  auto top = window->rootViewController();
  if (!top) return nullptr;
  while (auto presented = top->presentedViewController()) top = presented;
  if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(top)) return nav->topViewController();
  if (std::dynamic_pointer_cast<KRTabBarController>(top)) {
    const auto current = KRDrawerManager::shareManager()->currentViewController();
    if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(current)) return nav->topViewController();
    return current;
  }
  return top;
}

// Returns true only if the screen was really taken up, by a push where there is a stack and
// otherwise by presenting it.
bool KRAppDelegate::openVC(const ui::ViewController::Ptr& controller) {
  const auto top = topVC();
  if (!controller || !top) return false;
  if (const auto nav = top->navigationController()) {
    // The count before and after tells whether the push was accepted: from 2 to 3 is a success,
    // still 2 is a refusal.
    const auto before = nav->childViewControllers().size();
    nav->pushViewController(controller, true);
    // A screen the stack holds already is refused.
    return nav->childViewControllers().size() > before;
  }
  // A top screen without a stack (a start page, a bare presented screen): the new one comes with its own bar and
  // a way back, or it would be a dead end. A screen that sets its own left items replaces this one.
  const std::weak_ptr<ui::ViewController> weak = controller;
  // The controller owns this bar button through its navigation item, hence the weak reference in
  // the action.
  controller->navigationItem()->setLeftBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithKey(
      QStringLiteral("kCommonBackIconImage"), controller, [weak] {
        if (const auto screen = weak.lock()) screen->dismissViewControllerAnimated(true);
      }));
  const auto wrapper = KRNavManager::shareInstance()->createNavControllerWithRootController(controller);
  top->presentViewController(wrapper, true);
  // Refused (the top screen is presenting or in a transition): nothing was shown.
  return wrapper->presentingViewController() != nullptr;
}

// Ends the account and brings the start pages back. The signed-out state and the chat logout come
// before the transition; clearing the stores, the drawer and the account waits for finish, when
// the old interface is no longer the root.
void KRAppDelegate::switchToStart() {
  const auto self = current();
  if (self) self->pushUserInfo_.clear();  // the next account is not routed this one's payload
  if (!self || !self->window_) {
    // No interface to switch: the account state still ends here.
    KRUserInfo::shareInfo()->setSessionStatus(KRSessionStatus::SignedOut);
    KRUserInfo::shareInfo()->clear();
    return;
  }
  const auto window = self->window_;
  const auto start = self->launchStartUIWithOptions({});
  // A repeated call after the switch ends here, with only the kept payload cleared.
  if (window->rootViewController() == start) return;
  // What is presented over the interface (the lock, say) goes with it, or it would stay over the start page.
  if (const auto root = window->rootViewController(); root && root->presentedViewController()) {
    // Not animated, because the cross-dissolve of the roots follows at once.
    root->dismissViewControllerAnimated(false);
  }
  const auto user = KRUserInfo::shareInfo();
  user->setSessionStatus(KRSessionStatus::SignedOut);
  KRChatManager::shareInstance()->logoutUser();
  // Index 1 is the login page in the list made by launchStartUIWithOptions; it is chosen before
  // the start view becomes visible.
  KRStartManager::shareManager()->switchToIndex(1, false);
  start->view()->setFrame(window->bounds());
  const auto from = window->rootViewController() ? window->rootViewController()->view() : nullptr;
  std::weak_ptr<KRAppDelegate> weak = self;
  // Holds the start controller strongly until the window takes it, but the delegate weakly. Run
  // from the transition's completion, or directly when there is no old view to animate from.
  auto finish = [weak, start] {
    const auto me = weak.lock();
    if (!me || !me->window_) return;
    me->window_->setRootViewController(start);
    // Only after the window has its new root, since until then the drawer's controllers are still
    // on screen.
    KRDrawerManager::shareManager()->reset();
    // Nothing of this couple may reach the next one: a running sync, the message centre's marks, a post's strip.
    KRDataSyncManager::shareManager()->endSync();
    const auto centre = KRMessageCenter::shareCenter();
    centre->clearNewComment();
    centre->setHasNewFeedBack(false);
    centre->setHasNewActivity(false);
    centre->setHasNewNote(false);
    ui::ProgressStrip::hide();
    if (const auto engine = KRStoreEngine::shareInstance()) engine->closeDB();
    // The database is closed before the account is cleared, and the push information is reported
    // after it, so the report reads the cleared state.
    KRUserInfo::shareInfo()->clear();
    OMUserInfo::shareInfo()->clear();
    // The places were this couple's: the next account finds and reports its own, and never shows the old
    // partner's weather as its partner's.
    const auto places = KRLocationManager::shareManager();
    places->setProvince({});
    places->setCity({});
    places->setCoordinate2D({});
    places->setOtherProvince({});
    places->setOtherCity({});
    places->setOtherCoordinate2D({});
    me->refreshPushAlias();
    // Takes down the progress toast that logout put up.
    KRToast::dismiss();
  };
  if (!from) {
    finish();
    return;
  }
  ui::ViewAnimation::transitionFromView(
      from, start->view(), kRootSwitchDuration,
      ui::ViewAnimationOptionTransitionCrossDissolve | ui::ViewAnimationOptionCurveLinear,
      [finish](bool) { finish(); });
}

void KRAppDelegate::switchToMainWith(bool invite) {
  const auto self = current();
  if (!self || !self->window_) return;
  const auto window = self->window_;
  const auto start = self->launchStartUIWithOptions({});
  // Works only from the start pages; with another root the call does nothing, so an interface
  // already showing is not rebuilt.
  if (window->rootViewController() != start) return;
  // The session is marked as signed in and the chat logged in before the main interface is built,
  // because building it starts the chat manager.
  KRUserInfo::shareInfo()->setSessionStatus(KRSessionStatus::SignedIn);
  KRChatManager::shareInstance()->loginUser();
  const auto main = self->launchMainUIWithOptions({});
  main->view()->setFrame(window->bounds());
  std::weak_ptr<KRAppDelegate> weak = self;
  ui::ViewAnimation::transitionFromView(
      start->view(), main->view(), kRootSwitchDuration,
      ui::ViewAnimationOptionTransitionCurlUp | ui::ViewAnimationOptionCurveLinear, [weak, main, invite](bool) {
        const auto me = weak.lock();
        if (!me || !me->window_) return;
        // The start pages are visible until the curl ends, so the root changes first and the start
        // manager is reset after it. The closure keeps the main controller alive until then.
        me->window_->setRootViewController(main);
        KRStartManager::shareManager()->reset();
        me->refreshPushAlias();
        KRUserInfo_Refresh::refreshInfoFromNetWork();
        // Shown on the main controller only once that is the window's root; switchToStart has no
        // counterpart to it.
        if (invite) std::make_shared<KRRegisterInviteViewController>()->showInParent(main);
        // Posted last, with the new root in place and the account signed in, so the feed reloads
        // for this account.
        postRefresh(kKRRefreshFeedNotification, KRRefreshTypeFeedCache);
      });
}
