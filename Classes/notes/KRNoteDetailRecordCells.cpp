/*
 * Builds the two cells that frame a chat record, above and below its transcript. Both work alike:
 * create() adds the subviews once, setNote() fills them and sizes the label to its text, and
 * layoutSubviews() places them while keeping that size. A cell must therefore come from create(),
 * as the other methods use the subviews without a check.
 */
#include "Classes/notes/KRNoteDetailRecordCells.h"

#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/layout/KRLayoutSupport.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Views/Screen.h"

using KRLayoutSupport::integerOf;
using KRLayoutSupport::textOf;

namespace {

constexpr double kHeadSide = 30;
const ui::Color kGreyText = ui::Color::fromHex(0xC2C1C1);

std::shared_ptr<ui::Label> greyLabel() {
  auto label = std::make_shared<ui::Label>();
  label->setFont(ui::Font::systemFontOfSize(12));
  label->setTextColor(kGreyText);
  return label;
}

}  // namespace

std::shared_ptr<KRNoteDetailRecordHeaderCell> KRNoteDetailRecordHeaderCell::create(const QString& reuseIdentifier) {
  auto cell = std::make_shared<KRNoteDetailRecordHeaderCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::clear());
  cell->headView_ = std::make_shared<ui::ImageView>();
  // Half of the side of 30 gives a radius of 15, which makes the square a circle; clipping then
  // cuts the image to it.
  cell->headView_->layer()->setCornerRadius(kHeadSide / 2);
  cell->headView_->setClipsToBounds(true);
  cell->timeLabel_ = greyLabel();
  cell->contentView()->addSubview(cell->headView_);
  cell->contentView()->addSubview(cell->timeLabel_);
  return cell;
}

void KRNoteDetailRecordHeaderCell::setNote(const std::shared_ptr<KRRestNote>& note) {
  // Without a note the cell keeps what it showed before.
  if (!note) return;
  timeLabel_->setText(NSDate_Extension::formattedTime(fnd::Date(double(integerOf(note->event_happen_datetime())))));
  // layoutSubviews() reads the width and height back from the label's frame, so the label has to
  // be sized after its text changes.
  timeLabel_->sizeToFit();
  const auto account = KRUserInfo::shareInfo();
  const int author = note->gender();
  // The author is found by gender: a note whose gender equals the account's own belongs to me(),
  // one with the other value to other().
  const auto& user = author == account->gender() ? account->me() : account->other();
  // A missing user or a missing avatar leaves no address, and the load below then gets an empty
  // one together with the placeholder.
  const auto url = user && user->avatar() ? user->avatar()->getURL() : std::nullopt;
  const auto placeholder = KRSkinManager::shareInstance()->imageWithKey(
      author == 1 ? QStringLiteral("kCommonBoyDefaultHeadImage") : QStringLiteral("kCommonGirlDefaultHeadImage"));
  KRMediaThumbView::loadImage(headView_, url.value_or(QUrl()), placeholder, nullptr);
  setNeedsLayout();
}

void KRNoteDetailRecordHeaderCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  headView_->setFrame({16, 10, kHeadSide, kHeadSide});
  timeLabel_->setFrame({55, 17, timeLabel_->frame().size.width, timeLabel_->frame().size.height});
}

std::shared_ptr<KRNoteDetailRecordFooterCell> KRNoteDetailRecordFooterCell::create(const QString& reuseIdentifier) {
  auto cell = std::make_shared<KRNoteDetailRecordFooterCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::clear());
  cell->tipsLabel_ = greyLabel();
  cell->contentView()->addSubview(cell->tipsLabel_);
  return cell;
}

void KRNoteDetailRecordFooterCell::setNote(const std::shared_ptr<KRRestNote>& note) {
  // Counts the note's saved resources, not the table's rows, so time rows do not raise the number.
  // No note counts as 0.
  const qsizetype count = note ? static_cast<qsizetype>(note->resource().size()) : 0;
  tipsLabel_->setText(QStringLiteral("记录了%1条聊天对话").arg(count));
  tipsLabel_->sizeToFit();
  setNeedsLayout();
}

void KRNoteDetailRecordFooterCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  tipsLabel_->setFrame({16, 16, tipsLabel_->frame().size.width, tipsLabel_->frame().size.height});
}
