#include "Classes/shell/KRDrawerManager.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRDraft.h"
#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/KRUnanswered.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestPlugin.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/community/main/OMMainViewController.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/notes/KRDraftMedia.h"
#include "Classes/notes/KRQRViewController.h"
#include "Classes/shell/KRTabRootReselect.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/NSString+Encryption.h"
#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRTabBarController/UIViewController+KRTabBarControllerItem.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Widgets/ProgressStrip.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <typeinfo>
#include <utility>

namespace {

const QString kCentreTitle = QStringLiteral("蜜语");

void styleItem(KRTabBarItem& item, const KRSkinManager& skin) {
  item.setBadgePositionAdjustment(skin.offsetWithKey(QStringLiteral("kSkinMeunBadgeOffest")));
  item.setImagePositionAdjustment(skin.offsetWithKey(QStringLiteral("kSkinMeunIconOffset")));
  item.setTitlePositionAdjustment(skin.offsetWithKey(QStringLiteral("kSkinMeunTitleOffset")));
  item.setUnselectedTitleAttributes(ui::TextAttributes(ui::Font::systemFontOfSize(KRDrawerManager::kTitleFontSize),
                                                       skin.colorWithKey(QStringLiteral("kSkinMeunBarTextColor"))));
  item.setSelectedTitleAttributes(
      ui::TextAttributes(ui::Font::boldSystemFontOfSize(KRDrawerManager::kTitleFontSize),
                         skin.colorWithKey(QStringLiteral("kSkinMeunBarTextSelectedColor"))));
  item.setBadgeBackgroundColor(skin.colorWithKey(QStringLiteral("kSkinMeunBadgeBGColor")));
  // A theme without a badge title colour keeps the item's white.
  if (const auto badgeTitle = skin.colorWithKey(QStringLiteral("kSkinMeunBadgeTitleColor"))) {
    item.setBadgeTextColor(*badgeTitle);
  }
  item.setNeedsDisplay();
}

// The album picker's pictures go to the drawer, which opens the composer with them.
class PickerToDrawer final : public KRAssetsPickerControllerDelegate {
 public:
  explicit PickerToDrawer(std::weak_ptr<KRDrawerManager> drawer) : drawer_(std::move(drawer)) {}
  void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                    const KRAssetList& assets) override {
    if (const auto drawer = drawer_.lock()) {
      drawer->assetsPickerControllerDidFinishPickingAssets(picker.sharedController(), assets);
    }
  }

 private:
  std::weak_ptr<KRDrawerManager> drawer_;
};

// The manager once shareManager() has made it; a theme change before that restyles nothing.
std::weak_ptr<KRDrawerManager>& madeManager() {
  static std::weak_ptr<KRDrawerManager> made;
  return made;
}

void stripMessage(const QString& message) {
  ui::ProgressStrip::showWithMessage(message);
}

void stripProgress(double progress) {
  ui::ProgressStrip::setProgress(progress);
}

void stripHide() {
  ui::ProgressStrip::hide();
}

// The analytics label of a controller: its class's name as written.
QString className(const ui::ViewController& controller) {
  const char* mangled = typeid(controller).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return QString::fromLatin1(status == 0 && readable ? readable.get() : mangled);
}

QString signedInAccount() {
  const auto me = KRUserInfo::shareInfo()->me();
  return me ? KRAddressPart(me->id()).value_or(QString()) : QString();
}

qint64 seconds(const QJsonValue& value) {
  return value.isString() ? value.toString().toLongLong() : static_cast<qint64>(value.toDouble());
}

// Drafts whose last post got no answer, by account and row id, with the earliest time the service may have
// stored them at: it may still store them.
std::map<std::pair<QString, qint64>, qint64>& unsettledRows() {
  static std::map<std::pair<QString, qint64>, qint64> rows;
  return rows;
}

// The uploader's media kind for an object name's file kind.
int mediaTypeOfFileKind(KRResourceFileKind kind) {
  switch (kind) {
    case KRResourceFileKindImage:
    case KRResourceFileKindAvatar:
      return KRMediaTypeImage;
    case KRResourceFileKindAudio:
      return KRMediaTypeAudio;
    case KRResourceFileKindVideo:
      return KRMediaTypeVideo;
    default:
      return KRMediaTypeOther;
  }
}

}  // namespace

// One note on its way to the service. Every answer of its uploads and of its post comes back here; once the
// post has ended (sent, or kept as a draft) later answers change nothing, so a note becomes at most one draft.
struct KRDrawerManager::Post {
  std::shared_ptr<KRRestNote> note;
  // Whose note it is: after a sign-out its draft must not land in another couple's store.
  QString account;
  int finished = 0;
  bool ended = false;
  // Its draft row carries the mark of a note on its way.
  bool marked = false;
  // Told once, when the post ends: true when the service took the note.
  std::function<void(bool posted)> done;
  // Holds the note's draft row and files while it travels.
  std::shared_ptr<KRDraftMedia::Sending> sending;

