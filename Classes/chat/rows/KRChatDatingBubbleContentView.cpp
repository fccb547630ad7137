/*
 * Fills and lays out the fields of a date invitation. setModel turns the message's invitation into
 * label texts and one common text colour, then asks for layout, since the height of the place
 * depends on its text. layoutSubviews stacks the rows from the top and lets only the place grow,
 * within the room that the remark and the footer leave. The round marks take their position from
 * the rows, so the rows are placed first.
 */
#include "Classes/chat/rows/KRChatDatingBubbleContentView.h"

#include "Classes/chat/rows/MessageModelManager.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/TimeZone.h"

#include <QJsonValue>

namespace {

constexpr double kSpotSide = 6;
constexpr double kTextX = 24;
constexpr double kRowHeight = 20;
const ui::Color kMarkColor = ui::Color::fromHex(0xD8D8D8);

std::shared_ptr<ui::Label> makeLabel(double size) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(ui::Font::systemFontOfSize(size));
  label->setBackgroundColor(ui::Color::clear());
  return label;
}

// Accepts a field sent as text or as a number. Numbers are written without decimals or exponent,
// so 1234567 does not become 1.23457e+06; other kinds give an empty text.
QString textOf(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toDouble(), 'f', 0);
  return {};
}

}  // namespace

KRChatDatingBubbleContentView::Ptr KRChatDatingBubbleContentView::create() {
  Ptr view(new KRChatDatingBubbleContentView());
  view->build();
  return view;
}

void KRChatDatingBubbleContentView::build() {
  setBackgroundColor(ui::Color::clear());
  themeLabel_ = makeLabel(15);
  timeLabel_ = makeLabel(13);
  placeLabel_ = makeLabel(13);
  placeLabel_->setNumberOfLines(0);
  contentLabel_ = makeLabel(13);
  for (auto& spot : spots_) {
    spot = std::make_shared<ui::View>(ui::Rect{0, 0, kSpotSide, kSpotSide});
    spot->setBackgroundColor(kMarkColor);
    spot->layer()->setCornerRadius(kSpotSide / 2);
    addSubview(spot);
  }
  lineView_ = std::make_shared<ui::View>();
  lineView_->setBackgroundColor(kMarkColor);
  addSubview(lineView_);
  for (const auto& label : {themeLabel_, timeLabel_, placeLabel_, contentLabel_}) addSubview(label);
}

void KRChatDatingBubbleContentView::layoutSubviews() {
  const ui::Rect b = bounds();
  // Clamped because a view without a size yet would give a negative width.
  const double textWidth = std::max(0.0, b.width() - kTextX - 12);
  // The theme starts below the scallops of the bubble's wave picture, which reach into this view.
  const double themeTop = kWavesDepth + 2;
  // The 15-point theme needs a little more than a row: its box takes its line's height on the row's middle.
  const double themeHeight = std::max(kRowHeight, std::ceil(themeLabel_->font().lineHeight()));
  // With a line height of 22 the box runs from 21 to 43, centred on 32 like the 20-point row that
  // starts at 22.
  themeLabel_->setFrame(
      {12, themeTop + (kRowHeight - themeHeight) / 2, std::max(0.0, b.width() - 24), themeHeight});
  lineView_->setFrame({12, themeTop + kRowHeight + 4, std::max(0.0, b.width() - 24), 0.5});
  const double timeTop = themeTop + kRowHeight + 8;
  timeLabel_->setFrame({kTextX, timeTop, textWidth, kRowHeight});
  // Two rows are set aside for time and remark. In a view 170 high, timeTop is 50 and 170 - 40 -
  // 50 - 40 leaves 40 points for the place.
  const double placeRoom = std::max(kRowHeight, b.height() - kFooterHeight - timeTop - 2 * kRowHeight);
  placeLabel_->setPreferredMaxLayoutWidth(textWidth);
  // The huge height lets the label report what its wrapped text wants; the result is at least one
  // row and at most the room, which keeps the remark above the footer.
  const double placeHeight =
      std::min(placeRoom, std::max(kRowHeight, placeLabel_->sizeThatFits({textWidth, 1e6}).height));
  placeLabel_->setFrame({kTextX, timeTop + kRowHeight, textWidth, placeHeight});
  contentLabel_->setFrame({kTextX, placeLabel_->frame().maxY(), textWidth, kRowHeight});
  const std::shared_ptr<ui::Label> rows[] = {timeLabel_, placeLabel_, contentLabel_};
  for (int i = 0; i < 3; ++i) {
    // The mark is centred on the first 20 points of its row, so it stays at the top of a place
    // that wraps.
    spots_[i]->setFrame({12, rows[i]->frame().minY() + (kRowHeight - kSpotSide) / 2, kSpotSide, kSpotSide});
  }
}

void KRChatDatingBubbleContentView::setModel(const std::shared_ptr<MessageModel>& model) {
  const auto dating = model ? model->dating() : nullptr;
  contentLabel_->setText(dating ? textOf(dating->remark()) : QString());
  themeLabel_->setText(dating ? dating->translateTheme() : QString());
  placeLabel_->setText(dating ? textOf(dating->address()) : QString());
  QString time;
  // A time that yields no number leaves the label empty instead of showing a made-up date.
  if (const auto seconds = dating ? MessageModelManager::numberOf(dating->dating_time()) : std::nullopt) {
    fnd::DateFormatter formatter(QStringLiteral("yyyy.M.d HH:mm"));
    formatter.setTimeZone(fnd::TimeZone::current());
    time = formatter.stringFromDate(fnd::Date(double(*seconds)));
  }
  timeLabel_->setText(time);
  const bool grey = dating && isSettledWithoutDate(dating->status());
  for (const auto& label : {themeLabel_, timeLabel_, placeLabel_, contentLabel_}) {
    // Both colours are set explicitly, so a view that showed a settled invitation turns black
    // again for the next one.
    label->setTextColor(grey ? ui::Color::lightGray() : ui::Color::black());
  }
  setNeedsLayout();
}
