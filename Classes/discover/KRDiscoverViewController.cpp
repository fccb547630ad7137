/*
 * Shows a grouped table of two fixed groups of entries plus one section of plug-ins read from the
 * local store, and opens the screen behind a tapped row. The fixed entries are built once, when
 * the view loads, while the plug-ins and the tab badge are read again at each appearance. Row
 * counts, cells and taps all index the same two arrays, so the table has to be reloaded whenever
 * the plug-in list changes. Tapping a plug-in clears its new mark in memory and in the store
 * before its page opens.
 */
#include "Classes/discover/KRDiscoverViewController.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRSunshineBoyViewController.h"
#include "Classes/discover/KRWebPageScreens.h"
#include "Classes/notes/KRQRViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/KRThemeViewController.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Libraries/KRTabBarController/UIViewController+KRTabBarControllerItem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/ModelObject.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <QUrl>

namespace {

constexpr double kDotSide = 7;

// The title is localized here, once, but the image stays a key that is resolved through the skin
// each time a cell is filled.
QVariantMap entry(const char* title, const char* image) {
  return {{KRDiscoverViewController::kTitleKey, fnd::Localization::localizedString(QString::fromUtf8(title))},
          {KRDiscoverViewController::kImageKey, QString::fromLatin1(image)}};
}

// Builds a new view per call, so each marked cell has a dot of its own.
ui::View::Ptr redDot() {
  auto dot = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kDotSide, kDotSide));
  dot->setImage(KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("common_red_spot")));
  return dot;
}

bool isNew(const KRPlugin& plugin) { return fnd::integerValueOf(plugin.is_new()) != 0; }

}  // namespace

KRActivityCell::KRActivityCell(QString reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Value1, std::move(reuseIdentifier)) {}

// The base class lays out first; the frames set here would otherwise be overwritten. The icon ends
// at 15 + 26 = 41, and both the text and the separator start at 56, leaving a gap of 15.
void KRActivityCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  imageView()->setFrame(ui::Rect(15, 8, 26, 26));
  ui::Rect text = textLabel()->frame();
  text.origin.x = 56;
  textLabel()->setFrame(text);
  ui::EdgeInsets insets = separatorInset();
  insets.left = 56;
  setSeparatorInset(insets);
}

KRDiscoverViewController::KRDiscoverViewController() : KRFirstTableViewController(ui::TableViewStyle::Grouped) {}

void KRDiscoverViewController::viewDidLoad() {
  KRFirstTableViewController::viewDidLoad();
  const auto& table = tableView();
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
  setTitle(QStringLiteral("发现"));
  // Positions matter: didSelectRowAtIndexPath() picks the screen by section and row, and
  // numberOfRowsInSection() may drop the last row of the first group. Reordering or adding entries
  // means changing both.
  dataArray_ = {
      {entry("让爱成书", "kSettingsBookIcon"), entry("zove", "kSettingsSunboyIcon")},
      {entry("扫一扫", "kSettingsQRIcon"), entry("换主题", "kSettingsThemeIcon")},
  };
  readPlugins();
  ui::EdgeInsets inset = table->contentInset();
  // Adds to the existing inset so the last rows can scroll clear of the tab bar. It belongs in the
  // one-time load, as repeating it would grow the inset each time.
  inset.bottom += KRDrawerManager::kTabBarHeight;
  table->setContentInset(inset);
}

void KRDiscoverViewController::viewWillAppear(bool animated) {
  KRFirstTableViewController::viewWillAppear(animated);
  // The tab bar's plug-in refresh may land after the view loaded (a new account's first list, a slow service):
  // the rows follow the store at every appearance, as the badge does.
  readPlugins();
  tableView()->reloadData();
  refreshBadge();
}

// The list is emptied first, so without a store or a query result the section has no rows instead
// of stale ones.
void KRDiscoverViewController::readPlugins() {
  pluginArray_.clear();
  if (const auto s = KRStoreEngine::shareInstance()) {
    if (const auto rows = s->selectModel<KRPlugin>(KRStoreCatalogue::pluginsWithoutBook())) pluginArray_ = *rows;
  }
}

void KRDiscoverViewController::refreshBadge() {
  if (const auto item = UIViewController_KRTabBarControllerItem::rdv_tabBarItem(*this)) {
    item->setBadgeValue(QString::number(KRMessageCenter::shareCenter()->menuMessageCount(2)));
  }
}

// The extra section holds the plug-ins: two fixed groups give 2 + 1 = 3. It is counted even when
// there are none and then has zero rows.
int KRDiscoverViewController::numberOfSectionsInTableView(ui::TableView&) { return int(dataArray_.size()) + 1; }

