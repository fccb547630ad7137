#include "Classes/memories/KRMemoryOperationViewController.h"

#include "Classes/memories/KRMemoryQueries.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr double kTenYears = 315360000;
// How often a turning date wheel is looked at until it rests.

ui::Color skinColor(const char* key, const ui::Color& fallback) {
  return KRSkinManager::shareInstance()->colorWithKey(QString::fromLatin1(key)).value_or(fallback);
}

// An alert's delegate that hands the pressed index to a block.
class AlertAnswer final : public ui::AlertViewDelegate {
 public:
  explicit AlertAnswer(std::function<void(int)> answer) : answer_(std::move(answer)) {}
  void clickedButtonAtIndex(ui::AlertView&, int index) override {
    if (answer_) answer_(index);
  }

 private:
  std::function<void(int)> answer_;
};

void postRefresh(const QString& name, int operation, const QVariantMap& info = {}) {
  fnd::NotificationCenter::defaultCenter().post(
      NSNotification_KRNotification::notificationWithName(name, operation, 3, info));
}

}  // namespace

int KRMemoryOperationViewController::favoriteTypeToIndex(int type) {
  switch (type) {
    case KRFavoriteTypeWeekly:
      return 1;
    case KRFavoriteTypeMonthly:
      return 2;
    case KRFavoriteTypeYearly:
      return 3;
    default:
      return 0;
  }
}

int KRMemoryOperationViewController::indexToFavoriteType(int row) {
  static constexpr int kTypes[] = {KRFavoriteTypeNoRepeatService, KRFavoriteTypeWeekly, KRFavoriteTypeMonthly,
                                   KRFavoriteTypeYearly};
  return static_cast<unsigned>(row) > 3 ? KRFavoriteTypeNoRepeat : kTypes[row];
}

QString KRMemoryOperationViewController::typeName(int type) {
  static const QString kNames[] = {QStringLiteral("不重复"), QStringLiteral("每周重复"), QStringLiteral("每月重复"),
                                   QStringLiteral("每年重复")};
  return kNames[favoriteTypeToIndex(type)];
}

QString KRMemoryOperationViewController::shortDescription(const QString& desc) {
  return desc.size() <= 10 ? desc : QStringLiteral("%1...").arg(desc.left(10));
}

bool KRMemoryOperationViewController::acceptsChange(int currentLength, const fnd::Range& range,
                                                     const QString& replacement) {
  const qsizetype after = currentLength - static_cast<qsizetype>(range.length) + replacement.size();
  return after <= kMaxLength || after <= currentLength;
}

std::optional<QString> KRMemoryOperationViewController::saveRefusal(const QString& text, int type,
                                                                   const std::shared_ptr<KRRestFavorite>& held) {
  if (text.trimmed().isEmpty()) return QStringLiteral("加点描述吧");
  if (held && text == held->desc().toString() && type == KRMemoryQueries::integerOf(held->type())) {
    return QStringLiteral("未做修改哦");
  }
  if (text.size() > kMaxLength) return QStringLiteral("最多%1个字哦").arg(kMaxLength);
  return std::nullopt;
}

void KRMemoryOperationViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  const double width = view()->bounds().width();
  const auto text = skinColor("kSkinMainTextColor", ui::Color::darkGray());
  const auto sep = skinColor("kSepLineColor", ui::Color::lightGray());
  std::weak_ptr<KRMemoryOperationViewController> weak =
      std::static_pointer_cast<KRMemoryOperationViewController>(sharedController());
  const auto me = weak.lock();
  const auto caption = [&](const QString& t, double y) {
    auto l = std::make_shared<ui::Label>(ui::Rect(15, y, 80, 44));
    l->setText(t);
    l->setTextColor(text);
    view()->addSubview(l);
    auto line = std::make_shared<ui::View>(ui::Rect(15, y + 43.5, width - 30, 0.5));
    line->setBackgroundColor(sep);
    view()->addSubview(line);
  };
  caption(QStringLiteral("日期"), 74);
  caption(QStringLiteral("重复"), 118);
  dateLabel_ = std::make_shared<ui::Label>(ui::Rect(100, 74, width - 140, 44));
  dateLabel_->setTextAlignment(ui::TextAlignment::Right);
  accessView2_ = std::make_shared<ui::Label>(ui::Rect(width - 35, 74, 20, 44));
  std::static_pointer_cast<ui::Label>(accessView2_)->setText(QStringLiteral("›"));
  alertTextLabel_ = std::make_shared<ui::Label>(ui::Rect(100, 118, width - 160, 44));
  alertTextLabel_->setTextAlignment(ui::TextAlignment::Right);
  alertImageView_ = std::make_shared<ui::ImageView>(ui::Rect(width - 55, 130, 20, 20));
  auto accessView1 = std::make_shared<ui::Label>(ui::Rect(width - 35, 118, 20, 44));
  accessView1->setText(QStringLiteral("›"));
  for (const auto& l : {dateLabel_, alertTextLabel_}) {
    l->setTextColor(text);
    l->setUserInteractionEnabled(true);
  }
  for (const ui::View::Ptr& v : {ui::View::Ptr(dateLabel_), accessView2_, ui::View::Ptr(alertTextLabel_),
                                 ui::View::Ptr(alertImageView_), ui::View::Ptr(accessView1)}) {
    view()->addSubview(v);
  }
  alertTextLabel_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto s = weak.lock()) s->alertTextTaped();
  }));
  dateLabel_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto s = weak.lock()) s->selectDateClicked();
  }));

  auto contentView = std::make_shared<ui::View>(ui::Rect(15, 176, width - 30, 120));
  contentView->layer()->setBorderWidth(1.0);
  contentView->layer()->setCornerRadius(5.0);
  contentView->layer()->setBorderColor(sep);
  view()->addSubview(contentView);
  textView_ = std::make_shared<KRTextView>(ui::Rect(4, 4, width - 38, 92));
  textView_->setPlaceholder(QStringLiteral("这天是你和Ta的什么纪念日？"));
  textView_->setDelegate(std::weak_ptr<ui::TextViewDelegate>(me));
  textView_->setBackgroundColor(ui::Color::clear());
  contentView->addSubview(textView_);
  textView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto s = weak.lock()) s->textViewDidTouched();
  }));
  textCountLabel_ = std::make_shared<ui::Label>(ui::Rect(width - 90, 96, 56, 20));
  textCountLabel_->setTextAlignment(ui::TextAlignment::Right);
  textCountLabel_->setTextColor(ui::Color::lightGray());
  textCountLabel_->setText(QString::number(kMaxLength));
  contentView->addSubview(textCountLabel_);

  deleteButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  deleteButton_->setFrame({15, 316, width - 30, 44});
  deleteButton_->setTitle(QStringLiteral("删除纪念日"), ui::ControlStateNormal);
  deleteButton_->setTitleColor(ui::Color::red(), ui::ControlStateNormal);
  deleteButton_->layer()->setBorderWidth(1.0);
  deleteButton_->layer()->setCornerRadius(5.0);
  deleteButton_->layer()->setBorderColor(sep);
  deleteButton_->addTarget(weak, [weak](ui::Control&) {
    if (auto s = weak.lock()) s->deleteFavorite();
  }, ui::ControlEventTouchUpInside);
  view()->addSubview(deleteButton_);

  setFavoriteType(KRFavoriteTypeNoRepeatService);
  navigationItem()->setRightBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithKey(
      QStringLiteral("kCommonOkIconImage"), weak, [weak] {
        if (auto s = weak.lock()) s->doneButtonPressed();
      }));
  textView_->becomeFirstResponder();
  if (!selectedDate_) {
    selectedDate_ = fnd::Date(fnd::Clock::now());
    openedWithoutDate_ = true;
  }
  setDateLabelDate(*selectedDate_);
  lookUpDay(*selectedDate_, true);
}

