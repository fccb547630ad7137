/*
 * Builds a drafts row in code and fills it from a stored draft. create() makes the subviews that
 * setDraft() and layoutSubviews() use without a check, so a cell from the bare constructor is not
 * ready for either. setDraft() turns the row into a note, chooses text and icon by its resource
 * type and requests a layout, where layoutSubviews() places the views by the content view's width.
 */
#include "Classes/notes/KRDraftCell.h"

#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"

#include <cmath>

KRDraftCell::KRDraftCell() : ui::TableViewCell(ui::TableViewCellStyle::Value1, kIdentifier) {}

KRDraftCell::Ptr KRDraftCell::create() {
  auto cell = std::make_shared<KRDraftCell>();
  cell->build();
  return cell;
}

void KRDraftCell::build() {
  setBackgroundColor(ui::Color::white());
  contentView()->setBackgroundColor(ui::Color::white());
  setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  contentLabel_ = std::make_shared<ui::Label>();
  contentLabel_->setFont(ui::Font::systemFontOfSize(15));
  contentLabel_->setNumberOfLines(2);
  contentLabel_->setBackgroundColor(ui::Color::clear());
  timeLabel_ = std::make_shared<ui::Label>();
  timeLabel_->setTextAlignment(ui::TextAlignment::Right);
  timeLabel_->setFont(ui::Font::systemFontOfSize(10));
  timeLabel_->setTextColor(ui::Color::lightGray());
  timeLabel_->setBackgroundColor(ui::Color::clear());
  iconImageView_ = std::make_shared<ui::ImageView>();
  contentView()->addSubview(contentLabel_);
  contentView()->addSubview(timeLabel_);
  contentView()->addSubview(iconImageView_);
}

void KRDraftCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().size.width;
  iconImageView_->setFrame({20, 44, 12, 12});
  contentLabel_->setFrame({20, 5, w - 40, 40});
  // The stamp's box is as high as its font's line, on the icon's middle.
  const double timeHeight = std::ceil(timeLabel_->font().lineHeight());
  // The icon spans 44 to 56, so its middle is 50: a line height of 12 gives a top of 44 too. With
  // a width of 320 the box runs from 160 to 310.
  timeLabel_->setFrame({w - 160, 50 - timeHeight / 2, 150, timeHeight});
}

void KRDraftCell::setDraft(const KRDraft& draft) {
  note_ = KRRestNote::initWithDraft(draft);
  QString content;
  QString icon;
  if (note_) {
    const QJsonValue t = note_->text();
    // A text that is not a JSON string counts as empty, so a media draft then shows its bracketed
    // kind instead.
    const QString text = t.isString() ? t.toString() : QString();
    switch (fnd::integerValueOf(note_->resource_type())) {
      case KRNoteResourceTypeText:
        content = text;
        icon = QStringLiteral("kMessageTextIcon");
        break;
      case KRNoteResourceTypeAudio:
        content = text.isEmpty() ? QStringLiteral("[音频]") : text;
        icon = QStringLiteral("kMessageAudioIcon");
        break;
      case KRNoteResourceTypeImage:
      case KRNoteResourceTypeMultiImage:
        content = text.isEmpty() ? QStringLiteral("[图片]") : text;
        icon = QStringLiteral("kMessageImageIcon");
        break;
      case KRNoteResourceTypeVideo:
        content = text.isEmpty() ? QStringLiteral("[视频]") : text;
        icon = QStringLiteral("kMessageVideoIcon");
        break;
      default:
        break;
    }
  }
  // Both strings are still empty for a missing note or another type; setting them anyway clears
  // what a reused cell showed before.
  contentLabel_->setText(content);
  iconImageView_->setImage(icon.isEmpty() ? nullptr : KRSkinManager::shareInstance()->imageWithKey(icon));
  const QJsonValue stamp = draft.create_timestamp();
  timeLabel_->setText(stamp.isDouble()
                          ? Tools::translateTimestampToExplicitTime(fnd::integerValueOf(stamp)).value_or(QString())
                          : QString());
  setNeedsLayout();
}
