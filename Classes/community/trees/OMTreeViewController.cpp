/*
 * Shows one tree with its buds below it: loads, pages, sorts, praises, deletes and shares, and
 * feeds the pictures to the full image viewer. The tree comes first, from the memory cache or the
 * service, and its layout becomes head_; bud requests wait for it and then fill loaded_, whose
 * last card is the cursor for the following page. Rows and pictures are counted through loaded_
 * and then sent_, so that order must stay the same everywhere. Bud changes reported by
 * notification go into both the lists and the cache, so a tree opened again matches what was last
 * shown.
 */
#include "Classes/community/trees/OMTreeViewController.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Http/community/OMHttpClient.h"
#include "Classes/community/groves/OMGroveViewController.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/community/services/OMContentSortManager.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/community/trees/OMBudViewController.h"
#include "Classes/community/trees/OMTreeCell.h"
#include "Classes/layout/KRDrawItemButton.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemInteractionRect.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRDropDown.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRSkinNavigationTitleView.h"
#include "Libraries/KRAssetsPicker/KRPhotoRollSaver.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Libraries/input-bar/KRPlusOperationView.h"
#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

namespace Scrolling = UIScrollView_KRInfiniteScrolling;

namespace {

constexpr int kOperationDelete = 2;
constexpr int kOperationRefresh = 4;
constexpr int kTypeBud = 14;
// The two sort values are bits and can be combined: 0 is the default order, 3 means the owner's
// buds with the newest first.
constexpr int kSortOwnerOnly = 1;
constexpr int kSortNewestFirst = 2;
constexpr int kBottom = KRInfiniteScrollingPositionBottom;
// The memory cache keeps a left tree's place lifted by the bar's height; a restore takes the lift off again.
constexpr double kStoredOffsetLift = 64;

// Ids are compared, and handed to the cache as keys, by their integer value, because they reach
// this screen from service JSON, cached JSON and notification variants.
qint64 idOf(const QJsonValue& v) { return fnd::integerValueOf(v); }

bool sameId(const QJsonValue& a, const QJsonValue& b) { return idOf(a) == idOf(b); }

// Gives null for a null card as well as for a card whose model is not a bud, so callers need one
// check for both cases.
std::shared_ptr<OMRestBud> budOf(const std::shared_ptr<KRLayoutInfo>& card) {
  return card ? std::dynamic_pointer_cast<OMRestBud>(card->model()) : nullptr;
}

// Reads the "{x, y}" text in which the cache returns a content offset: "{0, 364}" becomes x 0 and
// y 364. Text that does not fit the pattern gives the origin.
ui::Point pointFromString(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"(^\{\s*(-?[0-9.eE+-]+)\s*,\s*(-?[0-9.eE+-]+)\s*\}$)"));
  const auto match = pattern.match(text);
  if (!match.hasMatch()) return {0, 0};
  return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

// The title a praise button shows for a count.
QString praiseTitle(qint64 n) { return n <= 0 ? QString() : QString::number(n); }

}  // namespace

OMTreeViewController::OMTreeViewController() {
  budToSend_ = std::make_shared<OMRestBud>();
  budToSend_->setResource_type(0);
}

OMTreeViewController::~OMTreeViewController() = default;

// Request, menu and timer callbacks capture this weak pointer, so a slow answer does not keep a
// closed screen alive; they lock it and give up on screen work when it is gone.
std::weak_ptr<OMTreeViewController> OMTreeViewController::weakSelf() { return self(); }

std::shared_ptr<OMTreeViewController> OMTreeViewController::self() {
  return std::static_pointer_cast<OMTreeViewController>(sharedController());
}

// ---- Building and loading ----

void OMTreeViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  fnd::NotificationCenter::defaultCenter().addObserver(self(), &OMTreeViewController::receiveNotification,
                                                       kOMRefreshTreeNotification);
  showTitle(tree_ ? tree_->title().toString() : QString());
  const auto weak = weakSelf();
  const auto nav = KRNavManager::shareInstance();
  navigationItem()->setRightBarButtonItems(
      {nav->createBarButtonItemWithKey(QStringLiteral("kCommonMoreIcon"), weak,
                                       [weak] {
                                         if (const auto s = weak.lock()) s->treeFilter();
                                       }),
       nav->createBarButtonItemWithKey(QStringLiteral("kCommonShareIcon"), weak, [weak] {
         if (const auto s = weak.lock()) s->shareTree();
       })});
  addPullToRefresh();
  addLoadMore();
  // The sort type lives in a shared manager and outlasts this screen. It must be back at 0 before
  // the cache is read, because bud lists are cached in the default order alone.
  OMContentSortManager::shareInstance()->setTreeSortType(0);
  if (readFromCache()) {
    // A restored tree is shown at once and then asks for the buds after its last cached row; the
    // reply to that request also carries on the return to the place where the tree was left.
    Scrolling::triggerInfiniteScrollingForPosition(*tableView(), kBottom);
  } else {
    startPull();
  }
  KRHttpHooks::event(QStringLiteral("4_omela_tree_enter"),
                     tree_ && tree_->block() ? tree_->block()->name().toString() : QString());
  addReplyBar();
}

void OMTreeViewController::viewWillDisappear(bool animated) {
  KRSecondTableViewController::viewWillDisappear(animated);
  // An empty dictionary means no tree was ever read, so there is nothing worth storing.
  if (treeDict_.isEmpty()) return;
  const ui::Point offset = tableView()->contentOffset();
  // An offset of y 300 is stored as 364; readFromCache() takes the 64 off again and gets back to
  // 300. Both sides must use the same constant, or the list would drift with each visit.
  OMCacheManager::shareManager()->addTreeCache(treeDict_, {offset.x, offset.y + kStoredOffsetLift});
}

