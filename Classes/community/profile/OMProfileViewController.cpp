/*
 * Shows the community user's profile, with nickname and avatar in the first section and four
 * counted lists in the second, and lets the user change the first two. The rows are drawn from the
 * shared OMUserInfo, and the table is reloaded when a profile notification arrives or takeUser()
 * accepts a reply. Nickname and avatar edits both end in takeUser(), which stores the user the
 * service sent back. Until the user info is valid, only the nickname can be edited, and the other
 * active rows ask for it first.
 */
#include "Classes/community/profile/OMProfileViewController.h"

#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/community/OMAlertTextFieldView.h"
#include "Classes/community/profile/OMFavoriteTreesViewController.h"
#include "Classes/community/profile/OMMyBudViewController.h"
#include "Classes/community/profile/OMMyScoreViewController.h"
#include "Classes/community/profile/OMMyTreesViewController.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Libraries/KRCamera/KRCameraContainerViewController.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/UI/Controllers/NavigationController.h"

namespace {

// Used both for the upload and for the host sent with the avatar path; the two must name the same
// bucket, or the path would point to the wrong place.
const QString kBucket = QStringLiteral("norv-omela");

// The title is localized here, once, while the image stays a key that cellForRowAtIndexPath()
// looks up in the current skin on each draw.
QVariantMap row(const char* image, const QString& title) {
  return {{QStringLiteral("image"), QString::fromLatin1(image)},
          {QStringLiteral("title"), fnd::Localization::localizedString(title)}};
}

ui::Color skinColor(const QString& key, const ui::Color& fallback) {
  return KRSkinManager::shareInstance()->colorWithKey(key).value_or(fallback);
}

// Unlike a zero, a value that is neither string nor number gives an empty text, so the row shows
// no count at all.
QString countText(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isDouble()) return QString::number(fnd::integerValueOf(value));
  return {};
}

}  // namespace

// The base has to place the icon first, since the shift of one point starts from that frame. It
// relies on the base setting the frame anew on each pass; otherwise the icon would creep
// downwards.
void OMProfileViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  ui::Rect frame = imageView()->frame();
  frame.origin.y += 1;
  imageView()->setFrame(frame);
}

OMProfileViewController::OMProfileViewController() : KRSecondTableViewController(ui::TableViewStyle::Grouped) {}

// observer_ is set in viewDidLoad(), so it is still empty if the view was never loaded.
OMProfileViewController::~OMProfileViewController() {
  if (observer_) fnd::NotificationCenter::defaultCenter().removeObserver(observer_);
}

// Made on first use and then shared: the avatar row shows this one view, and updateHeadView()
// changes its picture directly, without waiting for a reload. The radius of 20 is half the side
// and makes it round.
const std::shared_ptr<ui::ImageView>& OMProfileViewController::headView() {
  if (!headView_) {
    headView_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 40, 40});
    headView_->layer()->setCornerRadius(20);
    headView_->setClipsToBounds(true);
    headView_->layer()->setBorderWidth(1);
    headView_->layer()->setBorderColor(ui::Color::white());
  }
  return headView_;
}

void OMProfileViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  setTitle(QStringLiteral("个人信息"));
  view()->addSubview(tableView());
  tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
  // Positions carry meaning here. The section and row numbers are used again in
  // cellForRowAtIndexPath() and didSelectRowAtIndexPath(), and the counts and event names there
  // follow the order of the second section, so moving a row means changing those too.
  dataArray_ = {{row("kOmelaSettingsNameIcon", QStringLiteral("我的昵称")),
                 row("kOmelaSettingsHeadIcon", QStringLiteral("我的头像")),
                 row("", QStringLiteral("你和另一半的青禾社区昵称拥有相同的前缀，后缀可分别设置"))},
                {row("kOmelaSettingsMyScoreIcon", QStringLiteral("我的积分")),
                 row("kOmelaSettingsMytreeIcon", QStringLiteral("我种的树")),
                 row("kOmelaSettingsMyBudIcon", QStringLiteral("我发的芽")),
                 row("kOmelaSettingsMyCollectionTreeIcon", QStringLiteral("收藏的树"))}};
  // Held weakly because the observer is removed only in the destructor: a strong pointer in the
  // callback would keep the controller alive, and the destructor would never run.
  std::weak_ptr<OMProfileViewController> weak = std::static_pointer_cast<OMProfileViewController>(sharedController());
  observer_ = fnd::NotificationCenter::defaultCenter().addObserver(kOMRefreshProfileNotification,
                                                                   [weak](const fnd::Notification&) {
                                                                     if (const auto self = weak.lock()) self->refreshView();
                                                                   });
}

