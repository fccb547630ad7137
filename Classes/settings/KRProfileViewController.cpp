/*
 * Shows the couple's shared profile in a four-section grouped table and lets either partner's
 * details be edited from it. Rows read the account held by KRUserInfo on every reload, so a change
 * is stored there first and the table redrawn after. Text edits leave through editItem and return
 * through changeItemViewController; pictures from the camera or the album meet in updateHeadView,
 * which shows, uploads and then records them. Network answers may arrive after the screen is gone,
 * so their handlers hold it weakly or not at all and still update the account.
 */
#include "Classes/settings/KRProfileViewController.h"

#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Model/KRRestAvatar.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountInfoCompletionViewController.h"
#include "Classes/account/KRInvitation.h"
#include "Classes/account/KRLoveDateViewController.h"
#include "Classes/account/KRUserInfo+Refresh.h"
#include "Classes/memories/KRBirthdayViewController.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRShareActionSheet.h"
#include "Libraries/KRCamera/KRCameraContainerViewController.h"

#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"

#include <limits>

namespace {

// Each identifier travels with the editor that editItem opens and returns under "senderIdentifer",
// where changeItemViewController compares it to choose what to save.
const QString kMyNickName = QStringLiteral("myNickName");
const QString kOtherNickName = QStringLiteral("otherNickName");
const QString kDeclaration = QStringLiteral("declarationText");
// The download host of this bucket is stored in the avatar record next to the picture's key.
const QString kNoteBucket = QStringLiteral("yunjianji");
// Also the least height of the declaration row and the height of the blank table footer.
constexpr double kRowHeight = 44;
// Added to the measured text height, so that a long declaration does not touch the row's edges.
constexpr double kDeclarationPadding = 12;

QVariantMap row(const char* title) { return {{QStringLiteral("title"), QString::fromUtf8(title)}}; }

// Looked up at each use instead of being kept, because the account can change while a request
// runs. The result may be null, so callers test it before reading a field.
std::shared_ptr<KRRestUser> person(bool isMe) {
  const auto info = KRUserInfo::shareInfo();
  return isMe ? info->me() : info->other();
}

// A JSON null, a number or a missing value all become empty text, which the callers treat as not
// filled in.
QString text(const QJsonValue& value) { return value.isString() ? value.toString() : QString(); }

// 1 man, 2 woman: mine from the account, the partner's the other one.
int genderOf(bool isMe) {
  // With 1 for mine the partner gets 2, and with 2 the partner gets 1. Any other value is returned
  // unchanged for mine and gives 1 for the partner.
  const int mine = KRUserInfo::shareInfo()->gender();
  return isMe ? mine : (mine == 1 ? 2 : 1);
}

// Sent after a nickname or avatar has been accepted and archived. It goes out under the feed's
// name, not the profile name this screen observes, so sendNickname has to refresh the table
// itself.
void postProfileChanged() {
  fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
      kKRRefreshFeedNotification, KRRefreshOperationReload, KRRefreshTypeProfile));
}

}  // namespace

KRProfileViewController::KRProfileViewController() : KRSecondTableViewController(ui::TableViewStyle::Grouped) {}

void KRProfileViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  // Tied to this screen: never called once it is gone.
  const auto self = std::static_pointer_cast<KRProfileViewController>(sharedController());
  // Both closures below are held by objects outside this function; a strong pointer in the bar
  // button's closure would let the screen keep itself alive.
  std::weak_ptr<KRProfileViewController> weak = self;
  fnd::NotificationCenter::defaultCenter().addObserver(self, kKRRefreshProfileNotification,
                                                       [weak](const fnd::Notification&) {
                                                         if (const auto me = weak.lock()) me->refreshView();
                                                       });
  navigationItem()->setRightBarButtonItem(
      KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("邀请另一半"), self, [weak] {
        if (const auto me = weak.lock()) me->invateLover();
      }));
  const auto& table = tableView();
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
  // An empty view one row high (44 points) leaves some room below the last section.
  table->setTableFooterView(
      std::make_shared<ui::View>(ui::Rect(0, 0, ui::Screen::mainScreen().bounds().width(), kRowHeight)));
  // Positions carry meaning: section 1 is me, section 2 the partner, section 3 the declaration,
  // and rows 0, 1 and 2 are head image, nickname and birthday. The cell, height and tap methods
  // test these numbers, so moving a row here means changing them as well.
  dataArray_ = {{row("相恋时间")},
                {row("我的头像"), row("我的昵称"), row("我的生日")},
                {row("另一半的头像"), row("另一半的昵称"), row("另一半的生日")},
                {row("恋爱宣言")}};
  table->reloadData();
}

