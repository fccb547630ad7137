/*
 * Gives the note detail's table its fallback answers, one plain cell 10 points high, and the
 * comment rows that the derived sources share. A comment's cell and its height are both read from
 * the same stored layout, so the two agree as long as the row number means the same index in both.
 * The reply bar is held weakly, so a tap first checks that it still exists.
 */
#include "Classes/notes/KRNoteDetailDataSourceAndDelegate.h"

#include "Classes/layout/KRModelCell.h"
#include "Classes/notes/KRCommentCell.h"

namespace {
constexpr double kDefaultHeight = 10;
const QString kPlainCell = QStringLiteral("cellIdentifier");
const QString kCommentCell = QStringLiteral("CommentCell");
}  // namespace

int KRNoteDetailDataSourceAndDelegate::numberOfRowsInSection(ui::TableView& /*tableView*/, int /*section*/) {
  return 1;
}

ui::TableViewCell::Ptr KRNoteDetailDataSourceAndDelegate::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                const ui::IndexPath& /*indexPath*/) {
  if (auto cell = tableView.dequeueReusableCellWithIdentifier(kPlainCell)) return cell;
  return std::make_shared<KRModelCell>(ui::TableViewCellStyle::Default, kPlainCell);
}

std::optional<double> KRNoteDetailDataSourceAndDelegate::heightForRowAtIndexPath(ui::TableView& /*tableView*/,
                                                                                 const ui::IndexPath& /*indexPath*/) {
  return kDefaultHeight;
}

void KRNoteDetailDataSourceAndDelegate::deselectAndEndInput(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (const auto bar = inputToolbar()) (void)bar->resignFirstResponder();
}

ui::TableViewCell::Ptr KRNoteDetailDataSourceAndDelegate::commentCell(ui::TableView& tableView, int row) {
  // The cast gives null for an empty reuse queue as well as for a cell of another type; both cases
  // lead to a new cell.
  auto cell = std::dynamic_pointer_cast<KRCommentCell>(tableView.dequeueReusableCellWithIdentifier(kCommentCell));
  if (!cell) cell = KRCommentCell::create(kCommentCell);
  if (row >= 0 && row < static_cast<int>(comments_.size())) cell->setInfo(comments_[static_cast<size_t>(row)]);
  return cell;
}

double KRNoteDetailDataSourceAndDelegate::commentHeight(int row) const {
  // The row is checked before it becomes an unsigned index, where -1 would turn into a huge
  // number.
  if (row < 0 || row >= static_cast<int>(comments_.size())) return 0;
  return comments_[static_cast<size_t>(row)]->size().height;
}
