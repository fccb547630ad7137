/*
 * Feeds one segment of the notification centre from the store and draws its rows. Queries are
 * built for the segment's list, run by select and turned into laid-out cards, which are kept in
 * two vectors: unread ones first, then the read pages loaded so far. A row number runs through
 * both vectors in that order, and one extra row follows them. loadUnreadFromDB starts the list
 * afresh and loadMoreFromDB appends to it, so a reload must come before paging anew.
 */
#include "Classes/community/messages/OMMessageDataSource.h"

#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/OMBird.h"
#include "Classes/Model/community/OMRestMessage.h"
#include "Classes/community/services/OMBird+Message.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Screen.h"

namespace {

constexpr int kMessageTextTag = 11001;

}  // namespace

OMMessageCell::OMMessageCell(const QString& reuseIdentifier) : OMCardCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

std::shared_ptr<OMMessageCell> OMMessageCell::make(const QString& reuseIdentifier) {
  auto cell = std::make_shared<OMMessageCell>(reuseIdentifier);
  cell->setUp();
  return cell;
}

void OMMessageCell::setUp() {
  setBackgroundColor(ui::Color::white());
  setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  auto selected = std::make_shared<ui::ImageView>();
  selected->setBackgroundColor(highlight());
  setSelectedBackgroundView(selected);
}

void OMMessageCell::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  showCard(info);
  // Cards are recoloured in place, so a redraw is requested even when the cell is given the card
  // it already holds.
  modelContentView()->setNeedsDisplay();
}

void OMMessageCell::layoutSubviews() {
  KRModelCell::layoutSubviews();
  const auto card = info();
  const ui::Rect frame{0, 0, ui::Screen::mainScreen().bounds().size.width, card ? card->size().height : 0};
  contentView()->setFrame(frame);
  modelContentView()->setFrame(frame);
}

std::optional<KRStoreConstraint> OMMessageDataSource::loadUnreadConstraints() const {
  // A source without a list has no query; its callers take that as no rows or a count of zero.
  if (!list_) return std::nullopt;
  return KRStoreCatalogue::unreadBirds(*list_, kPageSize);
}

std::optional<KRStoreConstraint> OMMessageDataSource::loadMoreConstraints() const {
  if (!list_) return std::nullopt;
  if (moreMessages_.empty()) return KRStoreCatalogue::readBirds(*list_, kPageSize);
  // The oldest loaded page ends with the last card, and its timestamp is where the next page
  // starts. moreMessages_ must therefore keep its loading order.
  const auto& last = moreMessages_.back();
  const auto message = last ? std::dynamic_pointer_cast<OMRestMessage>(last->model()) : nullptr;
  return KRStoreCatalogue::readBirdsBefore(*list_, message ? message->create_timestamp() : QJsonValue(), kPageSize);
}

std::optional<KRStoreConstraint> OMMessageDataSource::allReadConstraints() const {
  if (!list_) return std::nullopt;
  return KRStoreCatalogue::markBirdsRead(*list_);
}

int OMMessageDataSource::unreadCount() const {
  const auto store = KRStoreEngine::shareInstance();
  const auto constraint = loadUnreadConstraints();
  if (!store || !constraint) return 0;
  return store->selectCountModel<OMBird>(*constraint);
}

// Turns rows into cards in the order the store returns them. A missing store or a failed query
// gives an empty list, and a row that yields no message is skipped.
std::vector<std::shared_ptr<KRLayoutInfo>> OMMessageDataSource::select(const KRStoreConstraint& constraint) const {
  std::vector<std::shared_ptr<KRLayoutInfo>> cards;
  const auto store = KRStoreEngine::shareInstance();
  if (!store) return cards;
  const auto rows = store->selectModel<OMBird>(constraint);
  if (!rows) return cards;
  const auto layout = KRLayoutManager::shareManager();
  for (const auto& row : *rows) {
    const auto message = row ? OMBird_Message::toMessageModel(*row) : nullptr;
    if (!message) continue;
    cards.push_back(layout->layoutWithMessageModel(*message));
  }
  return cards;
}

void OMMessageDataSource::loadUnreadFromDB() {
  const auto constraint = loadUnreadConstraints();
  auto cards = constraint ? select(*constraint) : std::vector<std::shared_ptr<KRLayoutInfo>>();
  unreadMessages_.clear();
  // The read pages go too, since their last card sets where paging resumes; once they are empty,
  // the next load starts again from the first page.
  moreMessages_.clear();
  reachToBottom_ = false;
  unreadMessages_ = std::move(cards);
}