// The raw dictionary is kept beside the parsed tree because viewWillDisappear() hands the
// dictionary, not the model, to the cache. If parsing fails, head_ is null too, and the next
// fetchNewData() asks the service for the tree again.
void OMTreeViewController::takeTree(const QJsonObject& dict) {
  treeDict_ = dict;
  tree_ = OMRestTree::initWithDictionary(dict);
  head_ = tree_ ? KRLayoutManager::shareManager()->layoutWithTreeModel(*tree_) : nullptr;
  if (const auto title = titleView()) title->setTitle(tree_ ? tree_->title().toString() : QString());
}

// Returns true when a tree could be shown from memory; on false the caller starts a pull instead.
// A cached tree without buds still counts as a success, since the bottom load that follows brings
// them.
bool OMTreeViewController::readFromCache() {
  const auto entry = OMCacheManager::shareManager()->getBudCacheWithTreeID(QJsonValue(idOf(treeId_)));
  if (!entry || !entry->value(QStringLiteral("tree")).isObject()) return false;
  // The tree has to be taken before the buds are built, because completeBud() copies the owner and
  // title from tree_ into each of them.
  takeTree(entry->value(QStringLiteral("tree")).toObject());
  if (!tree_) return false;
  loaded_.clear();
  for (const QJsonValue& dict : entry->value(QStringLiteral("buds")).toArray()) {
    if (auto card = budCard(dict)) loaded_.push_back(std::move(card));
  }
  // The reload must come before the offset is set: the reachable range is worked out from the
  // content height of the restored rows.
  tableView()->reloadData();
  if (entry->contains(QStringLiteral("contentOffset"))) {
    const ui::Point stored = pointFromString(entry->value(QStringLiteral("contentOffset")).toString());
    restoredPlace_ = ui::Point{stored.x, stored.y - kStoredOffsetLift};
    standAtRestoredPlace(false);
  }
  return true;
}

// Moves the table to the remembered place, or as near as the present rows allow, and returns true
// when there is nothing left to wait for. While it returns false the place stays remembered, and
// requestBuds() reads another page and tries again. listEnded tells that no more rows will come,
// which settles for the nearest place.
bool OMTreeViewController::standAtRestoredPlace(bool listEnded) {
  if (!restoredPlace_) return true;
  const auto& table = tableView();
  const ui::EdgeInsets inset = table->contentInset();
  // The furthest offset the table can scroll to. With a content height of 2000, a bottom inset of
  // 50 and a view height of 600 it is 1450: a place at 1200 is reached, one at 3000 waits at 1450
  // for more rows.
  const double end = table->contentSize().height + inset.bottom - table->bounds().height();
  const bool reached = restoredPlace_->y <= end;
  // With few rows the end lies above the resting position: content 300, bottom inset 50 and height
  // 600 give -250. The lower bound of -inset.top, say -64, keeps the list from being pushed down
  // the screen.
  table->setContentOffset({restoredPlace_->x, reached ? restoredPlace_->y : std::max(end, -inset.top)});
  if (reached || listEnded) restoredPlace_.reset();
  return !restoredPlace_;
}

// Gives a bud the details of the tree it hangs on, taken from the tree held here, so that the bud
// can be used away from this screen. The order number goes up by one per bud and is not wound back
// when a list is replaced.
void OMTreeViewController::completeBud(OMRestBud& bud) {
  bud.setTo_post_id(treeId_);
  if (tree_) {
    bud.setPost_owner_lover_id(tree_->owner_lover_id());
    bud.setPost_owner_user_id(tree_->owner_user_id());
    bud.setPost_title(tree_->title());
  }
  bud.setOrder(nextOrder_++);
}

// The common way from a dictionary to a card, for cached and freshly loaded buds alike. The bud is
// completed before the layout is made, and a dictionary that yields no bud gives null, which
// callers leave out of the list.
std::shared_ptr<KRLayoutInfo> OMTreeViewController::budCard(const QJsonValue& dict) {
  const auto bud = OMRestBud::initWithDictionary(dict);
  if (!bud) return nullptr;
  completeBud(*bud);
  return KRLayoutManager::shareManager()->layoutWithBudModel(*bud, true);
}

// Joins the two parts of a reply into one list, hot buds first and ordinary ones after. The mark
// is written into the dictionary itself, so it goes into the cache with the bud and is still there
// after a restore.
QJsonArray OMTreeViewController::pageList(const QJsonValue& data) const {
  QJsonArray list;
  const QJsonObject reply = data.toObject();
  const QJsonArray top = reply.value(QStringLiteral("top_comments")).toArray();
  for (qsizetype i = 0; i < top.size(); ++i) {
    if (!top[i].isObject()) continue;
    QJsonObject hot = top[i].toObject();
    // The first place is tested before the last, so a single hot bud is marked as top. Two give
    // top and bottom, three give top, middle and bottom.
    QString mark = kOMRestBudHotMark_Middle;
    if (i == 0) {
      mark = kOMRestBudHotMark_Top;
    } else if (i == top.size() - 1) {
      mark = kOMRestBudHotMark_Bottom;
    }
    hot.insert(QStringLiteral("hot_mark"), mark);
    list.append(hot);
  }
  for (const QJsonValue& bud : reply.value(QStringLiteral("comments")).toArray()) {
    if (bud.isObject()) list.append(bud);
  }
  return list;
}

// If a refresh is already showing, the data is fetched directly; otherwise the refresh control is
// started.
void OMTreeViewController::startPull() {
  if (isRefreshing()) {
    fetchNewData();
  } else {
    startRefreshing();
  }
}

