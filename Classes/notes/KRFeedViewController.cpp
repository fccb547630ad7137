#include "Classes/notes/KRFeedViewController.h"

#include "Classes/chat/dates/KRDatingCell.h"
#include "Classes/chat/dates/KRDatingDetailViewController.h"

#include "Classes/DB/KRCacheManager.h"
#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/KRStoreQuotes.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/DB/rows/KRQuote.h"
#include "Classes/DB/rows/KRRestSyncState.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestQuote.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRMessageCenterViewController.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/layout/KRLayoutSupport.h"
#include "Classes/memories/KRFavoriteCell.h"
#include "Classes/memories/KRFavorityDetailViewController.h"
#include "Classes/notes/KRCoverView.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/notes/KRFeedFramedCell.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/notes/KRQuoteCell.h"
#include "Classes/notes/KRUndefineCell.h"
#include "Classes/settings/KRShowOffViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRNavTipsView.h"
#include "Classes/shell/widgets/KRTipsButton.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Libraries/KRTabBarController/UIViewController+KRTabBarControllerItem.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <utility>

using KRLayoutSupport::integerOf;
using KRLayoutSupport::textOf;

namespace {

constexpr int kBottom = 1;
constexpr int kPageSize = 10;
constexpr double kRowGap = 10;
const QString kNoteCell = QStringLiteral("NoteFeedCell");
const QString kFavoriteCell = QStringLiteral("FavoriteFeedCell");
const QString kDatingCell = QStringLiteral("DatingCellIdentifier");
const QString kQuoteCell = QStringLiteral("QuoteCell");
const QString kUndefineCell = QStringLiteral("UndefineCell");

int today() { return NSDate_Extension::dateToDateNumber(fnd::Date::now()); }

// Feed rows and cache entries are the same record when kind and record id agree.
QString recordKey(const QJsonValue& type, const QJsonValue& contentId) {
  return QString::number(integerOf(type)) + QLatin1Char(':') + textOf(contentId);
}

QString recordKey(const KRRestFeed& feed) { return recordKey(feed.content_type(), feed.content_id()); }

QJsonValue jsonOf(const QVariant& value) { return QJsonValue::fromVariant(value); }

}  // namespace

KRFeedViewController::KRFeedViewController() : KRFirstTableViewController(ui::TableViewStyle::Plain) {
  // The cover is made when the view loads; its picture decodes meanwhile.
  KRCoverView::prefetchPhoto();
}

KRFeedViewController::~KRFeedViewController() {
  if (observer_ != 0) fnd::NotificationCenter::defaultCenter().removeObserver(observer_);
  if (coverView_) coverView_->detach();
}

std::shared_ptr<KRFeedViewController> KRFeedViewController::self() {
  return std::static_pointer_cast<KRFeedViewController>(sharedController());
}

QJsonObject KRFeedViewController::cacheInfo() {
  const auto& me = KRUserInfo::shareInfo()->me();
  return QJsonObject{{QStringLiteral("id"), me ? me->id() : QJsonValue()}};
}

