#include "Classes/memories/KRAnniversaryViewController.h"

#include "Classes/memories/KRFavorityDetailViewController.h"
#include "Classes/memories/KRMemoryOperationViewController.h"
#include "Classes/memories/KRMemoryQueries.h"

#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/KRRefreshNames.h"
#include "Classes/shell/NSDate+Extension.h"
#include "Classes/shell/NSNotification+KRNotification.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Screen.h"

namespace {

const QString kCardIdentifier = QStringLiteral("FavoriteCellIdentifier");
const QString kEmptyIdentifier = QStringLiteral("EmptyCellIdentifier");

ui::Color skinColor(const char* key, const ui::Color& fallback) {
  return KRSkinManager::shareInstance()->colorWithKey(QString::fromLatin1(key)).value_or(fallback);
}

// One anniversary: its description and the days to go or gone, in the owner's colour.
class KRMemoryFavoriteCell final : public ui::TableViewCell {
 public:
  KRMemoryFavoriteCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kCardIdentifier) {}
  static std::shared_ptr<KRMemoryFavoriteCell> create() {
    auto cell = std::make_shared<KRMemoryFavoriteCell>();
    cell->build();
    return cell;
  }
  void build() {
    const double width = ui::Screen::mainScreen().bounds().width();
    setBackgroundColor(ui::Color::clear());
    bg_ = std::make_shared<ui::ImageView>(ui::Rect(10, 5, width - 20, 46));
    bg_->setBackgroundColor(ui::Color::white());
    bg_->layer()->setCornerRadius(4);
    desc_ = std::make_shared<ui::Label>(ui::Rect(20, 5, width - 150, 46));
    tips_ = std::make_shared<ui::Label>(ui::Rect(width - 130, 5, 36, 46));
    count_ = std::make_shared<ui::Label>(ui::Rect(width - 94, 5, 50, 46));
    count_->setFont(ui::Font::boldSystemFontOfSize(22));
    count_->setTextAlignment(ui::TextAlignment::Right);
    day_ = std::make_shared<ui::Label>(ui::Rect(width - 42, 5, 24, 46));
    day_->setText(QStringLiteral("天"));
    contentView()->addSubview(bg_);
    for (const auto& l : {desc_, tips_, count_, day_}) contentView()->addSubview(l);
  }
  void setFavorite(KRRestFavorite& favorite) {
    desc_->setText(favorite.desc().toString());
    const auto [tip, count] = KRAnniversaryViewController::countDownTexts(favorite.fireDateCountDown());
    tips_->setText(tip);
    count_->setText(count);
    const bool boy = favorite.gender() == 1;
    const auto colour = skinColor(boy ? "kBoyColor" : "kGirlColor", boy ? ui::Color::blue() : ui::Color::red());
    for (const auto& l : {desc_, tips_, count_, day_}) l->setTextColor(colour);
    bg_->setImage(KRSkinManager::shareInstance()->loadImageWithName(boy ? QStringLiteral("memory_day_bg_blue")
                                                                        : QStringLiteral("memory_day_bg_red")));
  }
  [[nodiscard]] const std::shared_ptr<ui::Label>& tips() const { return tips_; }

 private:
  std::shared_ptr<ui::ImageView> bg_;
  std::shared_ptr<ui::Label> desc_, tips_, count_, day_;
};

}  // namespace

KRAnniversaryViewController::~KRAnniversaryViewController() {
  if (observer_ != 0) fnd::NotificationCenter::defaultCenter().removeObserver(observer_);
}

QString KRAnniversaryViewController::dayCountText(int today, int startDay) {
  const int n = today - startDay;
  return n < 0 ? QStringLiteral("我们相恋前第%1天").arg(-n) : QStringLiteral("我们相恋第%1天").arg(n + 1);
}

std::pair<QString, QString> KRAnniversaryViewController::countDownTexts(int countDown) {
  if (countDown == 0) return {QStringLiteral("就是"), QStringLiteral("今")};
  if (countDown < 0) return {QStringLiteral("已经"), QString::number(-countDown)};
  return {QStringLiteral("还有"), QString::number(countDown)};
}

void KRAnniversaryViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  setAutomaticallyAdjustsScrollViewInsets(false);
  std::weak_ptr<KRAnniversaryViewController> weak =
      std::static_pointer_cast<KRAnniversaryViewController>(sharedController());
  observer_ = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRRefreshAnniversaryNotification,
      [weak](const fnd::Notification& n) {
        if (NSNotification_KRNotification::operation(n).value_or(0) != 4) return;
        if (auto s = weak.lock()) s->loadAllFavorites();
      },
      {}, fnd::DispatchQueue::mainQueue());
  const double width = ui::Screen::mainScreen().bounds().width();
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, (width - 14) * 62 / 153 + 14));
  header->setBackgroundColor(ui::Color::clear());
  fellInLoveDateLabel_ = std::make_shared<ui::Label>(ui::Rect(20, 20, width - 40, 20));
  dateLabel_ = std::make_shared<ui::Label>(ui::Rect(20, 50, width - 40, 50));
  const auto text = skinColor("kSkinMainTextColor", ui::Color::darkGray());
  for (const auto& l : {fellInLoveDateLabel_, dateLabel_}) {
    l->setTextColor(text);
    l->setTextAlignment(ui::TextAlignment::Center);
    header->addSubview(l);
  }
  dateLabel_->setFont(ui::Font::boldSystemFontOfSize(24));
  tableView()->setTableHeaderView(header);
  tableView()->setContentInset({64, 0, 0, 0});
  loadAllFavorites();
}

void KRAnniversaryViewController::refreshHeader() {
  const auto info = KRUserInfo::shareInfo();
  const QString start = info && info->lover() ? info->lover()->fell_in_love_date().toString() : QString();
  fellInLoveDateLabel_->setText(QStringLiteral("相恋于%1").arg(start));
  dateLabel_->setText(dayCountText(NSDate_Extension::dateToDateNumber(fnd::Date(fnd::Clock::now())),
                                   NSDate_Extension::dateNumberFromDateString(start)));
}

void KRAnniversaryViewController::loadAllFavorites() {
  std::weak_ptr<KRAnniversaryViewController> weak =
      std::static_pointer_cast<KRAnniversaryViewController>(sharedController());
  fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::Background)->async([weak] {
    auto list = KRMemoryQueries::sortedFavorites();
    fnd::DispatchQueue::mainQueue()->async([weak, list = std::move(list)]() mutable {
      auto s = weak.lock();
      if (!s) return;
      s->favorites_ = std::move(list);
      // A start date changed meanwhile shows at every load.
      s->refreshHeader();
      s->tableView()->reloadData();
    });
  });
}

void KRAnniversaryViewController::createAnniversary() {
  if (const auto nav = navigationController()) nav->pushViewController(std::make_shared<KRMemoryOperationViewController>(), true);
}

int KRAnniversaryViewController::numberOfRowsInSection(ui::TableView&, int) {
  return favorites_.empty() ? 1 : static_cast<int>(favorites_.size());
}

ui::TableViewCell::Ptr KRAnniversaryViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
  if (favorites_.empty()) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kEmptyIdentifier);
    if (!cell) {
      cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kEmptyIdentifier);
      cell->setBackgroundColor(ui::Color::clear());
      cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
      cell->textLabel()->setText(QStringLiteral("还没有纪念日,点右上角添加一个吧"));
      cell->textLabel()->setTextColor(ui::Color::lightGray());
      cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
    }
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<KRMemoryFavoriteCell>(tableView.dequeueReusableCellWithIdentifier(kCardIdentifier));
  if (!cell) cell = KRMemoryFavoriteCell::create();
  cell->setFavorite(*favorites_.at(std::size_t(indexPath.row)));
  return cell;
}

std::optional<double> KRAnniversaryViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return favorites_.empty() ? kEmptyHeight : kCardHeight;
}

void KRAnniversaryViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (favorites_.empty() || indexPath.row >= static_cast<int>(favorites_.size())) return;
  auto detail = std::make_shared<KRFavorityDetailViewController>(NSDate_Extension::dateFromNumber(
      static_cast<int>(KRMemoryQueries::integerOf(favorites_[std::size_t(indexPath.row)]->date()))));
  if (const auto nav = navigationController()) nav->pushViewController(detail, true);
}
