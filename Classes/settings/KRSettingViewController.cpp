/*
 * Presents the settings tab as three fixed sections of rows, each leading to another screen, a
 * help page or the store. Account state, draft count and feedback flag are not cached: they are
 * read while cells are built, so a table reload is all that is needed to bring the accessories up
 * to date. Reloads happen whenever the tab appears and on the settings notification. The invite
 * button depends on the account's email and is decided anew at each appearance.
 */
#include "Classes/settings/KRSettingViewController.h"

#include "Classes/DB/KRStoreEngine.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountInfoCompletionViewController.h"
#include "Classes/account/KRAccountInfoViewController.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRWebPageScreens.h"
#include "Classes/notes/KRDraftMedia.h"
#include "Classes/notes/KRDraftViewController.h"
#include "Classes/settings/KRAboutViewController.h"
#include "Classes/settings/KRFeedBackViewController.h"
#include "Classes/settings/KRIndividuationViewController.h"
#include "Classes/settings/KRProfileViewController.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Libraries/KRTabBarController/UIViewController+KRTabBarControllerItem.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/ModelObject.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <QUrl>

namespace {

// Both web addresses used here, the help host and the store review link, are looked up in this
// section of the configuration.
const QString kSettingsSection = QStringLiteral("settings");

// The values are indexes into dataArray_, so their order has to follow the order in which
// viewDidLoad fills it.
enum Section { kMainSection = 0, kHelpSection = 1, kAboutSection = 2 };

// The account accessory is 60 × 16 points: the icon takes 0 to 16, the text starts at 18, leaving
// a gap of 2, and the arrow ends at the right edge.
constexpr double kAccessoryWidth = 60;
constexpr double kAccessoryHeight = 16;
constexpr double kStateIconSide = 16;
constexpr double kStateTextX = 18;
constexpr double kAccessoryTop = 2;
constexpr double kBadgeSide = 14;
constexpr double kDotSide = 7;

QVariantMap row(const char* title, const char* image) {
  // Titles hold Chinese text and need UTF-8 decoding, while the image keys are plain ASCII, for
  // which Latin-1 is enough.
  return {{KRSettingViewController::kTitleKey, QString::fromUtf8(title)},
          {KRSettingViewController::kImageKey, QString::fromLatin1(image)}};
}

bool isRow(const ui::IndexPath& indexPath, int section, int row) {
  return indexPath.section == section && indexPath.row == row;
}

}  // namespace

KRSettingViewController::KRSettingViewController() : KRFirstTableViewController(ui::TableViewStyle::Grouped) {}

void KRSettingViewController::viewDidLoad() {
  KRFirstTableViewController::viewDidLoad();
  const auto& table = tableView();
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
  // Tied to this screen: it is never called once the screen is gone, so nothing is removed at teardown.
  fnd::NotificationCenter::defaultCenter().addObserver(
      std::static_pointer_cast<KRSettingViewController>(sharedController()),
      &KRSettingViewController::receiveNotification, kKRRefreshSettingsNotification);
  setTitle(QStringLiteral("设置"));
  // The cell and tap methods recognise rows by position, so inserting or moving an entry means
  // adjusting their section and row numbers too.
  dataArray_ = {
      {row("账号", "kSettingsAccountIcon"), row("我们的信息", "kSettingsProfileIcon"),
       row("个性化设置", "kSettingsIndividuationIcon"), row("草稿箱", "kSettingsDraftIcon")},
      {row("使用帮助", "kSettingsProblemIcon"), row("意见反馈", "kSettingsFeedbackIcon")},
      {row("给云笺集五星好评", "kSettingsScoreIcon"), row("关于云笺集", "kSettingsAboutIcon")},
  };
  // The tab bar lies over the bottom of the tab: the last row must scroll clear of it.
  if (const auto tabs = UIViewController_KRTabBarControllerItem::rdv_tabBarController(*this)) {
    ui::EdgeInsets inset = table->contentInset();
    // Added to the inset already present instead of replacing it: a bottom inset of 10 and a bar
    // 49 points high give 59.
    inset.bottom += tabs->tabBar()->frame().size.height;
    table->setContentInset(inset);
  }
}