// Works in two stages. Without a head it reads the tree itself and leaves the buds to a later
// bottom load; once there is a head, a pull reads the first page of buds again and leaves the tree
// as it is.
void OMTreeViewController::fetchNewData() {
  if (!head_) {
    QJsonObject params{{"id", treeId_}, {"click", source_.value_or(QStringLiteral("none"))}};
    if (cindex_) params.insert(QStringLiteral("cindex"), *cindex_);
    const auto weak = weakSelf();
    OMHttpApi::apiTreeSingleWithData(params, QStringLiteral("GET"))
        ->requestWithSuccess(
            [weak](const QJsonValue& data) {
              const auto s = weak.lock();
              if (!s) return;
              if (!data.isObject()) {
                s->stopRefreshing();
                return;
              }
              s->takeTree(data.toObject());
              s->tableView()->reloadData();
              s->stopRefreshing();
              KRHttpHooks::event(QStringLiteral("4_omela_tree_enter"),
                                 s->tree_ && s->tree_->block() ? s->tree_->block()->name().toString() : QString());
              // The first buds are asked for a little after the tree is shown. By then another
              // request may be running or have filled the list, so both are checked again to avoid
              // loading the same page twice.
              fnd::DispatchQueue::mainQueue()->after(kFirstPageDelay, [weak] {
                const auto later = weak.lock();
                if (later && !later->isBusying() && later->loaded_.empty()) {
                  Scrolling::triggerInfiniteScrollingForPosition(*later->tableView(), kBottom);
                }
              });
            },
            [weak](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
              toldGone(error, handled, kTreeGone);
              if (const auto s = weak.lock()) s->stopRefreshing();
            });
    return;
  }
  requestBuds(true);
}

// Without a tree there is nothing to hang buds on, and during a refresh the cursor is about to be
// replaced, so in both cases the loading indicator is just stopped.
void OMTreeViewController::insertAtBottom() {
  if (!head_ || isRefreshing()) {
    stopLoadingMore();
    return;
  }
  // The indicator is left running here, because the request already under way stops it when it
  // ends.
  if (isBusying()) return;
  requestBuds(false);
}

// Reads one page of buds, either the first, which replaces the list, or the one after the last
// loaded bud. It needs tree_ to be set, as the owner filter reads it without a check; both
// fetchNewData() and insertAtBottom() test head_ first.
void OMTreeViewController::requestBuds(bool firstPage) {
  sent_.clear();
  const int sort = OMContentSortManager::shareInstance()->treeSortType();
  // The cursor comes from loaded_ and not from sent_, so rows sent from this screen do not move
  // the point from which the next page is read.
  const auto last = firstPage || loaded_.empty() ? nullptr : budOf(loaded_.back());
  // The page number stays at 1 for all requests: paging goes by the time and id of the last bud,
  // so buds added or removed in between do not shift the pages.
  QJsonObject params{{"page", "1"},
                     {"limit", "10"},
                     {"to_post_id", treeId_},
                     {"with_sub", "1"},
                     {"order_by", "create_timestamp"}};
  if (sort & kSortOwnerOnly) params.insert(QStringLiteral("owner_user_id"), tree_->owner_user_id());
  if (sort & kSortNewestFirst) params.insert(QStringLiteral("order_by"), QStringLiteral("-create_timestamp"));
  if (last) {
    // The comparison follows the order. After a bud with id 50, the newest-first order asks for
    // ids below 50 and times no later than its own, the other order for ids above 50 and times no
    // earlier. The equal time is let in so that buds written at the same moment are not skipped,
    // and the id shuts out the cursor itself.
    if (sort & kSortNewestFirst) {
      params.insert(QStringLiteral("create_timestamp_lte"), last->create_timestamp());
      params.insert(QStringLiteral("id_lt"), last->id());
    } else {
      params.insert(QStringLiteral("create_timestamp_gte"), last->create_timestamp());
      params.insert(QStringLiteral("id_gt"), last->id());
    }
  } else {
    // Hot buds are asked for when there is no cursor. That covers a pull and also the bottom load
    // that follows a newly read tree, when the list is still empty.
    params.insert(QStringLiteral("with_top"), 1);
  }
  setIsBusying(true);
  // A first page makes replies still on their way out of date. A following page sent under
  // generation 4 finds 5 when it returns after a pull and is dropped, instead of being added to
  // the new list.
  if (firstPage) ++generation_;
  const unsigned generation = generation_;
  if (firstPage) {
    // An empty page may have switched the bottom loading off; a new first page has to switch it on
    // again, or the fresh list could not grow. The field and the view's own flag are changed
    // together.
    bottomEnabled_ = true;
    if (const auto more = Scrolling::bottomInfiniteScrollingView(*tableView())) more->setEnabled(true);
  }
  const auto weak = weakSelf();
  const QJsonValue treeId = treeId_;
  OMHttpApi::apiBudCollectionWithData(params)->requestWithSuccess(
      [weak, firstPage, sort, treeId, generation](const QJsonValue& data) {
        const auto s = weak.lock();
        if (!s) return;
        if (generation != s->generation_) {
          // The list was replaced meanwhile: this page followed a cursor that no longer ends it.
          s->stopLoadingMore();
          return;
        }
        // This comes after the generation check on purpose: the busy flag then belongs to the
        // newer request, and a dropped reply must not clear it.
        s->setIsBusying(false);
        // A reply that is not a page (ret ≠ 0 with no data, say) keeps what is shown.
        if (!data.isObject() || !data.toObject().value(QStringLiteral("comments")).isArray()) {
          firstPage ? s->stopRefreshing() : s->stopLoadingMore();
          return;
        }
        const QJsonArray list = s->pageList(data);
        const auto cache = OMCacheManager::shareManager();
        // Lists in another order or filtered to the owner stay out of the cache, since a restored
        // tree is shown with sort type 0. The last argument is false for a first page, which takes
        // the place of the stored list, and true for a page that continues it.
        if (sort == 0) cache->addBudCache(list, QJsonValue(idOf(treeId)), !firstPage);
        // The old rows are kept until a usable page has arrived, so a failed refresh leaves the
        // loaded buds on the screen.
        if (firstPage) s->loaded_.clear();
        for (const QJsonValue& dict : list) {
          if (auto card = s->budCard(dict)) s->loaded_.push_back(std::move(card));
        }
        s->tableView()->reloadData();
        if (firstPage) {
          // After a refresh the remembered place belongs to a list that is gone, so the search for
          // it is given up.
          s->restoredPlace_.reset();
          s->stopRefreshing();
        } else {
          if (!list.isEmpty()) {
            // An open image viewer can ask for more through imageViewerLoadMoreData(); this tells
            // it that the buds, and perhaps the pictures, have grown.
            fnd::NotificationCenter::defaultCenter().post(
                NSNotification_KRNotification::notificationWithName(kKRImageViewerRefreshNotification,
                                                                    kOperationRefresh, std::nullopt));
          } else if (const auto more = Scrolling::bottomInfiniteScrollingView(*s->tableView())) {
            // An empty page is taken as the end of the list, and bottom loading stays off until a
            // first page is requested again.
            s->bottomEnabled_ = false;
            more->setEnabled(false);
          }
          s->stopLoadingMore();
          // A restored tree reads on until its rows reach the place it was left.
          if (!s->standAtRestoredPlace(list.isEmpty())) s->requestBuds(false);
        }
      },
      [weak, firstPage, generation](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
        // The buds of a tree pulled up are gone with it.
        toldGone(error, handled, kTreeGone);
        const auto s = weak.lock();
        if (!s) return;
        // As with a successful reply, an outdated failure leaves the busy flag to the request that
        // replaced it.
        if (generation == s->generation_) s->setIsBusying(false);
        firstPage ? s->stopRefreshing() : s->stopLoadingMore();
      });
}