void KRProfileViewController::viewWillAppear(bool animated) {
  KRSecondTableViewController::viewWillAppear(animated);
  setTitle(QStringLiteral("我们的信息"));
  // The partner may have changed a birthday or the declaration while another screen lay over this one: the rows,
  // and the editors they start, show the account as it is now.
  tableView()->reloadData();
}

// Serves both the profile notification and the answers to a nickname request; the rows pick up
// whatever the account holds by then.
void KRProfileViewController::refreshView() { tableView()->reloadData(); }

std::shared_ptr<ui::ImageView> KRProfileViewController::makeHeadView() const {
  auto view = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kHeadSide, kHeadSide));
  // Half the side, 40 / 2 = 20, turns the square into a circle; the clipping below is what cuts
  // the picture to that shape.
  view->layer()->setCornerRadius(kHeadSide / 2);
  view->setClipsToBounds(true);
  view->layer()->setBorderWidth(1);
  view->layer()->setBorderColor(ui::Color::white());
  return view;
}

const std::shared_ptr<ui::ImageView>& KRProfileViewController::headView() {
  // Built on first use and then kept, so each person has one view for the life of the screen. The
  // view therefore keeps its picture while table cells are reused around it.
  if (!headView_) headView_ = makeHeadView();
  return headView_;
}

const std::shared_ptr<ui::ImageView>& KRProfileViewController::headViewOther() {
  if (!headViewOther_) headViewOther_ = makeHeadView();
  return headViewOther_;
}

double KRProfileViewController::declarationHeight(const QString& declaration) {
  // The height is left unbounded so the text can wrap at 200 points into as many lines as it
  // needs. The font has to match the one cellForRowAtIndexPath sets for the declaration, or the
  // row would be measured for a different text size.
  return ui::StringDrawing::sizeWithFont(declaration, ui::Font::systemFontOfSize(16),
                                         ui::Size(kDeclarationWidth, std::numeric_limits<double>::max()))
      .height;
}

// ---- table

int KRProfileViewController::numberOfSectionsInTableView(ui::TableView&) { return int(dataArray_.size()); }

int KRProfileViewController::numberOfRowsInSection(ui::TableView&, int section) {
  // A section outside the list answers 0 instead of indexing past its end.
  return section >= 0 && section < dataArray_.size() ? int(dataArray_[section].size()) : 0;
}