void OMMessageDataSource::loadMoreFromDB() {
  const auto constraint = loadMoreConstraints();
  const auto cards = constraint ? select(*constraint) : std::vector<std::shared_ptr<KRLayoutInfo>>();
  moreMessages_.insert(moreMessages_.end(), cards.begin(), cards.end());
  // A short page means the end: 39 cards set the flag, while 40 leave it clear. If exactly 40 read
  // messages exist, it takes a second, empty load to set it.
  reachToBottom_ = int(cards.size()) < kPageSize;
}

void OMMessageDataSource::recolour(const KRLayoutInfo& card) {
  const auto message = std::dynamic_pointer_cast<OMRestMessage>(card.model());
  if (!message) return;
  // The colour key comes from the message itself, so its model must be changed before this is
  // called. A key the skin does not know leaves the card as it was.
  const auto colour = KRSkinManager::shareInstance()->colorWithKey(message->contentColor());
  if (!colour) return;
  for (const auto& item : card.items()) {
    if (item->tag() != kMessageTextTag) continue;
    if (const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item)) text->setColor(*colour);
  }
}

// Changes only the cards in memory; the store has its own query in allReadConstraints. The cards
// stay in unreadMessages_, so row numbers do not move until the next reload.
void OMMessageDataSource::markAllEntriesRead() {
  for (const auto& card : unreadMessages_) {
    const auto message = card ? std::dynamic_pointer_cast<OMRestMessage>(card->model()) : nullptr;
    if (!message) continue;
    message->setIs_read(QJsonValue(1));
    recolour(*card);
  }
}

// With 3 unread and 40 read cards, row 2 is the last unread one, row 3 is moreMessages_[0], and
// row 43, the loading row, gives null.
std::shared_ptr<KRLayoutInfo> OMMessageDataSource::cardAtRow(int row) const {
  if (row < 0) return nullptr;
  const auto r = std::size_t(row);
  if (r < unreadMessages_.size()) return unreadMessages_[r];
  if (r < unreadMessages_.size() + moreMessages_.size()) return moreMessages_[r - unreadMessages_.size()];
  return nullptr;
}

int OMMessageDataSource::numberOfRowsInSection(ui::TableView&, int) {
  // The extra one is the loading row, which is present even when both lists are empty.
  return int(unreadMessages_.size() + moreMessages_.size()) + 1;
}

ui::TableViewCell::Ptr OMMessageDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) {
  const auto row = std::size_t(indexPath.row);
  const std::size_t unread = unreadMessages_.size();
  if (row < unread + moreMessages_.size()) {
    auto cell = std::dynamic_pointer_cast<OMMessageCell>(
        tableView.dequeueReusableCellWithIdentifier(QLatin1String(kCellIdentifier)));
    if (!cell) cell = OMMessageCell::make(QLatin1String(kCellIdentifier));
    cell->setInfo(row < unread ? unreadMessages_[row] : moreMessages_[row - unread]);
    // A reused cell still carries the position of its former row, so section and row are set every
    // time.
    cell->setSection(indexPath.section);
    cell->setRow(indexPath.row);
    cell->setDelegate(cellDelegate_.lock());
    return cell;
  }
  // The loading row has its own identifier, so it does not share a reuse pool with message cells.
  auto cell = std::dynamic_pointer_cast<KRModelCell>(
      tableView.dequeueReusableCellWithIdentifier(QLatin1String(kMoreIdentifier)));
  if (!cell) cell = std::make_shared<KRModelCell>(ui::TableViewCellStyle::Default, QLatin1String(kMoreIdentifier));
  const auto& label = cell->textLabel();
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setTextColor(ui::Color::lightGray());
  label->setFont(ui::Font::systemFontOfSize(14));
  // Text and selection style both follow reachToBottom_ and are set on each pass, as a reused cell
  // may date from before the end was reached.
  label->setText(reachToBottom_ ? QStringLiteral("无更多消息了") : QStringLiteral("显示更多消息"));
  cell->setSelectionStyle(reachToBottom_ ? ui::TableViewCellSelectionStyle::None
                                         : ui::TableViewCellSelectionStyle::Gray);
  return cell;
}