void KRFeedViewController::viewDidLoad() {
  KRFirstTableViewController::viewDidLoad();
  const std::weak_ptr<KRFeedViewController> weak = self();
  observer_ = fnd::NotificationCenter::defaultCenter().addObserver(
      self(), &KRFeedViewController::receiveNotification, kKRRefreshFeedNotification);

  auto title = KRSkinNavigationTitleView::createWithType(2);
  title->setTitle(kTitle);
  setTitleView(title);
  navigationItem()->setTitleView(title);

  const auto& table = tableView();
  coverView_ = UIScrollView_KRScrollCover::addPullRefreshWithCoverAndActionHandler(table, [weak] {
    if (const auto me = weak.lock()) me->fetchNewData();
  });
  KRShowOffViewController::installEntrance(coverView_->imageView(), sharedController());
  UIScrollView_KRInfiniteScrolling::addInfiniteScrollingWithActionHandler(
      table,
      [weak] {
        if (const auto me = weak.lock()) me->insertAtBottom();
      },
      kBottom);

  const double tabBar = KRDrawerManager::kTabBarHeight;
  ui::EdgeInsets inset = table->contentInset();
  inset.bottom += tabBar;
  table->setContentInset(inset);
  ui::EdgeInsets indicator = table->contentInset();
  indicator.bottom = tabBar;
  table->setScrollIndicatorInsets(indicator);

  const auto target = std::weak_ptr<const void>(sharedController());
  navigationItem()->setLeftBarButtonItem(
      KRNavManager::shareInstance()->createBarButtonItemWithKey(QStringLiteral("kCommonNoteCreateIcon"), target, [weak] {
        if (const auto me = weak.lock()) me->createNote();
      }));
  messageItem_ =
      KRNavManager::shareInstance()->createBarButtonItemWithKey(QStringLiteral("kFeedMessageIcon"), target, [weak] {
        if (const auto me = weak.lock()) me->messageCenterClicked();
      });
  navigationItem()->setRightBarButtonItems(KRNavManager::withBadgeRoom(messageItem_));

  if (const auto engine = KRStoreEngine::shareInstance()) {
    engine->migrationWithComplete([weak] {
      fnd::DispatchQueue::mainQueue()->async([weak] {
        if (const auto me = weak.lock()) me->startLoad();
      });
    });
  }
}

void KRFeedViewController::viewWillAppear(bool animated) {
  KRFirstTableViewController::viewWillAppear(animated);
  if (coverView_) coverView_->refreshView();
  fetchNewQuote();
  // The badge follows the answer whenever it comes: the request waits for the screen's frame.
  fnd::DispatchQueue::mainQueue()->async([] { KRMessageCenter::shareCenter()->fetchKRMessages(); });
}

void KRFeedViewController::viewDidAppear(bool animated) {
  KRFirstTableViewController::viewDidAppear(animated);
  if (coverView_) coverView_->loadWeather();
  refreshBadge();
}

void KRFeedViewController::viewWillDisappear(bool animated) {
  KRFirstTableViewController::viewWillDisappear(animated);
  stopAllAudios();
}

void KRFeedViewController::applySkin() {
  KRFirstTableViewController::applySkin();
  if (coverView_) coverView_->applySkin();
  tableView()->reloadData();
}

void KRFeedViewController::startLoad() {
  KRDrawerManager::shareManager()->refreshRemoteData();
  KRMessageCenter::shareCenter()->checkBirthday();
  if (readFeedCache()) {
    firstLoadEnded_ = true;
    syncAfterCachedList_ = true;
    const auto manager = KRDataSyncManager::shareManager();
    manager->setDelegate(self());
    manager->setNeedTips(true);
    manager->syncData();
    return;
  }
  fetchNewDataWithOutAnimation();
}

void KRFeedViewController::insertFeedAt(const std::shared_ptr<KRRestFeed>& feed, int row) {
  if (!feed) return;
  const int day = NSDate_Extension::timestampToDateNumber(integerOf(feed->last_update_timestamp()));
  insertExtraToFeed(day, false, row);
  models_.insert(models_.begin() + row, KRLayoutManager::shareManager()->layoutWithNewFeedModel(feed));
}

void KRFeedViewController::rebuild(const QJsonArray& activities, bool tutorialWhenEmpty) {
  dropPagesOnTheirWay();
  models_.clear();
  indexSet_.clear();
  // Oldest first at one insertion point: each day's card lands below the oldest activity of its day.
  for (qsizetype i = activities.size() - 1; i >= 0; --i) {
    insertFeedAt(std::make_shared<KRRestFeed>(activities[i]), 0);
  }
  insertExtraToFeed(today(), tutorialWhenEmpty && activities.isEmpty(), 0);
}