  static std::shared_ptr<Post> of(const std::shared_ptr<KRRestNote>& note, std::function<void(bool)> done) {
    auto post = std::make_shared<Post>();
    post->note = note;
    post->account = signedInAccount();
    post->done = std::move(done);
    return post;
  }
};

// A look-up of a note on the service among the writer's notes since a time, of the same kind and text.
struct KRDrawerManager::LookUp {
  QString account;
  qint64 rowId = 0;
  std::shared_ptr<KRRestNote> note;
  qint64 since = 0;
  // The service's answer: the note it has, or none; or no answer.
  std::function<void(const std::optional<QJsonObject>& found)> answered;
  std::function<void(const fnd::Error& error)> unanswered;
};

std::shared_ptr<KRDrawerManager> KRDrawerManager::shareManager() {
  static const auto manager = [] {
    auto made = std::make_shared<KRDrawerManager>();
    madeManager() = made;
    return made;
  }();
  return manager;
}

std::vector<std::shared_ptr<KRSkinProtocol>> KRDrawerManager::skinTargets() {
  std::vector<std::shared_ptr<KRSkinProtocol>> targets;
  const auto owner = madeManager().lock();
  if (!owner) return targets;
  for (const auto& root : owner->realViewControllers()) {
    if (auto skinned = std::dynamic_pointer_cast<KRSkinProtocol>(root)) targets.push_back(std::move(skinned));
  }
  targets.push_back(owner);
  return targets;
}

const std::vector<QVariantMap>& KRDrawerManager::menuArray() {
  if (menuArray_.empty()) {
    const auto tab = [](const char* image, const char* highlighted, const QString& title) {
      return QVariantMap{{QStringLiteral("image"), QString::fromLatin1(image)},
                         {QStringLiteral("highlightedImage"), QString::fromLatin1(highlighted)},
                         {QStringLiteral("title"), title}};
    };
    menuArray_ = {tab("kSkinMeunBarFeedIcon", "kSkinMeunBarFeedSelectedIcon", QStringLiteral("恋爱点滴")),
                  tab("kSkinMeunBarCommunityIcon", "kSkinMeunBarCommunitySelectedIcon", QStringLiteral("青禾")),
                  tab("kSkinMeunBarDiscoverIcon", "kSkinMeunBarDiscoverSelectedIcon", QStringLiteral("发现")),
                  tab("kSkinMeunBarSettingsIcon", "kSkinMeunBarSettingsSelectedIcon", QStringLiteral("设置"))};
  }
  return menuArray_;
}

KRTabBarController::Ptr KRDrawerManager::menuViewController() {
  if (menu_) return menu_;
  navs_.clear();
  const auto self = shared_from_this();
  for (const auto& root : roots_) {
    if (auto first = std::dynamic_pointer_cast<KRFirstViewControllerDelegate>(root)) first->setDelegate(first);
    auto nav = KRNavManager::shareInstance()->createNavControllerWithRootController(root);
    nav->setDelegate(std::static_pointer_cast<ui::NavigationControllerDelegate>(self));
    navs_.push_back(std::move(nav));
  }
  current_ = navs_.empty() ? nullptr : navs_.front();
  menu_ = std::make_shared<KRTabBarController>();
  menu_->setDelegate(std::static_pointer_cast<KRTabBarControllerDelegate>(self));
  menu_->setViewControllers(navs_);
  const auto& bar = menu_->tabBar();
  bar->setHeight(kTabBarHeight);
  auto background =
      std::make_shared<ui::ImageView>(ui::Rect(0, 0, ui::Screen::mainScreen().bounds().width(), kTabBarHeight));
  background->setTag(kTabBarBackgroundTag);
  bar->backgroundView()->addSubview(background);
  auto centre = std::make_shared<KRTabBarItem>();
  std::weak_ptr<KRDrawerManager> weak = self;
  centre->addTarget(
      self,
      [weak](ui::Control&) {
        if (const auto me = weak.lock()) me->centreButtonClicked();
      },
      ui::ControlEventTouchDown);
  menu_->setCenterItem(centre);
  updateMenuBar();
  // A run that ended while a note travelled (or a sign-out) left its row marked: the service says what it is.
  settleDraftsLeftOnTheirWay();
  return menu_;
}

void KRDrawerManager::reset() {
  for (const auto& nav : navs_) nav->removeFromParentViewController();
  navs_.clear();
  roots_.clear();
  current_.reset();
  menu_.reset();
  menuArray_.clear();
  // The next interface starts on its first tab, so its first touch there is a selection, not a second touch.
  selectedIndex_ = 0;
  // A refresh still under way belongs to the interface that went: it must neither block the next account's
  // refresh nor write its plug-ins into the next account's store.
  loadingRemoteData_ = false;
  ++remoteDataRound_;
}

void KRDrawerManager::setSelectedIndex(int index) {
  if (index == selectedIndex_) return;
  selectedIndex_ = index;
  current_ = index >= 0 && static_cast<std::size_t>(index) < navs_.size() ? navs_[static_cast<std::size_t>(index)]
                                                                           : nullptr;
  if (index >= 0) menuViewController()->setSelectedIndex(static_cast<std::size_t>(index));
}