// Asks for fresh user info each time the screen appears, so also on the way back from one of the
// pushed lists.
void OMProfileViewController::viewWillAppear(bool animated) {
  KRSecondTableViewController::viewWillAppear(animated);
  OMUserInfo::refreshInfoFromNetWork();
}

void OMProfileViewController::refreshView() { tableView()->reloadData(); }

int OMProfileViewController::numberOfSectionsInTableView(ui::TableView&) { return int(dataArray_.size()); }

// A section outside dataArray_ has no rows. cellForRowAtIndexPath() indexes the array without a
// check and depends on these counts.
int OMProfileViewController::numberOfRowsInSection(ui::TableView&, int section) {
  return section >= 0 && std::size_t(section) < dataArray_.size() ? int(dataArray_[std::size_t(section)].size()) : 0;
}

std::optional<double> OMProfileViewController::heightForHeaderInSection(ui::TableView&, int section) {
  return section == 0 ? 10.0 : 0.1;
}

// A reused cell may come from a row of the other kind, so fonts, colours, line count, indentation,
// accessory and detail text are first set to plain values, and the branches then change what their
// row needs.
ui::TableViewCell::Ptr OMProfileViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<OMProfileViewCell>(tableView.dequeueReusableCellWithIdentifier(QLatin1String(kIdentifier)));
  if (!cell) {
    cell = std::make_shared<OMProfileViewCell>(QLatin1String(kIdentifier));
    cell->setBackgroundColor(ui::Color::white());
    cell->textLabel()->setBackgroundColor(ui::Color::clear());
  }
  const auto info = OMUserInfo::shareInfo();
  const QVariantMap& data = dataArray_[std::size_t(indexPath.section)][std::size_t(indexPath.row)];
  const auto& title = cell->textLabel();
  const auto& detail = cell->detailTextLabel();
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  // One view shows the avatar, so a reused cell that last held it would take it out of the row that holds it
  // now when it lets go of its accessory: that row gets it back.
  const auto avatarRow = headView_ ? headView_->superview() : nullptr;
  cell->setAccessoryView(nullptr);
  // If the avatar was in this very cell, it stays off here, and the avatar branch below attaches
  // it again when the cell still serves that row.
  if (avatarRow && avatarRow != cell && !headView_->superview()) avatarRow->addSubview(headView_);
  cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
  // Only the hint under the avatar is indented; its image key is empty.
  cell->setIndentationLevel(indexPath.section == 0 && indexPath.row == 2 ? 4 : 0);
  title->setFont(ui::Font::systemFontOfSize(15));
  title->setTextColor(ui::Color::darkText());
  title->setNumberOfLines(1);
  detail->setText(QString());
  detail->setFont(ui::Font::systemFontOfSize(12));
  const ui::Color gender = skinColor(QStringLiteral("kGenderColor"), ui::Color::fromHex(0x5DADE2));
  if (indexPath.section == 0) {
    if (indexPath.row == 0) {
      const auto& user = info->user();
      // Three states: a valid user shows the full name; a user with only a prefix, say "A", shows
      // "A·(后缀)" to mark the open half; otherwise a grey pattern stands in for both halves.
      if (info->isValidity()) {
        detail->setText(info->fullUsername());
        detail->setTextColor(gender);
      } else if (user && !user->prefix().toString().isEmpty()) {
        detail->setText(QStringLiteral("%1·(后缀)").arg(user->prefix().toString()));
        detail->setTextColor(gender);
      } else {
        detail->setText(QStringLiteral("前缀·后缀"));
        detail->setTextColor(ui::Color::lightGray());
      }
    } else if (indexPath.row == 1) {
      cell->setAccessoryView(headView());
      const auto& user = info->user();
      const auto placeholder = ui::Image::named(KRUserInfo::shareInfo()->defaultHeadImage());
      // With no picture yet, or no user, the default head is the placeholder. Otherwise the
      // current picture serves as the placeholder, so that a reload does not flash back to the
      // default, for instance just after a new avatar was set. A user without a URL keeps the
      // picture that is there.
      if (!headView()->image() || !user) {
        UIImageView_Progress::setImageWithURL(headView(), user ? user->avatarURL() : std::nullopt, placeholder);
      } else if (const auto url = user->avatarURL()) {
        UIImageView_Progress::setImageWithURL(headView(), url, headView()->image());
      }
    } else {
      // The hint is a whole sentence, so it gets a small font and as many lines as it needs.
      title->setTextColor(ui::Color::lightGray());
      title->setFont(ui::Font::systemFontOfSize(9));
      title->setNumberOfLines(0);
    }
    // Turns off the highlight for the first section only; taps on the nickname and avatar rows are
    // still handled.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  } else {
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    detail->setTextColor(gender);
    if (const auto& stats = info->stats()) {
      // In row order: score, trees, buds, favourites. Without stats the detail text stays empty,
      // as it was reset above.
      const QJsonValue counts[] = {stats->credit(), stats->tree_count(), stats->bud_count(), stats->favorite_count()};
      if (indexPath.row >= 0 && indexPath.row < 4) detail->setText(countText(counts[indexPath.row]));
    }
  }
  cell->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
  cell->imageView()->setImage(KRSkinManager::shareInstance()->imageWithKey(data.value(QStringLiteral("image")).toString()));
  title->setText(data.value(QStringLiteral("title")).toString());
  return cell;
}

