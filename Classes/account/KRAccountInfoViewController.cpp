/*
 * Builds a grouped table with the e-mail state, the password and re-sync actions, the social
 * accounts and the log-out, and turns a tap on a row into a page, a dialog or a request. The
 * social rows depend on thirdAccounts_, a map by platform code that refreshThirdAccounts()
 * replaces from the service's list; it decides whether a tap binds or unbinds. Binding and
 * unbinding both log in to the platform first, then call the service and reload the list. Log-out
 * and removing the last way into the account end in signOutToStart(). A re-sync rebuilds the local
 * store, and the page then reports its progress as the sync manager's delegate.
 */
#include "Classes/account/KRAccountInfoViewController.h"

#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountActivateViewController.h"
#include "Classes/account/KRAccountInfoCompletionViewController.h"
#include "Classes/account/KRChangePasswordViewController.h"
#include "Classes/account/KRForgetPasswordViewController.h"
#include "Classes/account/KRInvitation.h"
#include "Classes/account/KROfficialWeibo.h"
#include "Classes/account/KRSocialPlatform.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/KRStartSwitch.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRShareActionSheet.h"
#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <QJsonArray>
#include <QUrl>

namespace {

const QString kTitle = QStringLiteral("title");
// A social row's picture, "settings_icon_<platform>" in its "_normal" and "_down" (bound) states.
const QString kImage = QStringLiteral("image");
// Two identifiers, because the log-out cell and the other cells are built with different styles
// and must not be reused for one another.
const QString kAccountCellIdentifier = QStringLiteral("AccountInfoCellIdentifier");
const QString kLogoutCellIdentifier = QStringLiteral("LogoutCell");

// These numbers are positions in dataArray_; a section moved there has to be moved here too.
constexpr int kEmailSection = 0;
constexpr int kPasswordSection = 1;
constexpr int kSocialSection = 2;
constexpr int kLogoutSection = 3;
constexpr double kRowHeight = 44;
constexpr double kStripHeight = 20;
constexpr double kStateIconSide = 16;

// The social rows in table order, by the social client's platform name.
const QStringList& socialNames() {
  static const QStringList names{clients::kSocialPlatformQQ, clients::kSocialPlatformWechatSession,
                                 clients::kSocialPlatformSina};
  return names;
}

// The name used in alerts. Whatever is neither QQ nor WeChat reads as Weibo, so pass only names
// from socialNames().
QString displayName(const QString& name) {
  if (name == clients::kSocialPlatformQQ) return QStringLiteral("QQ");
  if (name == clients::kSocialPlatformWechatSession) return QStringLiteral("微信");
  return QStringLiteral("微博");
}

// A row made without a picture gets no kImage entry at all.
QVariantMap row(const QString& title, const QString& image = {}) {
  QVariantMap map{{kTitle, title}};
  if (!image.isNull()) map.insert(kImage, image);
  return map;
}

QString myEmail() { return KRUserInfo::shareInfo()->email(); }

// 0 is an activated address; anything else, absent included, is not.
bool emailActivated() {
  // The type is tested first because toInteger() gives 0 for a value that is not a number, so a
  // missing status would otherwise pass for an activated address.
  const auto& me = KRUserInfo::shareInfo()->me();
  return me && me->status().isDouble() && me->status().toInteger() == 0;
}

// The handler receives the index of the pressed button: 0 is the `cancel` title, 1 the first entry
// of `others`. The "not installed" notices pass an empty handler, as there is nothing to do after
// them.
void showAlert(const QString& title, const QString& message, const QString& cancel, const QStringList& others,
               std::function<void(int)> handler) {
  auto alert = std::make_shared<ui::AlertView>(title, message, cancel, others);
  UIView_Extension::showWithCompletionHandler(alert, std::move(handler));
}

// sizeToFit() comes last, once text and font are set, so callers can read the label's width and
// lay out what follows it.
std::shared_ptr<ui::Label> grayLabel(const QString& text, double size) {
  auto label = std::make_shared<ui::Label>();
  label->setText(text);
  label->setFont(ui::Font::systemFontOfSize(size));
  label->setTextColor(ui::Color::lightGray());
  label->setBackgroundColor(ui::Color::clear());
  label->sizeToFit();
  return label;
}

}  // namespace