void KRDrawerManager::updateMenuBar() {
  if (!menu_) return;
  const auto skin = KRSkinManager::shareInstance();
  const auto& bar = menu_->tabBar();
  if (auto background =
          std::dynamic_pointer_cast<ui::ImageView>(bar->backgroundView()->viewWithTag(kTabBarBackgroundTag))) {
    background->setImage(skin->imageWithKey(QStringLiteral("kSkinMenuBarBGImage")));
  }

  if (const auto& centre = menu_->centerItem()) {
    const auto chat = skin->imageWithKey(QStringLiteral("kSkinMeunBarChatIcon"));
    centre->setFinishedSelectedImage(chat, chat);
    centre->setTitle(kCentreTitle);
    styleItem(*centre, *skin);
  }

  const auto& tabs = menuArray();
  const auto& items = bar->items();
  for (std::size_t i = 0; i < items.size() && i < tabs.size(); ++i) {
    const QVariantMap& tab = tabs[i];
    KRTabBarItem& item = *items[i];
    item.setFinishedSelectedImage(skin->imageWithKey(tab.value(QStringLiteral("highlightedImage")).toString()),
                                  skin->imageWithKey(tab.value(QStringLiteral("image")).toString()));
    item.setTitle(tab.value(QStringLiteral("title")).toString());
    styleItem(item, *skin);
  }
}

// Badges and remote data.

void KRDrawerManager::refreshBadge() {
  const auto centre = KRMessageCenter::shareCenter();
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (const auto item = UIViewController_KRTabBarControllerItem::rdv_tabBarItem(*roots_[i])) {
      item->setBadgeValue(QString::number(centre->menuMessageCount(static_cast<int>(i))));
    }
  }
  if (menu_ && menu_->centerItem()) {
    menu_->centerItem()->setBadgeValue(QString::number(KRChatManager::shareInstance()->unreadMessageCount()));
  }
}

void KRDrawerManager::refreshRemoteData() {
  if (!KRUserInfo::shareInfo()->isValidity() || loadingRemoteData_) return;
  loadingRemoteData_ = true;
  // Which plug-ins were new here: they stay new whatever the service says.
  QHash<QString, bool> wasNew;
  if (const auto engine = KRStoreEngine::shareInstance()) {
    if (const auto rows = engine->selectModel<KRPlugin>()) {
      for (const auto& row : *rows) {
        if (const auto id = KRAddressPart(row->id())) wasNew.insert(*id, fnd::integerValueOf(row->is_new()) == 1);
      }
    }
  }
  QStringList ids = wasNew.keys();
  ids.sort();
  std::weak_ptr<KRDrawerManager> weak = shared_from_this();
  const std::uint64_t round = remoteDataRound_;
  KRHttpApi::apiAppPluginWithData({{QStringLiteral("ids"), ids.join(u',')}})
      ->requestWithSuccess(
          [weak, wasNew, round](const QJsonValue& data) {
            const auto me = weak.lock();
            if (!me || me->remoteDataRound_ != round) return;
            if (const auto engine = KRStoreEngine::shareInstance()) {
              engine->deleteModel<KRPlugin>();
              for (const auto& record : data.toObject().value(QStringLiteral("plugins")).toArray()) {
                const auto plugin = std::make_shared<KRRestPlugin>(record);
                const auto id = KRAddressPart(plugin->id());
                if (id && wasNew.value(*id)) plugin->setIs_new(1);
                engine->insertModel(plugin->toDBModel());
              }
            }
            me->loadingRemoteData_ = false;
            me->refreshBadge();
          },
          // Not claimed: the central handler reports it.
          [weak, round](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            const auto me = weak.lock();
            if (!me || me->remoteDataRound_ != round) return;
            me->loadingRemoteData_ = false;
            me->refreshBadge();
          });
  KRMessageCenter::shareCenter()->fetchMessages();
}

void KRDrawerManager::centreButtonClicked() {
  KRHttpHooks::event(QStringLiteral("4_chat_page_opened"), {});
  KRChatManager::shareInstance()->showChatVC();
}

// Selection, re-tap and the tab bar's visibility.

void KRDrawerManager::didSelectViewController(KRTabBarController& tabBarController,
                                              const ui::ViewController::Ptr& viewController) {
  (void)tabBarController;
  if (!viewController) return;
  const ui::ViewController& selected = *viewController;
  KRHttpHooks::event(QStringLiteral("4_tabbar_click"), className(selected));
  tapedController(viewController);
}

void KRDrawerManager::tapedController(const ui::ViewController::Ptr& controller) {
  const auto found = std::find(navs_.begin(), navs_.end(), controller);
  if (found == navs_.end()) return;
  const auto index = static_cast<int>(found - navs_.begin());
  if (index == selectedIndex_) {
    const auto& root = roots_.at(static_cast<std::size_t>(index));
    const auto first = std::dynamic_pointer_cast<KRFirstViewControllerDelegate>(root);
    const auto answer = first ? std::dynamic_pointer_cast<KRTabRootReselect>(first->delegate()) : nullptr;
    if (answer && menu_) answer->tabBarControllerDidSelectViewController(*menu_, root);
    return;
  }
  selectedIndex_ = index;
  current_ = *found;
}

