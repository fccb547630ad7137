#include "Platform/UI/Input/PickerView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/ChangeValue.h"
#include "Platform/UI/Views/FrameScheduler.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double kGlideDuration = 0.25;
constexpr double kLongestGlide = 1.0;

double easeOut(double t) { return 1 - std::pow(1 - t, 3); }

}  // namespace

PickerView::PickerView(const Rect& frame)
    : View(Rect(frame.origin, Size(frame.width(), frame.height() > 0 ? frame.height() : DefaultHeight))) {
  setBackgroundColor(std::nullopt);
  setOpaque(false);
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  loaded_ = false;
  setNeedsDisplay();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  setNeedsDisplay();
}

void PickerView::setFont(const Font& font) {
  if (!changeValue(font_, font)) {
    return;
  }
  setNeedsDisplay();
}

void PickerView::load() {
  if (loaded_) {
    return;
  }
  loaded_ = true;
  auto ds = dataSource_.lock();
  const int n = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
  rows_.assign(static_cast<std::size_t>(n), 0);
  selected_.resize(static_cast<std::size_t>(n), 0);
  glides_.resize(static_cast<std::size_t>(n));
  wheelRest_.resize(static_cast<std::size_t>(n), 0);
  if (spinning_ >= n) {
    spinning_ = -1;
  }
  for (int c = 0; c < n; ++c) {
    rows_[static_cast<std::size_t>(c)] = std::max(0, ds->numberOfRowsInComponent(*this, c));
    auto& sel = selected_[static_cast<std::size_t>(c)];
    sel = std::clamp(sel, 0, std::max(0, rows_[static_cast<std::size_t>(c)] - 1));
  }
}

int PickerView::numberOfComponents() {
  load();
  return static_cast<int>(rows_.size());
}

int PickerView::numberOfRowsInComponent(int component) {
  load();
  return component >= 0 && component < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(component)] : 0;
}

double PickerView::rowSizeForComponentHeight(int component) {
  auto d = delegate();
  const double h = d ? d->rowHeightForComponent(*this, component) : 0;
  return h > 0 ? h : DefaultRowHeight;
}

void PickerView::reloadAllComponents() {
  loaded_ = false;
  load();
  setNeedsDisplay();
}

void PickerView::reloadComponent(int component) {
  load();
  auto ds = dataSource_.lock();
  if (!ds || component < 0 || component >= static_cast<int>(rows_.size())) {
    return;
  }
  const auto c = static_cast<std::size_t>(component);
  rows_[c] = std::max(0, ds->numberOfRowsInComponent(*this, component));
  selected_[c] = std::clamp(selected_[c], 0, std::max(0, rows_[c] - 1));
  setNeedsDisplay();
}

int PickerView::selectedRowInComponent(int component) {
  load();
  if (component < 0 || component >= static_cast<int>(rows_.size()) || rows_[static_cast<std::size_t>(component)] == 0) {
    return -1;
  }
  if (telling_ == 0) {
    settleComponent(component);
  }
  // The delegate may have reloaded the wheels on hearing of the stop.
  if (component >= static_cast<int>(rows_.size()) || rows_[static_cast<std::size_t>(component)] == 0) {
    return -1;
  }
  return selected_[static_cast<std::size_t>(component)];
}

void PickerView::selectRow(int row, int component, bool animated) {
  load();
  if (component < 0 || component >= static_cast<int>(rows_.size())) {
    return;
  }
  const auto c = static_cast<std::size_t>(component);
  const int to = std::clamp(row, 0, std::max(0, rows_[c] - 1));
  // The same row again (an owner showing its value anew) leaves a turn under way alone.
  if (to == selected_[c]) {
    return;
  }
  dropTurn(component);
  selected_[c] = to;
  setNeedsDisplay();
}

void PickerView::spinToRow(int row, int component) {
  load();
  if (component < 0 || component >= static_cast<int>(rows_.size()) || rows_[static_cast<std::size_t>(component)] == 0) {
    return;
  }
  dropTurn(component);
  take(component, row);
}

void PickerView::take(int component, int row) {
  if (component < 0 || component >= static_cast<int>(rows_.size()) || rows_[static_cast<std::size_t>(component)] == 0) {
    return;
  }
  const auto c = static_cast<std::size_t>(component);
  const int before = selected_[c];
  selected_[c] = std::clamp(row, 0, rows_[c] - 1);
  setNeedsDisplay();
  if (selected_[c] != before) {
    if (auto d = delegate()) {
      ++telling_;
      d->didSelectRow(*this, selected_[c], component);
      --telling_;
    }
  }
}