KRAccountInfoViewController::KRAccountInfoViewController() : KRSecondTableViewController(ui::TableViewStyle::Grouped) {}

// A strong pointer to this page, for calls that take an owner or presenter. Closures that outlive
// the call turn it into a weak one, so a slow answer or an open dialog does not keep the page
// alive.
std::shared_ptr<KRAccountInfoViewController> KRAccountInfoViewController::self() {
  return std::static_pointer_cast<KRAccountInfoViewController>(sharedController());
}

// QQ and WeChat are asked of the social client; for Weibo the system is asked whether some
// application opens its URL scheme. An unknown name counts as not installed, which hides its row
// and refuses binding.
bool KRAccountInfoViewController::isInstalled(const QString& name) {
  const auto& social = clients::SocialClient::shared();
  if (name == clients::kSocialPlatformQQ) return social.isInstalled(clients::SocialApp::QQ);
  if (name == clients::kSocialPlatformWechatSession) return social.isInstalled(clients::SocialApp::WeChat);
  if (name == clients::kSocialPlatformSina) {
    return fnd::Application::sharedApplication()->canOpenURL(QUrl(QStringLiteral("sinaweibo://")));
  }
  return false;
}

void KRAccountInfoViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  std::weak_ptr<KRAccountInfoViewController> weak = self();
  navigationItem()->setRightBarButtonItem(
      KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("邀请另一半"), self(), [weak] {
        if (auto s = weak.lock()) s->invateLover();
      }));
  tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
  // The order of the social rows must match socialNames(): the cells take title and picture from
  // here, but state, height and taps go by the name at the same row there. In the password
  // section, row 2 is the re-sync, which didSelectRowAtIndexPath() tests by number.
  dataArray_ = {
      {row(QStringLiteral("邮箱"))},
      {row(QStringLiteral("更改密码")), row(QStringLiteral("忘记密码了")), row(QStringLiteral("重新同步数据"))},
      {row(QStringLiteral("QQ"), QStringLiteral("qq")), row(QStringLiteral("微信"), QStringLiteral("wechat")),
       row(QStringLiteral("微博"), QStringLiteral("weibo"))},
      {row(QStringLiteral("退出登录"), QStringLiteral(""))},
  };
  // The bound accounts are fetched once here and again after each binding or unbinding. Until the
  // answer arrives the map is empty and the social rows read as unbound.
  refreshThirdAccounts();
}

void KRAccountInfoViewController::viewWillAppear(bool animated) {
  KRSecondTableViewController::viewWillAppear(animated);
  setTitle(QStringLiteral("账号信息"));
  // Reloading on every appearance picks up an address that was bound on a page pushed from here;
  // it makes no request of its own.
  refreshView();
}

void KRAccountInfoViewController::refreshView() { tableView()->reloadData(); }

int KRAccountInfoViewController::numberOfSectionsInTableView(ui::TableView&) { return int(dataArray_.size()); }

int KRAccountInfoViewController::numberOfRowsInSection(ui::TableView&, int section) {
  // A section outside the table has no rows, so dataArray_ is not indexed out of range.
  return section >= 0 && section < dataArray_.size() ? int(dataArray_[section].size()) : 0;
}