// The text view can take the keyboard only once it is in a window, which it is not yet while the view loads.
void KRMemoryOperationViewController::viewDidAppear(bool animated) {
  KRSecondViewController::viewDidAppear(animated);
  if (textView_ && !textView_->isFirstResponder() && ui::AlertView::visibleAlerts().empty()) {
    textView_->becomeFirstResponder();
  }
}

void KRMemoryOperationViewController::lookUpDay(const fnd::Date& date, bool fromOpening) {
  const auto found = KRMemoryQueries::favoriteOfDay(NSDate_Extension::dateToDateNumber(date));
  if (!fromOpening) return;
  if (!found) {
    showAdd();
    return;
  }
  showModify(found);
  if (openedWithoutDate_) {
    alert(QStringLiteral("\"%1\"\n这一天已经是纪念日了,你可以修改这一天的描述,或者选择另一天设置为纪念日.")
              .arg(shortDescription(found->desc().toString())),
          QStringLiteral("好的"), {}, {});
  } else {
    dateLabel_->setUserInteractionEnabled(false);
    dateLabel_->setTextColor(ui::Color::lightGray());
    accessView2_->setHidden(true);
  }
}

void KRMemoryOperationViewController::showModify(const std::shared_ptr<KRRestFavorite>& favorite) {
  setTitle(kModifyTitle);
  deleteButton_->setHidden(false);
  setFavorite(favorite);
}

void KRMemoryOperationViewController::showAdd() {
  setTitle(kAddTitle);
  deleteButton_->setHidden(true);
  setFavorite(nullptr);
}

void KRMemoryOperationViewController::setDateLabelDate(const fnd::Date& date) {
  dateLabel_->setText(QStringLiteral("%1.%2.%3")
                          .arg(NSDate_Extension::getYear(date))
                          .arg(NSDate_Extension::getMonth(date), 2, 10, QLatin1Char('0'))
                          .arg(NSDate_Extension::getDay(date), 2, 10, QLatin1Char('0')));
}

void KRMemoryOperationViewController::setFavoriteType(int type) {
  favoriteType_ = type;
  if (!alertTextLabel_) return;
  alertTextLabel_->setText(typeName(type));
  static const QString kIcons[] = {QString(), QStringLiteral("memory_repeat_week"), QStringLiteral("memory_repeat_month"),
                                   QStringLiteral("memory_repeat_year")};
  const QString icon = kIcons[favoriteTypeToIndex(type)];
  alertImageView_->setImage(icon.isEmpty() ? nullptr : KRSkinManager::shareInstance()->loadImageWithName(icon));
}

void KRMemoryOperationViewController::setFavorite(const std::shared_ptr<KRRestFavorite>& favorite) {
  typePicked_ = false;
  if (favorite) {
    favorite_ = favorite;
    const QString desc = favorite->desc().toString();
    textView_->setText(desc);
    setCountLabelText(QString::number(kMaxLength - desc.size()));
    setFavoriteType(static_cast<int>(KRMemoryQueries::integerOf(favorite->type())));
    partnerEdit_.setSeen(versionOf(*favorite));
    return;
  }
  if (favorite_) {
    textView_->setText(QString());
    setFavoriteType(KRFavoriteTypeNoRepeatService);
    setCountLabelText(QString::number(kMaxLength));
  }
  favorite_.reset();
  partnerEdit_.setSeen({false, 0, {}, {}});
}

KRSharedVersion KRMemoryOperationViewController::versionOf(const KRRestFavorite& favorite) {
  return versionOf(favorite.desc().toString(), static_cast<int>(KRMemoryQueries::integerOf(favorite.type())),
                   KRMemoryQueries::integerOf(favorite.last_update_timestamp()));
}

// The description and the kind are changed one by one: a save keeps the partner's change of the other.
KRSharedVersion KRMemoryOperationViewController::versionOf(const QString& text, int type, qint64 updated) {
  return {true, updated, {}, {},
          {{QStringLiteral("描述"), text, {}}, {QStringLiteral("重复"), QString::number(type), typeName(type)}}};
}