ui::TableViewCell::Ptr KRProfileViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                     const ui::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  // Only what is the same for every row is set here, since this block is skipped for a reused
  // cell.
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, kCellIdentifier);
    cell->setBackgroundColor(ui::Color::white());
    cell->textLabel()->setFont(ui::Font::systemFontOfSize(17));
    cell->textLabel()->setBackgroundColor(ui::Color::clear());
    cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
  }
  // One identifier serves all rows, so everything a row may change is put back first. Otherwise a
  // cell that last showed the declaration would bring its smaller font and unlimited lines to a
  // nickname, and one that showed a head image would keep it.
  cell->setAccessoryView(nullptr);
  cell->detailTextLabel()->setText(QString());
  cell->detailTextLabel()->setFont(ui::Font::systemFontOfSize(17));
  cell->detailTextLabel()->setNumberOfLines(1);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  cell->textLabel()->setText(dataArray_[indexPath.section][indexPath.row].value(QStringLiteral("title")).toString());

  const auto info = KRUserInfo::shareInfo();
  const int section = indexPath.section;
  if (section == 0) {
    // No lover record, a date that is not text and an empty date all end up as the unset label.
    const QString start = info->lover() ? text(info->lover()->fell_in_love_date()) : QString();
    cell->detailTextLabel()->setText(start.isEmpty() ? kUnset : start);
  } else if (section == 1 || section == 2) {
    const bool isMe = section == 1;
    const auto user = person(isMe);
    if (indexPath.row == 0) {
      const auto& head = isMe ? headView() : headViewOther();
      cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
      // A reload can give this row another cell: the one that showed the head image lets go of it first, or
      // clearing that cell for its new row would take the head image out of this one.
      const auto holder = std::dynamic_pointer_cast<ui::TableViewCell>(head->superview());
      // The accessory is cleared only if it is still this head image, so a cell that has since
      // been given something else is left alone.
      if (holder && holder != cell && holder->accessoryView() == head) holder->setAccessoryView(nullptr);
      cell->setAccessoryView(head);
      // Gender 2 selects the girl's default picture and every other value the boy's.
      const QString key = genderOf(isMe) == 2 ? QStringLiteral("kCommonGirlDefaultHeadImage")
                                              : QStringLiteral("kCommonBoyDefaultHeadImage");
      const auto placeholder = KRSkinManager::shareInstance()->imageWithKey(key);
      const auto avatar = user ? user->avatar() : nullptr;
      // The picture already in the view is preferred as placeholder: a photo that updateHeadView
      // has just put there stays visible through a reload instead of giving way to the default
      // one. Without an avatar record no URL is passed.
      UIImageView_Progress::setImageWithURL(head, avatar ? avatar->getURL() : std::nullopt,
                                            head->image() ? head->image() : placeholder);
    } else if (indexPath.row == 1) {
      const QString nickname = user ? text(user->nickname()) : QString();
      cell->detailTextLabel()->setText(nickname.isEmpty() ? kUnset : nickname);
    } else if (user && user->birthdayIsSet()) {
      cell->detailTextLabel()->setText(text(user->birthday()));
    }
  } else {
    // Only the highlight is turned off; a tap on this row still opens the declaration editor.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->detailTextLabel()->setFont(ui::Font::systemFontOfSize(16));
    // Zero means no limit on lines, which lets the text fill the height worked out in
    // heightForRowAtIndexPath.
    cell->detailTextLabel()->setNumberOfLines(0);
    cell->detailTextLabel()->setText(info->declaration());
  }
  return cell;
}

std::optional<double> KRProfileViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  if (indexPath.section != 3) return kRowHeight;
  // A text 20 points high gives 20 + 12 = 32 and is raised to 44, while one of 58 points gives a
  // row of 70.
  return std::max(kRowHeight, declarationHeight(KRUserInfo::shareInfo()->declaration()) + kDeclarationPadding);
}

std::optional<double> KRProfileViewController::heightForHeaderInSection(ui::TableView&, int section) {
  return section == 0 ? 20.0 : 10.0;
}

std::optional<double> KRProfileViewController::heightForFooterInSection(ui::TableView&, int) { return 10.0; }

void KRProfileViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  // Remembered so that the result of an edit can be written straight onto the tapped row. The
  // pointer may be null, and its users check that.
  selectedCell_ = table.cellForRowAtIndexPath(indexPath);
  const auto info = KRUserInfo::shareInfo();
  const int section = indexPath.section;
  if (section == 0) {
    KRHttpHooks::event(QStringLiteral("4_person_click_time"), QString());
    if (const auto nav = navigationController()) nav->pushViewController(std::make_shared<KRLoveDateViewController>(), true);
    return;
  }
  if (section == 3) {
    // The current text fills the editor, and the hint shown in its place when empty names the
    // limit of 30 characters.
    editItem(kDeclaration, QStringLiteral("恋爱宣言"), info->declaration(),
             QStringLiteral("赶紧补充你们的恋爱宣言吧~(%1字以内)").arg(kDeclarationLimit), kDeclarationLimit);
    return;
  }
  // Sections 0 and 3 have returned by now, so whatever is not section 1 is the partner's.
  const bool isMe = section == 1;
  if (indexPath.row == 0) {
    selectHeadImageIsMe(isMe);
  } else if (indexPath.row == 2) {
    if (const auto nav = navigationController()) nav->pushViewController(KRBirthdayViewController::initWithMeOrOther(isMe), true);
  } else if (indexPath.row == 1) {
    const auto user = person(isMe);
    // The row's own title becomes both the editor's title and the first line of its hint.
    const QString title = dataArray_[section][1].value(QStringLiteral("title")).toString();
    // An unset nickname opens the editor empty: "未填写" is what the row shows, not a name.
    editItem(isMe ? kMyNickName : kOtherNickName, title, user ? text(user->nickname()) : QString(),
             QStringLiteral("%1\n(%2个字以内)").arg(title).arg(kNicknameLimit), kNicknameLimit);
  }
}

// ---- editing

void KRProfileViewController::editItem(const QString& identifier, const QString& title, const QString& current,
                                       const QString& placeholder, int limit) {
  const auto nav = navigationController();
  // Without a navigation controller there is nothing to push the editor onto, so nothing is
  // prepared.
  if (!nav) return;
  auto editor = std::make_shared<KRChangeItemViewController>(identifier, current, title, placeholder, limit);
  // The editor reports back through changeItemViewController, so this class has to go on
  // implementing that interface for the cast to give a delegate.
  editor->setDelegate(std::dynamic_pointer_cast<KRChangeItemViewControllerDelegate>(sharedController()));
  // The partner may save the same item while this editor is open.
  using KRUserInfo_Refresh::SharedItem;
  // Whatever is neither the declaration nor my nickname counts as the partner's nickname; a
  // further identifier needs a branch of its own here.
  const SharedItem item = identifier == kDeclaration  ? SharedItem::Declaration
                          : identifier == kMyNickName ? SharedItem::MyNickname
                                                      : SharedItem::OtherNickname;
  auto edit = std::make_shared<KRPartnerEdit>();
  // The version is read when the editor opens, not when it saves, so the edit carries the state
  // its user started from.
  edit->setSeen(KRUserInfo_Refresh::sharedVersion(item));
  // The closure shares ownership of the edit, which therefore lasts as long as the editor may call
  // the check. The finish callback is handed on to saveSharedItem and not called here.
  editor->setFinishCheck([edit, item, title](const QString& text, std::function<void()> finish) {
    KRUserInfo_Refresh::saveSharedItem(*edit, item, text, title, std::move(finish));
  });
  nav->pushViewController(editor, true);
}

void KRProfileViewController::changeItemViewController(KRChangeItemViewController&, const QVariantMap& info) {
  const QString identifier = info.value(QStringLiteral("senderIdentifer")).toString();
  const QString old = info.value(QStringLiteral("oldString")).toString();
  const QString result = info.value(QStringLiteral("returnString")).toString();
  // An empty result is dropped, so an edit here cannot clear a nickname or the declaration, and
  // unchanged text causes no request.
  if (identifier.isEmpty() || result.isEmpty() || result == old) return;
  if (identifier == kDeclaration) {
    if (selectedCell_) selectedCell_->detailTextLabel()->setText(result);
    const auto account = KRUserInfo::shareInfo();
    // The text is set before the last call because updateLoverCouldSettingsFor receives the
    // account and a field name, not the text itself.
    account->setDeclaration(result);
    account->archiveToDisk();
    KRUserInfo_Refresh::updateLoverCouldSettingsFor(*account, QStringLiteral("declaration"));
  } else if (identifier == kMyNickName || identifier == kOtherNickName) {
    sendNickname(result, old, identifier == kMyNickName);
  }
}