void KRDrawerManager::willShowViewController(ui::NavigationController& navigationController,
                                             ui::ViewController& controller, bool animated) {
  (void)controller;
  (void)animated;
  if (menu_ && navigationController.viewControllers().size() >= 2) menu_->setTabBarHidden(true, true);
}

void KRDrawerManager::didShowViewController(ui::NavigationController& navigationController,
                                            ui::ViewController& controller, bool animated) {
  (void)controller;
  (void)animated;
  auto stack = navigationController.viewControllers();
  if (stack.size() <= 1 && !stack.empty() && std::dynamic_pointer_cast<KRFirstViewControllerDelegate>(stack.front())) {
    // The community's search hides the bar itself.
    const auto community = std::dynamic_pointer_cast<OMMainViewController>(stack.back());
    if (community && community->isSearching()) return;
    if (menu_) menu_->setTabBarHidden(false, true);
  }
  if (stack.size() < 2) return;
  const auto top = stack.back();
  const auto kept = std::erase_if(stack, [&](const ui::ViewController::Ptr& c) {
    return c != top && std::dynamic_pointer_cast<KRQRViewController>(c) != nullptr;
  });
  if (kept > 0) navigationController.setViewControllers(stack, false);
}

// Note creation.

void KRDrawerManager::openCreationUIWithType(int type, const QVariantMap& userInfo) {
  if (type == 1) {
    createWithContent(userInfo.value(QStringLiteral("text")).toString());
  } else if (type == 2 || type == 5) {
    createWithPicture();
  }
}

void KRDrawerManager::createWithContent(const QString& text) {
  KRHttpHooks::event(QStringLiteral("4_feed_click_create_from_thirdpart"), {});
  auto note = std::make_shared<KRRestNote>();
  auto content = std::make_shared<KRRestText>();
  content->setContent(text);
  note->setResource({content});
  presentComposer(std::make_shared<KRCreateNoteViewController>(note), true);
}

void KRDrawerManager::createWithPicture() {
  KRHttpHooks::event(QStringLiteral("4_feed_click_create_camera"), QStringLiteral("photos"));
  const auto picker = KRAssetsPickerController::create(KRAssetList{});
  picker->setShowHDButton(true);
  picker->setMaximumNumberOfSelection(kMaximumPictures);
  picker->setAssetsFilter(ui::AssetsFilter::AllPhotos);
  if (!pickerDelegate_) pickerDelegate_ = std::make_shared<PickerToDrawer>(weak_from_this());
  picker->setPickerDelegate(pickerDelegate_);
  presentOverMenu(picker, true, {});
}

void KRDrawerManager::assetsPickerControllerDidFinishPickingAssets(
    const ui::ViewController::Ptr& picker, const std::vector<std::shared_ptr<ui::Asset>>& assets) {
  auto composer = std::make_shared<KRCreateNoteViewController>(KRCreateNoteViewController::ModePictures);
  std::weak_ptr<KRDrawerManager> weak = shared_from_this();
  const auto present = [weak, composer, picker, assets] {
    const auto me = weak.lock();
    if (!me) return;
    me->presentComposer(composer, false, [composer, picker, assets] {
      composer->assetsPickerControllerDidFinishPickingAssets(picker, assets);
    });
  };
  if (picker && picker->presentingViewController()) {
    picker->dismissViewControllerAnimated(false, present);
  } else {
    present();
  }
}

void KRDrawerManager::presentComposer(const std::shared_ptr<KRCreateNoteViewController>& composer, bool animated,
                                      std::function<void()> completion) {
  composer->setDelegate(std::static_pointer_cast<KRCreateNoteViewControllerDelegate>(shared_from_this()));
  presentOverMenu(KRNavManager::shareInstance()->createNavControllerWithRootController(composer), animated,
                  std::move(completion));
}

void KRDrawerManager::presentOverMenu(const ui::ViewController::Ptr& controller, bool animated,
                                      std::function<void()> completion) {
  const auto menu = menuViewController();
  auto host = std::static_pointer_cast<ui::ViewController>(menu);
  // Over whatever the interface already shows, as a screen presented on top of it would be.
  while (const auto presented = host->presentedViewController()) host = presented;
  host->presentViewController(controller, animated, std::move(completion));
}

void KRDrawerManager::createNoteViewControllerDismiss(KRCreateNoteViewController& composer) {
  composer.dismissViewControllerAnimated(true);
}

void KRDrawerManager::createNoteViewController(KRCreateNoteViewController& composer,
                                               const std::shared_ptr<KRRestNote>& note) {
  std::weak_ptr<KRDrawerManager> weak = shared_from_this();
  // Kept before the composer starts to leave: a program that dies during the dismissal still has the note.
  const auto post = preparePost(note);
  composer.dismissViewControllerAnimated(true, [weak, post] {
    const auto me = weak.lock();
    if (!me) return;
    // A screen popped while the composer covered the tabs (the drafts box leaves so) was popped out of sight,
    // where no navigation delegate hears it: the tab on screen gets its bar back by the same rule now.
    if (const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(me->current_)) {
      if (const auto top = nav->topViewController()) me->didShowViewController(*nav, *top, false);
    }
    if (post) me->startPost(post);
  });
}