void KRMemoryOperationViewController::take(const KRSharedVersion& version) {
  if (version.fields.size() != 2) return;
  const QString text = version.fields[0].value;
  if (textView_->text() != text) {
    textView_->setText(text);
    setCountLabelText(QString::number(kMaxLength - text.size()));
  }
  setFavoriteType(version.fields[1].value.toInt());
}

void KRMemoryOperationViewController::hold(const std::shared_ptr<KRRestFavorite>& favorite) {
  favorite_ = favorite;
  setTitle(kModifyTitle);
  deleteButton_->setHidden(false);
  if (const auto engine = KRStoreEngine::shareInstance()) {
    (void)engine->deleteModel<KRFavorite>(
        KRStoreCatalogue::favoritesOfDate(static_cast<int>(KRMemoryQueries::integerOf(favorite->date()))));
    (void)engine->insertModel(favorite->toDBModel());
  }
}

void KRMemoryOperationViewController::heldWasDeleted() {
  if (favorite_) forget(*favorite_);
  favorite_.reset();
  setTitle(kAddTitle);
  deleteButton_->setHidden(true);
  partnerEdit_.setSeen({false, 0, {}, {}});
}

void KRMemoryOperationViewController::forget(const KRRestFavorite& favorite) {
  if (const auto engine = KRStoreEngine::shareInstance()) {
    (void)engine->deleteModel<KRFavorite>(
        KRStoreCatalogue::favoritesOfDate(static_cast<int>(KRMemoryQueries::integerOf(favorite.date()))));
  }
  const QVariantMap ids{{QStringLiteral("ids"), QVariantList{favorite.id().toVariant()}}};
  postRefresh(kKRRefreshFeedNotification, 2, ids);
  postRefresh(kKRRefreshMemoryNotification, 2, ids);
  postRefresh(kKRRefreshFavoriteDetailNotification, 4);
  postRefresh(kKRRefreshAnniversaryNotification, 4);
}

void KRMemoryOperationViewController::setCountLabelText(const QString& text) {
  const int n = text.toInt();
  textCountLabel_->setText(n < 0 || n > kMaxLength ? QStringLiteral("0") : text);
}

bool KRMemoryOperationViewController::shouldChangeTextInRange(ui::TextView& textView, const fnd::Range& range,
                                                             const QString& text) {
  const int length = static_cast<int>(textView.text().size());
  if (!acceptsChange(length, range, text)) return false;
  setCountLabelText(QString::number(kMaxLength - (length - static_cast<int>(range.length) + static_cast<int>(text.size()))));
  return true;
}

void KRMemoryOperationViewController::textViewDidBeginEditing(ui::TextView&) { textView_->setInputView(nullptr); }

const std::shared_ptr<ui::DatePicker>& KRMemoryOperationViewController::datePicker() {
  if (!datePicker_) {
    datePicker_ = std::make_shared<ui::DatePicker>(ui::Rect(0, 0, view()->bounds().width(), 216));
    datePicker_->setDatePickerMode(ui::DatePickerMode::Date);
    datePicker_->setMinimumDate(fnd::Date(0));
    datePicker_->setMaximumDate(fnd::Date(fnd::Clock::now()).dateByAddingTimeInterval(kTenYears));
    datePicker_->setBackgroundColor(skinColor("kMainBackgroundColor", ui::Color::white()));
    std::weak_ptr<KRMemoryOperationViewController> weak =
        std::static_pointer_cast<KRMemoryOperationViewController>(sharedController());
    datePicker_->addTarget(weak, [weak](ui::Control&) {
      if (auto s = weak.lock()) s->datePickerValueChanged();
    }, ui::ControlEventValueChanged);
  }
  return datePicker_;
}