bool KRFeedViewController::readFeedCache() {
  const auto cached = KRCacheManager::shareManager()->readFromCacheWithType(KRCacheManager::KRCacheTypeFeed, cacheInfo());
  if (!cached) return false;
  rebuild(*cached, false);
  tableView()->reloadData();
  return true;
}

void KRFeedViewController::fetchNewDataWithOutAnimation() {
  if (coverView_) {
    coverView_->triggerRefreshWithAnimation(false);
  } else {
    fetchNewData();
  }
}

void KRFeedViewController::fetchNewData() {
  const auto manager = KRDataSyncManager::shareManager();
  manager->setDelegate(self());
  manager->setNeedTips(true);
  manager->syncData();
  KRNavTipsView::dismiss();
  if (coverView_) coverView_->loadWeather();

  setIsBusying(true);
  // Pages on their way, and pages asked until the answer is in (a pull on a short feed asks for one), followed the
  // old rows' cursor: their answers are dropped, so an empty one cannot end the paging of the rows that come.
  const int refresh = paging_.beginRefresh();
  stopBottomLoading();
  setBottomLoadingEnabled(true);
  const std::weak_ptr<KRFeedViewController> weak = self();
  const QJsonObject params{{QStringLiteral("page"), QStringLiteral("1")},
                           {QStringLiteral("limit"), QStringLiteral("10")},
                           {QStringLiteral("order_by"), QStringLiteral("-last_update_timestamp")}};
  KRHttpApi::apiFeedCollectionWithData(params)->requestWithSuccess(
      [weak, refresh](const QJsonValue& data) {
        const auto me = weak.lock();
        if (!me) return;
        me->paging_.endRefresh(refresh);
        const QJsonValue list = data.toObject().value(QStringLiteral("activities"));
        if (list.isArray()) {
          const QJsonArray activities = list.toArray();
          if (activities.isEmpty()) {
            (void)KRCacheManager::shareManager()->writeToCache(activities, KRCacheManager::KRCacheTypeFeed, cacheInfo());
          } else {
            (void)KRCacheManager::shareManager()->writeToCache(
                QString::fromUtf8(QJsonDocument(activities).toJson(QJsonDocument::Compact)),
                KRCacheManager::KRCacheTypeFeed, cacheInfo());
          }
        }
        me->rebuild(list.toArray(), true);
        me->firstLoadEnded_ = true;
        me->setIsBusying(false);
        me->tableView()->reloadData();
        if (me->coverView_) me->coverView_->endRefresh();
        fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
            kKRRefreshAlbumNotification, KRRefreshOperationReload, KRRefreshTypeNote));
        KRHttpHooks::event(QStringLiteral("4_feed_slide_refresh"), QStringLiteral("success"));
      },
      [weak, refresh](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
        const auto me = weak.lock();
        if (!me) return;
        if (me->paging_.endRefresh(refresh)) me->stopBottomLoading();
        me->firstLoadEnded_ = true;
        me->setIsBusying(false);
        KRHttpHooks::event(QStringLiteral("4_feed_slide_refresh"), QStringLiteral("failed"));
        if (me->coverView_) me->coverView_->endRefresh();
      });
}

void KRFeedViewController::insertAtBottom() {
  std::optional<qint64> anchor;
  for (auto it = models_.rbegin(); it != models_.rend(); ++it) {
    const auto feed = std::dynamic_pointer_cast<KRRestFeed>((*it)->model());
    if (feed && integerOf(feed->content_type()) != KRFeedContentTypeQuote) {
      anchor = integerOf(feed->last_update_timestamp());
      break;
    }
  }
  requestPage(anchor, true, 1);
}

