#include "Classes/chat/dates/KRChatDatingViewController.h"

#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/Screen.h"

#include <QJsonValue>

namespace {

const QString kThemeIdentifier = QStringLiteral("chatDatingCell1");
const QString kTimeIdentifier = QStringLiteral("chatDatingCell2");

// Far enough ahead to leave the wheel without a practical upper limit.
constexpr double kLatestDate = 4102444800;  // 2100-01-01

std::optional<double> secondsOf(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  if (value.isString()) {
    bool ok = false;
    const double v = value.toString().toDouble(&ok);
    if (ok) return v;
  }
  return std::nullopt;
}

QString textOf(const QJsonValue& value) { return value.isString() ? value.toString() : QString(); }

}  // namespace

KRChatDatingViewController::KRChatDatingViewController() : KRSecondTableViewController(ui::TableViewStyle::Plain) {}

KRChatDatingViewController::~KRChatDatingViewController() {
  if (removeAllObserverId_ != 0) fnd::NotificationCenter::defaultCenter().removeObserver(removeAllObserverId_);
  if (timePlaceCell_) timePlaceCell_->setFlagObserver({});
  if (pickerView_) pickerView_->setDateObserver({});
}

std::shared_ptr<DatingModel> KRChatDatingViewController::originDating() const {
  return originModel_ ? originModel_->dating() : nullptr;
}

void KRChatDatingViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  setTitle(QStringLiteral("发起约会"));
  const std::weak_ptr<KRChatDatingViewController> weak =
      std::static_pointer_cast<KRChatDatingViewController>(sharedController());
  navigationItem()->setRightBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithKey(
      QStringLiteral("kCommonOkIconImage"), weak, [weak] {
        if (const auto self = weak.lock()) self->commit();
      }));
  tableView()->setShowsVerticalScrollIndicator(false);
  tableView()->setKeyboardDismissMode(ui::ScrollViewKeyboardDismissMode::OnDrag);
  setupPickerView();
  removeAllObserverId_ = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRDatingRemoveAllObserverNotification, [weak](const fnd::Notification&) {
        if (const auto self = weak.lock()) self->removeAllObserver();
      });
}

void KRChatDatingViewController::setupPickerView() {
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  pickerView_ = KRPickerView::initWithFrame(
      {0, screen.height() - kPickerHeight, screen.width(), kPickerHeight},
      std::static_pointer_cast<KRChatDatingViewController>(sharedController()), KRPickerView::StyleDateTime);
  pickerView_->titleLabel()->setText(QString());
  pickerView_->setBackgroundColor(ui::Color::white());
  if (const auto wheel = datePicker()) {
    wheel->setLatestDate(fnd::Date(kLatestDate));
    wheel->setEarliestDate(fnd::Date(fnd::Clock::now()));
    wheel->setBackgroundColor(KRSkinManager::shareInstance()
                                  ->colorWithKey(QStringLiteral("kMainBackgroundColor"))
                                  .value_or(ui::Color::fromHex(0xF2F2F2)));
  }
  const std::weak_ptr<KRChatDatingViewController> weak =
      std::static_pointer_cast<KRChatDatingViewController>(sharedController());
  pickerView_->setDateObserver([weak](const std::optional<fnd::Date>&, const std::optional<fnd::Date>& now) {
    if (const auto self = weak.lock()) self->pickerDateChanged(now);
  });
}

ui::DateTimeWheelPicker::Ptr KRChatDatingViewController::datePicker() const {
  return pickerView_ ? pickerView_->dateTimePicker() : nullptr;
}

bool KRChatDatingViewController::isPickerShown() {
  return pickerView_ && isViewLoaded() && pickerView_->superview().get() == view().get();
}

const std::shared_ptr<KRChatDatingThemeCell>& KRChatDatingViewController::themeCell() {
  if (!themeCell_) {
    themeCell_ = KRChatDatingThemeCell::create(kThemeIdentifier);
    themeCell_->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    if (const auto dating = originDating()) themeCell_->setTheme(textOf(dating->theme()));
  }
  return themeCell_;
}

const std::shared_ptr<KRChatDatingTimePlaceCell>& KRChatDatingViewController::timePlaceCell() {
  if (!timePlaceCell_) {
    timePlaceCell_ = KRChatDatingTimePlaceCell::create(kTimeIdentifier);
    timePlaceCell_->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    if (const auto dating = originDating()) {
      timePlaceCell_->setDating_time(secondsOf(dating->dating_time()));
      timePlaceCell_->setAddress(textOf(dating->address()));
      timePlaceCell_->setRemark(textOf(dating->remark()));
    }
    const std::weak_ptr<KRChatDatingViewController> weak =
        std::static_pointer_cast<KRChatDatingViewController>(sharedController());
    timePlaceCell_->setFlagObserver([weak](KRChatDatingTimePlaceCell::Flag flag, bool value) {
      if (const auto self = weak.lock()) self->flagChanged(flag, value);
    });
  }
  return timePlaceCell_;
}

int KRChatDatingViewController::numberOfRowsInSection(ui::TableView&, int) { return 2; }

ui::TableViewCell::Ptr KRChatDatingViewController::cellForRowAtIndexPath(ui::TableView&,
                                                                         const ui::IndexPath& indexPath) {
  if (indexPath.row == 0) return themeCell();
  return timePlaceCell();
}

std::optional<double> KRChatDatingViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                          const ui::IndexPath& indexPath) {
  return indexPath.row == 0 ? kThemeRowHeight : kTimeRowHeight;
}

void KRChatDatingViewController::scrollViewDidEndDragging(ui::ScrollView&, bool) { removeAllObserver(); }