void OMProfileViewController::showNeedNickname() {
  std::make_shared<ui::AlertView>(QString(), QStringLiteral("请先完善昵称哦"), QStringLiteral("好的"), QStringList{})->show();
}

// The four lists and the avatar need valid user info, but the nickname row does not, because
// entering a nickname is how a new user becomes known to the service.
void OMProfileViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const bool valid = OMUserInfo::shareInfo()->isValidity();
  if (indexPath.section == 1) {
    if (!valid) {
      showNeedNickname();
      return;
    }
    static const char* const kEvents[] = {"4_omela_proflie_stats_score", "4_omela_proflie_stats_tree",
                                          "4_omela_proflie_stats_bud", "4_omela_proflie_stats_collect"};
    // Guards the index into kEvents. It also means that the default case below can only be row 3.
    if (indexPath.row < 0 || indexPath.row > 3) return;
    KRHttpHooks::event(QLatin1String(kEvents[indexPath.row]), QString());
    ui::ViewController::Ptr screen;
    switch (indexPath.row) {
      case 0:
        screen = std::make_shared<OMMyScoreViewController>();
        break;
      case 1:
        screen = std::make_shared<OMMyTreesViewController>();
        break;
      case 2:
        screen = std::make_shared<OMOurMyBudViewController>();
        break;
      default:
        screen = std::make_shared<OMFavoriteTreesViewController>();
        break;
    }
    if (const auto nav = navigationController()) nav->pushViewController(screen, true);
    return;
  }
  if (indexPath.row == 0) {
    KRHttpHooks::event(QStringLiteral("4_omela_person_click_name"), QString());
    showAlertView();
    return;
  }
  // Row 2 is the hint and has no action.
  if (indexPath.row != 1) return;
  if (!valid) {
    showNeedNickname();
    return;
  }
  auto sheet = std::make_shared<ui::ActionSheet>(QStringLiteral("选择头像"), QStringLiteral("取消"),
                                                 QStringLiteral("拍摄照片"), QStringList{QStringLiteral("从相册选择")});
  std::weak_ptr<OMProfileViewController> weak = std::static_pointer_cast<OMProfileViewController>(sharedController());
  // Index 0 is the camera and 1 the album; anything else is logged as a cancel. If the controller
  // is gone by then, nothing is done or logged.
  UIView_Extension::showWithCompletionHandler(sheet, [weak](int index) {
    const auto self = weak.lock();
    if (!self) return;
    const QString event = QStringLiteral("4_omela_person_click_head");
    if (index == 0) {
      KRHttpHooks::event(event, QStringLiteral("camera"));
      // The camera opens 0.3 seconds after the choice. The controller may go away in that time, so
      // the weak pointer is checked again.
      fnd::DispatchQueue::mainQueue()->after(0.3, [weak] {
        if (const auto me = weak.lock()) me->showcamera();
      });
    } else if (index == 1) {
      KRHttpHooks::event(event, QStringLiteral("photos"));
      const auto picker = KRAssetsPickerController::create(std::nullopt);
      picker->setMode(KRAssetsPickerModeCrop);
      // The picker hands the cropped picture back through
      // assetsPickerControllerDidFinishPickerCropImage(), which leads to the same updateHeadView()
      // as the camera.
      picker->setPickerDelegate(std::dynamic_pointer_cast<KRAssetsPickerControllerDelegate>(self->sharedController()));
      self->presentViewController(picker, true);
    } else {
      KRHttpHooks::event(event, QStringLiteral("cancel"));
    }
  });
}