void KRSettingViewController::viewWillAppear(bool animated) {
  KRFirstTableViewController::viewWillAppear(animated);
  // Drafts, account state and the feedback flag may have changed on a screen opened from here, so
  // the accessories are rebuilt on return.
  tableView()->reloadData();
  updateInviteButton();
}

void KRSettingViewController::receiveNotification(const fnd::Notification& notification) {
  (void)notification;
  // The notification's content plays no part; any one under this name redraws the whole table.
  tableView()->reloadData();
}

void KRSettingViewController::updateInviteButton() {
  if (!KRUserInfo::shareInfo()->email().isEmpty()) {
    // Clearing the item removes a button left from an earlier appearance, once an email has been
    // bound.
    navigationItem()->setRightBarButtonItem(nullptr);
    return;
  }
  const auto self = std::static_pointer_cast<KRSettingViewController>(sharedController());
  std::weak_ptr<KRSettingViewController> weak = self;
  navigationItem()->setRightBarButtonItem(
      KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("邀请另一半"), self, [weak] {
        if (const auto me = weak.lock()) me->invateLover();
      }));
}

void KRSettingViewController::invateLover() {
  auto sheet =
      std::make_shared<ui::ActionSheet>(QStringLiteral("绑定邮箱后才可以和另一半共同使用哦～"), QStringLiteral("取消"),
                                        QString(), QStringList{QStringLiteral("绑定邮箱")});
  std::weak_ptr<KRSettingViewController> weak = std::static_pointer_cast<KRSettingViewController>(sharedController());
  // Read before the sheet is shown, so the handler can recognise the bind button without holding
  // the sheet. Any other index, cancel included, does nothing.
  const int bindIndex = sheet->firstOtherButtonIndex();
  UIView_Extension::showWithCompletionHandler(sheet, [weak, bindIndex](int index) {
    if (const auto me = weak.lock(); me && index == bindIndex) {
      me->push(std::make_shared<KRAccountInfoCompletionViewController>());
    }
  });
}

void KRSettingViewController::showStoreUnavailable() {
  // A phone without the store application: say so, as the system does for a link nothing can open.
  auto alert = std::make_shared<ui::AlertView>(QStringLiteral("无法打开应用商店"),
                                               QStringLiteral("这台设备上没有应用商店，暂时无法评分。"),
                                               QStringLiteral("好"));
  UIView_Extension::showWithCompletionHandler(alert, nullptr);
}

// ---- state read on every redraw

bool KRSettingViewController::accountActivated() {
  const auto& me = KRUserInfo::shareInfo()->me();
  // A missing user record counts as activated, so the red warning appears only for a record whose
  // status is other than 0.
  return !me || fnd::integerValueOf(me->status()) == 0;
}

QString KRSettingViewController::helpURL() {
  const QString host = KRAppConfiguration::string(kSettingsSection, QStringLiteral("web_host"));
  // Without a configured host the result is empty, and the tap on the help row then opens no page.
  if (host.isEmpty()) return {};
  // The version is percent-encoded to survive as a query value, a space becoming %20. The
  // three-argument form of arg fills all markers in one pass, so percent signs in the encoded
  // version are not taken for markers.
  return QStringLiteral("http://%1/qa.html?platform=0&version=%2&gender=%3")
      .arg(host, QString::fromLatin1(QUrl::toPercentEncoding(Tools::appVersion())),
           QString::number(KRUserInfo::shareInfo()->gender()));
}

QString KRSettingViewController::storeReviewURL() {
  // The tap handler tests the result for empty text before trying to open it.
  return KRAppConfiguration::string(kSettingsSection, QStringLiteral("store_review_url"));
}

// ---- table

int KRSettingViewController::numberOfSectionsInTableView(ui::TableView&) { return int(dataArray_.size()); }