int KRDiscoverViewController::numberOfRowsInSection(ui::TableView&, int section) {
  if (section == kPluginSection) return static_cast<int>(pluginArray_.size());
  if (section < 0 || section >= dataArray_.size()) return 0;
  const int rows = int(dataArray_[section].size());
  // Women see the mall but not the companion page.
  return section == 0 && KRUserInfo::shareInfo()->gender() == 2 ? rows - 1 : rows;
}

ui::TableViewCell::Ptr KRDiscoverViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) {
    cell = std::make_shared<KRActivityCell>(kCellIdentifier);
    cell->setBackgroundColor(ui::Color::white());
    cell->textLabel()->setFont(ui::Font::systemFontOfSize(17));
    cell->textLabel()->setBackgroundColor(ui::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  }
  const auto& skin = *KRSkinManager::shareInstance();
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  // A reused cell may still carry the dot of its former row, so the accessory view is cleared
  // before any mark is set.
  cell->setAccessoryView(nullptr);
  if (indexPath.section == kPluginSection) {
    const auto& plugin = pluginArray_[static_cast<std::size_t>(indexPath.row)];
    // A bare name such as "icon.png" parses as a valid relative URL, hence the extra scheme check;
    // without a scheme no address is passed, just the placeholder.
    const QUrl icon(plugin->icon().toString());
    UIImageView_Progress::setImageWithURL(cell->imageView(),
                                          icon.isValid() && !icon.scheme().isEmpty() ? std::optional<QUrl>(icon) : std::nullopt,
                                          skin.imageWithKey(QStringLiteral("kSettingsScoreIcon")));
    cell->textLabel()->setText(plugin->title().toString());
    if (isNew(*plugin)) cell->setAccessoryView(redDot());
    return cell;
  }
  const QVariantMap& data = dataArray_[indexPath.section][indexPath.row];
  cell->imageView()->setImage(skin.imageWithKey(data.value(kImageKey).toString()));
  cell->textLabel()->setText(data.value(kTitleKey).toString());
  // The book entry is a fixed row, so its mark comes from a separate query each time the cell is
  // filled. Without a store or a book record it gets no dot.
  if (indexPath.section == 0 && indexPath.row == 0) {
    const auto s = KRStoreEngine::shareInstance();
    const auto book = s ? s->selectOneModel<KRPlugin>(KRStoreCatalogue::bookPlugin()) : nullptr;
    if (book && isNew(*book)) cell->setAccessoryView(redDot());
  }
  return cell;
}

std::optional<double> KRDiscoverViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return kRowHeight;
}

// Between two sections the footer and header add up to 10 + 10 = 20, matching the space above the
// first.
std::optional<double> KRDiscoverViewController::heightForHeaderInSection(ui::TableView&, int section) {
  return section == 0 ? 20.0 : 10.0;
}

std::optional<double> KRDiscoverViewController::heightForFooterInSection(ui::TableView&, int) { return 10.0; }

void KRDiscoverViewController::push(const ui::ViewController::Ptr& screen) {
  if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}

void KRDiscoverViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.section == kPluginSection) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(pluginArray_.size())) return;
    // This is a reference into pluginArray_, which readPlugins() clears, so the list must not be
    // refreshed before the last use below.
    const auto& plugin = pluginArray_[static_cast<std::size_t>(indexPath.row)];
    plugin->setIs_new(0);
    // Only the mark: the shell may have rewritten the row's title and address since the view loaded.
    auto seen = std::make_shared<KRPlugin>();
    // The id goes along to tell which record the mark belongs to; a plug-in with an undefined id
    // is not written to the store.
    seen->setId(plugin->id());
    seen->setIs_new(0);
    if (const auto s = KRStoreEngine::shareInstance(); s && !plugin->id().isUndefined()) s->updateModel(seen);
    KRHttpHooks::event(QStringLiteral("4_discover_click_plugin"), QString::number(indexPath.row));
    push(std::make_shared<KRActivityViewController>(plugin->url().toString()));
    return;
  }
  if (indexPath.section == 0 && indexPath.row == 0) {
    push(std::make_shared<KRBookViewController>());
    KRHttpHooks::event(QStringLiteral("4_discover_click_book"), QString());
  } else if (indexPath.section == 0 && indexPath.row == 1) {
    push(std::make_shared<KRSunshineBoyViewController>());
    KRHttpHooks::event(QStringLiteral("4_discover_click_sunboy"), QString());
  } else if (indexPath.section == 1 && indexPath.row == 0) {
    push(std::make_shared<KRQRViewController>());
    KRHttpHooks::event(QStringLiteral("4_discover_click_qr"), QString());
  } else if (indexPath.section == 1 && indexPath.row == 1) {
    push(std::make_shared<KRThemeViewController>());
    KRHttpHooks::event(QStringLiteral("4_discover_click_theme"), QString());
  }
}