// Opens the nickname dialog with the current halves filled in, or with none if there is no user
// yet. Cancelling closes it, but a failed check only shows the error and leaves it open for
// correction. After a good check it also stays open, until sendNickname() has an accepted reply.
void OMProfileViewController::showAlertView() {
  KRHttpHooks::event(QStringLiteral("4_omela_nickname_blank_appeal"), QStringLiteral("用户点击"));
  const auto info = OMUserInfo::shareInfo();
  const bool hasUser = info->user() != nullptr;
  auto dialog = OMAlertTextFieldView::alertWithTitle(QStringLiteral("昵称"),
                                                     hasUser ? std::optional<QString>(info->prefix()) : std::nullopt,
                                                     hasUser ? std::optional<QString>(info->suffix()) : std::nullopt);
  std::weak_ptr<OMProfileViewController> weak = std::static_pointer_cast<OMProfileViewController>(sharedController());
  dialog->showWithCompletionHandler([weak](OMAlertTextFieldView& view, bool done) {
    if (!done) {
      view.close();
      KRHttpHooks::event(QStringLiteral("4_omela_nickname_blank_dismiss"), QString());
      return;
    }
    // Blanks are trimmed before the check, so the values that are checked are also the ones sent.
    const QString prefix = OMAlertTextFieldView::trimBlanks(view.prefix().value_or(QString()));
    const QString suffix = OMAlertTextFieldView::trimBlanks(view.suffix().value_or(QString()));
    if (const auto error = OMAlertTextFieldView::nicknameError(prefix, suffix)) {
      KRToast::showErrorWithString(*error);
      return;
    }
    KRHttpHooks::event(QStringLiteral("4_omela_nickname_blank_ok"), QString());
    if (const auto self = weak.lock()) self->sendNickname(view, prefix, suffix);
  });
}

// The common end of both edits. Returns false when the reply is not an object or OMUserInfo
// refuses the user, and then nothing is saved or redrawn; callers treat that as a failure even
// though the request succeeded.
bool OMProfileViewController::takeUser(const QJsonValue& data) {
  const auto info = OMUserInfo::shareInfo();
  if (!data.isObject() || !info->takeUser(std::make_shared<OMRestUser>(data))) return false;
  info->archiveToDisk();
  tableView()->reloadData();
  return true;
}

void OMProfileViewController::sendNickname(OMAlertTextFieldView& dialog, const QString& prefix, const QString& suffix) {
  // Disabled while the request runs, so a second tap cannot send the name twice. Both callbacks
  // enable it again.
  dialog.doneButtonEnable(false);
  const auto info = OMUserInfo::shareInfo();
  QJsonObject parameters{{"lover_mark_prefix", prefix}, {"lover_mark_postfix", suffix}};
  QString method = QStringLiteral("POST");
  // An already valid user is updated by id with PUT; otherwise the name is sent with POST and no
  // id.
  if (info->isValidity()) {
    parameters.insert(QStringLiteral("id"), info->user()->id());
    method = QStringLiteral("PUT");
  }
  std::weak_ptr<OMProfileViewController> weak = std::static_pointer_cast<OMProfileViewController>(sharedController());
  // The request outlives this call, so the dialog is held weakly and not through the reference,
  // which may no longer be valid when the reply comes.
  std::weak_ptr<OMAlertTextFieldView> weakDialog = std::static_pointer_cast<OMAlertTextFieldView>(dialog.sharedView());
  OMHttpApi::apiUserWithData(parameters, method)
      ->requestWithSuccess(
          [weak, weakDialog](const QJsonValue& data) {
            const auto view = weakDialog.lock();
            if (view) view->doneButtonEnable(true);
            const auto self = weak.lock();
            // The button is already enabled at this point, so if the reply is refused the dialog
            // stays open and the user can try again.
            if (!self || !self->takeUser(data)) return;
            if (view) view->close();
          },
          [weakDialog](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            if (const auto view = weakDialog.lock()) view->doneButtonEnable(true);
          });
}

