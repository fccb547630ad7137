/*
 * Shows the user's scores in a table with one row per score entry and opens the grove behind a
 * tapped row. The rows come from scoreModels_, which fill() replaces as a whole, first from the
 * cache and later from the service's reply. A good reply is also written to the cache under the
 * user key that the read uses, so the next opening can start from it. The cell builds its labels
 * once in setUp(), and setModel() then writes into them by index, so the order of frames and texts
 * must agree.
 */
#include "Classes/community/profile/OMMyScoreViewController.h"

#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/groves/OMGroveViewController.h"
#include "Classes/community/profile/OMScoreRuleViewController.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Platform/Foundation/Numbers.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

namespace {

// Turns a score from JSON into label text. A number is read as a 64-bit integer, with 0 when that
// conversion gives nothing. A string passes through unchanged, and null, a missing value or
// another type gives "0", so 120 and "120" both show as 120.
QString number(const QJsonValue& value) {
  if (value.isDouble()) return QString::number(fnd::integerFromJson<qint64>(value).value_or(0));
  if (value.isString()) return value.toString();
  return QStringLiteral("0");
}

// Tells the cache whose list is meant. fetchFromCache() and fetchNewData() both pass this object,
// and it has to be built alike for both, or the read could miss what the write stored. Without a
// user the id is a JSON null.
QJsonObject userInfo() {
  const auto& user = OMUserInfo::shareInfo()->user();
  return QJsonObject{{QStringLiteral("id"), user ? user->id() : QJsonValue()}};
}

}  // namespace

OMMyScoreCell::OMMyScoreCell(const QString& reuseIdentifier) : OMCardCell(ui::TableViewCellStyle::Subtitle, reuseIdentifier) {}

std::shared_ptr<OMMyScoreCell> OMMyScoreCell::make(const QString& reuseIdentifier) {
  auto cell = std::make_shared<OMMyScoreCell>(reuseIdentifier);
  cell->setUp();
  return cell;
}

// Takes the width from the screen, not from the cell's own bounds, so the frames are settled when
// the cell is made.
void OMMyScoreCell::setUp() {
  const double width = ui::Screen::mainScreen().bounds().size.width;
  blockImage_ = std::make_shared<ui::ImageView>(ui::Rect{12, 12, 44, 44});
  blockImage_->setClipsToBounds(true);
  // Half of the 44-point side, which together with the clipping makes the icon round.
  blockImage_->layer()->setCornerRadius(22);
  blockImage_->layer()->setBorderWidth(2);
  blockImage_->layer()->setBorderColor(ui::Color::white());
  blockImage_->setBackgroundColor(ui::Color::clear());
  contentView()->addSubview(blockImage_);
  // A third of the space to the right of the icon. On a screen 368 points wide it is 100: the two
  // wide labels start at 68 and 218, each 150 wide, and the small ones at 68, 168 and 268.
  const double column = (width - 68) / 3;
  // The order decides what each label shows: setModel() writes the name to index 0 and its rows to
  // 1 to 8, so a frame added or moved here needs the same change there.
  const ui::Rect frames[] = {{68, 12, width - 80, 18},         {68, 34, column * 1.5, 18},
                             {68 + column * 1.5, 34, column * 1.5, 18}, {68, 64, column, 16},
                             {68 + column, 64, column, 16},    {68 + 2 * column, 64, column, 16},
                             {68, 88, column, 16},             {68 + column, 88, column, 16},
                             {68 + 2 * column, 88, column, 16}};
  for (const auto& frame : frames) {
    auto label = std::make_shared<ui::Label>(frame);
    contentView()->addSubview(label);
    labels_.push_back(std::move(label));
  }
  // The line hangs off the label of the total, which ends at 34 + 18 = 52. It therefore sits at
  // 55, above the small labels that start at 64.
  const auto total = labels_[1]->frame();
  auto line = std::make_shared<ui::ImageView>(
      ui::Rect{total.origin.x, total.origin.y + total.size.height + 3, width - total.origin.x, 0.5});
  line->setImage(ui::Image::imageWithColor(ui::Color::fromHex(0xC8C8CA)));
  contentView()->addSubview(line);
  setUpBackgrounds(ui::Color::fromHex(0xF3F3F3));
  auto bottom = std::make_shared<ui::ImageView>(ui::Rect{0, kHeight - 0.5, width, 0.5});
  bottom->setImage(ui::Image::imageWithColor(ui::Color::fromHex(0xC8C8CA)));
  contentView()->addSubview(bottom);
}

// A size of zero or less keeps the label's current font.
void OMMyScoreCell::configLabel(ui::Label& label, const QString& text, const ui::Color& color, double size) {
  label.setText(text);
  label.setTextColor(color);
  if (size > 0) label.setFont(ui::Font::systemFontOfSize(size));
}