// The nickname is put into the record only once the server has accepted it, so a failure has
// nothing to undo there and only the row is redrawn.
void KRProfileViewController::sendNickname(const QString& nickname, const QString& old, bool isMe) {
  const auto user = person(isMe);
  if (!user) return;
  std::weak_ptr<KRProfileViewController> weak =
      std::static_pointer_cast<KRProfileViewController>(sharedController());
  // Copied because selectedCell_ moves on if another row is tapped before the answer arrives.
  const auto cell = selectedCell_;
  KRHttpApi::apiUserWithData({{QStringLiteral("id"), user->id()}, {QStringLiteral("nickname"), nickname}},
                             QStringLiteral("PUT"))
      ->requestWithSuccess(
          [weak, cell, nickname, isMe](const QJsonValue&) {
            if (cell) cell->detailTextLabel()->setText(nickname);
            KRHttpHooks::event(QStringLiteral("4_person_click_nickname"), QStringLiteral("success"));
            // The person is looked up again, as the record may have been replaced during the
            // request. Setting and archiving come before the refresh, which reads the name from
            // the record.
            if (const auto changed = person(isMe)) changed->setNickname(nickname);
            KRUserInfo::shareInfo()->archiveToDisk();
            // With the screen closed this step is skipped, but the name has already been saved and
            // the feed is still told.
            if (const auto me = weak.lock()) me->refreshView();
            postProfileChanged();
          },
          [weak, cell, old](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            KRHttpHooks::event(QStringLiteral("4_person_click_nickname"), QStringLiteral("failed"));
            // If there was no earlier nickname, the row goes back to the unset label instead of
            // turning blank.
            if (cell) cell->detailTextLabel()->setText(old.isEmpty() ? kUnset : old);
            if (const auto me = weak.lock()) me->refreshView();
          });
}

// ---- head images

void KRProfileViewController::selectHeadImageIsMe(bool isMe) {
  auto sheet = std::make_shared<ui::ActionSheet>(QStringLiteral("选择头像"), QStringLiteral("取消"),
                                                 QStringLiteral("拍摄照片"), QStringList{QStringLiteral("从相册选择")});
  std::weak_ptr<KRProfileViewController> weak =
      std::static_pointer_cast<KRProfileViewController>(sharedController());
  // Both button indexes are read beforehand, so the handler can compare them without holding the
  // sheet.
  const int albumIndex = sheet->firstOtherButtonIndex();
  const int cameraIndex = sheet->destructiveButtonIndex();
  UIView_Extension::showWithCompletionHandler(sheet, [weak, isMe, albumIndex, cameraIndex](int index) {
    const auto me = weak.lock();
    if (!me) return;
    if (index == cameraIndex) {
      KRHttpHooks::event(QStringLiteral("4_person_click_head"), QStringLiteral("camera"));
      // Once the sheet has gone.
      fnd::DispatchQueue::mainQueue()->after(0.3, weak, [weak, isMe] {
        // Checked a second time because the screen can close during the 0.3 seconds of waiting.
        if (const auto again = weak.lock()) again->showcamera(isMe);
      });
    } else if (index == albumIndex) {
      KRHttpHooks::event(QStringLiteral("4_person_click_head"), QStringLiteral("photos"));
      // The picker's callback brings only the picker and the image, so whose picture it will be
      // has to be noted before the picker opens.
      me->pickingForMe_ = isMe;
      auto picker = KRAssetsPickerController::create(std::nullopt);
      picker->setMode(KRAssetsPickerModeCrop);
      picker->setPickerDelegate(std::static_pointer_cast<KRAssetsPickerControllerDelegate>(me));
      me->presentViewController(picker, true);
    } else {
      // Any index other than the camera and album buttons is logged as a cancel.
      KRHttpHooks::event(QStringLiteral("4_person_click_head"), QStringLiteral("cancel"));
    }
  });
}

void KRProfileViewController::assetsPickerControllerDidFinishPickerCropImage(KRAssetsPickerController&,
                                                                             const ui::Image::Ptr& image) {
  updateHeadView(image, pickingForMe_);
}

