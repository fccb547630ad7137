/*
 * Shows a ranking as a refreshable list of cards. Loading the view starts a refresh; fetchNewData
 * asks the service for the grove in blockId_, turns the ranks into laid-out KRLayoutInfo objects,
 * stores these in rankInfos_ and reloads the table. The table callbacks then read only that
 * vector, so row count, card and height agree with each other. blockId_ has to hold a usable id by
 * then, as a refresh without one ends with no request.
 */
#include "Classes/community/profile/OMRankListViewController.h"

#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Model/community/OMRestRankModel.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/profile/OMScoreRuleViewController.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

OMRankListCell::OMRankListCell(const QString& reuseIdentifier) : OMCardCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

std::shared_ptr<OMRankListCell> OMRankListCell::make(const QString& reuseIdentifier) {
  auto cell = std::make_shared<OMRankListCell>(reuseIdentifier);
  cell->setUp();
  return cell;
}

void OMRankListCell::setUp() {
  setBackgroundColor(ui::Color::clear());
  setUpBackgrounds(ui::Color::fromHex(0xF5F7FA));
}

void OMRankListCell::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  showCard(info);
  setNeedsDisplay();
}

void OMRankListCell::layoutSubviews() {
  KRModelCell::layoutSubviews();
  const auto card = info();
  // The card sets the height and the screen the width: a card 84 high on a screen 375 wide gives
  // {0, 0, 375, 84}. A cell without a card gets height 0.
  const ui::Rect frame{0, 0, ui::Screen::mainScreen().bounds().size.width, card ? card->size().height : 0};
  contentView()->setFrame(frame);
  placeCard(frame);
}

void OMRankListViewController::viewDidLoad() {
  OMRefreshListViewController::viewDidLoad();
  showTitle(QStringLiteral("勤劳榜"));
  addScoreRulesButton(&OMRankListViewController::showScoreDetail);
  addPullToRefresh();
  startRefreshing();
}

void OMRankListViewController::fetchNewData() {
  const auto id = NSString_Extension::decimalID(QJsonValue(blockId_));
  if (!id) {
    // Without a grove there is nothing to ask for.
    stopRefreshing();
    return;
  }
  // The reply can arrive after the screen is gone. Holding it weakly lets it be released
  // meanwhile, and the callbacks then do nothing. shared_from_this needs the controller to be
  // owned by a shared_ptr.
  std::weak_ptr<OMRankListViewController> weak = std::static_pointer_cast<OMRankListViewController>(shared_from_this());
  OMHttpApi::apiRankListWithData({{"block_id", *id}})
      ->requestWithSuccess(
          [weak](const QJsonValue& data) {
            const auto self = weak.lock();
            if (!self) return;
            const QJsonObject reply = data.toObject();
            const QJsonValue mine = reply.value(QStringLiteral("user_rank"));
            const auto top = OMListSupport::arrayIn(data, QStringLiteral("top_rank_list"));
            // Either part is enough to replace the rows; a reply with neither leaves rankInfos_ as
            // it was.
            if (mine.isObject() || top) {
              const auto layout = KRLayoutManager::shareManager();
              std::vector<std::shared_ptr<KRLayoutInfo>> rows;
              if (const auto own = mine.isObject() ? OMRestRankModel::initWithDictionary(mine) : nullptr) {
                rows.push_back(layout->layoutWithRankModel(*own, true));
              }
              // Entries that give no model are skipped: an own rank plus ten entries, one of them
              // unreadable, makes 1 + 9 = 10 rows.
              for (const auto& entry : top.value_or(QJsonArray())) {
                if (const auto rank = OMRestRankModel::initWithDictionary(entry)) {
                  rows.push_back(layout->layoutWithRankModel(*rank, false));
                }
              }
              // The new rows go in before the reload, because the table callbacks read rankInfos_.
              self->rankInfos_ = std::move(rows);
              self->tableView()->reloadData();
            }
            self->stopRefreshing();
          },
          [weak](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            if (const auto self = weak.lock()) self->stopRefreshing();
          });
}

void OMRankListViewController::showScoreDetail() { OMScoreRuleViewController::show(navigationController()); }

int OMRankListViewController::numberOfRowsInSection(ui::TableView&, int) { return int(rankInfos_.size()); }

ui::TableViewCell::Ptr OMRankListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) {
  auto cell =
      std::dynamic_pointer_cast<OMRankListCell>(tableView.dequeueReusableCellWithIdentifier(QLatin1String(kIdentifier)));
  if (!cell) cell = OMRankListCell::make(QLatin1String(kIdentifier));
  // The cast also covers a negative row: -1 becomes the largest size_t and fails the test.
  if (std::size_t(indexPath.row) < rankInfos_.size()) cell->setInfo(rankInfos_[std::size_t(indexPath.row)]);
  return cell;
}

std::optional<double> OMRankListViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath& indexPath) {
  if (std::size_t(indexPath.row) >= rankInfos_.size()) return 0.0;
  return rankInfos_[std::size_t(indexPath.row)]->size().height;
}

void OMRankListViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
}
