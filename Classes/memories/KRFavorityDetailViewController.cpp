#include "Classes/memories/KRFavorityDetailViewController.h"

#include "Classes/memories/KRMemoryHeaderView.h"
#include "Classes/memories/KRMemoryOperationViewController.h"
#include "Classes/notes/KRNoteDetailViewController.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/ModelObject.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

#include <QJsonObject>
#include "Platform/UI/Controllers/NavigationController.h"

KRFavorityDetailViewController::KRFavorityDetailViewController(const fnd::Date& date) : date_(date) {}

std::shared_ptr<KRFavorityDetailViewController> KRFavorityDetailViewController::ofStoredAnniversary(
    const QJsonValue& favoriteId) {
  const auto engine = KRStoreEngine::shareInstance();
  const auto favorite =
      engine ? engine->selectOneModel<KRFavorite>(KRStoreCatalogue::favoriteById(favoriteId)) : nullptr;
  if (!favorite) {
    KRToast::showErrorWithString(QString::fromUtf8(kDeletedText));
    return nullptr;
  }
  return std::make_shared<KRFavorityDetailViewController>(
      NSDate_Extension::dateFromNumber(static_cast<int>(fnd::integerValueOf(favorite->date()))));
}

KRFavorityDetailViewController::~KRFavorityDetailViewController() {
  if (observer_ != 0) fnd::NotificationCenter::defaultCenter().removeObserver(observer_);
}

void KRFavorityDetailViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  setTitle(QStringLiteral("纪念日"));
  const auto me = std::static_pointer_cast<KRFavorityDetailViewController>(sharedController());
  std::weak_ptr<KRFavorityDetailViewController> weak = me;
  observer_ = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRRefreshFavoriteDetailNotification,
      [weak](const fnd::Notification& n) {
        if (auto s = weak.lock()) s->receiveNotification(n);
      },
      {}, fnd::DispatchQueue::mainQueue());
  table_ = KROneDayMemoryTableView::create(view()->bounds());
  table_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  table_->oneDayDataSource()->setHeaderDelegate(std::weak_ptr<KRMemoryHeaderViewDelegate>(me));
  table_->oneDayDataSource()->setCellDelegate([weak]() -> std::shared_ptr<KRModelCellDelegate> { return weak.lock(); });
  table_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
  view()->addSubview(table_);
  // A pull reads the day again even when it did not change.
  const auto pull = ui::PullToRefreshView::addPullToRefreshWithActionHandler(table_, [weak] {
    if (auto s = weak.lock()) s->fetchNewData();
  });
  UIScrollView_KRInfiniteScrolling::addInfiniteScrollingWithActionHandler(
      table_,
      [weak] {
        if (auto s = weak.lock()) s->insertAtBottom();
      },
      1);
  pull->startRefreshing(false);
}

void KRFavorityDetailViewController::viewWillDisappear(bool animated) {
  KRSecondViewController::viewWillDisappear(animated);
  stopAllAudios();
}

void KRFavorityDetailViewController::stopAllAudios() {
  if (table_) KRNoteCell::stopAudios(*table_);
}

void KRFavorityDetailViewController::willBeginAudio(const ui::IndexPath& /*indexPath*/) { stopAllAudios(); }

void KRFavorityDetailViewController::readDay() {
  const int day = NSDate_Extension::dateToDateNumber(date_);
  std::weak_ptr<KRFavorityDetailViewController> weak =
      std::static_pointer_cast<KRFavorityDetailViewController>(sharedController());
  fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::Background)->async([weak, day] {
    auto model = KRMemoryOneDayDataSource::read(day);
    fnd::DispatchQueue::mainQueue()->async([weak, model = std::move(model)]() mutable {
      auto s = weak.lock();
      if (!s) return;
      s->table_->oneDayDataSource()->apply(std::move(model));
      s->table_->reloadData();
      if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*s->table_)) pull->stopRefreshing();
    });
  });
}

void KRFavorityDetailViewController::fetchNewData() { readDay(); }
void KRFavorityDetailViewController::reloadData() { readDay(); }

