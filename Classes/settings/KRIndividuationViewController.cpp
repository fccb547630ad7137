/*
 * Runs a settings table of three sections whose rows are told apart by position: switches in the
 * first two, clearing actions in the last. A flipped switch arrives in switchValueChanged by its
 * tag; quote and sound are stored in the shared KRUserInfo and uploaded there and then. The lock
 * switch stores nothing itself: it opens the passcode screen, and that screen's delegate callbacks
 * change the stored code. Reloading the table reads the switches back from KRUserInfo, which is
 * how an abandoned change is undone on screen.
 */
#include "Classes/settings/KRIndividuationViewController.h"

#include "Classes/DB/KRCacheManager.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRUserInfo+Refresh.h"
#include "Classes/chat/IMConversation+Extension.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/settings/KRCacheSweeper.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/widgets/KRTableViewCellFooter.h"
#include "Classes/shell/widgets/KRTableViewCellSwitch.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/ModelObject.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controls/Switch.h"
#include "Platform/UI/Views/Label.h"

namespace {

constexpr double kLockFooterHeight = 40;
constexpr double kFooterHeight = 10;

// The titles are Chinese literals, so their bytes are decoded explicitly and the source has to
// stay in UTF-8.
QVariantMap row(const char* title) { return {{QStringLiteral("title"), QString::fromUtf8(title)}}; }

// Passes on the shared info as it stands, so callers set the new value before calling this.
void uploadSettings() { KRUserInfo_Refresh::updateUserCouldSettings(*KRUserInfo::shareInfo()); }

}  // namespace

KRIndividuationViewController::KRIndividuationViewController()
    : KRSecondTableViewController(ui::TableViewStyle::Grouped) {}

void KRIndividuationViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
  // The order here is a contract: cellForRowAtIndexPath, didSelectRowAtIndexPath and the footer
  // methods test section and row numbers, not titles. Moving or inserting a row means changing
  // those tests too.
  dataArray_ = {{row("密码保护")}, {row("每日一句"), row("音效")}, {row("清除本地缓存"), row("清除本地聊天记录")}};
}

void KRIndividuationViewController::viewWillAppear(bool animated) {
  KRSecondTableViewController::viewWillAppear(animated);
  setTitle(QStringLiteral("个性化"));
  // Switch states are read while cells are filled, so this also corrects the lock switch when the
  // user comes back from the passcode screen without finishing.
  tableView()->reloadData();
}

// ---- table

int KRIndividuationViewController::numberOfSectionsInTableView(ui::TableView&) { return int(dataArray_.size()); }

int KRIndividuationViewController::numberOfRowsInSection(ui::TableView&, int section) {
  // A section outside the list gets zero rows instead of an out-of-range access to dataArray_.
  return section >= 0 && section < dataArray_.size() ? int(dataArray_[section].size()) : 0;
}

ui::TableViewCell::Ptr KRIndividuationViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                           const ui::IndexPath& indexPath) {
  // A dequeued cell still carries the switch, accessory and selection style of its previous row,
  // so everything that differs between rows is set again below, in both branches.
  auto cell = std::dynamic_pointer_cast<KRTableViewCellSwitch>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) {
    cell = KRTableViewCellSwitch::create(ui::TableViewCellStyle::Default, kCellIdentifier);
    cell->setBackgroundColor(ui::Color::white());
    cell->textLabel()->setFont(ui::Font::systemFontOfSize(17));
    cell->textLabel()->setBackgroundColor(ui::Color::clear());
  }
  cell->textLabel()->setText(dataArray_[indexPath.section][indexPath.row].value(QStringLiteral("title")).toString());
  const auto& toggle = cell->internalSwitch();
  // Without this, a reused cell would gather one more handler each time it is filled, and a single
  // flip would be handled several times.
  toggle->removeTarget(this, ui::ControlEventValueChanged);
  // The handler holds the controller weakly; a strong capture would close a cycle from controller
  // to table, cell, switch and back.
  std::weak_ptr<KRIndividuationViewController> weak =
      std::static_pointer_cast<KRIndividuationViewController>(sharedController());
  toggle->addTarget(
      weak,
      [weak](ui::Control& control) {
        if (const auto me = weak.lock()) me->switchValueChanged(static_cast<ui::Switch&>(control));
      },
      ui::ControlEventValueChanged);

  const auto info = KRUserInfo::shareInfo();
  // Stays empty for rows without a switch, which keeps "no switch" apart from "switched off".
  // Section 1, row 1 gets the sound setting and tag 201; section 2 leaves it empty.
  std::optional<bool> state;
  int tag = 0;
  if (indexPath.section == 0) {
    state = info->shouldBeLocked();
    tag = kLockTag;
  } else if (indexPath.section == 1) {
    state = indexPath.row == 0 ? info->quoteEnable() : info->soundEffectEnable();
    tag = indexPath.row == 0 ? kQuoteTag : kSoundTag;
  }
  // Tests whether a state is present, not its value: a switch that is off remains visible.
  toggle->setHidden(!state);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
  if (state) {
    cell->setAccessoryView(toggle);
    toggle->setTag(tag);
    cell->setOpen(*state);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  } else {
    cell->setAccessoryView(nullptr);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  }
  return cell;
}

