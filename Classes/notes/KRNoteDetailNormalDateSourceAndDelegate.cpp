/*
 * Lays out an ordinary note as two sections: section 0 holds the single card and section 1 has a
 * row for each comment. The card's cell and height come from the layout held by the base class,
 * and the comment rows go to the base helpers with the row number as index.
 */
#include "Classes/notes/KRNoteDetailNormalDateSourceAndDelegate.h"

#include "Classes/notes/KRNoteCell.h"

namespace {
constexpr double kCardGap = 10;
const QString kDetailCell = QStringLiteral("DetailFeedCell");
}  // namespace

int KRNoteDetailNormalDateSourceAndDelegate::numberOfSectionsInTableView(ui::TableView& /*tableView*/) { return 2; }

int KRNoteDetailNormalDateSourceAndDelegate::numberOfRowsInSection(ui::TableView& /*tableView*/, int section) {
  return section == 0 ? 1 : static_cast<int>(comments().size());
}

ui::TableViewCell::Ptr KRNoteDetailNormalDateSourceAndDelegate::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                      const ui::IndexPath& indexPath) {
  if (indexPath.section != 0) return commentCell(tableView, indexPath.row);
  auto cell = std::dynamic_pointer_cast<KRDetailNoteCell>(tableView.dequeueReusableCellWithIdentifier(kDetailCell));
  if (!cell) cell = KRNoteCell::create<KRDetailNoteCell>(kDetailCell);
  // The layout is set on reused cells too, since they may still show an earlier one.
  cell->setInfo(layoutInfo());
  return cell;
}

std::optional<double> KRNoteDetailNormalDateSourceAndDelegate::heightForRowAtIndexPath(ui::TableView& /*tableView*/,
                                                                                       const ui::IndexPath& indexPath) {
  if (indexPath.section == 0) {
    const auto card = layoutInfo();
    // The gap is added to the height of the card: a card of 200 gives a row of 210. With the
    // layout gone the row is 10 high.
    return (card ? card->size().height : 0) + kCardGap;
  }
  return commentHeight(indexPath.row);
}

void KRNoteDetailNormalDateSourceAndDelegate::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
  deselectAndEndInput(tableView, indexPath);
}