// Builds the e-mail row's right side from left to right: address, state icon, state text. The
// strip is rebuilt for each cell, since its width depends on the texts.
ui::View::Ptr KRAccountInfoViewController::emailAccessory() const {
  const QString email = myEmail();
  auto strip = std::make_shared<ui::View>();
  strip->setBackgroundColor(ui::Color::clear());
  auto emailLabel = grayLabel(email, 14);
  const double emailWidth = emailLabel->frame().size.width;
  // The label keeps its fitted size and is only moved, so the measured width remains valid for the
  // pieces after it.
  emailLabel->setFrame(ui::Rect(0, 2, emailWidth, emailLabel->frame().size.height));
  strip->addSubview(emailLabel);

  QString state;
  ui::Image::Ptr icon;
  if (email.isEmpty()) {
    state = QStringLiteral("未完善");
  } else if (emailActivated()) {
    state = QStringLiteral("已激活");
    icon = KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("settings_icon_activated"));
  } else {
    state = QStringLiteral("点击激活");
    icon = KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("settings_icon_nonactivated"));
  }
  // Without an address there is no icon and no room for one.
  const double iconWidth = email.isEmpty() ? 0 : kStateIconSide;
  if (!email.isEmpty()) {
    auto iconView = std::make_shared<ui::ImageView>(ui::Rect(emailWidth + 4, 3, kStateIconSide, kStateIconSide));
    iconView->setImage(icon);
    strip->addSubview(iconView);
  }
  auto stateLabel = grayLabel(state, 12);
  const double stateWidth = stateLabel->frame().size.width;
  // With an address 100 wide and a state text 40 wide, the icon starts at 104, the text at 100 +
  // 16 + 8 = 124, and the strip is 100 + 16 + 4 + 40 + 4 = 164 wide, just where the text ends.
  // Without an address the icon's 16 points drop out of both sums.
  stateLabel->setFrame(ui::Rect(emailWidth + iconWidth + 8, 4, stateWidth, stateLabel->frame().size.height));
  strip->addSubview(stateLabel);
  strip->setFrame(ui::Rect(0, 0, emailWidth + iconWidth + 4 + stateWidth + 4, kStripHeight));
  return strip;
}

// Returns a cell from one of two reuse pools. Fixed looks are set when a cell is created; whatever
// differs from row to row is set on each call.
ui::TableViewCell::Ptr KRAccountInfoViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                          const ui::IndexPath& indexPath) {
  const QVariantMap& data = dataArray_[indexPath.section][indexPath.row];
  if (indexPath.section == kLogoutSection) {
    auto cell = table.dequeueReusableCellWithIdentifier(kLogoutCellIdentifier);
    if (!cell) {
      cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kLogoutCellIdentifier);
      cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
      cell->textLabel()->setTextColor(ui::Color::red());
      cell->textLabel()->setFont(ui::Font::systemFontOfSize(18));
      cell->textLabel()->setBackgroundColor(ui::Color::clear());
    }
    cell->textLabel()->setText(data.value(kTitle).toString());
    return cell;
  }
  auto cell = table.dequeueReusableCellWithIdentifier(kAccountCellIdentifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, kAccountCellIdentifier);
    cell->setBackgroundColor(ui::Color::white());
    cell->textLabel()->setFont(ui::Font::systemFontOfSize(17));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  }
  cell->textLabel()->setText(data.value(kTitle).toString());
  // A reused cell may come from another section, so picture, accessories and the hidden flag are
  // reset first. Without this a password row could show a social picture, or stay invisible after
  // serving an application that is not installed.
  cell->imageView()->setImage(nullptr);
  cell->setAccessoryView(nullptr);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
  cell->setHidden(false);
  if (indexPath.section == kEmailSection) {
    cell->setAccessoryView(emailAccessory());
  } else if (indexPath.section == kSocialSection) {
    const QString name = socialNames().value(indexPath.row);
    // A row of an application that is not installed is hidden here and gets height 0 in
    // heightForRowAtIndexPath(). It stays in the table, so the row numbers still match
    // socialNames().
    cell->setHidden(!isInstalled(name));
    // Bound means that the service's list has an entry under this platform's code. The entry also
    // supplies the nickname shown at the right; an unbound row invites a tap in red instead.
    const auto found = thirdAccounts_.find(KRSocialPlatform::codeForIdentifier(name));
    const bool bound = found != thirdAccounts_.end();
    auto label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::systemFontOfSize(12));
    label->setBackgroundColor(ui::Color::clear());
    if (bound) {
      label->setText(found->second.value(QStringLiteral("nickname")).toString());
      label->setTextColor(ui::Color::lightGray());
    } else {
      label->setText(QStringLiteral("点击绑定"));
      label->setTextColor(ui::Color::red());
    }
    label->sizeToFit();
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->setAccessoryView(label);
    cell->imageView()->setImage(KRSkinManager::shareInstance()->loadImageWithName(
        QStringLiteral("settings_icon_") + data.value(kImage).toString(),
        bound ? QStringLiteral("_down") : QStringLiteral("_normal")));
  }
  return cell;
}