void KRDrawerManager::keepUntilPosted(const std::shared_ptr<Post>& post) {
  auto& note = *post->note;
  // Its own couple's store only; a program that dies before the service answers finds the note in the box.
  // The row is written and committed before the first byte leaves; marked, it stays out of the box until the
  // service answers, or until a look-up after a restart settles it.
  if (!post->account.isEmpty()) {
    if (const auto engine = KRStoreEngine::shareInstance()) {
      const auto row = note.toDraft();
      row->setSending(1);
      post->marked = engine->insertModel(row);
      if (!post->marked) {
        // A store still being upgraded may lack the mark's column: a plain draft is still kept.
        row->setSending(QJsonValue(QJsonValue::Undefined));
      }
      if (post->marked || engine->insertModel(row)) {
        note.setDraft_id(row->id());
        note.setIsDraft(true);
      }
    }
  }
  QStringList files;
  for (const auto& resource : note.resource()) {
    const QString path = resource->localPath().toString();
    if (!path.isEmpty()) files << path;
  }
  post->sending = std::make_shared<KRDraftMedia::Sending>(note.draft_id(), files);
}

std::shared_ptr<KRDrawerManager::Post> KRDrawerManager::preparePost(const std::shared_ptr<KRRestNote>& note) {
  if (!note) return nullptr;
  const int type = static_cast<int>(fnd::integerValueOf(note->resource_type()));
  // Chat records are posted by the chat itself; nothing else is a note of this road.
  if (type < KRNoteResourceTypeText || type > KRNoteResourceTypeMultiImage) return nullptr;
  const auto post = Post::of(note, {});
  keepUntilPosted(post);
  return post;
}

void KRDrawerManager::postNote(const std::shared_ptr<KRRestNote>& note) {
  if (const auto post = preparePost(note)) startPost(post);
}

void KRDrawerManager::startPost(const std::shared_ptr<Post>& post) {
  const int type = static_cast<int>(fnd::integerValueOf(post->note->resource_type()));
  QString label;
  switch (type) {
    case KRNoteResourceTypeText:
      stripMessage(kSending);
      commitNote(post);
      label = QStringLiteral("text");
      break;
    case KRNoteResourceTypeImage:
      uploadResources(post, KRResourceFileKindImage);
      label = QStringLiteral("image");
      break;
    case KRNoteResourceTypeVideo:
      uploadResources(post, KRResourceFileKindVideo);
      label = QStringLiteral("video");
      break;
    case KRNoteResourceTypeAudio:
      uploadResources(post, KRResourceFileKindAudio);
      label = QStringLiteral("audio");
      break;
    case KRNoteResourceTypeMultiImage:
      uploadResources(post, KRResourceFileKindImage);
      label = QStringLiteral("multimage");
      break;
    default:
      return;
  }
  KRHttpHooks::event(QStringLiteral("4_create_click_confirm"), label);
}

void KRDrawerManager::postReadyNote(const std::shared_ptr<KRRestNote>& note, std::function<void(bool posted)> done) {
  if (!note) return;
  const auto post = Post::of(note, std::move(done));
  keepUntilPosted(post);
  stripMessage(kSending);
  commitNote(post);
}

void KRDrawerManager::uploadResources(const std::shared_ptr<Post>& post, KRResourceFileKind kind) {
  const auto resources = post->note->resource();
  const int total = static_cast<int>(resources.size());
  stripMessage(kSending);
  stripProgress(kUploadStart);
  if (total == 0) {
    // Nothing to upload and nothing to post: it ends like a failed post rather than leaving the strip up.
    saveToDraft(post);
    return;
  }
  std::weak_ptr<KRDrawerManager> weak = shared_from_this();
  for (int i = 0; i < total && !post->ended; ++i) {
    const auto resource = resources[static_cast<std::size_t>(i)];
    if (!resource->path().isUndefined() && !resource->path().isNull()) {
      // Already in the cloud (a draft posted again).
      ++post->finished;
      stripProgress(static_cast<double>(post->finished) / total);
      if (post->finished == total) {
        commitNote(post);
        return;
      }
      continue;
    }
    const auto uploader = KRUploader::uploadLocalFile(resource->localPath().toString(),
                                                      Tools::getKRResourceNameWith(kind, i + 1),
                                                      mediaTypeOfFileKind(kind));
    uploader->startWithProgress(
        [post, total](float fraction, qint64, qint64) {
          if (post->ended || total != 1) return;
          stripProgress(fraction * kUploadSpan + kUploadStart);
        },
        [weak, post, resource, total](const QString& key) {
          const auto me = weak.lock();
          if (!me || post->ended) return;
          resource->setPath(key);
          warmCaches(post->note, resource, post->sending);
          ++post->finished;
          if (total > 1) stripProgress(static_cast<double>(post->finished) / total * kUploadSpan + kUploadStart);
          if (post->finished == total) {
            stripProgress(1.0);
            me->commitNote(post);
          }
        },
        // Not claimed: the uploader also reports the failure to the central handler.
        [weak, post](const fnd::Error&, bool*) {
          if (const auto me = weak.lock()) me->saveToDraft(post);
        });
  }
}