// Activities that share the anchor's second are asked for too (the bound is one second later) and the ones
// already shown are dropped. A full page with nothing new goes on to the next page of the same question, so a
// second shared by more than a page of activities loses none; a short one is asked once more with the strict
// bound.
void KRFeedViewController::requestPage(const std::optional<qint64>& before, bool inclusive, int page) {
  QJsonObject params{{QStringLiteral("page"), QString::number(page)},
                     {QStringLiteral("limit"), QString::number(kPageSize)},
                     {QStringLiteral("order_by"), QStringLiteral("-last_update_timestamp")}};
  if (before) params.insert(QStringLiteral("last_update_timestamp_lt"), *before + (inclusive ? 1 : 0));
  const std::weak_ptr<KRFeedViewController> weak = self();
  const int generation = paging_.pageGeneration();
  KRHttpApi::apiFeedCollectionWithData(params)->requestWithSuccess(
      [weak, before, inclusive, page, generation](const QJsonValue& data) {
        const auto me = weak.lock();
        if (!me || !me->paging_.isCurrentPage(generation)) return;
        const QJsonArray activities = data.toObject().value(QStringLiteral("activities")).toArray();
        std::set<QString> shown;
        for (const auto& layout : me->models_) {
          if (const auto feed = std::dynamic_pointer_cast<KRRestFeed>(layout->model())) shown.insert(recordKey(*feed));
        }
        QJsonArray fresh;
        for (const auto& item : activities) {
          const QJsonObject object = item.toObject();
          const QString key =
              recordKey(object.value(QStringLiteral("content_type")), object.value(QStringLiteral("content_id")));
          if (!before || shown.insert(key).second) fresh.append(item);
        }
        if (fresh.isEmpty() && !activities.isEmpty() && before && inclusive) {
          if (activities.size() >= kPageSize) {
            me->requestPage(before, true, page + 1);
          } else {
            me->requestPage(before, false, 1);
          }
          return;
        }
        me->appendPage(fresh);
      },
      [weak, generation](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
        if (const auto me = weak.lock(); me && me->paging_.isCurrentPage(generation)) me->stopBottomLoading();
      });
}

void KRFeedViewController::appendPage(const QJsonArray& activities) {
  const int n = static_cast<int>(models_.size());
  for (qsizetype i = activities.size() - 1; i >= 0; --i) {
    insertFeedAt(std::make_shared<KRRestFeed>(activities[i]), n);
  }
  if (activities.isEmpty()) setBottomLoadingEnabled(false);
  tableView()->reloadData();
  stopBottomLoading();
}

void KRFeedViewController::dropPagesOnTheirWay() {
  // A page on its way was asked for below rows that a refresh replaces: added to the new ones it would leave a gap,
  // or end the feed for them. It is dropped when it answers, so its spinner stops now.
  paging_.endPages();
  stopBottomLoading();
}

void KRFeedViewController::setBottomLoadingEnabled(bool enabled) {
  if (const auto bottom = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*tableView())) {
    bottom->setEnabled(enabled);
  }
}

void KRFeedViewController::stopBottomLoading() {
  if (const auto bottom = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*tableView())) {
    bottom->stopAnimating();
  }
}

void KRFeedViewController::fetchNewQuote() {
  // One fetch at a time: a second appearance while one runs changes nothing.
  if (quoteFetching_->exchange(true)) return;
  const auto engine = KRStoreEngine::shareInstance();
  if (!engine) {
    quoteFetching_->store(false);
    return;
  }
  const auto fetching = quoteFetching_;
  const int day = today();
  fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::Background)->async([engine, fetching, day] {
    const auto ahead = engine->selectModel<KRQuote>(KRStoreCatalogue::quotesAfterDay(day));
    if (ahead && ahead->size() > 2) {
      fetching->store(false);
      return;
    }
    fnd::DispatchQueue::mainQueue()->async([engine, fetching, day] {
      const QJsonObject params{{QStringLiteral("date"), NSDate_Extension::getDateString(fnd::Date::now())},
                               {QStringLiteral("count"), QStringLiteral("4")}};
      KRHttpApi::apiQuoteCollectionWithData(params)->requestWithSuccess(
          [engine, fetching, day](const QJsonValue& data) {
            const QJsonArray quotes = data.toObject().value(QStringLiteral("quotes")).toArray();
            fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::Background)->async([engine, fetching, day,
                                                                                              quotes] {
              KRStoreQuotes::fillGaps(*engine, day, quotes);
              fetching->store(false);
            });
          },
          [fetching](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { fetching->store(false); });
    });
  });
}