// ---- Sorting ----

void OMTreeViewController::treeFilter() {
  // The type is read when the menu opens and captured by the callback, so the choice toggles
  // against the state the menu shows as selected.
  const int t = OMContentSortManager::shareInstance()->treeSortType();
  const auto skin = KRSkinManager::shareInstance();
  QVariantMap reverse{{kKRDropDownTitleText, QStringLiteral("倒序查看")},
                      {kKRDropDownSelected, bool(t & kSortNewestFirst)},
                      {kKRDropDownSepLine, true}};
  QVariantMap owner{{kKRDropDownTitleText, QStringLiteral("只看主人")}, {kKRDropDownSelected, bool(t & kSortOwnerOnly)}};
  if (const auto i = skin->imageWithKey(QStringLiteral("kOmelaTreeReverseDisableIcon"))) {
    reverse.insert(kKRDropDownImageIcon, QVariant::fromValue(i));
  }
  if (const auto i = skin->imageWithKey(QStringLiteral("kOmelaTreeReverseSelectedIcon"))) {
    reverse.insert(kKRDropDownImageIconSelected, QVariant::fromValue(i));
  }
  if (const auto i = skin->imageWithKey(QStringLiteral("kOmelaTreeMasterDisableIcon"))) {
    owner.insert(kKRDropDownImageIcon, QVariant::fromValue(i));
  }
  if (const auto i = skin->imageWithKey(QStringLiteral("kOmelaTreeMasterSelectedIcon"))) {
    owner.insert(kKRDropDownImageIconSelected, QVariant::fromValue(i));
  }
  const auto weak = weakSelf();
  KRDropDown::initWithData({reverse, owner})->showPosition(2, [weak, t](int row) {
    const auto s = weak.lock();
    if (!s) return;
    if (row == 0) {
      KRHttpHooks::event(QStringLiteral("4_omela_tree_sort"), QStringLiteral("倒序"));
      // The exclusive or flips one bit and leaves the other alone: with the owner filter on, type
      // 1 becomes 3 here, and choosing the row again takes it back to 1.
      s->setSortType(t ^ kSortNewestFirst);
    } else if (row == 1) {
      KRHttpHooks::event(QStringLiteral("4_omela_tree_sort"), QStringLiteral("只看主人"));
      s->setSortType(t ^ kSortOwnerOnly);
    }
  });
}

void OMTreeViewController::setSortType(int type) {
  const auto sorting = OMContentSortManager::shareInstance();
  if (type == sorting->treeSortType()) return;
  sorting->setTreeSortType(type);
  // The new order is read from its start; a place far down the old list would lie past the end of the shorter
  // first page and show nothing.
  tableView()->setContentOffset({0, -tableView()->contentInset().top});
  startPull();
}

// ---- Keeping rows in step with the bud screen ----

void OMTreeViewController::receiveNotification(const fnd::Notification& notification) {
  const auto operation = NSNotification_KRNotification::operation(notification);
  const auto type = NSNotification_KRNotification::type(notification);
  // Notifications about other kinds of things are ignored. The delete value is 2 and the refresh
  // value 4; other operations on a bud have no effect here.
  if (type != kTypeBud) return;
  const QJsonValue budId = QJsonValue::fromVariant(notification.userInfo().value(QStringLiteral("bud_id")));
  if (operation == kOperationDelete) {
    deleteBud(budId);
  } else if (operation == kOperationRefresh) {
    refreshBud(budId);
  }
}

// Called both for a delete notification and after this screen's own delete request. An id that is
// in neither list is harmless: the cache is still brought up to date and the table reloaded.
void OMTreeViewController::deleteBud(const QJsonValue& budId) {
  for (auto* list : {&loaded_, &sent_}) {
    // Cards without a bud are passed over. The erase is followed at once by leaving the loop, so
    // the iterator is not used after the list has changed.
    const auto it = std::find_if(list->begin(), list->end(), [&budId](const std::shared_ptr<KRLayoutInfo>& card) {
      const auto bud = budOf(card);
      return bud && sameId(bud->id(), budId);
    });
    if (it != list->end()) {
      list->erase(it);
      break;
    }
  }
  removeFromCache(budId);
  tableView()->reloadData();
}