void KRDrawerManager::warmCaches(const std::shared_ptr<KRRestNote>& note,
                                 const std::shared_ptr<KRRestResource>& resource, std::shared_ptr<void> reading) {
  const auto url = resource->getURL();
  if (!url) return;
  const QString address = url->toString();
  const QString localPath = resource->localPath().toString();
  const int type = static_cast<int>(fnd::integerValueOf(note->resource_type()));
  const bool single = note->resource().size() == 1;
  const double scale = ui::Screen::mainScreen().scale();
  const QString thumbnail =
      KRCloudStoreUtils::imageURLWithPath(resource->path().toString(), resource->host().toString(), single ? 3 : 1)
          .toString();
  QString copyTo;
  if (type == KRNoteResourceTypeAudio || type == KRNoteResourceTypeVideo) {
    copyTo = Tools::resourcePath() + u'/' + NSString_Encryption::md5(address) +
             (type == KRNoteResourceTypeAudio ? QStringLiteral(".amr") : QStringLiteral(".mp4"));
  }
  // `reading` keeps the local file on disk until the copy has read it.
  fnd::DispatchQueue::globalQueue()->async([type, single, scale, address, localPath, thumbnail, copyTo,
                                            reading = std::move(reading)] {
    if (!copyTo.isEmpty()) {
      // The download cache finds the note's own medium here, so it is never fetched back; errors are ignored.
      fnd::FileManager::copyItem(localPath, copyTo);
      return;
    }
    if (type != KRNoteResourceTypeImage && type != KRNoteResourceTypeMultiImage) return;
    const auto image = ui::Image::imageWithContentsOfFile(localPath);
    if (!image) return;
    const auto cache = net::ImageCache::sharedImageCache();
    cache->storeImage(image, std::nullopt, address);
    const ui::Size size = image->size();
    // A picture without both sides has no thumbnail to derive.
    if (size.width <= 0 || size.height <= 0) return;
    const ui::Size target = single ? ui::Size{kSingleThumbnailWidth * scale,
                                              kSingleThumbnailWidth * scale * size.height / size.width}
                                   : ui::Size{kGridThumbnailSide * scale, kGridThumbnailSide * scale};
    if (const auto cut = UIImage_Extension::cutCenterSize(*image, target)) {
      cache->storeImage(cut, cut->jpegData(kThumbnailQuality), thumbnail);
    }
  });
}

void KRDrawerManager::sendNote(const KRRestNote& note, std::function<void(const QJsonValue& data)> posted,
                               std::function<void()> failed) {
  send(note, std::move(posted), [failed = std::move(failed)](bool) { failed(); });
}

void KRDrawerManager::send(const KRRestNote& note, std::function<void(const QJsonValue& data)> posted,
                           std::function<void(bool unanswered)> failed) {
  const auto params = note.toApiParam();
  if (!params) {
    failed(false);
    return;
  }
  KRHttpApi::apiNoteSingleWithData(*params, QStringLiteral("POST"))
      ->requestWithSuccess(std::move(posted),
                           [failed = std::move(failed)](const fnd::Error& error, const std::optional<QJsonValue>&,
                                                        bool*) { failed(KRUnanswered::isUnanswered(error)); });
}

void KRDrawerManager::announcePosted(const KRRestNote& note, const QJsonValue& data) {
  auto& centre = fnd::NotificationCenter::defaultCenter();
  centre.post(NSNotification_KRNotification::notificationWithName(
      kKRRefreshFeedNotification, KRRefreshOperationNotePosted, KRRefreshTypeNote,
      QVariantMap{{QStringLiteral("data"), data.toVariant()}}));
  if (note.hasVisibleResource()) {
    centre.post(NSNotification_KRNotification::notificationWithName(kKRRefreshAlbumNotification,
                                                                    KRRefreshOperationReload, KRRefreshTypeNote));
  }
}

void KRDrawerManager::commitNote(const std::shared_ptr<Post>& post) {
  if (post->ended) return;
  std::weak_ptr<KRDrawerManager> weak = shared_from_this();
  const auto& note = post->note;
  const std::pair<QString, qint64> key{post->account, seconds(note->draft_id())};
  if (note->isDraft() && unsettledRows().contains(key)) {
    // Its last post got no answer and the service may have stored it since: asked first, so it is not posted
    // twice.
    const auto lookUp = lookUpOf(post->account, key.second, note);
    lookUp->answered = [weak, post, key](const std::optional<QJsonObject>& found) {
      const auto me = weak.lock();
      if (!me) return;
      unsettledRows().erase(key);
      if (found) {
        endPosted(post, *found);
      } else {
        me->sendPost(post);
      }
    };
    lookUp->unanswered = [weak, post](const fnd::Error&) {
      if (const auto me = weak.lock()) me->endUnanswered(post);
    };
    lookUpPage(lookUp, 1);
    return;
  }
  sendPost(post);
}