int PickerView::shownRowInComponent(int component) {
  load();
  if (component < 0 || component >= static_cast<int>(rows_.size()) || rows_[static_cast<std::size_t>(component)] == 0) {
    return -1;
  }
  const auto c = static_cast<std::size_t>(component);
  const int steps = static_cast<int>(std::lround(shownShift(component) / rowSizeForComponentHeight(component)));
  return std::clamp(selected_[c] + steps, 0, rows_[c] - 1);
}

bool PickerView::isTurning(int component) const {
  return component >= 0 && (component == spinning_ ||
                            (component < static_cast<int>(glides_.size()) && glides_[static_cast<std::size_t>(component)].on));
}

Rect PickerView::rectForComponent(int component) {
  load();
  const int n = static_cast<int>(rows_.size());
  if (component < 0 || component >= n) {
    return {};
  }
  auto d = delegate();
  const double total = bounds().width();
  std::vector<double> widths(static_cast<std::size_t>(n));
  double fixed = 0;
  int flexible = 0;
  for (int c = 0; c < n; ++c) {
    const double w = d ? d->widthForComponent(*this, c) : 0;
    widths[static_cast<std::size_t>(c)] = w;
    if (w > 0) {
      fixed += w;
    } else {
      ++flexible;
    }
  }
  const double share = flexible > 0 ? std::max(0.0, total - fixed) / flexible : 0;
  double x = fixed < total && flexible == 0 ? (total - fixed) / 2 : 0;
  for (int c = 0; c < component; ++c) {
    x += widths[static_cast<std::size_t>(c)] > 0 ? widths[static_cast<std::size_t>(c)] : share;
  }
  const double w =
      widths[static_cast<std::size_t>(component)] > 0 ? widths[static_cast<std::size_t>(component)] : share;
  return {x, 0, w, bounds().height()};
}

std::vector<DrawnText> PickerView::rowTitles(bool wholeRowsOnly) {
  std::vector<DrawnText> titles;
  load();
  auto d = delegate();
  if (!d) {
    return titles;
  }
  const Rect b = bounds();
  for (int c = 0; c < static_cast<int>(rows_.size()); ++c) {
    const Rect area = rectForComponent(c);
    const double rh = rowSizeForComponentHeight(c);
    const double shift = wheelShift(c);
    // The row drawn nearest the band takes the selected look while the wheel turns.
    const int sel = selected_[static_cast<std::size_t>(c)] + static_cast<int>(std::lround(shift / rh));
    const double middle = b.midY() - rh / 2 - (shift - (sel - selected_[static_cast<std::size_t>(c)]) * rh);
    const int reach = static_cast<int>(b.height() / rh / 2) + 2;
    for (int r = std::max(0, sel - reach); r < std::min(rows_[static_cast<std::size_t>(c)], sel + reach + 1); ++r) {
      const double top = middle + (r - sel) * rh;
      if (wholeRowsOnly && (top < b.minY() || top + rh > b.maxY())) {
        continue;
      }
      const Color colour = r == sel ? Color::black() : Color::colorWithWhite(0.6);
      titles.push_back(DrawnText::inRect(
          d->titleForRow(*this, r, c),
          {area.minX() + 4, top + (rh - font_.lineHeight()) / 2, area.width() - 8, font_.lineHeight()}, font_, colour,
          LineBreakMode::TruncatingTail, TextAlignment::Center));
    }
  }
  return titles;
}

std::vector<DrawnText> PickerView::drawnTexts() { return rowTitles(true); }

int PickerView::componentAtPoint(const Point& point) {
  const int n = numberOfComponents();
  for (int c = 0; c < n; ++c) {
    const Rect r = rectForComponent(c);
    if (point.x >= r.minX() && point.x < r.maxX()) {
      return c;
    }
  }
  return -1;
}

double PickerView::glideShift(int component) {
  if (component < 0 || component >= static_cast<int>(glides_.size()) ||
      component >= static_cast<int>(selected_.size())) {
    return 0;
  }
  const auto c = static_cast<std::size_t>(component);
  const Glide& g = glides_[c];
  if (!g.on) {
    return 0;
  }
  return (glidePosition(g) - selected_[c]) * rowSizeForComponentHeight(component);
}

double PickerView::glidePosition(const Glide& g) const {
  const double t = g.duration > 0 ? std::clamp((fnd::Clock::now() - g.start) / g.duration, 0.0, 1.0) : 1.0;
  // Past its end and not yet taken, the turn shows its row in the band.
  return g.to + (g.from - g.to) * (1 - easeOut(t));
}

