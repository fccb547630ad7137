/*
 * Keeps a row of equal-width segments, draws them and turns a finished touch into a selection.
 * Inserting or removing segments shifts selected_ so that it still names the same segment, or none
 * once that segment is gone. A touch ends in didEndTracking, which finds the segment by position,
 * stores it and sends value-changed; changes made through the setters send nothing. drawRect and
 * drawnTexts both lay out titles through cellOfSegment and titleOfSegment, so reported and painted
 * text share one geometry.
 */
#include "Platform/UI/Controls/SegmentedControl.h"

#include "Platform/UI/Drawing/BezierPath.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Text/TextLayout.h"
#include "Platform/UI/Views/ChangeValue.h"

#include <algorithm>
#include <cmath>

namespace ui {

SegmentedControl::SegmentedControl() : Control(Rect{0, 0, 0, 29}) { setOpaque(false); }

SegmentedControl::SegmentedControl(const QStringList& items) : SegmentedControl() {
  for (const QString& t : items) {
    segments_.push_back({t, nullptr, true});
  }
  // Measured only once the segments are in, since the width depends on their count and titles; an
  // empty list gives width 0.
  setFrame({0, 0, sizeThatFits({}).width, 29});
}

void SegmentedControl::insertSegmentWithTitle(const QString& title, int index) {
  // An index past either end inserts at that end: in a row of four, -3 becomes 0 and 9 becomes 4.
  index = std::clamp(index, 0, numberOfSegments());
  segments_.insert(segments_.begin() + index, {title, nullptr, true});
  // An insert at or before the selected segment pushes it right: with 2 selected, inserting at 2
  // makes it 3. With none selected, -1 is below any clamped index and stays.
  if (selected_ >= index) {
    ++selected_;
  }
  setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithImage(Image::Ptr image, int index) {
  index = std::clamp(index, 0, numberOfSegments());
  segments_.insert(segments_.begin() + index, {QString(), std::move(image), true});
  if (selected_ >= index) {
    ++selected_;
  }
  setNeedsDisplay();
}

void SegmentedControl::removeSegmentAtIndex(int index) {
  if (index < 0 || index >= numberOfSegments()) {
    return;
  }
  segments_.erase(segments_.begin() + index);
  // Removing the selected segment leaves none selected. Removing one to its left lowers the index,
  // so 3 becomes 2 and still names the same segment.
  if (selected_ == index) {
    selected_ = kNoSegment;
  } else if (selected_ > index) {
    --selected_;
  }
  setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
  segments_.clear();
  selected_ = kNoSegment;
  setNeedsDisplay();
}

void SegmentedControl::setTitle(const QString& title, int segment) {
  if (segment >= 0 && segment < numberOfSegments()) {
    // The whole segment is replaced, so a title drops the image it had; only the enabled flag is
    // carried over.
    segments_[std::size_t(segment)] = {title, nullptr, segments_[std::size_t(segment)].enabled};
    setNeedsDisplay();
  }
}

QString SegmentedControl::titleForSegmentAtIndex(int segment) const {
  return segment >= 0 && segment < numberOfSegments() ? segments_[std::size_t(segment)].title : QString();
}

void SegmentedControl::setImage(Image::Ptr image, int segment) {
  if (segment >= 0 && segment < numberOfSegments()) {
    segments_[std::size_t(segment)] = {QString(), std::move(image), segments_[std::size_t(segment)].enabled};
    setNeedsDisplay();
  }
}

Image::Ptr SegmentedControl::imageForSegmentAtIndex(int segment) const {
  return segment >= 0 && segment < numberOfSegments() ? segments_[std::size_t(segment)].image : nullptr;
}

void SegmentedControl::setEnabled(bool enabled, int segment) {
  if (segment >= 0 && segment < numberOfSegments()) {
    segments_[std::size_t(segment)].enabled = enabled;
    setNeedsDisplay();
  }
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int segment) const {
  return segment >= 0 && segment < numberOfSegments() && segments_[std::size_t(segment)].enabled;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  // An index outside the row is turned into kNoSegment before the comparison, so clearing an empty
  // selection again asks for no redraw.
  if (!changeValue(selected_, index >= 0 && index < numberOfSegments() ? index : kNoSegment)) {
    return;
  }
  setNeedsDisplay();
}

void SegmentedControl::setFont(const Font& font) {
  if (!changeValue(font_, font)) {
    return;
  }
  setNeedsDisplay();
}

int SegmentedControl::segmentAtPoint(const Point& p) const {
  const Rect& b = bounds();
  // An empty row or a zero width has to leave here, before the divisions below.
  if (segments_.empty() || b.size.width <= 0 || !b.contains(p)) {
    return kNoSegment;
  }
  const double w = b.size.width / double(segments_.size());
  // With bounds 300 wide and three segments, w is 100 and an offset of 250 gives 2. The clamp
  // covers a quotient that reaches the count at the right edge. A disabled segment is returned
  // too; didEndTracking rejects it.
  return std::clamp(int((p.x - b.origin.x) / w), 0, numberOfSegments() - 1);
}

Size SegmentedControl::sizeThatFits(const Size&) const {
  double widest = 0;
  for (const Segment& s : segments_) {
    const double w = s.image ? s.image->size().width : StringDrawing::sizeWithFont(s.title, font_).width;
    widest = std::max(widest, w);
  }
  // Each segment gets the width of the widest plus 20 points, part of which is the 8 points of
  // padding in titleOfSegment. A widest title of 42.3 in three segments gives 62.3 * 3 = 186.9,
  // rounded up to 187.
  return {std::ceil((widest + 20) * double(segments_.size())), 29};
}

void SegmentedControl::didEndTracking(const Point& p, bool inside) {
  const int segment = segmentAtPoint(p);
  // The kNoSegment test must come before the lookup, as -1 is no valid index into segments_.
  if (!inside || segment == kNoSegment || !segments_[std::size_t(segment)].enabled) {
    return;
  }
  if (momentary_) {
    // A momentary control reports the segment, then shows none selected.
    selected_ = segment;
    // The index is reset only after this call, so that a handler run by it can read the touched
    // segment.
    sendActionsForControlEvents(ControlEventValueChanged);
    selected_ = kNoSegment;
    setNeedsDisplay();
    return;
  }
  // Touching the selected segment again sends nothing, while the momentary branch above reports
  // each touch.
  if (segment != selected_) {
    selected_ = segment;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
  }
}

Rect SegmentedControl::cellOfSegment(int segment) const {
  // The half-point inset keeps the 1-point outline, which is centred on this edge, inside the
  // bounds. Bounds 301 wide with three segments give cells 100 wide at 0.5, 100.5 and 200.5. The
  // index is not checked, and the list must not be empty.
  const Rect frame = bounds().insetBy(0.5, 0.5);
  const double w = frame.size.width / double(segments_.size());
  return {frame.origin.x + w * segment, frame.origin.y, w, frame.size.height};
}

DrawnText SegmentedControl::titleOfSegment(int segment, const Color& color) const {
  const Rect cell = cellOfSegment(segment);
  TextLayout::Options o;
  o.maxWidth = cell.size.width - 8;
  o.maxLines = 1;
  o.lineBreakMode = LineBreakMode::TruncatingTail;
  o.alignment = TextAlignment::Center;
  o.defaultColor = color;
  TextLayout layout(segments_[std::size_t(segment)].title, font_, o);
  const Rect box{cell.origin.x + 4, cell.midY() - layout.size().height / 2, cell.size.width - 8,
                 layout.size().height};
  return {std::move(layout), box, box};
}

std::vector<DrawnText> SegmentedControl::drawnTexts() {
  std::vector<DrawnText> texts;
  for (int i = 0; i < numberOfSegments(); ++i) {
    // Segments with an image have no text to report, so the result can be shorter than the row and
    // its positions are not segment indexes.
    if (!segments_[std::size_t(i)].image) {
      texts.push_back(titleOfSegment(i, tintColor()));
    }
  }
  return texts;
}

namespace {
// The selected segment is the tint with its title cut out of it: the title shows whatever lies under the control, so
// it reads on a tint of any colour (white on a coloured bar).
void drawCutOut(DrawingContext& ctx, const Rect& cell, const Color& tint, const DrawnText& title) {
  const double scale = ctx.deviceScale();
  // The bitmap is sized in device pixels to stay sharp: a cell of 100 by 28 points at scale 2
  // needs 200 by 56. Cutting out of a separate bitmap leaves what is already painted under the
  // control untouched.
  QImage cut = ImageContext::makeBitmap(int(std::ceil(cell.width() * scale)), int(std::ceil(cell.height() * scale)), false);
  if (cut.isNull()) {
    return;
  }
  {
    QPainter p(&cut);
    p.setRenderHints(ctx.painter().renderHints());
    p.scale(scale, scale);
    // Moves the cell's corner to the bitmap's origin, so the title can be drawn at its usual place
    // in the control.
    p.translate(-cell.origin.x, -cell.origin.y);
    DrawingContext cc(p, scale);
    cc.setFillColor(tint);
    cc.fillRect(cell);
    // Destination-out removes tint by the title's alpha and ignores its colour. A disabled title
    // at alpha 0.4 leaves 60% of the tint in its letters.
    cc.setBlendMode(BlendMode::DestinationOut);
    title.draw(cc);
  }
  ctx.painter().drawImage(cell.toQt(), cut);
}
}  // namespace

void SegmentedControl::drawRect(const Rect&) {
  DrawingContext* ctx = DrawingContext::current();
  if (segments_.empty()) {
    return;
  }
  const Color tint = tintColor();
  const Rect frame = bounds().insetBy(0.5, 0.5);
  ctx->saveGState();
  if (!isEnabled()) {
    ctx->setAlpha(0.5);
  }
  const BezierPath outline = BezierPath::bezierPathWithRoundedRect(frame, 4);
  // This inner state holds the clip, so it can be lifted before the outline is stroked; clipped to
  // its own path, the stroke would lose its outer half.
  ctx->saveGState();
  ctx->addPath(outline);
  ctx->clip();
  for (int i = 0; i < numberOfSegments(); ++i) {
    const Segment& s = segments_[std::size_t(i)];
    const Rect cell = cellOfSegment(i);
    const bool selected = i == selected_ && !momentary_;
    // The early continue also skips the separator, which has the same tint that fills this cell.
    if (selected && !s.image) {
      drawCutOut(*ctx, cell, tint, titleOfSegment(i, s.enabled ? Color::black() : Color::black().withAlphaComponent(0.4)));
      continue;
    }
    if (selected) {
      ctx->setFillColor(tint);
      ctx->fillRect(cell);
    }
    Color fg = selected ? Color::white() : tint;
    if (!s.enabled) {
      fg = fg.withAlphaComponent(0.4);
    }
    if (s.image) {
      const Size is = s.image->size();
      s.image->imageWithTintColor(fg)->drawInRect(
          {cell.midX() - is.width / 2, cell.midY() - is.height / 2, is.width, is.height});
    } else {
      titleOfSegment(i, fg).draw(*ctx);
    }
    if (i > 0) {
      ctx->setFillColor(tint);
      // The separator straddles the cell's left edge: for a cell starting at 100.5 it covers 100
      // to 101. The first segment needs none, as the outline is there.
      ctx->fillRect({cell.origin.x - 0.5, cell.origin.y, 1, cell.size.height});
    }
  }
  ctx->restoreGState();
  ctx->setStrokeColor(tint);
  ctx->setLineWidth(1);
  ctx->addPath(outline);
  ctx->strokePath();
  ctx->restoreGState();
}

}  // namespace ui