int KRSettingViewController::numberOfRowsInSection(ui::TableView&, int section) {
  return section >= 0 && section < dataArray_.size() ? int(dataArray_[section].size()) : 0;
}

ui::View::Ptr KRSettingViewController::accountAccessory() const {
  const auto& skin = *KRSkinManager::shareInstance();
  // Read once, so that icon, wording and colour agree within one accessory.
  const bool activated = accountActivated();
  auto container = std::make_shared<ui::View>(ui::Rect(0, 0, kAccessoryWidth, kAccessoryHeight));
  container->setBackgroundColor(ui::Color::clear());

  auto icon = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kStateIconSide, kStateIconSide));
  icon->setImage(skin.loadImageWithName(activated ? QStringLiteral("settings_icon_activated")
                                                  : QStringLiteral("settings_icon_nonactivated")));
  container->addSubview(icon);

  // The width starts at 0 and is set by sizeToFit, which has to come after the font and the text
  // because it measures both.
  auto state = std::make_shared<ui::Label>(ui::Rect(kStateTextX, kAccessoryTop, 0, kAccessoryHeight));
  state->setFont(ui::Font::systemFontOfSize(10));
  state->setBackgroundColor(ui::Color::clear());
  state->setText(activated ? QStringLiteral("已激活") : QStringLiteral("未激活"));
  state->setTextColor(activated ? ui::Color::lightGray() : ui::Color::red());
  state->sizeToFit();
  container->addSubview(state);

  auto arrow = std::make_shared<ui::ImageView>(skin.loadImageWithName(QStringLiteral("settings_accessory_arrow")));
  const ui::Size arrowSize = arrow->frame().size;
  // The arrow keeps its image's own size and is aligned right: one 8 points wide starts at 60 - 8
  // = 52. It is drawn here because a custom accessory view takes the place of the cell's standard
  // indicator.
  arrow->setFrame(ui::Rect(kAccessoryWidth - arrowSize.width, kAccessoryTop, arrowSize.width, arrowSize.height));
  container->addSubview(arrow);
  return container;
}

ui::View::Ptr KRSettingViewController::draftsBadge() {
  // A store that cannot count answers 0, and no badge is shown.
  const auto engine = KRStoreEngine::shareInstance();
  // Those the drafts box lists: a note on its way is kept as a row of its own, which the box leaves out.
  const int drafts = engine ? int(KRDraftMedia::boxDrafts().size()) : 0;
  // A null result makes the cell clear its accessory view, so the row falls back to the plain
  // disclosure arrow.
  if (drafts < 1) return nullptr;
  auto badge = std::make_shared<ui::Label>(ui::Rect(0, 0, kBadgeSide, kBadgeSide));
  // Red stands in when the current skin defines no such colour.
  badge->setBackgroundColor(
      KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kGenderColor")).value_or(ui::Color::red()));
  badge->setTextColor(ui::Color::white());
  badge->setTextAlignment(ui::TextAlignment::Center);
  badge->setFont(ui::Font::systemFontOfSize(10));
  // The badge stays 14 points wide, so a number with more digits is shrunk to fit instead of
  // widening it.
  badge->setAdjustsFontSizeToFitWidth(true);
  badge->setText(QString::number(drafts));
  // 14 / 2 = 7 makes the badge a circle, with the clipping below cutting the background to it.
  badge->layer()->setCornerRadius(kBadgeSide / 2);
  badge->setClipsToBounds(true);
  return badge;
}

ui::View::Ptr KRSettingViewController::feedbackDot() {
  // The flag is cleared when the feedback row is tapped, so the dot is gone the next time the
  // table is redrawn.
  if (!KRMessageCenter::shareCenter()->hasNewFeedBack()) return nullptr;
  auto dot = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kDotSide, kDotSide));
  dot->setImage(KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("common_red_spot")));
  return dot;
}