std::optional<double> KRIndividuationViewController::heightForFooterInSection(ui::TableView&, int section) {
  return section == 0 ? kLockFooterHeight : kFooterHeight;
}

ui::View::Ptr KRIndividuationViewController::viewForFooterInSection(ui::TableView&, int section) {
  // Only the lock section explains itself, in a 40-point footer; the others get a plain 10-point
  // gap.
  if (section != 0) return nullptr;
  auto footer = KRTableViewCellFooter::create();
  footer->setText(kLockNote);
  return footer;
}

void KRIndividuationViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  // Rows in sections 0 and 1 react through their switches alone, so a tap on the row itself ends
  // here.
  if (indexPath.section != 2) return;
  if (indexPath.row == 0) {
    clearCache();
  } else if (indexPath.row == 1) {
    clearAllChatRecords();
  }
}

// ---- switches

void KRIndividuationViewController::switchValueChanged(ui::Switch& sender) {
  const auto info = KRUserInfo::shareInfo();
  // The tags were put on by cellForRowAtIndexPath; an unknown tag changes nothing.
  switch (sender.tag()) {
    case kSoundTag:
      KRHttpHooks::event(QStringLiteral("4_settings_individuation_click_sound_effect"), QString());
      info->setSoundEffectEnable(sender.isOn());
      uploadSettings();
      return;
    case kQuoteTag: {
      KRHttpHooks::event(QStringLiteral("4_settings_individuation_click_motto"), QString());
      info->setQuoteEnable(sender.isOn());
      uploadSettings();
      // Posted after setQuoteEnable, so an observer that reads the setting during the notification
      // sees the new value.
      auto notice = NSNotification_KRNotification::notificationWithName(
          kKRRefreshFeedNotification, KRRefreshOperationReload, KRRefreshTypeFeedCache);
      fnd::NotificationCenter::defaultCenter().post(notice);
      return;
    }
    case kLockTag: {
      // Blocks a second flip while the passcode screen is on its way: the push is due after 0.25
      // seconds and the switch accepts touches again after 1 second. Otherwise quick taps could
      // queue several screens.
      sender.setUserInteractionEnabled(false);
      std::weak_ptr<ui::View> weakSwitch = sender.sharedView();
      fnd::DispatchQueue::mainQueue()->after(kLockPause, weakSwitch, [weakSwitch] {
        if (const auto s = weakSwitch.lock()) s->setUserInteractionEnabled(true);
      });
      KRHttpHooks::event(QStringLiteral("4_settings_individuation_click_locker"), QString());
      // isOn is already the new position, so on means choosing a code and off means entering the
      // current one. Nothing is stored until the screen reports back.
      const int action = sender.isOn() ? KRPasscodeActionSet : KRPasscodeActionDisable;
      std::weak_ptr<ui::ViewController> weak = sharedController();
      fnd::DispatchQueue::mainQueue()->after(kPasscodeDelay, weak, [weak, action] {
        if (const auto me = std::static_pointer_cast<KRIndividuationViewController>(weak.lock())) {
          me->loadPasscodeViewController(action);
        }
      });
      return;
    }
    default:
      return;
  }
}

// The delegate and, for switching off, the code to compare with are set before the push, so the
// screen has both by the time it appears.
void KRIndividuationViewController::loadPasscodeViewController(int action) {
  const auto nav = navigationController();
  if (!nav) return;
  auto screen = std::make_shared<KRPasscodeViewController>(static_cast<KRPasscodeAction>(action));
  const auto self = std::static_pointer_cast<KRIndividuationViewController>(sharedController());
  screen->setDelegate(std::static_pointer_cast<KRPasscodeViewControllerDelegate>(self));
  // Setting asks for the code twice on the screen itself; switching off compares with the stored code.
  if (action != KRPasscodeActionSet) screen->setPasscode(KRUserInfo::shareInfo()->passcode());
  passcodeScreen_ = screen;
  nav->pushViewController(screen, true);
  // The screen asks for the number pad before it is in the window; once there, the entry takes the focus.
  std::weak_ptr<KRPasscodeViewController> weakScreen = screen;
  fnd::DispatchQueue::mainQueue()->async(weakScreen, [weakScreen] {
    if (const auto s = weakScreen.lock(); s && s->entryField()) s->entryField()->becomeFirstResponder();
  });
}