void KRProfileViewController::showcamera(bool isMe) {
  // Kept apart from pickingForMe_, so the camera and the album picker each remember their own
  // person.
  cameraForMe_ = isMe;
  const auto camera = KRCameraContainerViewController::initWithDelegate(
      std::static_pointer_cast<KRProfileViewController>(sharedController()),
      [](KRCameraView&, KRCameraContainerViewController& container) {
        // The photo ends up as a 300 × 300 head image, so it is taken square from the start.
        container.defaultCameraViewController()->setForceQuadCrop(true);
      });
  const auto nav = ui::NavigationController::withRootViewController(camera);
  nav->setNavigationBarHidden(true);
  presentViewController(nav, true);
}

void KRProfileViewController::camera(ui::ViewController&, const ui::Image::Ptr& image, const QVariantMap&) {
  updateHeadView(image, cameraForMe_);
  dismissViewControllerAnimated(true);
}

void KRProfileViewController::dismissCamera(ui::ViewController&) { dismissViewControllerAnimated(true); }

// Works in three stages: the scaled picture is shown, its JPEG data uploaded, and the record
// updated by a PUT. The handlers capture the image view and the data but not the controller, so
// the work completes even when the screen has been closed.
void KRProfileViewController::updateHeadView(const ui::Image::Ptr& image, bool isMe) {
  if (!image) return;
  const auto scaled = UIImage_Extension::scaleToSize(*image, ui::Size(kAvatarSide, kAvatarSide));
  // Returning here leaves the view and the record as they were, since nothing has been shown or
  // sent yet.
  if (!scaled) return;
  const auto view = isMe ? headView() : headViewOther();
  // Taken before the new picture is set, as restore puts back exactly this one. It may be null if
  // the view had no picture.
  const auto kept = view->image();
  view->setImage(scaled);
  // The same key names the uploaded data and goes into the record as avatar_path, which is how the
  // record finds the picture.
  const QString key = Tools::getKRResourceNameWith(KRResourceFileKindAvatar, 1);
  const QByteArray data = scaled->jpegData(0.8);
  const auto restore = [view, kept] { view->setImage(kept); };
  // The empty first argument means that no progress is reported; the handlers for success and
  // failure follow.
  KRUploader::uplaodData(data, key, 1)->startWithProgress(
      {},
      [key, data, isMe, restore](const QString&) {
        const auto user = person(isMe);
        // With no record to attach the picture to, the earlier image returns although the upload
        // succeeded.
        if (!user) return restore();
        const QString host = KRCloudStoreUtils::downloadHostForBucket(kNoteBucket);
        // Width and height are sent as text and repeat kAvatarSide by hand, so a change of that
        // constant has to be made here too.
        const QJsonObject body{{QStringLiteral("id"), user->id()},
                               {QStringLiteral("avatar_path"), key},
                               {QStringLiteral("avatar_width"), QStringLiteral("300")},
                               {QStringLiteral("avatar_height"), QStringLiteral("300")},
                               {QStringLiteral("avatar_host"), host}};
        // Sent only after the upload has succeeded, so the record is not pointed at a picture that
        // failed to arrive.
        KRHttpApi::apiUserWithData(body, QStringLiteral("PUT"))
            ->requestWithSuccess(
                [body, data, isMe](const QJsonValue&) {
                  const auto changed = person(isMe);
                  if (!changed) return;
                  // The new avatar is built from the values just sent, not from the server's
                  // answer; the local model uses the same names without the "avatar_" prefix.
                  changed->setAvatar(std::make_shared<KRRestAvatar>(
                      QJsonObject{{QStringLiteral("path"), body.value(QStringLiteral("avatar_path"))},
                                  {QStringLiteral("width"), body.value(QStringLiteral("avatar_width"))},
                                  {QStringLiteral("height"), body.value(QStringLiteral("avatar_height"))},
                                  {QStringLiteral("host"), body.value(QStringLiteral("avatar_host"))}}));
                  const auto info = KRUserInfo::shareInfo();
                  info->archiveToDisk();
                  // The local copy's path is derived from the email and the gender, so an account
                  // without an email gets no copy.
                  if (!info->email().isEmpty()) {
                    if (const auto path = Tools::defaultHeadPathWith(info->email(), genderOf(isMe))) {
                      // An atomic write replaces the file in one step, so a reader does not meet a
                      // half-written picture.
                      fnd::FileManager::writeAtomically(*path, data);
                    }
                  }
                  postProfileChanged();
                },
                [restore](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { restore(); });
      },
      [restore](const fnd::Error&, bool*) { restore(); });
}

// ---- invitation

void KRProfileViewController::invateLover() {
  const QString email = KRUserInfo::shareInfo()->email();
  // The invitation text is made from the email, so an account without one is first asked to bind
  // it.
  if (email.isEmpty()) {
    tipForIncompleteInfo();
    return;
  }
  auto sheet = KRShareActionSheet::initWithTitle(KRInvitation::sheetTitle(), KRInvitation::shareKeys());
  if (!sheet) return;
  std::weak_ptr<KRProfileViewController> weak =
      std::static_pointer_cast<KRProfileViewController>(sharedController());
  // The email is captured by value, so the message carries the same address that was checked
  // above.
  sheet->showWithCompletionHandlerKey([weak, email](const QString& key) {
    const auto me = weak.lock();
    if (!me) return;
    const QString message = KRInvitation::message(email);
    const QString label = KRInvitation::labelForKey(key);
    // A key without a label ends here, before anything is logged or sent.
    if (label.isEmpty()) return;
    KRHttpHooks::event(QStringLiteral("4_start_register_invate_way"), label);
    if (key == KRShareSMSKey) {
      // The screen is passed both as presenter and as delegate, so the outcome of the SMS arrives
      // in didFinishWithResult.
      KRInvitation::sendSMS(me, std::static_pointer_cast<ui::MessageComposeViewControllerDelegate>(me), message);
      return;
    }
    // Every key besides SMS and QQ goes to a WeChat chat; another service on the sheet would need
    // its own case.
    const QString platform =
        key == KRShareQQKey ? clients::kSocialPlatformQQ : clients::kSocialPlatformWechatSession;
    KRInvitation::shareText(platform, message, me, [label](bool sent) {
      if (sent) KRHttpHooks::event(QStringLiteral("4_start_register_invate_ok"), label);
    });
  });
}

void KRProfileViewController::didFinishWithResult(ui::MessageComposeViewController& controller,
                                                  ui::MessageComposeResult result) {
  // Runs for every result, cancelled and failed ones included; only a sent message is then logged,
  // as the share callback does for QQ and WeChat.
  KRInvitation::finishSMS(controller, result);
  if (result == ui::MessageComposeResult::Sent) {
    KRHttpHooks::event(QStringLiteral("4_start_register_invate_ok"), QStringLiteral("短信"));
  }
}

void KRProfileViewController::tipForIncompleteInfo() {
  // The empty text leaves out the destructive button, so binding is the only choice besides
  // cancel.
  auto sheet =
      std::make_shared<ui::ActionSheet>(QStringLiteral("绑定邮箱后才可以和另一半共同使用哦～"), QStringLiteral("取消"),
                                        QString(), QStringList{QStringLiteral("绑定邮箱")});
  std::weak_ptr<KRProfileViewController> weak =
      std::static_pointer_cast<KRProfileViewController>(sharedController());
  const int bindIndex = sheet->firstOtherButtonIndex();
  UIView_Extension::showWithCompletionHandler(sheet, [weak, bindIndex](int index) {
    const auto me = weak.lock();
    if (!me || index != bindIndex) return;
    if (const auto nav = me->navigationController()) {
      nav->pushViewController(std::make_shared<KRAccountInfoCompletionViewController>(), true);
    }
  });
}