void KRFeedViewController::insertExtraToFeed(int day, bool useTutorial, int index) {
  if (!indexSet_.insert(day).second) return;
  if (!KRUserInfo::shareInfo()->quoteEnable()) return;
  std::shared_ptr<KRQuote> quote;
  if (useTutorial) {
    quote = KRQuote::appTutorial();
  } else if (const auto engine = KRStoreEngine::shareInstance()) {
    quote = engine->quoteWithDate(day);
  }
  if (!quote) return;
  const auto feed = KRRestFeed::initWithQuote(KRRestQuote(*quote));
  index = std::clamp(index, 0, static_cast<int>(models_.size()));
  models_.insert(models_.begin() + index, KRLayoutManager::shareManager()->layoutWithNewFeedModel(feed));
}

void KRFeedViewController::receiveNotification(const fnd::Notification& notification) {
  const int operation = NSNotification_KRNotification::operation(notification).value_or(0);
  const int type = NSNotification_KRNotification::type(notification).value_or(0);
  const QVariantMap info = notification.userInfo();
  const QJsonArray ids = jsonOf(info.value(QStringLiteral("ids"))).toArray();
  switch (operation) {
    case KRRefreshOperationCreated:
      fetchNewDataWithOutAnimation();
      break;
    case KRRefreshOperationDeleted:
      if (type == KRRefreshTypeNote) deletModel(ids, KRFeedContentTypeNote);
      if (type == KRRefreshTypeAnniversary) deletModel(ids, KRFeedContentTypeAnniversary);
      if (type == KRRefreshTypeDating) deletModel(ids, KRFeedContentTypeDating);
      break;
    case KRRefreshOperationReload:
      if (type == KRRefreshTypeMessages) {
        refreshBadge();
      } else if (type == KRRefreshTypeFeedCache) {
        (void)readFeedCache();
      } else if (type == KRRefreshTypeProfile) {
        if (coverView_) coverView_->refreshView();
        tableView()->reloadData();
      } else {
        fetchNewDataWithOutAnimation();
      }
      break;
    case KRRefreshOperationPushArrived:
      if (type == KRRefreshTypeNewActivity) {
        const std::weak_ptr<KRFeedViewController> weak = self();
        KRNavTipsView::showTipsWithTitle(kNewActivityTip, view(), weak, [weak] {
          if (const auto me = weak.lock()) me->fetchNewDataWithOutAnimation();
        });
      } else if (type == KRRefreshTypeBadge || type == KRRefreshTypeAnniversaryBadge) {
        refreshBadge();
      }
      break;
    case KRRefreshOperationNotePosted:
      insertPostedNote(info.value(QStringLiteral("data")));
      break;
    default:
      break;
  }
}

void KRFeedViewController::insertPostedNote(const QVariant& data) {
  const QJsonValue json = jsonOf(data);
  if (!json.isObject()) return;
  const auto note = std::make_shared<KRRestNote>(json);
  const auto feed = KRRestFeed::initWithNote(*note);
  models_.insert(models_.begin(), KRLayoutManager::shareManager()->layoutWithNewFeedModel(feed));

  const auto cache = KRCacheManager::shareManager();
  QJsonArray cached = cache->readFromCacheWithType(KRCacheManager::KRCacheTypeFeed, cacheInfo()).value_or(QJsonArray());
  cached.prepend(QJsonObject{{QStringLiteral("content"), json},
                             {QStringLiteral("content_id"), feed->content_id()},
                             {QStringLiteral("content_type"), feed->content_type()},
                             {QStringLiteral("id"), feed->id()},
                             {QStringLiteral("last_update_timestamp"), feed->last_update_timestamp()},
                             {QStringLiteral("operation"), feed->operation()}});
  (void)cache->writeToCache(cached, KRCacheManager::KRCacheTypeFeed, cacheInfo());

  const auto& table = tableView();
  table->beginUpdates();
  table->insertRowsAtIndexPaths({ui::IndexPath{0, 0}}, ui::TableViewRowAnimation::Top);
  table->endUpdates();
  if (const auto engine = KRStoreEngine::shareInstance()) {
    if (const auto row = note->toDBModel()) (void)engine->insertModel(row);
  }
  fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
      kKRRefreshMemoryNotification, KRRefreshOperationCreated, KRRefreshTypeNote,
      QVariantMap{{QStringLiteral("models"),
                   QVariant::fromValue(std::vector<std::shared_ptr<fnd::ModelObject>>{note})}}));
}