std::optional<double> KRAccountInfoViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                           const ui::IndexPath& indexPath) {
  // Height 0 closes the gap a hidden row would leave; the cell itself is hidden separately.
  if (indexPath.section == kSocialSection && !isInstalled(socialNames().value(indexPath.row))) {
    return 0.0;
  }
  return kRowHeight;
}

std::optional<double> KRAccountInfoViewController::heightForHeaderInSection(ui::TableView&, int section) {
  return section == 0 ? 20.0 : 10.0;
}

std::optional<double> KRAccountInfoViewController::heightForFooterInSection(ui::TableView&, int) { return 10.0; }

// Does nothing for a null page or while this page is not in a navigation controller.
void KRAccountInfoViewController::pushPage(const ui::ViewController::Ptr& page) {
  if (page && navigationController()) {
    navigationController()->pushViewController(page, true);
  }
}

// Routes the tap by section. The address is read at the moment of the tap, so a binding made since
// the last visit counts at once.
void KRAccountInfoViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, false);
  const bool hasEmail = !myEmail().isEmpty();
  switch (indexPath.section) {
    case kEmailSection:
      // Three cases: no address leads to the hint about binding one, an address not yet activated
      // to the activation page, and an activated one needs nothing.
      if (!hasEmail) {
        tipForIncompleteInfo();
      } else if (!emailActivated()) {
        KRHttpHooks::event(QStringLiteral("4_person_click_email"), QString());
        pushPage(std::make_shared<KRAccountActivateViewController>());
      }
      return;
    case kPasswordSection:
      // Re-sync is tested before the address because it works without one; the two password rows
      // below need an address and otherwise show the hint.
      if (indexPath.row == 2) {
        askReSync();
      } else if (!hasEmail) {
        tipForIncompleteInfo();
      } else if (indexPath.row == 0) {
        KRHttpHooks::event(QStringLiteral("4_person_click_password"), QString());
        pushPage(std::make_shared<KRChangePasswordViewController>());
      } else {
        KRHttpHooks::event(QStringLiteral("4_person_click_forget"), QString());
        pushPage(std::make_shared<KRForgetPasswordViewController>(myEmail()));
      }
      return;
    case kSocialSection: {
      const QString name = socialNames().value(indexPath.row);
      // The map decides the direction: a platform listed in it is unbound, any other is bound.
      if (thirdAccounts_.count(KRSocialPlatform::codeForIdentifier(name))) {
        unbind(name);
        return;
      }
      bind(name);
      return;
    }
    case kLogoutSection:
      logout();
      return;
    default:
      return;
  }
}

// Offers the binding form to a user without an e-mail address. It is shared by the e-mail row, the
// password rows and the invitation button.
void KRAccountInfoViewController::tipForIncompleteInfo() {
  auto sheet =
      std::make_shared<ui::ActionSheet>(QStringLiteral("绑定邮箱后才可以和另一半共同使用哦～"), QStringLiteral("取消"),
                                        QString(), QStringList{QStringLiteral("绑定邮箱")});
  std::weak_ptr<KRAccountInfoViewController> weak = self();
  // The button's index is asked of the sheet before it is shown and kept in the closure, so the
  // comparison does not rely on how the sheet numbers its buttons.
  const int bindIndex = sheet->firstOtherButtonIndex();
  UIView_Extension::showWithCompletionHandler(sheet, [weak, bindIndex](int index) {
    if (auto s = weak.lock(); s && index == bindIndex)
      s->pushPage(std::make_shared<KRAccountInfoCompletionViewController>());
  });
}

