/*
 * Shows one feedback message as a table row: a centred time, a white bubble, and either text or a
 * picture over it. The cell is constructed first and buildParts then adds the subviews once. On
 * each layout pass the picture's hidden flag picks the picture or the text arrangement, and right_
 * mirrors the frames to the other edge. For a picture row contentLabel_ holds the link that
 * pictureTouched opens.
 */
#include "Classes/settings/KRFeedbackCell.h"

#include "Classes/shell/helpers/UIView+Extension.h"
#include "Libraries/KRPhotoBrowser/KRBrowserPhoto.h"
#include "Libraries/KRPhotoBrowser/KRPhotoBrowser.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <QUrl>

#include <limits>

namespace {

// The bubble is drawn here rather than from a stretched picture: white, rounded, with a faint edge.
constexpr double kBubbleRadius = 8;
constexpr unsigned kBubbleEdge = 0xDDDDDD;

}  // namespace

// right_ has no setter, so a recycled cell stays on its side; left and right rows need reuse
// identifiers of their own.
KRFeedbackCell::KRFeedbackCell(bool right, const QString& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Subtitle, reuseIdentifier), right_(right) {}

// Runs from create after make_shared, not from the constructor, because sharedView below needs a
// shared_ptr that already owns the cell.
void KRFeedbackCell::buildParts() {
  setBackgroundColor(ui::Color::clear());
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);

  timestampLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 12, frame().width(), 18));
  timestampLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  timestampLabel_->setTextAlignment(ui::TextAlignment::Center);
  timestampLabel_->setFont(ui::Font::systemFontOfSize(12));
  timestampLabel_->setTextColor(ui::Color::colorWithWhite(0.4));
  timestampLabel_->setBackgroundColor(ui::Color::clear());
  contentView()->addSubview(timestampLabel_);

  messageBackgroundView_ = std::make_shared<ui::View>(ui::Rect());
  messageBackgroundView_->setBackgroundColor(ui::Color::white());
  messageBackgroundView_->layer()->setCornerRadius(kBubbleRadius);
  messageBackgroundView_->layer()->setBorderWidth(0.5);
  messageBackgroundView_->layer()->setBorderColor(ui::Color::fromHex(kBubbleEdge));
  contentView()->addSubview(messageBackgroundView_);

  picture_ = std::make_shared<ui::ImageView>(ui::Rect());
  picture_->setBackgroundColor(ui::Color::clear());
  picture_->setUserInteractionEnabled(true);
  picture_->setContentMode(ui::ContentMode::ScaleAspectFill);
  picture_->setClipsToBounds(true);
  // The photo browser keeps the picture as the view it opens from, which can outlive this cell.
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(std::static_pointer_cast<KRFeedbackCell>(sharedView()), &KRFeedbackCell::pictureTouched);
  picture_->addGestureRecognizer(tap);
  contentView()->addSubview(picture_);

  contentLabel_ = std::make_shared<ui::Label>(ui::Rect());
  contentLabel_->setFont(ui::Font::systemFontOfSize(14));
  contentLabel_->setTextColor(ui::Color::black());
  contentLabel_->setTextAlignment(ui::TextAlignment::Left);
  contentLabel_->setLineBreakMode(ui::LineBreakMode::WordWrap);
  contentLabel_->setNumberOfLines(0);
  contentLabel_->setBackgroundColor(ui::Color::clear());
  contentView()->addSubview(contentLabel_);
}

void KRFeedbackCell::setNeedDrawLine(bool draw) {
  needDrawLine_ = draw;
  setNeedsDisplay();
}

// The font size has to match contentLabel_'s, since layoutSubviews sizes the bubble from this
// measure. Width is capped at 226 and height is left open, so long text grows downwards.
ui::Size KRFeedbackCell::textSize(const QString& text) {
  return ui::StringDrawing::sizeWithFont(text, ui::Font::systemFontOfSize(14),
                                         ui::Size(kTextWidth, std::numeric_limits<double>::max()));
}

void KRFeedbackCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The bubble sits under the text, the picture over the bubble.
  contentView()->bringSubviewToFront(picture_);
  contentView()->bringSubviewToFront(contentLabel_);
  const double w = bounds().width();
  // The cell's own width, whatever it was made at: grown along with a wider content view, the label ran past the
  // screen's edge and cut the time.
  timestampLabel_->setFrame(ui::Rect(0, 12, w, 18));
  // On a 320-point row the right form puts the picture at x 140 to 300 inside a bubble from 130 to
  // 310; the left form uses 20 to 180 inside 10 to 190.
  if (!picture_->isHidden()) {
    picture_->setFrame(ui::Rect(right_ ? w - 180 : 20, 50, kPictureSide, kPictureSide));
    messageBackgroundView_->setFrame(ui::Rect(right_ ? w - 190 : 10, 30, 180, 190));
    return;
  }
  const ui::Size size = textSize(contentLabel_->text());
  if (right_) {
    // The label is 226 wide whatever the text and may run past the edge, but its left-aligned text
    // fills only size.width. With w 320 and text 100 wide, the text spans 200 to 300 and the
    // bubble 192 to 308, 8 points of margin on each side.
    contentLabel_->setFrame(ui::Rect(w - size.width - 20, 40, kTextWidth, size.height + 6));
    messageBackgroundView_->setFrame(ui::Rect(w - size.width - 28, 30, size.width + 16, size.height + 18));
  } else {
    contentLabel_->setFrame(ui::Rect(18, 40, kTextWidth, size.height));
    messageBackgroundView_->setFrame(ui::Rect(10, 28, size.width + 16, size.height + 18));
  }
}

void KRFeedbackCell::drawRect(const ui::Rect& rect) {
  ui::TableViewCell::drawRect(rect);
  if (!needDrawLine_) return;
  auto* context = ui::DrawingContext::current();
  if (!context) return;
  const double w = bounds().width();
  // Two lines leave a 120-point gap for the time: at w 320 they run from 0 to 100 and from 320
  // back to 220, level with the middle of the time label (12 + 18 / 2 = 21).
  const double side = (w - kTimestampGap) / 2;
  context->saveGState();
  context->setStrokeColor(ui::Color(0, 0, 0, 0.1));
  context->setLineWidth(1);
  context->strokeLineSegments({ui::Point(0, kLineY), ui::Point(side, kLineY), ui::Point(w, kLineY),
                               ui::Point(w - side, kLineY)});
  context->restoreGState();
}

void KRFeedbackCell::pictureTouched() {
  const QUrl url(contentLabel_->text());
  if (!url.isValid()) return;
  const auto screen = UIView_Extension::viewController(*this);
  if (!screen) return;
  auto browser = KRPhotoBrowser::create({KRBrowserPhoto::photoWithURL(url)}, KRPhotoBrowserModeView, {picture_});
  browser->displayCounterLabel = true;
  screen->presentViewController(browser, true);
}