const std::shared_ptr<ui::PickerView>& KRMemoryOperationViewController::pickerView() {
  if (!pickerView_) {
    pickerView_ = std::make_shared<ui::PickerView>(ui::Rect(0, 0, view()->bounds().width(), 216));
    const auto me = std::static_pointer_cast<KRMemoryOperationViewController>(sharedController());
    pickerView_->setDataSource(std::weak_ptr<ui::PickerViewDataSource>(me));
    pickerView_->setDelegate(std::weak_ptr<ui::PickerViewDelegate>(me));
    pickerView_->setBackgroundColor(skinColor("kMainBackgroundColor", ui::Color::white()));
  }
  return pickerView_;
}

void KRMemoryOperationViewController::showInputView(const ui::View::Ptr& input) {
  textView_->setCaretViewHidden(input != nullptr);
  textView_->setInputView(input);
  textView_->reloadInputViews();
  if (!textView_->isFirstResponder()) textView_->becomeFirstResponder();
}

void KRMemoryOperationViewController::alertTextTaped() {
  pickerView()->selectRow(favoriteTypeToIndex(favoriteType_), 0, false);
  showInputView(pickerView_);
}

void KRMemoryOperationViewController::selectDateClicked() {
  datePicker()->setDate(*selectedDate_);
  showInputView(datePicker_);
}

// A tap on the text brings the keyboard back from a picker, or gives the text view the keyboard it lost.
void KRMemoryOperationViewController::textViewDidTouched() {
  if (textView_->inputView() || !textView_->isFirstResponder()) showInputView(nullptr);
}

void KRMemoryOperationViewController::alert(const QString& message, const QString& cancel, const QStringList& others,
                                            std::function<void(int)> answer) {
  auto a = std::make_shared<ui::AlertView>(QString(), message, cancel, others);
  auto delegate = std::make_shared<AlertAnswer>(std::move(answer));
  a->setDelegate(delegate);
  a->setAttachment(delegate);
  a->show();
}

// The wheels tell of a day once they rest on it, so the question and the date row speak of the day they show.
void KRMemoryOperationViewController::datePickerValueChanged() { (void)dateSettled(); }

bool KRMemoryOperationViewController::dateSettled() {
  const fnd::Date d = datePicker()->date();
  if (selectedDate_ && NSDate_Extension::dateIsSameDay(d, *selectedDate_)) return true;
  const auto found = KRMemoryQueries::favoriteOfDay(NSDate_Extension::dateToDateNumber(d));
  if (!found) {
    showAdd();
    selectedDate_ = d;
    setDateLabelDate(d);
    return true;
  }
  std::weak_ptr<KRMemoryOperationViewController> weak =
      std::static_pointer_cast<KRMemoryOperationViewController>(sharedController());
  alert(QStringLiteral("\"%1\"\n这一天已经是纪念日了,是否修改这一天的描述?").arg(shortDescription(found->desc().toString())),
        QStringLiteral("不修改"), {QStringLiteral("瞧一瞧")}, [weak, found, d](int index) {
          auto s = weak.lock();
          if (!s) return;
          if (index == 1) {
            s->showModify(found);
            s->selectedDate_ = d;
            s->setDateLabelDate(d);
          } else {
            s->datePicker()->setDate(*s->selectedDate_);
          }
        });
  return false;
}