void KRDrawerManager::sendPost(const std::shared_ptr<Post>& post) {
  if (post->ended) return;
  std::weak_ptr<KRDrawerManager> weak = shared_from_this();
  send(
      *post->note, [post](const QJsonValue& data) { endPosted(post, data); },
      [weak, post](bool unanswered) {
        const auto me = weak.lock();
        if (!me) return;
        if (unanswered) {
          me->endUnanswered(post);
        } else {
          me->saveToDraft(post);
        }
      });
}

void KRDrawerManager::endPosted(const std::shared_ptr<Post>& post, const QJsonValue& data) {
  if (post->ended) return;
  post->ended = true;
  const auto& note = post->note;
  KRHttpHooks::event(QStringLiteral("4_create_note_success"), note->typeName());
  if (note->isDraft() && post->account == signedInAccount()) {
    if (const auto engine = KRStoreEngine::shareInstance()) {
      engine->deleteModel<KRDraft>(KRStoreCatalogue::draftById(note->draft_id()));
    }
    draftsChanged();
  }
  // Its files go once the cache copies have read them, unless a draft still names them.
  if (post->sending) post->sending->end(true);
  post->sending.reset();
  stripMessage(kSent);
  stripHide();
  announcePosted(*note, data);
  if (post->done) post->done(true);
}

// No answer is no refusal: a draft now, as any failed post, and looked up once the service answers again.
void KRDrawerManager::endUnanswered(const std::shared_ptr<Post>& post) {
  if (post->ended) return;
  saveToDraft(post);
  settleWhenAnswered(post->note, post->account);
}

void KRDrawerManager::draftsChanged() {
  // The settings tab counts the drafts on its drafts row.
  fnd::NotificationCenter::defaultCenter().postNotificationName(kKRRefreshSettingsNotification);
}

void KRDrawerManager::saveToDraft(const std::shared_ptr<Post>& post) {
  if (post->ended) return;
  post->ended = true;
  if (post->account.isEmpty() || post->account != signedInAccount()) {
    // Its couple has signed out: nobody is left to tell; its row stays marked in that account's store and is
    // settled when the account is back.
    stripHide();
  } else {
    if (const auto engine = KRStoreEngine::shareInstance()) {
      const auto row = post->note->toDraft();
      // No longer on its way: the box offers it.
      if (post->marked) row->setSending(0);
      engine->insertModel(row);
    }
    if (post->sending) post->sending->end(false);
    draftsChanged();
    // The central report of the same failure comes after this answer, and for a time-out it clears every toast:
    // the word is given on the next turn, after it. Reports of other requests failing meanwhile (the feed that
    // comes back asks for its weather) wait until it has been shown.
    fnd::DispatchQueue::mainQueue()->async([] {
      KRToast::showHeldErrorWithString(kKeptAsDraft);
      stripMessage(kKeptAsDraft);
      stripHide();
    });
  }
  post->sending.reset();
  if (post->done) post->done(false);
}

// Drafts left on their way.

namespace {

constexpr int kLookUpPageSize = 20;
// A look-up that has read this many pages without passing the row's time takes the note as not on the service.
constexpr int kLookUpPages = 25;
// The phone's clock and the service's may differ by this much.
constexpr qint64 kLookUpSlack = 600;

// Rows being looked up, by account and row id: one look-up each at a time.
std::set<std::pair<QString, qint64>>& lookingUp() {
  static std::set<std::pair<QString, qint64>> rows;
  return rows;
}

}  // namespace

std::shared_ptr<KRDrawerManager::LookUp> KRDrawerManager::lookUpOf(const QString& account, qint64 rowId,
                                                                   const std::shared_ptr<KRRestNote>& note) {
  auto lookUp = std::make_shared<LookUp>();
  lookUp->account = account;
  lookUp->rowId = rowId;
  lookUp->note = note;
  const auto since = unsettledRows().find({account, rowId});
  lookUp->since = since != unsettledRows().end() ? since->second : 0;
  return lookUp;
}

void KRDrawerManager::settleDraftsLeftOnTheirWay() {
  const QString account = signedInAccount();
  if (account.isEmpty()) return;
  for (const auto& row : KRDraftMedia::leftOnTheirWay()) {
    const qint64 rowId = seconds(row->id());
    if (!lookingUp().insert({account, rowId}).second) continue;
    const auto lookUp = lookUpOf(account, rowId, KRRestNote::initWithDraft(*row));
    lookUp->since = seconds(row->create_timestamp()) - kLookUpSlack;
    if (!lookUp->note) {
      // A row no note can be read from was never sent as one.
      endLookUp(account, rowId, false);
      continue;
    }
    lookUp->answered = [account, rowId](const std::optional<QJsonObject>& found) {
      endLookUp(account, rowId, found.has_value());
    };
    // Asked in the background: no word of it; the next look-up tries again.
    lookUp->unanswered = [account, rowId](const fnd::Error&) { endLookUp(account, rowId, std::nullopt); };
    lookUpPage(lookUp, 1);
  }
}