void KRFavorityDetailViewController::insertAtBottom() {
  const auto& source = table_->oneDayDataSource();
  const auto after = source->cursor();
  const auto stop = [](ui::ScrollView& t) {
    if (const auto v = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(t)) v->stopAnimating();
  };
  if (!after) {
    stop(*table_);
    return;
  }
  const int day = source->oneDayMemory().dateNumber;
  const auto cursor = *after;
  std::weak_ptr<KRFavorityDetailViewController> weak =
      std::static_pointer_cast<KRFavorityDetailViewController>(sharedController());
  fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::Background)->async([weak, day, cursor, stop] {
    auto rows = KRMemoryOneDayDataSource::readMore(day, cursor);
    fnd::DispatchQueue::mainQueue()->async([weak, day, cursor, stop, rows = std::move(rows)]() mutable {
      auto s = weak.lock();
      if (!s) return;
      if (s->table_->oneDayDataSource()->appendMore(day, cursor, std::move(rows))) s->table_->reloadData();
      stop(*s->table_);
    });
  });
}

void KRFavorityDetailViewController::receiveNotification(const fnd::Notification& n) {
  const int operation = NSNotification_KRNotification::operation(n).value_or(0);
  const int type = NSNotification_KRNotification::type(n).value_or(0);
  if (operation == 4) {
    reloadData();
  } else if (operation == 2 && type == 1) {
    table_->oneDayDataSource()->deleteNote(n.userInfo().value(QStringLiteral("ids")).toList());
    table_->reloadData();
  }
}

std::optional<double> KRFavorityDetailViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                              const ui::IndexPath& indexPath) {
  return table_->oneDayDataSource()->heightForRow(indexPath.row);
}

std::optional<double> KRFavorityDetailViewController::heightForHeaderInSection(ui::TableView&, int) {
  return KRMemoryHeaderView::kHeight;
}

ui::View::Ptr KRFavorityDetailViewController::viewForHeaderInSection(ui::TableView& tableView, int) {
  return table_->oneDayDataSource()->viewForHeader(tableView);
}

void KRFavorityDetailViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto& day = table_->oneDayDataSource()->oneDayMemory();
  const auto nav = navigationController();
  if (!nav) return;
  if (day.favorite && indexPath.row == 0) {
    auto editor = std::make_shared<KRMemoryOperationViewController>();
    editor->setSelectedDate(NSDate_Extension::dateFromNumber(day.dateNumber));
    nav->pushViewController(editor, true);
    return;
  }
  const auto* row = table_->oneDayDataSource()->noteRowAt(indexPath.row);
  if (row && row->note) nav->pushViewController(KRNoteDetailViewController::initWithNoteId(row->note->id()), true);
}

void KRFavorityDetailViewController::memoryHeaderViewClicked(KRMemoryHeaderView& header) {
  auto editor = std::make_shared<KRMemoryOperationViewController>();
  editor->setSelectedDate(header.date());
  if (const auto nav = navigationController()) nav->pushViewController(editor, true);
}

void KRFavorityDetailViewController::deleteFavoriteWithModel(const std::shared_ptr<KRRestFavorite>& favorite) {
  if (!favorite) return;
  const auto api = KRHttpApi::apiFavoriteSingleWithData(QJsonObject{{QStringLiteral("id"), favorite->id()}},
                                                        QStringLiteral("DELETE"));
  if (!api) return;
  KRToast::showStatusWithString(QStringLiteral("删除中..."));
  const QJsonValue id = favorite->id();
  const int day = static_cast<int>(favorite->date().toInteger());
  (void)api->requestWithSuccess(
      [id, day](const QJsonValue&) {
        KRToast::dismiss();
        if (const auto engine = KRStoreEngine::shareInstance()) {
          (void)engine->deleteModel<KRFavorite>(KRStoreCatalogue::favoritesOfDate(day));
        }
        const QVariantMap info{{QStringLiteral("ids"), QVariantList{id.toVariant()}}};
        auto& center = fnd::NotificationCenter::defaultCenter();
        for (const QString& name : {kKRRefreshFeedNotification, kKRRefreshMemoryNotification}) {
          center.post(NSNotification_KRNotification::notificationWithName(name, KRRefreshOperationDeleted,
                                                                          KRRefreshTypeAnniversary, info));
        }
      },
      {});
}