void KRIndividuationViewController::finishPasscode() {
  // Pops only while another screen lies on top; if this one is already at the top, a pop would
  // close the settings page itself.
  if (const auto nav = navigationController(); nav && nav->topViewController() != sharedController()) {
    nav->popViewControllerAnimated(true);
  }
}

void KRIndividuationViewController::KRPasscodeViewControllerDidSetPasscode(KRPasscodeViewController& screen) {
  KRHttpHooks::event(QStringLiteral("4_settings_click_protect"), QStringLiteral("set"));
  // Copied before finishPasscode, because the pop may release the screen that the reference points
  // to.
  const QString code = screen.passcode();
  finishPasscode();
  const auto info = KRUserInfo::shareInfo();
  info->setPasscode(code);
  info->archiveToDisk();
  uploadSettings();
  tableView()->reloadData();
}

void KRIndividuationViewController::KRPasscodeViewControllerDidEnterPasscode(KRPasscodeViewController& screen) {
  // Only an entry made to switch the lock off removes the code; an entry reported for another
  // action is ignored.
  if (screen.action() != KRPasscodeActionDisable) return;
  finishPasscode();
  const auto info = KRUserInfo::shareInfo();
  info->setPasscode(QString());
  info->archiveToDisk();
  uploadSettings();
  tableView()->reloadData();
}

void KRIndividuationViewController::KRPasscodeViewControllerDidCancel(KRPasscodeViewController&) {
  finishPasscode();
  // No setting was touched, so the reload returns the switch to the stored state. Flipped on and
  // then cancelled, it goes back to off.
  tableView()->reloadData();
  KRHttpHooks::event(QStringLiteral("4_settings_click_protect"), QStringLiteral("cancel"));
}

// ---- clearing

void KRIndividuationViewController::clearCache() {
  KRToast::showStatusWithString(QStringLiteral("清理中..."));
  std::weak_ptr<ui::ViewController> weak = sharedController();
  // The remaining steps wait in the completion of the image cache's disk clearing, so the success
  // toast comes last. The two cache managers are singletons and are cleared even if this screen
  // has closed meanwhile; the folder sweeps are members and need it alive.
  net::ImageCache::sharedImageCache()->clearDisk([weak] {
    const auto me = std::static_pointer_cast<KRIndividuationViewController>(weak.lock());
    KRHttpHooks::event(QStringLiteral("4_settings_individuation_clear_cache"), QString());
    if (const auto lists = KRCacheManager::shareManager()) lists->clearDisk();
    if (const auto community = OMCacheManager::shareManager()) community->clearDisk();
    if (me) {
      me->clearTempDirectory();
      me->clearResources();
    }
    // The notice tables stay: the services hand each notice over once, so a cleared notice, with its read and
    // appeal marks, would never come back.
    KRToast::showSuccessWithString(QStringLiteral("清理成功"));
  });
}

void KRIndividuationViewController::clearTempDirectory() {
  // The first swept folder is handled here and the rest in clearResources: of three folders, index
  // 0 goes here and 1 and 2 there. A change to the order of sweptFolders shifts that split.
  // value(0) tolerates an empty list.
  KRCacheSweeper::emptyFolder(KRCacheSweeper::sweptFolders().value(0), KRCacheSweeper::draftFiles());
}

void KRIndividuationViewController::clearResources() {
  for (const QString& folder : KRCacheSweeper::sweptFolders().mid(1)) {
    KRCacheSweeper::emptyFolder(folder, KRCacheSweeper::draftFiles());
  }
}

void KRIndividuationViewController::clearAllChatRecords() {
  auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("确定要删除本地聊天记录吗?"),
                                               QStringLiteral("取消"), QStringList{QStringLiteral("确定")});
  // Button 0 is cancel and 1 is confirm, so other indexes leave the records alone. The handler
  // captures nothing and therefore does not depend on this controller still existing.
  UIView_Extension::showWithCompletionHandler(alert, [](int index) {
    if (index != 1) return;
    KRToast::showStatusWithString(QStringLiteral("清理中..."));
    const auto& other = KRUserInfo::shareInfo()->other();
    const qint64 partnerId = other ? fnd::integerValueOf(other->id()) : 0;
    // An id of 0 stands for having no partner. Having no partner, client or conversation is not
    // treated as an error: there is nothing to remove, and the flow still ends with the closing
    // toast, which replaces the progress one.
    if (partnerId > 0) {
      const QString partner = QString::number(partnerId);
      if (const auto client = clients::IMClient::sharedClient()) {
        // Conversations are looked up by the partner's id as decimal text, so id 42 becomes "42".
        if (const auto conversation = client->conversationForChatter(partner)) {
          IMConversation_Extension::removeAllMessagesButOpenInvitations(*conversation);
        }
      }
    }
    KRToast::showSuccessWithString(QStringLiteral("清理成功"));
  });
}