bool KRFeedViewController::arrayContain(const QJsonArray& list, const QJsonValue& value) {
  const qint64 wanted = integerOf(value);
  return std::any_of(list.begin(), list.end(), [wanted](const QJsonValue& v) { return integerOf(v) == wanted; });
}

void KRFeedViewController::deletModel(const QJsonArray& ids, int type) {
  if (ids.isEmpty()) return;
  // A note deleted elsewhere leaves the store whether this list shows it or not.
  if (type == KRFeedContentTypeNote) {
    if (const auto engine = KRStoreEngine::shareInstance()) {
      for (const auto& id : ids) (void)engine->deleteModel<KRNote>(KRStoreCatalogue::noteById(id));
    }
  }
  std::vector<ui::IndexPath> rows;
  for (int i = static_cast<int>(models_.size()) - 1; i >= 0; --i) {
    const auto feed = std::dynamic_pointer_cast<KRRestFeed>(models_[static_cast<size_t>(i)]->model());
    if (feed && integerOf(feed->content_type()) == type && arrayContain(ids, feed->content_id())) {
      models_.erase(models_.begin() + i);
      rows.insert(rows.begin(), ui::IndexPath{i, 0});
    }
  }
  if (!rows.empty()) {
    const auto& table = tableView();
    table->beginUpdates();
    table->deleteRowsAtIndexPaths(rows, ui::TableViewRowAnimation::Fade);
    table->endUpdates();
  }
  const auto cache = KRCacheManager::shareManager();
  const auto cached = cache->readFromCacheWithType(KRCacheManager::KRCacheTypeFeed, cacheInfo());
  if (!cached) return;
  QJsonArray rest;
  for (const auto& item : *cached) {
    const QJsonObject object = item.toObject();
    const bool gone = integerOf(object.value(QStringLiteral("content_type"))) == type &&
                      arrayContain(ids, object.value(QStringLiteral("content_id")));
    if (!gone) rest.append(item);
  }
  if (rest.size() != cached->size()) (void)cache->writeToCache(rest, KRCacheManager::KRCacheTypeFeed, cacheInfo());
}

void KRFeedViewController::refreshBadge() {
  const int count = KRMessageCenter::shareCenter()->menuMessageCount(0);
  const QString text = QString::number(count);
  if (messageItem_) {
    if (const auto button = std::dynamic_pointer_cast<KRTipsButton>(messageItem_->customView())) button->setTip(text);
  }
  if (const auto tab = UIViewController_KRTabBarControllerItem::rdv_tabBarItem(*this)) tab->setBadgeValue(text);
}

void KRFeedViewController::createNote() {
  auto composer = std::make_shared<KRCreateNoteViewController>(KRCreateNoteViewController::ModeText);
  KRDrawerManager::shareManager()->presentComposer(composer, true);
}

void KRFeedViewController::messageCenterClicked() {
  KRHttpHooks::event(QStringLiteral("4_feed_click_message"), QString());
  if (const auto nav = navigationController()) nav->pushViewController(std::make_shared<KRMessageCenterViewController>(), true);
}

void KRFeedViewController::stopAllAudios() {
  KRNoteCell::stopAudios(*tableView());
}