void OMTreeViewController::removeFromCache(const QJsonValue& budId) {
  // A deleted bud must not come back when the tree is restored from memory.
  const auto cache = OMCacheManager::shareManager();
  const auto entry = cache->getBudCacheWithTreeID(QJsonValue(idOf(treeId_)));
  if (!entry) return;
  QJsonArray kept;
  for (const QJsonValue& bud : entry->value(QStringLiteral("buds")).toArray()) {
    if (!sameId(bud.toObject().value(QStringLiteral("id")), budId)) kept.append(bud);
  }
  // The whole remaining list is written back with false as the last argument, so it replaces the
  // stored one; with true it would be added to it.
  cache->addBudCache(kept, QJsonValue(idOf(treeId_)), false);
}

// Lays a bud out anew after it changed on another screen, since a card's layout is made once from
// the model and does not follow later changes. The inner loop stops at the first match, but sent_
// is searched as well as loaded_.
void OMTreeViewController::refreshBud(const QJsonValue& budId) {
  for (auto* list : {&loaded_, &sent_}) {
    for (auto& card : *list) {
      const auto bud = budOf(card);
      if (bud && sameId(bud->id(), budId)) {
        card = KRLayoutManager::shareManager()->layoutWithBudModel(*bud, true);
        // The new card keeps the very model object the bud screen holds.
        card->setModel(bud);
        updateInCache(*bud);
        break;
      }
    }
  }
  tableView()->reloadData();
}

// Changes just the sub-buds and their count in the stored dictionary; the other keys, such as the
// hot mark, stay as they came. If the stored list does not hold the bud, the cache is left
// untouched.
void OMTreeViewController::updateInCache(const OMRestBud& bud) {
  // Sub-buds written or pulled up on the bud screen must still be there when the tree is restored from memory.
  const auto cache = OMCacheManager::shareManager();
  const auto entry = cache->getBudCacheWithTreeID(QJsonValue(idOf(treeId_)));
  if (!entry) return;
  QJsonArray subs;
  for (const auto& sub : bud.sub_comments()) {
    if (!sub) continue;
    QJsonObject dict = sub->toJSONObject();
    // The user is put in separately, under the key "user", so that the stored sub-bud carries its
    // writer.
    if (const auto user = sub->user()) dict.insert(QStringLiteral("user"), user->toJSONObject());
    subs.append(dict);
  }
  QJsonArray buds = entry->value(QStringLiteral("buds")).toArray();
  bool found = false;
  for (qsizetype i = 0; i < buds.size(); ++i) {
    QJsonObject dict = buds[i].toObject();
    if (!sameId(dict.value(QStringLiteral("id")), bud.id())) continue;
    dict.insert(QStringLiteral("sub_comments"), subs);
    dict.insert(QStringLiteral("sub_comment_count"), bud.sub_comment_count());
    buds[i] = dict;
    found = true;
  }
  if (found) cache->addBudCache(buds, QJsonValue(idOf(treeId_)), false);
}

// ---- Table ----

std::shared_ptr<OMRestBud> OMTreeViewController::budAtRow(int row) const {
  // Row 0 is the tree and the buds begin at row 1, loaded_ before sent_. Callers take a null
  // result to mean that the row has no bud.
  return budOf(OMListSupport::cardBelowHead(loaded_, sent_, row));
}

std::shared_ptr<OMBudCell> OMTreeViewController::headCell(ui::TableView& tableView) {
  // The cast gives null both when there is no cell to reuse and when one of another type comes
  // back; a new cell is made in either case.
  auto cell =
      std::dynamic_pointer_cast<OMTreeCell>(tableView.dequeueReusableCellWithIdentifier(OMTreeCell::kTreeIdentifier));
  return cell ? cell : OMTreeCell::makeTree();
}

std::shared_ptr<OMBudCell> OMTreeViewController::replyCell(ui::TableView& tableView) {
  auto cell = std::dynamic_pointer_cast<OMBudCell>(tableView.dequeueReusableCellWithIdentifier(OMBudCell::kIdentifier));
  return cell ? cell : OMBudCell::make();
}

void OMTreeViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  KRSecondTableViewController::didSelectRowAtIndexPath(tableView, indexPath);
  // While the input bar has the focus, a tap just closes it and opens nothing, so someone who
  // wants to leave the keyboard does not land on another screen.
  if (inputToolbar()->isFirstResponder()) {
    inputToolbar()->resignFirstResponder();
    return;
  }
  const auto bud = budAtRow(indexPath.row);
  if (!bud) return;
  KRHttpHooks::event(QStringLiteral("4_omela_bud_subcomment"), QStringLiteral("1"));
  auto screen = std::make_shared<OMBudViewController>();
  // The bud screen gets the same model object as the card, not a copy, so what it changes there is
  // already in the model when refreshBud() lays the card out again.
  screen->setBud(bud);
  if (const auto nav = navigationController()) nav->pushViewController(screen, true);
}

bool OMTreeViewController::didClickedItemInteractionRect(const std::shared_ptr<KRDrawItemInteractionRect>& item) {
  if (inputToolbar()->isFirstResponder()) {
    inputToolbar()->resignFirstResponder();
    return true;
  }
  const auto bud = budAtRow(item->row());
  if (!bud) return true;
  auto screen = std::make_shared<OMBudViewController>();
  screen->setBud(bud);
  QString label = QStringLiteral("3");
  // Index 1 to 3 stands for a particular sub-bud and is passed on to the bud screen; 0 and higher
  // values open the screen without one. The event label is "2" for the first case, "1" for 0 and
  // "3" for the rest.
  const int index = int(item->index());
  if (index >= 1 && index <= 3) {
    screen->setTo_comment_index(index);
    label = QStringLiteral("2");
  } else if (index == 0) {
    label = QStringLiteral("1");
  }
  if (const auto nav = navigationController()) nav->pushViewController(screen, true);
  KRHttpHooks::event(QStringLiteral("4_omela_bud_subcomment"), label);
  return true;
}