void KRDrawerManager::settleWhenAnswered(const std::shared_ptr<KRRestNote>& note, const QString& account) {
  if (account.isEmpty() || account != signedInAccount() || !note->isDraft()) return;
  const qint64 rowId = seconds(note->draft_id());
  const std::pair<QString, qint64> key{account, rowId};
  // The first post's time counts: a draft sent again without an answer was maybe stored the first time.
  unsettledRows().emplace(key, static_cast<qint64>(std::floor(fnd::Clock::now())) - kLookUpSlack);
  // Until its couple signs out, the service is found to have it, or it is sent again.
  const auto waiting = [key] {
    if (!unsettledRows().contains(key) || key.first != signedInAccount()) return false;
    const auto engine = KRStoreEngine::shareInstance();
    const auto row = engine ? engine->selectOneModel<KRDraft>(KRStoreCatalogue::draftById(key.second)) : nullptr;
    return row && !KRDraftMedia::isMarkedSending(*row) && !KRDraftMedia::isSending(row->id());
  };
  const auto kept = std::make_shared<QJsonObject>();
  KRUnanswered::settleWhenAnswered(
      [key, note, kept](const KRUnanswered::Answered& answered, const KRUnanswered::Failed& failed) {
        const auto lookUp = lookUpOf(key.first, key.second, note);
        lookUp->answered = [answered, kept](const std::optional<QJsonObject>& found) {
          if (found) *kept = *found;
          answered(found.has_value());
        };
        lookUp->unanswered = failed;
        lookUpPage(lookUp, 1);
      },
      waiting,
      [key, note, kept] {
        unsettledRows().erase(key);
        const auto engine = KRStoreEngine::shareInstance();
        if (!engine) return;
        const auto row = engine->selectOneModel<KRDraft>(KRStoreCatalogue::draftById(key.second));
        if (!row || !engine->deleteModel<KRDraft>(KRStoreCatalogue::draftById(key.second))) return;
        // The service has it: the draft goes with the files no other draft names, and the feed hears of it.
        KRDraftMedia::removeUnreferenced(KRDraftMedia::pathsOfResources(row->resource()));
        draftsChanged();
        announcePosted(*note, *kept);
      });
}

void KRDrawerManager::lookUpPage(const std::shared_ptr<LookUp>& lookUp, int page) {
  const QJsonObject params{{QStringLiteral("page"), QString::number(page)},
                           {QStringLiteral("limit"), QString::number(kLookUpPageSize)},
                           {QStringLiteral("order_by"), QStringLiteral("-last_update_timestamp")}};
  KRHttpApi::apiFeedCollectionWithData(params)->requestWithSuccess(
      [lookUp, page](const QJsonValue& data) {
        const QJsonArray activities = data.toObject().value(QStringLiteral("activities")).toArray();
        const auto& mine = *lookUp->note;
        const QString text = mine.text().toString();
        const qint64 kind = fnd::integerValueOf(mine.resource_type());
        bool passed = activities.size() < kLookUpPageSize;
        for (const auto& item : activities) {
          const QJsonObject activity = item.toObject();
          if (seconds(activity.value(QStringLiteral("last_update_timestamp"))) < lookUp->since) passed = true;
          if (fnd::integerValueOf(activity.value(QStringLiteral("content_type"))) != KRFeedContentTypeNote) continue;
          const QJsonObject content = activity.value(QStringLiteral("content")).toObject();
          const KRRestNote theirs(content);
          if (KRAddressPart(theirs.owner_user_id()).value_or(QString()) != lookUp->account) continue;
          if (fnd::integerValueOf(theirs.resource_type()) != kind || theirs.text().toString() != text) continue;
          const QJsonValue created = content.value(QStringLiteral("create_timestamp"));
          if (!created.isUndefined() && !created.isNull() && seconds(created) < lookUp->since) continue;
          lookUp->answered(content);
          return;
        }
        if (passed || page >= kLookUpPages) {
          lookUp->answered(std::nullopt);
        } else {
          lookUpPage(lookUp, page + 1);
        }
      },
      [lookUp](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
        if (handled) *handled = true;
        lookUp->unanswered(error);
      });
}

void KRDrawerManager::endLookUp(const QString& account, qint64 rowId, std::optional<bool> found) {
  lookingUp().erase({account, rowId});
  // Another couple's store is not this row's.
  if (!found || account != signedInAccount()) return;
  const auto engine = KRStoreEngine::shareInstance();
  if (!engine) return;
  const auto row = engine->selectOneModel<KRDraft>(KRStoreCatalogue::draftById(rowId));
  if (!row || !KRDraftMedia::isMarkedSending(*row)) return;
  if (*found) {
    // The service has it: the row goes, and the files no other draft names.
    if (!engine->deleteModel<KRDraft>(KRStoreCatalogue::draftById(rowId))) return;
    KRDraftMedia::removeUnreferenced(KRDraftMedia::pathsOfResources(row->resource()));
  } else {
    auto unmarked = std::make_shared<KRDraft>();
    unmarked->setId(rowId);
    unmarked->setSending(0);
    if (!engine->updateModel(unmarked)) return;
  }
  draftsChanged();
}
