#include "Classes/shell/KRDrawerManager.h"

#include "Classes/shell/KRNavManager.h"
#include "Classes/shell/KRSkinViewController.h"

#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Screen.h"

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

}  // namespace

std::shared_ptr<KRDrawerManager> KRDrawerManager::shareManager() {
  static const auto manager = [] {
    auto made = std::make_shared<KRDrawerManager>();
    std::weak_ptr<KRDrawerManager> weak = made;
    KRSkinManager::setSkinTargets([weak] {
      std::vector<std::shared_ptr<KRSkinProtocol>> targets;
      const auto owner = weak.lock();
      if (!owner) return targets;
      for (const auto& root : owner->realViewControllers()) {
        if (auto skinned = std::dynamic_pointer_cast<KRSkinProtocol>(root)) targets.push_back(std::move(skinned));
      }
      targets.push_back(owner);
      return targets;
    });
    return made;
  }();
  return manager;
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
  for (const auto& root : roots_) {
    if (auto first = std::dynamic_pointer_cast<KRFirstViewController>(root)) {
      first->setDelegate(std::static_pointer_cast<KRFirstViewControllerDelegate>(first));
    }
    navs_.push_back(KRNavManager::shareInstance()->createNavControllerWithRootController(root));
  }
  current_ = navs_.empty() ? nullptr : navs_.front();
  menu_ = std::make_shared<KRTabBarController>();
  menu_->setViewControllers(navs_);
  const auto& bar = menu_->tabBar();
  bar->setHeight(kTabBarHeight);
  auto background =
      std::make_shared<ui::ImageView>(ui::Rect(0, 0, ui::Screen::mainScreen().bounds().width(), kTabBarHeight));
  background->setTag(kTabBarBackgroundTag);
  bar->backgroundView()->addSubview(background);
  menu_->setCenterItem(std::make_shared<KRTabBarItem>());
  updateMenuBar();
  return menu_;
}

void KRDrawerManager::reset() {
  for (const auto& nav : navs_) nav->removeFromParentViewController();
  navs_.clear();
  roots_.clear();
  current_.reset();
  menu_.reset();
  menuArray_.clear();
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