// Fetches the list of bound accounts and redraws the table. On failure the old map stays in place.
void KRAccountInfoViewController::refreshThirdAccounts() {
  std::weak_ptr<KRAccountInfoViewController> weak = self();
  KRHttpApi::apiThirdAccountsList()->requestWithSuccess(
      [weak](const QJsonValue& data) {
        auto s = weak.lock();
        if (!s) return;
        // The new map is built aside and replaces the old one whole, so accounts unbound meanwhile
        // disappear. If the list names a platform twice, the later entry wins.
        std::map<int, QJsonObject> accounts;
        for (const QJsonValue& item : data.toObject().value(QStringLiteral("accounts")).toArray()) {
          const QJsonObject object = item.toObject();
          accounts[object.value(QStringLiteral("platform")).toInt()] = object;
        }
        s->thirdAccounts_ = std::move(accounts);
        s->refreshView();
      },
      {});
}

// ---- invitation

void KRAccountInfoViewController::invateLover() {
  // The invitation message is made from the user's address, so without one the user is sent to
  // bind it first.
  if (myEmail().isEmpty()) {
    tipForIncompleteInfo();
    return;
  }
  auto sheet = KRShareActionSheet::initWithTitle(KRInvitation::sheetTitle(), KRInvitation::shareKeys());
  if (!sheet) return;
  std::weak_ptr<KRAccountInfoViewController> weak = self();
  sheet->showWithCompletionHandlerKey([weak](const QString& key) {
    auto s = weak.lock();
    if (!s) return;
    // The message is made when a channel is chosen, with the address as it is then. A key that
    // matches none of the three channels sends nothing.
    const QString message = KRInvitation::message(myEmail());
    if (key == KRShareSMSKey) {
      s->sendSMS(message);
    } else if (key == KRShareQQKey) {
      s->sendQQMessage(message);
    } else if (key == KRShareWeixinSessionKey) {
      s->sendWeixinMessage(message);
    }
  });
}

void KRAccountInfoViewController::sendSMS(const QString& message) {
  KRHttpHooks::event(QStringLiteral("4_start_register_invate_way"), QStringLiteral("短信"));
  // The page passes itself along; the outcome of the message screen comes back through
  // didFinishWithResult().
  KRInvitation::sendSMS(self(), self(), message);
}

void KRAccountInfoViewController::didFinishWithResult(ui::MessageComposeViewController& controller,
                                                      ui::MessageComposeResult result) {
  // The helper gets every result, a cancelled or failed one included, while the success event
  // below is recorded only for a message that was sent.
  KRInvitation::finishSMS(controller, result);
  if (result == ui::MessageComposeResult::Sent) {
    KRHttpHooks::event(QStringLiteral("4_start_register_invate_ok"), QStringLiteral("短信"));
  }
}

void KRAccountInfoViewController::sendQQMessage(const QString& message) {
  KRHttpHooks::event(QStringLiteral("4_start_register_invate_way"), QStringLiteral("QQ"));
  // The first event counts the chosen way, the second only a share that succeeded. The callback
  // holds no page, so the success is recorded even if the user has left.
  KRInvitation::shareText(clients::kSocialPlatformQQ, message, self(), [](bool sent) {
    if (sent) KRHttpHooks::event(QStringLiteral("4_start_register_invate_ok"), QStringLiteral("QQ"));
  });
}

void KRAccountInfoViewController::sendWeixinMessage(const QString& message) {
  KRHttpHooks::event(QStringLiteral("4_start_register_invate_way"), QStringLiteral("微信"));
  // Same two events as for QQ, with WeChat's name as their label.
  KRInvitation::shareText(clients::kSocialPlatformWechatSession, message, self(), [](bool sent) {
    if (sent) KRHttpHooks::event(QStringLiteral("4_start_register_invate_ok"), QStringLiteral("微信"));
  });
}

// ---- bindings

void KRAccountInfoViewController::bindQQ() { bind(clients::kSocialPlatformQQ); }
void KRAccountInfoViewController::bindWechat() { bind(clients::kSocialPlatformWechatSession); }
void KRAccountInfoViewController::bindWeibo() { bind(clients::kSocialPlatformSina); }
void KRAccountInfoViewController::unbindQQ() { unbind(clients::kSocialPlatformQQ); }
void KRAccountInfoViewController::unbindWechat() { unbind(clients::kSocialPlatformWechatSession); }
void KRAccountInfoViewController::unbindWeibo() { unbind(clients::kSocialPlatformSina); }