// Goes back to the grove if the screen below this one already shows it, and otherwise opens a new
// one. This keeps a walk from grove to tree and back from piling up screens.
void OMTreeViewController::pushToGrove() {
  if (!tree_ || !tree_->block()) return;
  const auto nav = navigationController();
  if (!nav) return;
  const auto stack = nav->viewControllers();
  // With three screens on the stack this is index 1, the one below the top. A stack of one gives
  // 0, which avoids the unsigned subtraction running below zero.
  const std::size_t below = stack.size() >= 2 ? stack.size() - 2 : 0;
  if (!stack.empty()) {
    const auto grove = std::dynamic_pointer_cast<OMGroveViewController>(stack[below]);
    if (grove && grove->grove() && sameId(grove->grove()->id(), tree_->block()->id())) {
      nav->popToViewController(grove, true);
      return;
    }
  }
  auto screen = std::make_shared<OMGroveViewController>();
  screen->setGrove_id(tree_->block()->id());
  screen->setSource(QStringLiteral("post_%1").arg(treeId_.toVariant().toString()));
  nav->pushViewController(screen, true);
}

// ---- Actions ----

bool OMTreeViewController::didClickedItemButton(const std::shared_ptr<KRDrawItemButton>& item) {
  // Opening the grove needs no user information, so it is handled ahead of the check; the other
  // buttons act when the check has completed.
  if (item->tag() == 104) {
    KRHttpHooks::event(QStringLiteral("4_omela_tree_to_grove"), QString());
    pushToGrove();
    return true;
  }
  const auto weak = weakSelf();
  OMUserInfo::checkUserInfoAndGenerateComplete([weak, item] {
    if (const auto s = weak.lock()) s->handleButtonItem(item);
  });
  return true;
}

void OMTreeViewController::handleButtonItem(const std::shared_ptr<KRDrawItemButton>& item) {
  switch (item->tag()) {
    case 100:
      collect(item);
      break;
    case 101:
      if (tree_) OMHttpClient::reportResource(1, tree_->id(), true);
      break;
    case 102: {
      auto alert = std::make_shared<ui::AlertView>(QStringLiteral("确定拔树?"), QStringLiteral("拔出的树将无法恢复"),
                                                   QStringLiteral("取消"), QStringList{QStringLiteral("确定")});
      const auto weak = weakSelf();
      UIView_Extension::showWithCompletionHandler(alert, [weak](int index) {
        const auto s = weak.lock();
        // Index 0 is the cancel button, so the tree is deleted on 1 alone.
        if (s && index == 1) s->deleteTree();
      });
      break;
    }
    case 103:
      praise(item);
      break;
    default:
      break;
  }
}

// The head's layout is made from the tree at one moment. After a change to tree_ it has to be made
// again before the table is reloaded, or the old state would still be drawn.
void OMTreeViewController::relayTree() {
  if (!tree_) return;
  head_ = KRLayoutManager::shareManager()->layoutWithTreeModel(*tree_);
}