void KRChatDatingViewController::commit() {
  // A wheel still turning stops on the minute it shows, and the time row hears of it before it is read; one
  // stopped beyond its limits turned back to them, which the row and the wheel now show for the next ✓.
  if (pickerView_ && !pickerView_->settle()) return;
  const auto& theme = themeCell();
  const auto& place = timePlaceCell();
  auto model = std::make_shared<DatingModel>();
  model->setTheme(QJsonValue(theme->theme()));
  // The time shown is kept as a number, whatever the locale's date text.
  const double time = place->dating_time() ? *place->dating_time() : place->shownTime();
  model->setDating_time(QJsonValue(qint64(time)));
  model->setAddress(QJsonValue(place->address()));
  model->setRemark(QJsonValue(place->remark()));

  if (theme->theme().isEmpty()) {
    KRToast::showErrorWithString(QStringLiteral("请选择主题"));
    return;
  }
  if (place->address().isEmpty() || place->addressTextField()->text().isEmpty()) {
    KRToast::showErrorWithString(QStringLiteral("请选择地点"));
    return;
  }
  if (time < fnd::Clock::now()) {
    KRToast::showErrorWithString(QStringLiteral("不能穿越到过去约会哦!"));
    return;
  }
  if (place->remark().isEmpty()) model->setRemark(QJsonValue(kDefaultRemark));

  const auto target = delegate();
  if (!target) return;
  if (!target->chatDatingViewController(*this, model)) return;
  if (const auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KRChatDatingViewController::scrollTo(double y) {
  tableView()->setContentOffset({tableView()->contentOffset().x, y}, true);
}

void KRChatDatingViewController::showPicker() {
  if (!pickerView_) return;
  const double now = fnd::Clock::now();
  double target = now + 3600;
  const auto& chosen = timePlaceCell()->dating_time();
  const double origin = originDating() ? secondsOf(originDating()->dating_time()).value_or(0) : 0;
  if (chosen && *chosen > now) {
    target = *chosen;
  } else if (origin > now) {
    target = origin;
  }
  if (const auto wheel = datePicker()) {
    // Time moves on while the form is open: the wheel never offers a past minute.
    wheel->setEarliestDate(fnd::Date(now));
    wheel->scrollToDate(fnd::Date(target));
  }
  if (isPickerShown()) return;
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  const ui::Rect shown{0, view()->bounds().height() - kPickerHeight, screen.width(), kPickerHeight};
  pickerView_->setFrame({shown.origin.x, view()->bounds().height(), shown.width(), shown.height()});
  view()->addSubview(pickerView_);
  const std::weak_ptr<KRPickerView> sheet = pickerView_;
  ui::ViewAnimation::animateWithDuration(0.8, [sheet, shown] {
    if (const auto s = sheet.lock()) s->setFrame(shown);
  });
}

void KRChatDatingViewController::hidePicker() {
  if (pickerView_) pickerView_->removeFromSuperview();
}

void KRChatDatingViewController::flagChanged(KRChatDatingTimePlaceCell::Flag flag, bool value) {
  using Flag = KRChatDatingTimePlaceCell::Flag;
  const auto& cell = timePlaceCell();
  switch (flag) {
    case Flag::TimeValueChanged:
      if (value) {
        showPicker();
        cell->timeValue()->setSelected(true);
        if (cell->isAddressEditing()) {
          cell->setIsAddressEditing(false, true);
          cell->addressTextField()->resignFirstResponder();
        } else if (cell->isRemarkEditing()) {
          cell->setIsRemarkEditing(false, true);
          cell->remarkTextView()->resignFirstResponder();
        }
        scrollTo(136);
      } else {
        hidePicker();
        cell->timeValue()->setSelected(false);
        scrollTo(-64);
      }
      break;
    case Flag::AddressEditing:
      if (value) {
        if (cell->timeValue()->isSelected()) {
          hidePicker();
          cell->timeValue()->setSelected(false);
          cell->setTimeValueChanged(false, true);
        } else if (cell->isRemarkEditing()) {
          cell->setIsRemarkEditing(false, true);
          cell->remarkTextView()->resignFirstResponder();
        }
        scrollTo(266);
      } else {
        scrollTo(16);
      }
      break;
    case Flag::RemarkEditing:
      if (value) {
        if (cell->timeValue()->isSelected()) {
          hidePicker();
          cell->timeValue()->setSelected(false);
          cell->setTimeValueChanged(false, true);
        } else if (cell->isAddressEditing()) {
          cell->setIsAddressEditing(false, true);
          cell->addressTextField()->resignFirstResponder();
        }
        scrollTo(276);
      } else {
        scrollTo(16);
      }
      break;
  }
}

void KRChatDatingViewController::removeAllObserver() {
  const auto& cell = timePlaceCell();
  if (cell->timeValueChanged() || cell->isAddressEditing() || cell->isRemarkEditing()) scrollTo(-64);
  hidePicker();
  cell->setTimeValueChanged(false, true);
  cell->timeValue()->setSelected(false);
  cell->setIsAddressEditing(false, true);
  cell->addressTextField()->resignFirstResponder();
  cell->setIsRemarkEditing(false, true);
  cell->remarkTextView()->resignFirstResponder();
}

void KRChatDatingViewController::donePicker(ui::Button&) {
  timePlaceCell()->timeValue()->setSelected(false);
  timePlaceCell()->setTimeValueChanged(false);
}

void KRChatDatingViewController::cancelPicker(ui::Button&) {
  timePlaceCell()->timeValue()->setSelected(false);
  timePlaceCell()->setTimeValueChanged(false);
}

void KRChatDatingViewController::pickerDateChanged(const std::optional<fnd::Date>& date) {
  if (!date) return;
  const auto& cell = timePlaceCell();
  cell->setDating_time(date->timeIntervalSince1970());
  cell->showTime(date->timeIntervalSince1970());
}