// Binds in two stages: a log-in at the platform, then a request that hands the resulting account
// to the service. It needs the platform's application installed and says so otherwise.
void KRAccountInfoViewController::bind(const QString& name) {
  if (!isInstalled(name)) {
    showAlert(QString(), displayName(name) + QStringLiteral("未安装,无法绑定"), QStringLiteral("确定"), {}, {});
    return;
  }
  const int code = KRSocialPlatform::codeForIdentifier(name);
  std::weak_ptr<KRAccountInfoViewController> weak = self();
  // A log-in that was refused or cancelled, or that ends after the page has gone, stops here
  // without a message. The account is read from the social client only after success.
  clients::SocialClient::shared().login(name, self(), [weak, name, code](const clients::SocialResponse& response) {
    if (response.responseCode != clients::kSocialResponseSuccess || !weak.lock()) return;
    const auto account = clients::SocialClient::shared().account(name);
    if (!account) return;
    // The platform goes out as its numeric code, not its name, and the ukey is computed from the
    // user id and that same code, so both must describe the same account.
    const QJsonObject data{{QStringLiteral("uid"), account->usid},
                           {QStringLiteral("platform"), code},
                           {QStringLiteral("nickname"), account->userName},
                           {QStringLiteral("third_token"), account->accessToken},
                           {QStringLiteral("ukey"), KRSocialPlatform::ukey(account->usid, code)}};
    KRHttpApi::apiBindThirdAccount(data)->requestWithSuccess(
        [weak, name](const QJsonValue&) {
          // The toast and the Weibo follow do not need the page and happen even if it has gone;
          // only the refresh of the list does. The follow is made for a Weibo binding alone.
          KRToast::showSuccessWithString(QStringLiteral("成功绑定"));
          if (auto s = weak.lock()) s->refreshThirdAccounts();
          if (name == clients::kSocialPlatformSina) KROfficialWeibo::followOfficalWeiboWithPost(true);
        },
        {});
  });
}

// Asks before unbinding, and asks a second time when the account would be left with no way in. The
// request itself is made by unbindPlatform().
void KRAccountInfoViewController::unbind(const QString& name) {
  if (!isInstalled(name)) {
    showAlert(QString(), displayName(name) + QStringLiteral("未安装,无法解绑"), QStringLiteral("确定"), {}, {});
    return;
  }
  std::weak_ptr<KRAccountInfoViewController> weak = self();
  // The cancel button (index 0) is the one that goes on.
  showAlert(
      QString(), QStringLiteral("确定要解绑%1账号?").arg(displayName(name)), QStringLiteral("解绑"),
      {QStringLiteral("确定")}, [weak, name](int index) {
        auto s = weak.lock();
        if (!s || index != 0) return;
        // With an address, or with more than one platform bound, another way in remains and one
        // question is enough. No address and exactly one bound platform leads to the second
        // warning.
        if (!myEmail().isEmpty() || s->thirdAccounts_.size() != 1) {
          s->unbindPlatform(name);
          return;
        }
        // The only way into an account without an e-mail: warn before it goes.
        auto sheet = std::make_shared<ui::ActionSheet>(
            QStringLiteral(
                "您还未完善帐号信息，如果此时立即解绑则该帐号及帐号中的记录就再找不回来了！建议您先完善帐号信息哦~"),
            QStringLiteral("取消"), QStringLiteral("立即解绑"), QStringList{QStringLiteral("完善信息")});
        // The two indices are read from the sheet up front. The destructive button unbinds after
        // all, the other opens the binding form, and cancel matches neither, so nothing changes.
        const int destructive = sheet->destructiveButtonIndex();
        const int complete = sheet->firstOtherButtonIndex();
        UIView_Extension::showWithCompletionHandler(sheet, [weak, name, destructive, complete](int pressed) {
          auto inner = weak.lock();
          if (!inner) return;
          if (pressed == destructive) {
            inner->unbindPlatform(name);
          } else if (pressed == complete) {
            inner->pushPage(std::make_shared<KRAccountInfoCompletionViewController>());
          }
        });
      });
}

