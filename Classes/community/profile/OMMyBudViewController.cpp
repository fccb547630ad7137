/*
 * Fills in the shared list for the user's buds: the query, the cursor, the card for each entry and
 * the cell that draws it. Replies pass through cardOf, and the base class keeps the resulting
 * cards, which the table methods here read by row. Buds and sub-buds come mixed in one list, so
 * both row comparison and taps look at the resource type as well as the id.
 */
#include "Classes/community/profile/OMMyBudViewController.h"

#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Model/community/OMRestGeneralBud.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Screen.h"

namespace {

// Gives null when the card holds another kind of model, which the callers check before using it.
std::shared_ptr<OMRestGeneralBud> budOf(const KRLayoutInfo& card) {
  return std::dynamic_pointer_cast<OMRestGeneralBud>(card.model());
}

}  // namespace

OMMyBudCell::OMMyBudCell(const QString& reuseIdentifier) : OMCardCell(ui::TableViewCellStyle::Subtitle, reuseIdentifier) {}

std::shared_ptr<OMMyBudCell> OMMyBudCell::make(const QString& reuseIdentifier) {
  auto cell = std::make_shared<OMMyBudCell>(reuseIdentifier);
  cell->setBackgroundColor(ui::Color::clear());
  cell->setUpBackgrounds(ui::Color::white());
  return cell;
}

void OMMyBudCell::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  showCard(info);
  // Cells are reused, so the content has to be drawn again or it could still show the previous
  // row's bud.
  modelContentView()->setNeedsDisplay();
}

void OMMyBudCell::layoutSubviews() {
  KRModelCell::layoutSubviews();
  // The width comes from the screen and the height from the card, not from the cell's own bounds.
  // A cell that has no card yet is laid out with height 0.
  const double width = ui::Screen::mainScreen().bounds().size.width;
  const auto card = info();
  const double height = card ? card->size().height : 0;
  contentView()->setFrame({0, 0, width, height});
  placeCard({0, 5, width, height});
}

OMMyListViewController::Header OMOurMyBudViewController::header() const {
  return {QStringLiteral("我发的芽"), QStringLiteral("kOmelaSettingsMyBudSmallIcon"), {10, 12, 12, 23},
          &OMRestStatInfo::bud_count, QStringLiteral("共发了%1个芽"), QStringLiteral("你还没有发芽哦,赶紧去发个芽吧~")};
}

int OMOurMyBudViewController::cacheType() const { return OMCacheManager::OMCacheTypeMyBud; }

QJsonObject OMOurMyBudViewController::refreshParameters() const {
  // With nobody signed in, userId() is a JSON null and goes into the query as such.
  return {{"page", "1"}, {"limit", QString::number(kPageSize)}, {"order_by", "-create_timestamp"}, {"owner_user_id", userId()}};
}

// Buds that share the boundary second would never show with a strict cursor: the page includes that second,
// rows already listed are dropped, and only a page with nothing new asks strictly.
QJsonObject OMOurMyBudViewController::nextPageParameters(const std::shared_ptr<KRLayoutInfo>& last, bool strict) const {
  QJsonObject parameters = refreshParameters();
  if (const auto bud = last ? budOf(*last) : nullptr) {
    // If the last bud has stamp 1000, the ordinary page asks for stamps below 1001 and so gets
    // second 1000 again, while the strict page asks for stamps below 1000.
    const qint64 stamp = fnd::integerValueOf(bud->create_timestamp());
    parameters.insert(QStringLiteral("create_timestamp_lt"), QString::number(strict ? stamp : stamp + 1));
  }
  return parameters;
}

// The id alone does not identify a row here: a type 3 entry with id 12 and an entry of another
// type with id 12 count as two rows. A card without a bud matches nothing.
bool OMOurMyBudViewController::sameRow(const KRLayoutInfo& a, const KRLayoutInfo& b) const {
  const auto left = budOf(a);
  const auto right = budOf(b);
  return left && right && left->entity_resource_type() == right->entity_resource_type() &&
         fnd::integerValueOf(left->id()) == fnd::integerValueOf(right->id());
}

std::shared_ptr<KRHttpApi> OMOurMyBudViewController::request(const QJsonObject& parameters) const {
  return OMHttpApi::apiMyBudWithData(parameters);
}

std::shared_ptr<KRLayoutInfo> OMOurMyBudViewController::cardOf(const QJsonValue& entry) const {
  // A null result makes the base class skip the entry, so a malformed one costs a row and not the
  // whole page.
  if (!entry.isObject()) return nullptr;
  const auto bud = OMRestGeneralBud::initWithDictionary(entry, OMUserInfo::shareInfo()->user());
  return bud ? KRLayoutManager::shareManager()->layoutWithMyBudModel(*bud) : nullptr;
}

ui::TableViewCell::Ptr OMOurMyBudViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) {
  // A dequeued cell of another class fails the cast and is replaced by a new one, just as when
  // none is waiting for reuse.
  auto cell = std::dynamic_pointer_cast<OMMyBudCell>(tableView.dequeueReusableCellWithIdentifier(QLatin1String(kIdentifier)));
  if (!cell) cell = OMMyBudCell::make(QLatin1String(kIdentifier));
  if (std::size_t(indexPath.row) < cards().size()) cell->setInfo(cards()[std::size_t(indexPath.row)]);
  // Delegate, row and section are set on every use, because a reused cell still carries those of
  // its former place.
  cell->setDelegate(std::dynamic_pointer_cast<KRModelCellDelegate>(sharedController()));
  cell->setRow(indexPath.row);
  cell->setSection(indexPath.section);
  return cell;
}

std::optional<double> OMOurMyBudViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  if (std::size_t(indexPath.row) >= cards().size()) return 0;
  // The row is 4 points taller than its card, so a card of 100 gives a row of 104.
  return cards()[std::size_t(indexPath.row)]->size().height + 4;
}

void OMOurMyBudViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (std::size_t(indexPath.row) >= cards().size()) return;
  const auto bud = budOf(*cards()[std::size_t(indexPath.row)]);
  if (!bud) return;
  OMCommunityScreens::BudRequest request;
  // Type 3 is a sub-bud, which is shown inside its parent: with id 12 and to_comment_id 5, bud 5
  // is opened. For other types the entry's own id is used.
  request.budId = bud->entity_resource_type() == 3 ? bud->to_comment_id() : bud->id();
  OMCommunityScreens::bud(navigationController(), request);
}

bool OMOurMyBudViewController::tableViewCellLongPressed(const std::shared_ptr<KRModelCell>&) { return true; }