void OMProfileViewController::showcamera() {
  std::weak_ptr<KRCameraViewControllerDelegate> delegate =
      std::dynamic_pointer_cast<KRCameraViewControllerDelegate>(sharedController());
  // The camera's screen is reached through its container, and the callback is where the square
  // crop is switched on for it.
  const auto camera = KRCameraContainerViewController::initWithDelegate(
      delegate, [](KRCameraView&, KRCameraContainerViewController& container) {
        if (const auto& screen = container.cameraViewController()) screen->setForceQuadCrop(true);
      });
  auto nav = ui::NavigationController::withRootViewController(camera);
  nav->setNavigationBarHidden(true);
  presentViewController(nav, true);
}

// The new avatar is set before the camera is dismissed, so it is already in place when the profile
// shows again.
void OMProfileViewController::camera(ui::ViewController&, const ui::Image::Ptr& image, const QVariantMap&) {
  updateHeadView(image);
  dismissViewControllerAnimated(true);
}

void OMProfileViewController::dismissCamera(ui::ViewController&) { dismissViewControllerAnimated(true); }

void OMProfileViewController::assetsPickerControllerDidFinishPickerCropImage(KRAssetsPickerController&,
                                                                             const ui::Image::Ptr& image) {
  updateHeadView(image);
}

// Shows the new avatar at once and then makes it permanent in two steps: the picture is uploaded
// under a new key, and the user is updated with that key. If the upload or the update fails, the
// old picture comes back. A null picture, or one that cannot be scaled, changes nothing.
void OMProfileViewController::updateHeadView(const ui::Image::Ptr& image) {
  if (!image) return;
  const auto scaled = UIImage_Extension::scaleToSize(*image, {kAvatarSide, kAvatarSide});
  if (!scaled) return;
  // Has to be read before the new picture is set. It may be null; restoring null leaves the view
  // empty, and the next draw of the avatar row then loads the picture with the default head as
  // placeholder.
  const auto old = headView()->image();
  headView()->setImage(scaled);
  const QString key = Tools::getOMResourceNameWith(2, 1);
  std::weak_ptr<OMProfileViewController> weak = std::static_pointer_cast<OMProfileViewController>(sharedController());
  // Shared by the failure of the upload, the failure of the update and a refused reply. It holds
  // the controller weakly, so it does nothing once the screen is gone.
  const auto restore = [weak, old] {
    if (const auto self = weak.lock()) self->headView()->setImage(old);
  };
  KRUploader::uplaodData(scaled->jpegData(0.8), key, kBucket, 1)
      ->startWithProgress(
          {},
          [weak, key, restore](const QString&) {
            // The user is read when the upload has finished, not when it began, so the update uses
            // the id that is current then.
            const auto& user = OMUserInfo::shareInfo()->user();
            // The key is sent as the path, so it must be the one the data was uploaded under.
            // Width and height are literals and do not follow kAvatarSide; a change of that side
            // has to be made here too.
            QJsonObject parameters{{"id", user ? user->id() : QJsonValue()},
                                   {"avatar_path", key},
                                   {"avatar_width", "300"},
                                   {"avatar_height", "300"},
                                   {"avatar_host", KRCloudStoreUtils::downloadHostForBucket(kBucket)}};
            OMHttpApi::apiUserWithData(parameters, QStringLiteral("PUT"))
                ->requestWithSuccess(
                    [weak, restore](const QJsonValue& data) {
                      const auto self = weak.lock();
                      if (!self) return;
                      if (!self->takeUser(data)) {
                        restore();
                        return;
                      }
                      // Posted only after takeUser() has stored the new user, so a listener that
                      // reads OMUserInfo finds the new avatar there.
                      fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
                          kOMRefreshMainNotification, KRRefreshOperationReload, 9));
                    },
                    [restore](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { restore(); });
          },
          [restore](const fnd::Error&, bool*) { restore(); });
}