void KRMemoryOperationViewController::doneButtonPressed() {
  // Wheels still turning stop on the day they show, and that is the day saved; a day with an anniversary is
  // asked about first (the date row stays behind until the answer). Stopped beyond a limit they turned back to
  // it, which the date row and the wheels now show for the next ✓.
  if (datePicker_ && !datePicker_->settle()) return;
  const bool asking =
      datePicker_ && selectedDate_ && !NSDate_Extension::dateIsSameDay(datePicker_->date(), *selectedDate_);
  textView_->resignFirstResponder();
  if (asking) return;
  const QString text = textView_->text();
  if (const auto refusal = saveRefusal(text, favoriteType_, favorite_)) {
    KRToast::showErrorWithString(*refusal);
    return;
  }
  if (!selectedDate_ || partnerEdit_.isChecking()) return;
  // A kind this screen has no row for travels unchanged unless a row was picked.
  KRToast::showStatusWithString(QStringLiteral("添加中..."));
  std::weak_ptr<KRMemoryOperationViewController> weak =
      std::static_pointer_cast<KRMemoryOperationViewController>(sharedController());
  const int day = NSDate_Extension::dateToDateNumber(*selectedDate_);
  const qint64 heldId = favorite_ ? KRMemoryQueries::integerOf(favorite_->id()) : 0;
  // The couple's anniversaries as the service holds them: the held one, or the day's.
  auto current = std::make_shared<std::shared_ptr<KRRestFavorite>>();
  auto read = std::make_shared<bool>(false);
  KRPartnerEdit::Save save;
  save.read = [day, heldId, current, read](std::function<void(std::optional<KRSharedVersion>)> answer) {
    const auto api = KRHttpApi::apiFavoriteCollectionWithData({});
    if (!api) return answer(std::nullopt);
    (void)api->requestWithSuccess(
        [day, heldId, current, read, answer](const QJsonValue& data) {
          *read = true;
          std::shared_ptr<KRRestFavorite> same;
          std::shared_ptr<KRRestFavorite> ofDay;
          for (const auto& item : data.toArray()) {
            auto found = std::make_shared<KRRestFavorite>(item);
            if (heldId != 0 && KRMemoryQueries::integerOf(found->id()) == heldId) same = found;
            if (!ofDay && KRMemoryQueries::integerOf(found->date()) == day) ofDay = found;
          }
          *current = same ? same : ofDay;
          answer(*current ? versionOf(**current) : KRSharedVersion{false, 0, {}, {}});
        },
        [answer](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { answer(std::nullopt); });
  };
  save.mine = versionOf(text, favoriteType_, 0);
  // What is written is what the editor holds by then: the partner's kind or description where the person left it.
  save.write = [weak, current, read] {
    if (const auto s = weak.lock()) s->finishSave(s->textView_->text(), *read, *current);
  };
  save.changed = [weak, current](const KRSharedVersion& merged) {
    const auto s = weak.lock();
    if (!s || !*current) return;
    s->hold(*current);
    s->take(merged);
  };
  save.deleted = [weak] {
    if (const auto s = weak.lock()) s->heldWasDeleted();
  };
  const KRPartnerEditWords words{
      favorite_ ? QStringLiteral("Ta 刚刚修改过这个纪念日") : QStringLiteral("Ta 刚刚也为这一天添加了纪念日"),
      QStringLiteral("仍要保存你修改的%1吗？"),
      QStringLiteral("Ta 刚刚删除了这个纪念日。你写的描述还在，再保存一次会重新添加它")};
  partnerEdit_.save(std::move(save), words);
}

void KRMemoryOperationViewController::finishSave(const QString& text, bool read,
                                                 const std::shared_ptr<KRRestFavorite>& current) {
  if (!unanswered_) {
    send(text);
    return;
  }
  // The last save got no answer and may still have reached the service: sent again it would come back as a change
  // of itself. The couple's anniversaries tell whether it is there; without them nothing is sent.
  if (!read) return;
  unanswered_ = false;
  if (current && current->desc().toString() == text && KRMemoryQueries::integerOf(current->type()) == favoriteType_) {
    KRToast::dismiss();
    operationSuccess(current);
    back();
    return;
  }
  send(text);
}

void KRMemoryOperationViewController::send(const QString& text) {
  const QJsonObject params{{QStringLiteral("date"), NSDate_Extension::getDateString(*selectedDate_)},
                           {QStringLiteral("favorite_type"), QString::number(favoriteType_)},
                           {QStringLiteral("description"), text}};
  std::weak_ptr<KRMemoryOperationViewController> weak =
      std::static_pointer_cast<KRMemoryOperationViewController>(sharedController());
  if (const auto api = KRHttpApi::apiFavoriteSingleWithData(params, QStringLiteral("POST"))) {
    (void)api->requestWithSuccess(
        [weak](const QJsonValue& data) {
          KRHttpHooks::event(QStringLiteral("4_favorite_create_success"), QString());
          auto saved = std::make_shared<KRRestFavorite>(data);
          KRToast::dismiss();
          if (auto s = weak.lock()) {
            s->unanswered_ = false;
            s->operationSuccess(saved);
            s->back();
          }
        },
        // The central handler still tells the failure; only a save that got no answer at all is in doubt.
        [weak](const fnd::Error&, const std::optional<QJsonValue>& json, bool*) {
          if (auto s = weak.lock(); s && !json) s->unanswered_ = true;
        });
  }
}

void KRMemoryOperationViewController::operationSuccess(const std::shared_ptr<KRRestFavorite>& favorite) {
  if (const auto engine = KRStoreEngine::shareInstance()) {
    // One anniversary per day: whatever the day held before gives way to the saved one.
    const int day = static_cast<int>(KRMemoryQueries::integerOf(favorite->date()));
    (void)engine->deleteModel<KRFavorite>(KRStoreCatalogue::favoritesOfDate(day));
    (void)engine->insertModel(favorite->toDBModel());
  }
  using Models = std::vector<std::shared_ptr<fnd::ModelObject>>;
  const QVariantMap models{{QStringLiteral("models"), QVariant::fromValue(Models{favorite})}};
  postRefresh(kKRRefreshFeedNotification, 1, models);
  postRefresh(kKRRefreshMemoryNotification, 1, models);
  postRefresh(kKRRefreshFavoriteDetailNotification, 4);
  postRefresh(kKRRefreshAnniversaryNotification, 4);
}

void KRMemoryOperationViewController::deleteFavorite() {
  if (!favorite_) return;
  std::weak_ptr<KRMemoryOperationViewController> weak =
      std::static_pointer_cast<KRMemoryOperationViewController>(sharedController());
  alert(QStringLiteral("确定删除?\n删除后将无法恢复,冲动是魔鬼!"), QStringLiteral("取消"), {QStringLiteral("确定")},
        [weak](int index) {
          auto s = weak.lock();
          if (!s || index != 1 || !s->favorite_) return;
          const auto held = s->favorite_;
          KRToast::showStatusWithString(QStringLiteral("删除中..."));
          const auto api = KRHttpApi::apiFavoriteSingleWithData(QJsonObject{{QStringLiteral("id"), held->id()}},
                                                                 QStringLiteral("DELETE"));
          if (!api) return;
          const auto gone = [weak, held] {
            if (const auto engine = KRStoreEngine::shareInstance()) {
              (void)engine->deleteModel<KRFavorite>(
                  KRStoreCatalogue::favoritesOfDate(static_cast<int>(KRMemoryQueries::integerOf(held->date()))));
            }
            const QVariantMap ids{{QStringLiteral("ids"), QVariantList{held->id().toVariant()}}};
            postRefresh(kKRRefreshFeedNotification, 2, ids);
            postRefresh(kKRRefreshMemoryNotification, 2, ids);
            postRefresh(kKRRefreshFavoriteDetailNotification, 4);
            postRefresh(kKRRefreshAnniversaryNotification, 4);
            if (auto s2 = weak.lock()) s2->back();
          };
          (void)api->requestWithSuccess(
              [gone](const QJsonValue&) {
                KRHttpHooks::event(QStringLiteral("4_favorite_delete"), QString());
                KRToast::dismiss();
                gone();
              },
              // The partner deleted it first: it is gone as the person wanted, which is said instead of the
              // central handler's failure, and it leaves this phone too.
              [gone](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
                if (error.userInfo.value(fnd::kStringEncodingErrorKey).toInt() != 404) return;
                *handled = true;
                KRToast::showSuccessWithString(QStringLiteral("Ta 刚刚已删除了这个纪念日"));
                gone();
              });
        });
}