// Logs in to the platform again before the request, because the service is sent the user id and a
// ukey made from it, and both come from the account this log-in yields. Unlike binding, no access
// token is sent.
void KRAccountInfoViewController::unbindPlatform(const QString& name) {
  const int code = KRSocialPlatform::codeForIdentifier(name);
  std::weak_ptr<KRAccountInfoViewController> weak = self();
  clients::SocialClient::shared().login(name, self(), [weak, name, code](const clients::SocialResponse& response) {
    if (response.responseCode != clients::kSocialResponseSuccess || !weak.lock()) return;
    const auto account = clients::SocialClient::shared().account(name);
    if (!account) return;
    const QJsonObject data{{QStringLiteral("uid"), account->usid},
                           {QStringLiteral("platform"), code},
                           {QStringLiteral("nickname"), account->userName},
                           {QStringLiteral("ukey"), KRSocialPlatform::ukey(account->usid, code)}};
    KRHttpApi::apiUnbindThirdAccount(data)->requestWithSuccess(
        [weak](const QJsonValue&) {
          KRToast::showSuccessWithString(QStringLiteral("成功解绑"));
          auto s = weak.lock();
          if (!s) return;
          // Judged before the refresh, whose answer replaces the map: afterwards the platform just
          // removed would be missing and the size would no longer be 1.
          const bool wasTheOnlyWayIn = s->thirdAccounts_.size() == 1 && myEmail().isEmpty();
          s->refreshThirdAccounts();
          // Without an address and with its only platform gone the account cannot be entered
          // again, so the session ends here too. There is no result to record, hence the empty
          // callback.
          if (wasTheOnlyWayIn) {
            KRToast::showStatusWithString(QStringLiteral("正在注销"));
            s->signOutToStart({});
          }
        },
        {});
  });
}

// Ends the session at the service and returns to the start pages whether or not the request
// succeeds; `then` learns which it was and may be empty.
void KRAccountInfoViewController::signOutToStart(std::function<void(bool ok)> then) {
  // Captures only `then`, not the page, so the switch still happens if the page goes before the
  // answer. The callback runs first, then the screens change, and the progress toast shown by the
  // caller is taken down last.
  const auto finish = [then](bool ok) {
    if (then) then(ok);
    KRStartSwitch::switchToStart();
    KRToast::dismiss();
  };
  KRHttpApi::apiSignOut()->requestWithSuccess(
      [finish](const QJsonValue&) { finish(true); },
      [finish](const fnd::Error&, const std::optional<QJsonValue>&, bool* handled) {
        // The user is leaving either way: no error toast.
        *handled = true;
        finish(false);
      });
}

// ---- logout

void KRAccountInfoViewController::logout() {
  std::weak_ptr<KRAccountInfoViewController> weak = self();
  showAlert(QStringLiteral("退出"), QStringLiteral("退出后,您将不再收到推送信息."), QStringLiteral("取消"),
            {QStringLiteral("确定")}, [weak](int index) {
              auto s = weak.lock();
              if (!s) return;
              if (index == 0) {
                KRHttpHooks::event(QStringLiteral("4_person_click_logout"), QStringLiteral("cancel"));
                return;
              }
              KRToast::showStatusWithString(QStringLiteral("正在退出"));
              s->signOutToStart([](bool ok) {
                KRHttpHooks::event(QStringLiteral("4_person_click_logout"),
                                   ok ? QStringLiteral("success") : QStringLiteral("failed"));
              });
            });
}

// ---- re-sync