double PickerView::shownShift(int component) {
  load();
  if (component == spinning_) {
    return dragShift_;
  }
  if (component < 0 || component >= static_cast<int>(glides_.size())) {
    return 0;
  }
  const Glide& g = glides_[static_cast<std::size_t>(component)];
  // The clock runs on between frames: a tap handled a frame or two after the last one drawn would otherwise
  // stop a fast wheel rows past what the screen showed.
  if (g.on && g.drawn) {
    return (g.drawnAt - selected_[static_cast<std::size_t>(component)]) * rowSizeForComponentHeight(component);
  }
  return glideShift(component);
}

double PickerView::wheelShift(int component) {
  load();
  return component == spinning_ ? dragShift_ : glideShift(component);
}

const std::shared_ptr<PanGestureRecognizer>& PickerView::panGestureRecognizer() {
  if (!pan_) {
    std::weak_ptr<View> weak = sharedView();
    pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
      if (auto self = std::static_pointer_cast<PickerView>(weak.lock())) {
        self->panned(static_cast<PanGestureRecognizer&>(recognizer));
      }
    });
    pan_->setMaximumNumberOfTouches(1);
    addGestureRecognizer(pan_);
  }
  return pan_;
}

const std::shared_ptr<TapGestureRecognizer>& PickerView::tapGestureRecognizer() {
  if (!tap_) {
    std::weak_ptr<View> weak = sharedView();
    tap_ = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& recognizer) {
      if (auto self = std::static_pointer_cast<PickerView>(weak.lock())) {
        self->tapped(recognizer);
      }
    });
    addGestureRecognizer(tap_);
  }
  return tap_;
}

void PickerView::didMoveToWindow() {
  if (window()) {
    (void)panGestureRecognizer();
    (void)tapGestureRecognizer();
  }
}

void PickerView::turnTo(int component, int row, double shownShift, double duration) {
  const auto c = static_cast<std::size_t>(component);
  dropTurn(component);
  const int to = std::clamp(row, 0, std::max(0, rows_[c] - 1));
  if (to == selected_[c] && shownShift == 0) {
    return;
  }
  const double start = fnd::Clock::now();
  const std::uint64_t serial = ++glideSerial_;
  // Taken on the run loop at the glide's end, never while drawing.
  std::weak_ptr<View> weak = sharedView();
  fnd::RunLoop::main().schedule(start + duration, [weak, component, serial] {
    if (auto self = std::static_pointer_cast<PickerView>(weak.lock())) {
      self->glideEnded(component, serial);
    }
  });
  glides_[c] = {true, selected_[c] + shownShift / rowSizeForComponentHeight(component), to, start, duration, serial};
  setNeedsDisplay();
}

void PickerView::glideEnded(int component, std::uint64_t serial) {
  if (component < 0 || component >= static_cast<int>(glides_.size())) {
    return;
  }
  Glide& g = glides_[static_cast<std::size_t>(component)];
  if (!g.on || g.serial != serial) {
    return;
  }
  const int row = g.to;
  g = {};
  take(component, row);
}

void PickerView::dropTurn(int component) {
  if (component == spinning_) {
    spinning_ = -1;
    dragShift_ = 0;
  }
  if (component < 0 || component >= static_cast<int>(glides_.size())) {
    return;
  }
  Glide& g = glides_[static_cast<std::size_t>(component)];
  if (g.on) {
    g = {};
    setNeedsDisplay();
  }
}

void PickerView::settleComponent(int component) {
  load();
  if (!isTurning(component) || component >= static_cast<int>(rows_.size())) {
    return;
  }
  // Stopped before the delegate hears, so a delegate that reads the wheel finds it at rest.
  const int shown = shownRowInComponent(component);
  dropTurn(component);
  take(component, shown);
}

std::vector<QString> PickerView::shownInBand() {
  std::vector<QString> shown;
  auto d = delegate();
  for (int c = 0; c < numberOfComponents(); ++c) {
    const int row = shownRowInComponent(c);
    const QString title = d && row >= 0 ? d->titleForRow(*this, row, c) : QString();
    shown.push_back(title.isEmpty() ? QString::number(row) : title);
  }
  return shown;
}

bool PickerView::settle() {
  load();
  bool turning = false;
  for (int c = 0; c < static_cast<int>(rows_.size()); ++c) {
    turning = turning || isTurning(c);
  }
  if (!turning) {
    return true;
  }
  // Titles, not rows: a wheel its owner centres again on its value shows the same text on another row.
  const std::vector<QString> seen = shownInBand();
  // A delegate told of one wheel may reload the wheels: the count is read anew each time.
  for (int c = 0; c < static_cast<int>(rows_.size()); ++c) {
    settleComponent(c);
  }
  return shownInBand() == seen;
}