std::shared_ptr<KRRestFeed> KRFeedViewController::feedAt(int row) const {
  if (row < 0 || row >= static_cast<int>(models_.size())) return nullptr;
  return std::dynamic_pointer_cast<KRRestFeed>(models_[static_cast<size_t>(row)]->model());
}

int KRFeedViewController::numberOfRowsInSection(ui::TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(models_.size());
}

ui::TableViewCell::Ptr KRFeedViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                   const ui::IndexPath& indexPath) {
  const auto feed = feedAt(indexPath.row);
  const int type = feed ? static_cast<int>(integerOf(feed->content_type())) : 0;
  std::shared_ptr<KRModelCell> cell;
  const auto dequeue = [&table](const QString& id) {
    return std::dynamic_pointer_cast<KRModelCell>(table.dequeueReusableCellWithIdentifier(id));
  };
  switch (type) {
    case KRFeedContentTypeNote:
      cell = dequeue(kNoteCell);
      if (!cell) cell = KRNoteCell::create<KRFeedNoteCell>(kNoteCell);
      break;
    case KRFeedContentTypeAnniversary:
      cell = dequeue(kFavoriteCell);
      if (!cell) cell = KRFeedFramedCell::create<KRFavoriteCell>(kFavoriteCell);
      break;
    case KRFeedContentTypeDating:
      cell = dequeue(kDatingCell);
      if (!cell) cell = KRDatingCell::create(kDatingCell);
      break;
    case KRFeedContentTypeQuote:
      cell = dequeue(kQuoteCell);
      if (!cell) cell = KRFeedFramedCell::create<KRQuoteCell>(kQuoteCell);
      break;
    default:
      cell = dequeue(kUndefineCell);
      if (!cell) cell = KRFeedFramedCell::create<KRUndefineCell>(kUndefineCell);
      break;
  }
  cell->setInfo(models_[static_cast<size_t>(indexPath.row)]);
  cell->setSection(indexPath.section);
  cell->setRow(indexPath.row);
  cell->setDelegate(std::dynamic_pointer_cast<KRModelCellDelegate>(sharedController()));
  return cell;
}

std::optional<double> KRFeedViewController::heightForRowAtIndexPath(ui::TableView& /*tableView*/,
                                                                    const ui::IndexPath& indexPath) {
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(models_.size())) return kRowGap;
  return models_[static_cast<size_t>(indexPath.row)]->size().height + kRowGap;
}

void KRFeedViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  const auto feed = feedAt(indexPath.row);
  if (!feed) return;
  switch (integerOf(feed->content_type())) {
    case KRFeedContentTypeNote: {
      KRHttpHooks::event(QStringLiteral("4_feed_click_note"), QString());
      const auto note = std::dynamic_pointer_cast<KRRestNote>(feed->content());
      if (!note || !navigationController()) return;
      const auto layout = KRLayoutManager::shareManager()->layoutWithDetailNoteModel(*note);
      navigationController()->pushViewController(std::make_shared<KRNoteDetailViewController>(layout), true);
      break;
    }
    case KRFeedContentTypeAnniversary: {
      KRHttpHooks::event(QStringLiteral("4_feed_click_favorite"), QString());
      const auto favorite = std::dynamic_pointer_cast<KRRestFavorite>(feed->content());
      if (!favorite || !navigationController()) return;
      const auto day = NSDate_Extension::dateFromNumber(static_cast<int>(integerOf(favorite->date())));
      navigationController()->pushViewController(std::make_shared<KRFavorityDetailViewController>(day), true);
      break;
    }
    case KRFeedContentTypeDating: {
      KRHttpHooks::event(QStringLiteral("4_feed_click_dating"), QString());
      const auto dating = std::dynamic_pointer_cast<KRRestDating>(feed->content());
      if (!dating || !navigationController()) return;
      auto detail = std::make_shared<KRDatingDetailViewController>();
      detail->setModel(dating->copy());
      navigationController()->pushViewController(detail, true);
      break;
    }
    default:
      break;
  }
}