void KRAccountInfoViewController::askReSync() {
  // Only the wording depends on the connection: outside WiFi the question advises waiting for it,
  // but the user may go on in both cases.
  const bool wifi =
      net::Reachability::statusText(net::Reachability::currentReachabilityStatus()) == QLatin1String("WiFi");
  const QString message = wifi ? QStringLiteral("同步全部的数据到手机上,此过程需要一定的时间完成")
                               : QStringLiteral("恋爱点滴较多时建议在wifi下同步，是否现在开始同步？");
  std::weak_ptr<KRAccountInfoViewController> weak = self();
  showAlert(QStringLiteral("同步"), message, QStringLiteral("取消"), {QStringLiteral("确定")}, [weak](int index) {
    // Index 1 is the confirming button; cancel leaves the store and any running synchronisation
    // untouched.
    if (auto s = weak.lock(); s && index == 1) s->reSync();
  });
}

// A running synchronisation is ended before the store is replaced, so none of its pages lands in the new store;
// the rebuilt store keeps the unsent drafts and starts from position 0. The plug-ins come back too: no
// synchronisation brings them, and the tab bar asks the service for them only when it starts (without them 发现
// would stay without its plug-in rows, and the seen marks would be lost for good).
void KRAccountInfoViewController::reSync() {
  auto manager = KRDataSyncManager::shareManager();
  manager->endSync();
  if (auto engine = KRStoreEngine::shareInstance()) {
    // The plug-in rows are read before rebuild(), which would otherwise take them along, and are
    // written back only if that read gave a result.
    const auto plugins = engine->selectModel<KRPlugin>();
    engine->rebuild();
    // The shared engine is asked for again after the rebuild instead of using the earlier pointer,
    // and the rows go into whatever it returns now.
    if (const auto rebuilt = KRStoreEngine::shareInstance(); rebuilt && plugins) {
      rebuilt->insertModels(KRStoreRows(plugins->begin(), plugins->end()));
    }
  }
  // Marks the coming run as one the user asked for; dataSyncShouldBegin() uses the mark up.
  reSyncing_ = true;
  manager->syncData();
  // As the delegate, the page gets the progress and the end of the run, which it shows in its own
  // toasts.
  manager->setDelegate(std::static_pointer_cast<KRDataSyncDelegate>(self()));
  manager->setNeedTips(false);
}

// Answers true once after reSync() and clears the mark, so a later run does not pass as a user's
// re-sync. Without the mark it returns no answer rather than a refusal.
std::optional<bool> KRAccountInfoViewController::dataSyncShouldBegin() {
  if (reSyncing_) {
    reSyncing_ = false;
    return true;
  }
  return std::nullopt;
}

void KRAccountInfoViewController::dataSyncStateDidBegin() { KRToast::showProgress(0, QStringLiteral("同步数据")); }

void KRAccountInfoViewController::dataSyncDidBegin() { KRToast::showProgress(0, QStringLiteral("同步数据")); }

// Replaces the toast of the two begin callbacks, which start at 0, with the current progress.
void KRAccountInfoViewController::dataSyncWithPercent(float percent) {
  KRToast::showProgress(percent, QStringLiteral("同步数据中..."));
}

// Closes the progress with a success or an error toast and records the result. After an error it
// returns early, so the album and memory screens are not told to reload.
void KRAccountInfoViewController::dataSyncDidEndWithError(const std::optional<fnd::Error>& error) {
  if (error) {
    KRToast::showErrorWithString(QStringLiteral("同步失败"));
    KRHttpHooks::event(QStringLiteral("4_person_click_sync"), QStringLiteral("failed"));
    return;
  }
  KRToast::showSuccessWithString(QStringLiteral("同步成功"));
  KRHttpHooks::event(QStringLiteral("4_person_click_sync"), QStringLiteral("success"));
  auto& center = fnd::NotificationCenter::defaultCenter();
  // The store was rebuilt underneath the album and memory screens, so both are told to reload in
  // full rather than to apply single changes.
  center.post(NSNotification_KRNotification::notificationWithName(kKRRefreshAlbumNotification, KRRefreshOperationReload,
                                                                  std::nullopt));
  center.post(NSNotification_KRNotification::notificationWithName(kKRRefreshMemoryNotification,
                                                                  KRRefreshOperationReload, std::nullopt));
}