void PickerView::panned(PanGestureRecognizer& pan) {
  switch (pan.state()) {
    case GestureRecognizerState::Began: {
      const Point start = convertPointFromView(pan.locationInView(nullptr) - pan.translationInView(nullptr), nullptr);
      const int c = componentAtPoint(start);
      if (c < 0 || numberOfRowsInComponent(c) == 0) {
        spinning_ = -1;
        return;
      }
      // A wheel caught while it glides goes on from where it shows; its value waits for the lift.
      const double carried = shownShift(c);
      dropTurn(c);
      spinning_ = c;
      pan.setTranslation(pan.translationInView(this) - Point{0, carried}, this);
      [[fallthrough]];
    }
    case GestureRecognizerState::Changed: {
      if (spinning_ < 0) {
        return;
      }
      // The rows follow the finger, no further than the first and the last row.
      const auto c = static_cast<std::size_t>(spinning_);
      const double rh = rowSizeForComponentHeight(spinning_);
      const double lo = -selected_[c] * rh;
      const double hi = (rows_[c] - 1 - selected_[c]) * rh;
      dragShift_ = std::clamp(-pan.translationInView(this).y, lo, hi);
      setNeedsDisplay();
      break;
    }
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled:
    case GestureRecognizerState::Failed: {
      if (spinning_ < 0) {
        return;
      }
      const int c = spinning_;
      spinning_ = -1;
      const double rh = rowSizeForComponentHeight(c);
      const double speed = pan.state() == GestureRecognizerState::Ended ? -pan.velocityInView(this).y : 0;
      // A lifted wheel runs on as far as a scroll view's fling would.
      const double reach = dragShift_ + ScrollView::decelerationDistance(speed);
      const int sel = selected_[static_cast<std::size_t>(c)];
      const int row = std::clamp(sel + static_cast<int>(std::lround(reach / rh)), 0, rows_[static_cast<std::size_t>(c)] - 1);
      const double distance = std::abs((row - sel) * rh - dragShift_);
      turnTo(c, row, dragShift_, std::clamp(distance / 400, kGlideDuration, kLongestGlide));
      break;
    }
    default:
      break;
  }
}

void PickerView::tapped(GestureRecognizer& tap) {
  if (tap.state() != GestureRecognizerState::Ended || spinning_ >= 0) {
    return;
  }
  const Point p = tap.locationInView(this);
  const int c = componentAtPoint(p);
  if (c < 0 || numberOfRowsInComponent(c) == 0) {
    return;
  }
  const double rh = rowSizeForComponentHeight(c);
  const double shift = shownShift(c);
  const int steps = static_cast<int>(std::lround((p.y - bounds().midY() + shift) / rh));
  const int row = std::clamp(selected_[static_cast<std::size_t>(c)] + steps, 0, rows_[static_cast<std::size_t>(c)] - 1);
  if (row != selected_[static_cast<std::size_t>(c)] || isTurning(c)) {
    turnTo(c, row, shift, kGlideDuration);
  }
}

bool PickerView::scrollWheel(const Point& location, const Point& delta) {
  const int c = componentAtPoint(location);
  if (c < 0 || numberOfRowsInComponent(c) == 0 || spinning_ >= 0) {
    return c >= 0;
  }
  const auto i = static_cast<std::size_t>(c);
  // A row a notch, whatever the row height.
  wheelRest_[i] += delta.y;
  const int steps = static_cast<int>(wheelRest_[i] / kNotch);
  if (steps == 0) {
    return true;
  }
  wheelRest_[i] -= steps * kNotch;
  // Notches within a glide add up from the row it is heading for.
  const int from = glides_[i].on ? glides_[i].to : selected_[i];
  const int row = std::clamp(from + steps, 0, rows_[i] - 1);
  if (row != from) {
    turnTo(c, row, glideShift(c), kGlideDuration);
  }
  return true;
}

void PickerView::willDraw() {
  // A glide past its end waits in the band for the run loop to take its row.
  for (const Glide& g : glides_) {
    if (g.on && fnd::Clock::now() < g.start + g.duration) {
      FrameScheduler::setNeedsFrameAt(fnd::Clock::now());
      setNeedsDisplay();
    }
  }
}

void PickerView::drawRect(const Rect&) {
  auto* ctx = DrawingContext::current();
  if (!ctx) {
    return;
  }
  for (Glide& g : glides_) {
    if (g.on) {
      g.drawn = true;
      g.drawnAt = glidePosition(g);
    }
  }
  for (const DrawnText& title : rowTitles(false)) {
    title.draw(*ctx);
  }
  const Rect b = bounds();
  if (showsSelectionIndicator_) {
    ctx->setFillColor(Color::colorWithWhite(0.8));
    ctx->fillRect({0, b.midY() - DefaultRowHeight / 2, b.width(), 0.5});
    ctx->fillRect({0, b.midY() + DefaultRowHeight / 2, b.width(), 0.5});
  }
}

}  // namespace ui