ui::TableViewCell::Ptr KRSettingViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  // Runs only for new cells; image, title and accessory differ between rows and are therefore set
  // outside this block.
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, kCellIdentifier);
    cell->setBackgroundColor(ui::Color::white());
    cell->textLabel()->setFont(ui::Font::systemFontOfSize(17));
    cell->textLabel()->setBackgroundColor(ui::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  }
  // The position is not checked here: the table is expected to ask only for rows that the two
  // counting methods have announced.
  const QVariantMap& data = dataArray_[indexPath.section][indexPath.row];
  cell->imageView()->setImage(KRSkinManager::shareInstance()->imageWithKey(data.value(kImageKey).toString()));
  cell->textLabel()->setText(data.value(kTitleKey).toString());
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  if (isRow(indexPath, kMainSection, 0)) {
    cell->setAccessoryView(accountAccessory());
  } else if (isRow(indexPath, kMainSection, 3)) {
    cell->setAccessoryView(draftsBadge());
  } else if (isRow(indexPath, kHelpSection, 1)) {
    cell->setAccessoryView(feedbackDot());
  } else {
    // Every branch sets the accessory view, this one to null, or a reused cell would carry a badge
    // or dot into an unrelated row.
    cell->setAccessoryView(nullptr);
  }
  return cell;
}

std::optional<double> KRSettingViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return kRowHeight;
}

std::optional<double> KRSettingViewController::heightForHeaderInSection(ui::TableView&, int section) {
  return section == kMainSection ? kFirstHeaderHeight : kHeaderHeight;
}

std::optional<double> KRSettingViewController::heightForFooterInSection(ui::TableView&, int) { return kFooterHeight; }

// ---- taps

void KRSettingViewController::push(const ui::ViewController::Ptr& screen) {
  // A null screen or a missing navigation controller makes this a no-op, so the tap handler can
  // pass on what it creates without checks.
  if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}

void KRSettingViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  // The drafts box opens only when installed; the tap is logged either way.
  switch (indexPath.section) {
    case kMainSection:
      switch (indexPath.row) {
        case 0:
          KRHttpHooks::event(QStringLiteral("4_settings_click_account"), QString());
          push(std::make_shared<KRAccountInfoViewController>());
          return;
        case 1:
          KRHttpHooks::event(QStringLiteral("4_settings_click_profile"), QString());
          push(std::make_shared<KRProfileViewController>());
          return;
        case 2:
          KRHttpHooks::event(QStringLiteral("4_settings_click_individuation"), QString());
          push(std::make_shared<KRIndividuationViewController>());
          return;
        case 3:
          KRHttpHooks::event(QStringLiteral("4_settings_click_draft"), QString());
          push(std::make_shared<KRDraftViewController>());
          return;
        default:
          return;
      }
    case kHelpSection:
      if (indexPath.row == 0) {
        // The tap is logged even when no help address is configured and no page opens.
        if (const QString help = helpURL(); !help.isEmpty()) push(std::make_shared<KRQuestionViewController>(help));
        KRHttpHooks::event(QStringLiteral("4_settings_click_problem"), QString());
      } else if (indexPath.row == 1) {
        // Cleared before the feedback screen opens; the dot itself disappears with the reload when
        // this tab shows again.
        KRMessageCenter::shareCenter()->setHasNewFeedBack(false);
        KRHttpHooks::event(QStringLiteral("4_settings_click_feedback"), QString());
        push(std::make_shared<KRFeedBackViewController>());
      }
      return;
    case kAboutSection:
      if (indexPath.row == 0) {
        KRHttpHooks::event(QStringLiteral("4_settings_click_score"), QString());
        const QString url = storeReviewURL();
        // An empty address ends quietly. The alert appears only if an address was configured and
        // the system reported that it could not open it.
        if (!url.isEmpty() && !fnd::Application::sharedApplication()->openURL(QUrl(url))) showStoreUnavailable();
      } else if (indexPath.row == 1) {
        KRHttpHooks::event(QStringLiteral("4_settings_click_about"), QString());
        push(std::make_shared<KRAboutViewController>());
      }
      return;
    default:
      return;
  }
}