void OMTreeViewController::collect(const std::shared_ptr<KRDrawItemButton>& item) {
  if (!tree_) return;
  // Read before the request is sent, so that the answer is applied to the state at the time of the
  // tap.
  const bool remove = item->isSelected();
  KRToast::showStatusWithString(QStringLiteral("操作中..."));
  const auto weak = weakSelf();
  OMHttpApi::apiCollectTreeWithData({{"post_id", treeId_}}, remove ? QStringLiteral("DELETE") : QStringLiteral("POST"))
      ->requestWithSuccess(
          [weak, item, remove](const QJsonValue&) {
            const auto s = weak.lock();
            if (!s || !s->tree_) return;
            s->tree_->setIsCollected(!remove);
            item->setIsSelected(!remove);
            // The dictionary is changed along with the model because it is what goes into the
            // cache when the screen is left; without this line a restored tree would show the old
            // state.
            s->treeDict_.insert(QStringLiteral("in_collection"), !remove);
            s->relayTree();
            s->tableView()->reloadData();
            KRToast::showSuccessWithString(remove ? QStringLiteral("取消收藏成功") : QStringLiteral("收藏成功"));
            KRHttpHooks::event(QStringLiteral("4_omela_collect_tree"),
                               remove ? QStringLiteral("cancel") : QStringLiteral("confirm"));
          },
          [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}

// Four places hold the praise and must move together: the button's title, its selected state, the
// bud's count and flag, and the cache's record of praised buds. The failure callback reverses all
// of them.
void OMTreeViewController::praise(const std::shared_ptr<KRDrawItemButton>& item) {
  const auto bud = budAtRow(item->row());
  if (!bud) return;
  const bool withdraw = item->isSelected();
  // An empty title reads as 0, so a first praise shows "1", and withdrawing that one gives 0,
  // which praiseTitle() turns back into an empty title.
  const qint64 n = item->title().toLongLong();
  const qint64 count = idOf(bud->praise_count());
  // Optimistic: the button and the count change at once and are put back if the service refuses.
  item->setTitle(praiseTitle(withdraw ? n - 1 : n + 1));
  item->setIsSelected(!withdraw);
  bud->setPraise_count(withdraw ? std::max<qint64>(count - 1, 0) : count + 1);
  bud->setPraised(!withdraw);
  const auto cache = OMCacheManager::shareManager();
  withdraw ? cache->removePraiseWithBudID(bud->id()) : cache->writeToPraiseWithBudID(bud->id());
  const auto weak = weakSelf();
  OMHttpApi::apiPraiseWithData({{"comment_id", bud->id()}}, withdraw ? QStringLiteral("DELETE") : QStringLiteral("POST"))
      ->requestWithSuccess([](const QJsonValue&) {},
                           [weak, item, bud, withdraw, count](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
                             // The title is stepped back from what it shows now, while the bud
                             // gets its remembered count. The button and the bud are held by the
                             // callback, so both are put right even if the screen has been closed;
                             // the reload alone needs the controller.
                             const qint64 m = item->title().toLongLong();
                             item->setTitle(praiseTitle(withdraw ? m + 1 : m - 1));
                             item->setIsSelected(withdraw);
                             bud->setPraise_count(count);
                             bud->setPraised(withdraw);
                             const auto c = OMCacheManager::shareManager();
                             withdraw ? c->writeToPraiseWithBudID(bud->id()) : c->removePraiseWithBudID(bud->id());
                             if (const auto s = weak.lock()) s->tableView()->reloadData();
                           });
}

void OMTreeViewController::deleteTree() {
  KRToast::showStatusWithString(QStringLiteral("拔除中..."));
  const auto weak = weakSelf();
  OMHttpApi::apiTreeSingleWithData({{"id", treeId_}}, QStringLiteral("DELETE"))
      ->requestWithSuccess(
          [weak](const QJsonValue&) {
            // The grove's notification is posted before the controller is checked, so the grove's
            // list is told of the deletion even when this screen is already gone.
            fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
                kOMRefreshGroveNotification, kOperationRefresh, std::nullopt));
            if (const auto s = weak.lock()) {
              if (const auto nav = s->navigationController()) nav->popViewControllerAnimated(true);
            }
            KRToast::showSuccessWithString(QStringLiteral("拔除成功"));
          },
          [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}

void OMTreeViewController::deleteOwnBud(const std::shared_ptr<OMRestBud>& bud) {
  KRToast::showStatusWithString(QStringLiteral("拔除中..."));
  const auto weak = weakSelf();
  // The bud is found by its id when the answer comes, so a list replaced meanwhile loses the right card.
  const QJsonValue budId = bud->id();
  OMHttpApi::apiBudSingleWithData({{"id", budId}}, QStringLiteral("DELETE"))
      ->requestWithSuccess(
          [weak, budId](const QJsonValue&) {
            if (const auto s = weak.lock()) s->deleteBud(budId);
            KRToast::showSuccessWithString(QStringLiteral("拔除成功"));
          },
          [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}

bool OMTreeViewController::tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& cell) {
  const auto model = cell ? cell->model() : nullptr;
  // The entity and the model are the same object seen through two types: the protocol gives the
  // text, owner and id for tree and bud alike, and the model's class later decides which delete is
  // called.
  const auto entity = std::dynamic_pointer_cast<OMRestEntityProtocol>(model);
  if (!entity) return true;
  const bool own = mine(entity->entityOwnerUserId());
  auto sheet = std::make_shared<ui::ActionSheet>(QString(), QStringLiteral("取消"), QStringLiteral("复制文字"),
                                                 QStringList{own ? QStringLiteral("删除") : QStringLiteral("举报")});
  const auto weak = weakSelf();
  UIView_Extension::showWithCompletionHandler(sheet, [weak, model, entity, own](int index) {
    const auto s = weak.lock();
    if (!s) return;
    // Index 0 copies the text and 1 is the second entry, which deletes one's own tree or bud and
    // reports somebody else's. Other values, such as that of the cancel button, do nothing.
    if (index == 0) {
      fnd::Pasteboard::generalPasteboard()->setString(entity->entityContent().toString());
      KRToast::showSuccessWithString(QStringLiteral("文字已复制"));
    } else if (index == 1) {
      if (!own) {
        OMHttpClient::reportResource(int(entity->entity_resource_type()), entity->entityId());
      } else if (std::dynamic_pointer_cast<OMRestTree>(model)) {
        s->deleteTree();
      } else if (const auto bud = std::dynamic_pointer_cast<OMRestBud>(model)) {
        s->deleteOwnBud(bud);
      }
    }
  });
  return true;
}

void OMTreeViewController::shareTree() {
  if (!tree_) return;
  // Host and path come from the configuration, with built-in values when either is empty. The
  // tree's id goes in as decimal digits, so a large id does not appear in exponent form.
  const QString host = KRAppConfiguration::string(QStringLiteral("community_service"), QStringLiteral("share_web_host"));
  const QString path = KRAppConfiguration::string(QStringLiteral("community_service"), QStringLiteral("share_path"));
  const QString link = QStringLiteral("http://%1%2/?post=%3")
                           .arg(host.isEmpty() ? QStringLiteral("omela.norvale.example") : host,
                                path.isEmpty() ? QStringLiteral("/share") : path,
                                NSString_Extension::decimalID(treeId_).value_or(QString()));
  auto& social = clients::SocialClient::shared();
  const QString title = QStringLiteral("云笺集-青禾社区");
  social.setShareLink(QStringLiteral("wxtimeline"), link, QString());
  for (const auto& platform : {QStringLiteral("wxsession"), QStringLiteral("qq"), QStringLiteral("qzone")}) {
    social.setShareLink(platform, link, title);
  }
  const QStringList titles{QStringLiteral("微信好友"), QStringLiteral("朋友圈"), QStringLiteral("QQ好友"),
                           QStringLiteral("QQ空间")};
  // Must stay in the same order as the titles above: the menu returns a row number, and that
  // number picks the platform.
  const QStringList platforms{QStringLiteral("wxsession"), QStringLiteral("wxtimeline"), QStringLiteral("qq"),
                              QStringLiteral("qzone")};
  QList<QVariantMap> rows;
  for (int i = 0; i < 4; ++i) {
    QVariantMap row{{kKRDropDownTitleText, titles[i]}, {QStringLiteral("platform"), platforms[i]}};
    if (const auto icon = clients::SocialClient::iconOfPlatform(platforms[i])) {
      row.insert(kKRDropDownImageIcon, QVariant::fromValue(std::const_pointer_cast<ui::Image>(icon)));
    }
    if (i < 3) row.insert(kKRDropDownSepLine, true);
    rows.append(row);
  }
  const auto weak = weakSelf();
  KRDropDown::initWithData(rows)->showPosition(3, [weak, platforms](int row) {
    const auto s = weak.lock();
    // The menu can stay open for a while, so the controller and its tree are checked again, and a
    // row outside the list is ignored.
    if (!s || !s->tree_ || row < 0 || row >= platforms.size()) return;
    // The app icon is the fallback. It is replaced by the tree's first photo if that photo is in
    // the memory or disk cache; nothing is downloaded for sharing.
    ui::Image::Ptr image = ui::Image::named(QStringLiteral("appicon"));
    if (s->tree_->hasImage() && s->head_) {
      for (const auto& item : s->head_->items()) {
        const auto slot = std::dynamic_pointer_cast<KRDrawItemImage>(item);
        if (!slot || slot->type() != KRDrawItemImageTypePhoto) continue;
        const auto cache = net::ImageCache::sharedImageCache();
        const QString key = net::ImageCache::cacheKeyForURL(slot->currentURL());
        auto cached = cache->imageFromMemoryCacheForKey(key);
        if (!cached) cached = cache->imageFromDiskCacheForKey(key);
        if (cached) image = cached;
        // The search ends at the first photo, whether or not it was cached; later photos are not
        // tried.
        break;
      }
    }
    KRHttpHooks::event(QStringLiteral("4_omela_tree_share"),
                       s->tree_->block() ? s->tree_->block()->name().toString() : QString());
    clients::SocialShareContent content;
    content.text = s->tree_->title().toString();
    content.image = image;
    clients::SocialClient::shared().share(platforms[row], content, s, [](const clients::SocialResponse&) {});
  });
}

// ---- Image viewer ----

int OMTreeViewController::thumbnailSizeForCount(int count) {
  if (count == 1) return 3;
  if (count == 2) return 1;
  return 0;
}

// Turns a picture's index within one section into its index among all pictures. With 2 pictures in
// the tree and 3 in section 1, index 1 of section 2 becomes 2 + 3 + 1 = 6. Section 0 is the tree,
// whose pictures come first, so its index needs no change.
std::optional<unsigned> OMTreeViewController::imageIndexInFullImageAtIndex(unsigned index, int section) {
  if (section == 0) return index;
  int sum = tree_ ? tree_->imageCount() : 0;
  for (const auto* list : {&loaded_, &sent_}) {
    for (const auto& card : *list) {
      const auto bud = budOf(card);
      if (!bud) continue;
      if (bud->layoutSection() == section) return unsigned(sum) + index;
      if (bud->layoutSection() < section) sum += bud->imageCount();
    }
  }
  return index;
}

// The way back from a viewer position to the item that holds the picture, its picture count and
// its row. With 2 pictures in the tree, none in the first bud and 3 in the second, position 3 is
// the second bud's picture 1, in row 2. A position past the last picture gives nothing.
std::optional<OMTreeViewController::Picture> OMTreeViewController::pictureAt(int position) const {
  if (position < 0) return std::nullopt;
  const int t = tree_ ? tree_->imageCount() : 0;
  if (position < t) return Picture{tree_->resource()[std::size_t(position)], t, 0};
  int start = t;
  int row = 1;
  for (const auto* list : {&loaded_, &sent_}) {
    for (const auto& card : *list) {
      const auto bud = budOf(card);
      const int count = bud ? bud->imageCount() : 0;
      // At this point position is at least start, so a card with no pictures cannot match; that is
      // why bud may be used here without a null check.
      if (position < start + count) return Picture{bud->resource()[std::size_t(position - start)], count, row};
      start += count;
      // Rows are counted for cards without pictures too, since they take up a place in the table.
      ++row;
    }
  }
  return std::nullopt;
}

// The total has to be summed over the same items as pictureAt() walks, so that each index the
// viewer may ask for leads to a picture.
int OMTreeViewController::numberImagesForImageViewer(KRFullImageViewer&) {
  if (inputToolbar()->isFirstResponder()) inputToolbar()->resignFirstResponder();
  int count = tree_ ? tree_->imageCount() : 0;
  for (const auto* list : {&loaded_, &sent_}) {
    for (const auto& card : *list) {
      if (const auto bud = budOf(card)) count += bud->imageCount();
    }
  }
  return count;
}

std::optional<QUrl> OMTreeViewController::imageURLAtIndex(int index, KRFullImageViewer&) {
  const auto picture = pictureAt(index);
  if (!picture || !picture->image) return std::nullopt;
  return KRCloudStoreUtils::imageURLWithPath(picture->image->path(), picture->image->host(), 6);
}

ui::Image::Ptr OMTreeViewController::imageDefaultAtIndex(int index, KRFullImageViewer&) {
  const auto picture = pictureAt(index);
  if (!picture || !picture->image) return nullptr;
  const auto url = KRCloudStoreUtils::imageURLWithPath(picture->image->path(), picture->image->host(),
                                                       thumbnailSizeForCount(picture->itemCount));
  if (!url) return nullptr;
  // Looks in the disk cache and does not load anything: the viewer gets a thumbnail if the list
  // has stored one, and null otherwise.
  return net::ImageCache::sharedImageCache()->imageFromDiskCacheForKey(net::ImageCache::cacheKeyForURL(*url));
}

void OMTreeViewController::imageViewerLoadMoreData(KRFullImageViewer&) {
  // Takes the same route as scrolling to the end of the list, so the checks in insertAtBottom()
  // hold here as well, and the viewer hears of new rows through the refresh notification.
  Scrolling::triggerInfiniteScrollingForPosition(*tableView(), kBottom);
}

// Brings the row of the last viewed picture onto the screen when the viewer closes. If the row is
// already visible the list stays where it is, so looking at a picture does not cost the reader
// their place.
void OMTreeViewController::imageViewerDismissAtIndex(KRFullImageViewer&, int index) {
  const auto picture = pictureAt(index);
  if (!picture) return;
  const ui::IndexPath path = ui::IndexPath::indexPathForRow(picture->row, 0);
  for (const auto& visible : tableView()->indexPathsForVisibleRows()) {
    if (visible.row == path.row) return;
  }
  tableView()->scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::Top, false);
}
