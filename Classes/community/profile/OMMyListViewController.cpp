/*
 * Runs the life of a list: cached rows first, then a refresh that replaces them, then pages added
 * at the bottom. Subclasses supply queries and cards, while the rows live here in two parallel
 * vectors, cards_ for drawing and entries_ for writing the cache. Whatever changes one vector must
 * change the other at the same index. Replies reach the controller through weak pointers, so one
 * that arrives after the screen is gone is dropped.
 */
#include "Classes/community/profile/OMMyListViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/groves/OMGroveListCells.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRSkinNavigationTitleView.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

#include <algorithm>

QJsonValue OMMyListViewController::userId() {
  const auto& user = OMUserInfo::shareInfo()->user();
  // With nobody signed in the id is a JSON null, and userInfo() then carries that null.
  return user ? user->id() : QJsonValue();
}

QJsonObject OMMyListViewController::userInfo() { return QJsonObject{{QStringLiteral("id"), userId()}}; }

// Counts may come as texts.
QString OMMyListViewController::headerText(const Header& head) {
  const auto& stats = OMUserInfo::shareInfo()->stats();
  const QJsonValue value = stats && head.count ? head.count(*stats) : QJsonValue();
  // The text "12" counts as 12, and a text that is not a number becomes 0. Missing statistics or a
  // missing getter leave a null value for integerValueOf.
  const qint64 count = value.isString() ? value.toString().toLongLong() : fnd::integerValueOf(value);
  return count >= 1 ? head.countText.arg(count) : head.emptyText;
}

void OMMyListViewController::viewDidLoad() {
  OMRefreshListViewController::viewDidLoad();
  view()->addSubview(tableView());
  showTitle(header().title);
  addPullToRefresh();
  addLoadMore();
  buildHeader();
  // The cache is read before the refresh starts, so the newer rows replace the cached ones and not
  // the reverse. A missing cache just leaves the list empty until the reply.
  fetchFromCache();
  startRefreshing();
}

void OMMyListViewController::buildHeader() {
  const Header head = header();
  const double width = ui::Screen::mainScreen().bounds().size.width;
  const auto main = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSkinOmelaMainColor"))
                        .value_or(ui::Color::fromHex(0x7BB87B));
  auto view = std::make_shared<ui::View>(ui::Rect{0, 0, width, 35});
  view->setBackgroundColor(ui::Color::white());
  auto icon = std::make_shared<ui::ImageView>(head.iconFrame);
  icon->setImage(KRSkinManager::shareInstance()->imageWithKey(head.iconKey));
  view->addSubview(icon);
  // On a screen 320 wide the label runs from 40 to 310, which leaves 10 points at the right edge
  // for the right-aligned text.
  headerLabel_ = std::make_shared<ui::Label>(ui::Rect{width - 280, 14, 270, 21});
  headerLabel_->setTextAlignment(ui::TextAlignment::Right);
  headerLabel_->setFont(ui::Font::systemFontOfSize(12));
  headerLabel_->setTextColor(main);
  headerLabel_->setText(headerText(head));
  view->addSubview(headerLabel_);
  auto line = std::make_shared<ui::View>(ui::Rect{0, 34, width, 1});
  line->setBackgroundColor(main);
  view->addSubview(line);
  tableView()->setTableHeaderView(view);
}

void OMMyListViewController::fill(const QJsonArray& array) {
  cards_.clear();
  entries_.clear();
  for (const auto& entry : array) {
    // An entry without a card is left out of both vectors. If the second of three entries gives
    // none, rows 0 and 1 hold the first and third, and the indexes still match.
    if (auto card = cardOf(entry)) {
      cards_.push_back(std::move(card));
      entries_.push_back(entry);
    }
  }
  tableView()->reloadData();
}

bool OMMyListViewController::fetchFromCache() {
  const auto cached = OMCacheManager::shareManager()->readFromCacheWithType(cacheType(), userInfo());
  if (!cached) return false;
  fill(*cached);
  return true;
}