void KRFeedViewController::scrollViewDidEndDecelerating(ui::ScrollView& /*scrollView*/) {
  if (coverView_) coverView_->setIsTouching(false);
}

void KRFeedViewController::scrollViewDidEndDragging(ui::ScrollView& /*scrollView*/, bool decelerate) {
  if (!decelerate && coverView_) coverView_->setIsTouching(false);
}

void KRFeedViewController::willBeginAudio(const ui::IndexPath& /*indexPath*/) { stopAllAudios(); }

void KRFeedViewController::routerEventWithName(const QString& /*name*/, const QVariantMap& userInfo) {
  const auto message = routerMessageOf(userInfo);
  if (!message || message->indexPath().section != 0) return;
  didSelectRowAtIndexPath(*tableView(), message->indexPath());
}

QString KRFeedViewController::currentTitle() const {
  if (progressShown_ && titleProgressLabel_) return titleProgressLabel_->title();
  return titleView() ? titleView()->title() : QString();
}

void KRFeedViewController::updateProgressTitle(const QString& text) {
  if (!titleProgressLabel_) titleProgressLabel_ = KRSkinNavigationTitleView::createWithType(2);
  titleProgressLabel_->setTitle(text);
  progressShown_ = true;
  navigationItem()->setTitleView(titleProgressLabel_);
}

void KRFeedViewController::dismissProgressTitleWithString(const QString& text, double delay) {
  updateProgressTitle(text);
  const std::weak_ptr<KRFeedViewController> weak = self();
  fnd::DispatchQueue::mainQueue()->after(delay, [weak] {
    const auto me = weak.lock();
    if (!me) return;
    me->progressShown_ = false;
    me->navigationItem()->setTitleView(me->titleView());
  });
}

void KRFeedViewController::dataSyncDidBegin() {
  if (KRDataSyncManager::shareManager()->type() != KRSyncTypeFull) showSyncProcess_ = false;
  if (showSyncProcess_) updateProgressTitle(QStringLiteral("同步数据中..."));
}

void KRFeedViewController::dataSyncWithPercent(float percent) {
  if (!showSyncProcess_) return;
  if (percent >= 1) {
    dataSyncDidEndWithError(std::nullopt);
    return;
  }
  updateProgressTitle(QStringLiteral("同步数据中%1%").arg(static_cast<int>(percent * 100)));
}

void KRFeedViewController::dataSyncDidEndWithError(const std::optional<fnd::Error>& error) {
  const bool afterCachedList = std::exchange(syncAfterCachedList_, false);
  if (!showSyncProcess_) {
    // The cached list is as old as the last time this account was here: what the partner wrote meanwhile (while
    // this phone was signed out or off, with no push to say so) comes with the synchronisation, and the list
    // follows it.
    if (afterCachedList && !error && KRDataSyncManager::shareManager()->lastSyncDelta() > 0) {
      fetchNewDataWithOutAnimation();
    }
    return;
  }
  showSyncProcess_ = false;
  if (error) {
    if (KRUserInfo::shareInfo()->sessionStatus() == KRSessionStatus::SignedIn) {
      KRToast::showErrorWithString(QStringLiteral("同步失败"));
    }
    showSyncProcess_ = true;
  }
  if (KRDataSyncManager::shareManager()->lastSyncDelta() > 0) fetchNewDataWithOutAnimation();
  dismissProgressTitleWithString(error ? QStringLiteral("同步失败") : QStringLiteral("同步成功"), 1.0);
}

void KRFeedViewController::tabBarControllerDidSelectViewController(KRTabBarController& /*tabBarController*/,
                                                                   const ui::ViewController::Ptr& /*root*/) {
  const auto& list = tableView();
  if (list->contentOffset().y > kTopOffset) {
    list->setContentOffset({list->contentOffset().x, kTopOffset}, true);
    return;
  }
  ++refreshRequests_;
  if (coverView_) coverView_->triggerRefreshWithAnimation(true);
}