// Fills a new or a reused cell. All nine labels are rewritten, so no text of an earlier row stays
// behind. A null score leaves the cell as it was.
void OMMyScoreCell::setModel(const std::shared_ptr<OMRestScore>& score) {
  if (!score) return;
  if (const auto& grove = score->block()) {
    const auto placeholder = ui::Image::named(OMRestGrove::defaultIcon());
    if (const auto url = grove->getURL()) {
      KRMediaThumbView::loadImage(blockImage_, *url, placeholder, nullptr);
    } else {
      blockImage_->setImage(placeholder);
    }
  }
  const ui::Color dark = ui::Color::fromHex(0x485866);
  const ui::Color light = ui::Color::fromHex(0x82898F);
  struct Row {
    QString format;
    QJsonValue value;
    bool main;
  };
  const Row rows[] = {{QStringLiteral("总积分:%1"), score->all_credit(), true},
                      {QStringLiteral("本月积分:%1"), score->month_credit(), true},
                      {QStringLiteral("种树:%1"), score->month_post_credit(), false},
                      {QStringLiteral("发芽:%1"), score->month_comment_credit(), false},
                      {QStringLiteral("热门:%1"), score->month_hot_credit(), false},
                      {QStringLiteral("精华:%1"), score->month_best_credit(), false},
                      {QStringLiteral("置顶:%1"), score->month_top_credit(), false},
                      {QStringLiteral("另一半:%1"), score->month_lover_credit(), false}};
  configLabel(*labels_[0], score->block() ? score->block()->name().toString() : QString(), dark, 13);
  // Row k goes to label k + 1, since label 0 holds the name. With a total of 250, k = 0 writes
  // "总积分:250" to label 1, dark and at size 13; k = 2 is not a main row, so label 3 is light and at
  // size 12.
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    configLabel(*labels_[k + 1], rows[k].format.arg(number(rows[k].value)), rows[k].main ? dark : light,
                rows[k].main ? 13 : 12);
  }
}

void OMMyScoreViewController::viewDidLoad() {
  OMRefreshListViewController::viewDidLoad();
  scoreModels_.clear();
  showTitle(QStringLiteral("我的积分"));
  tableView()->setShowsVerticalScrollIndicator(false);
  addScoreRulesButton(&OMMyScoreViewController::rightButtonItemClick);
  addPullToRefresh();
  // Read before the refresh starts, so that saved rows can show while the reply is awaited. The
  // result is ignored because a missing cache just leaves the table empty until then.
  fetchFromCache();
  startRefreshing();
}

// Entries that are not objects are skipped, so a row number is an index into scoreModels_ and not
// always into the array.
void OMMyScoreViewController::fill(const QJsonArray& array) {
  scoreModels_.clear();
  for (const auto& entry : array) {
    if (entry.isObject()) scoreModels_.push_back(std::make_shared<OMRestScore>(entry));
  }
  tableView()->reloadData();
}

bool OMMyScoreViewController::fetchFromCache() {
  const auto cached =
      OMCacheManager::shareManager()->readFromCacheWithType(OMCacheManager::OMCacheTypeMyScore, userInfo());
  if (!cached) return false;
  fill(*cached);
  return true;
}

// Both callbacks hold the controller weakly, so a reply that comes after the screen is gone does
// nothing. Both also end in stopRefreshing(), even when the reply has no list, since the refresh
// has to be closed on every outcome.
void OMMyScoreViewController::fetchNewData() {
  std::weak_ptr<OMMyScoreViewController> weak = std::static_pointer_cast<OMMyScoreViewController>(shared_from_this());
  OMHttpApi::apiMyScoreWithData({})->requestWithSuccess(
      [weak](const QJsonValue& data) {
        const auto self = weak.lock();
        if (!self) return;
        // A reply without the list (a failure in disguise) keeps the rows and the cache.
        if (const auto list = OMListSupport::arrayIn(data, QStringLiteral("block_credit"))) {
          // The array is cached as it came, not as models, because fetchFromCache() sends it
          // through fill() again.
          OMListSupport::writeCache(*list, OMCacheManager::OMCacheTypeMyScore, userInfo());
          self->fill(*list);
        }
        self->stopRefreshing();
      },
      [weak](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
        if (const auto self = weak.lock()) self->stopRefreshing();
      });
}

void OMMyScoreViewController::rightButtonItemClick() { OMScoreRuleViewController::show(navigationController()); }

int OMMyScoreViewController::numberOfRowsInSection(ui::TableView&, int) { return int(scoreModels_.size()); }

ui::TableViewCell::Ptr OMMyScoreViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
  auto cell =
      std::dynamic_pointer_cast<OMMyScoreCell>(tableView.dequeueReusableCellWithIdentifier(QLatin1String(kIdentifier)));
  if (!cell) cell = OMMyScoreCell::make(QLatin1String(kIdentifier));
  if (std::size_t(indexPath.row) < scoreModels_.size()) cell->setModel(scoreModels_[std::size_t(indexPath.row)]);
  return cell;
}

std::optional<double> OMMyScoreViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return OMMyScoreCell::heightForCell();
}

void OMMyScoreViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  // A negative row turns into a huge unsigned number in the cast, so this one comparison rejects
  // both ends of the range.
  if (std::size_t(indexPath.row) >= scoreModels_.size()) return;
  auto grove = std::make_shared<OMGroveViewController>();
  grove->setGrove(scoreModels_[std::size_t(indexPath.row)]->block());
  if (const auto nav = navigationController()) nav->pushViewController(grove, true);
}