// Compares the "id" of the models' dictionaries, so it works for different model classes. A card
// whose model is not a KRRestfulModel equals nothing.
bool OMMyListViewController::sameRow(const KRLayoutInfo& a, const KRLayoutInfo& b) const {
  const auto left = std::dynamic_pointer_cast<KRRestfulModel>(a.model());
  const auto right = std::dynamic_pointer_cast<KRRestfulModel>(b.model());
  return left && right &&
         fnd::integerValueOf(left->toDictionary().value(QStringLiteral("id"))) ==
             fnd::integerValueOf(right->toDictionary().value(QStringLiteral("id")));
}

bool OMMyListViewController::removeRowWithId(const QJsonValue& id) {
  const qint64 wanted = fnd::integerValueOf(id);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (fnd::integerValueOf(entries_[i].toObject().value(QStringLiteral("id"))) != wanted) continue;
    // Both vectors shrink before the table is told, because deleting a row makes it ask for the
    // row count, which must already be one lower.
    cards_.erase(cards_.begin() + std::ptrdiff_t(i));
    entries_.erase(entries_.begin() + std::ptrdiff_t(i));
    tableView()->beginUpdates();
    tableView()->deleteRowsAtIndexPaths({ui::IndexPath(int(i), 0)}, ui::TableViewRowAnimation::Fade);
    tableView()->endUpdates();
    rewriteCache();
    return true;
  }
  return false;
}

void OMMyListViewController::rewriteCache() const {
  QJsonArray rows;
  for (const auto& entry : entries_) rows.append(entry);
  OMListSupport::writeCache(rows, cacheType(), userInfo());
}

void OMMyListViewController::fetchNewData() {
  std::weak_ptr<OMMyListViewController> weak = std::static_pointer_cast<OMMyListViewController>(sharedController());
  request(refreshParameters())
      ->requestWithSuccess(
          [weak](const QJsonValue& data) {
            const auto self = weak.lock();
            if (!self) return;
            // The cache gets the list as received, including entries for which cardOf gives no
            // card. Refreshing stops whether or not there was a list.
            if (const auto list = OMListSupport::arrayIn(data, self->listKey())) {
              OMListSupport::writeCache(*list, self->cacheType(), userInfo());
              self->fill(*list);
            }
            self->stopRefreshing();
          },
          [weak](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            if (const auto self = weak.lock()) self->stopRefreshing();
          });
}

void OMMyListViewController::insertAtBottom() { loadPage(false); }

void OMMyListViewController::loadPage(bool strict) {
  std::weak_ptr<OMMyListViewController> weak = std::static_pointer_cast<OMMyListViewController>(sharedController());
  // The cursor comes from the last row shown. With no rows, last is null and the subclass gets no
  // cursor to add.
  const auto last = cards_.empty() ? nullptr : cards_.back();
  request(nextPageParameters(last, strict))
      ->requestWithSuccess(
          [weak, strict, hadLast = last != nullptr](const QJsonValue& data) {
            const auto self = weak.lock();
            if (!self) return;
            const auto list = OMListSupport::arrayIn(data, self->listKey());
            bool added = false;
            bool seen = false;
            if (list) {
              for (const auto& entry : *list) {
                auto card = self->cardOf(entry);
                if (!card) continue;
                // Set for repeated rows too, which tells a page of known rows from a page with no
                // usable rows.
                seen = true;
                // The search covers rows added earlier in this loop, so a row that comes twice
                // within one page is also dropped.
                if (self->pagesInclusively() &&
                    std::any_of(self->cards_.begin(), self->cards_.end(),
                                [&](const auto& shown) { return self->sameRow(*shown, *card); })) {
                  continue;
                }
                self->cards_.push_back(std::move(card));
                self->entries_.push_back(entry);
                added = true;
              }
              if (added) self->tableView()->reloadData();
            }
            // If 10 rows share the last second and the page returns just those 10, seen is true
            // and added is false, so the same cursor would bring them again. The strict request
            // steps past that second. Since it passes strict as true, it cannot repeat itself, and
            // the early return keeps the loading state until its reply arrives.
            if (seen && !added && !strict && hadLast && self->pagesInclusively()) {
              self->loadPage(true);
              return;
            }
            self->stopLoadingMore();
          },
          [weak](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            if (const auto self = weak.lock()) self->stopLoadingMore();
          });
}

int OMMyListViewController::numberOfRowsInSection(ui::TableView&, int) { return int(cards_.size()); }
