/*
 * Shows one shared box over the key window with a spinner, a tick, a cross or a progress ring
 * above a status text. The static calls all go through shared() to show() or hide(), which set
 * kind_; that value decides visibility, touch blocking and which mark is drawn. Success and error
 * start a timer that hides the box, and generation_ ties the timer to the call that started it.
 * Showing again while visible reuses the same views and replaces their content.
 */
#include "Platform/UI/Widgets/ProgressHUD.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The mark drawn in the box: a tick, a cross, or a ring filled to the progress.
class HUDMark final : public View {
 public:
  HUDMark() {
    setBackgroundColor(std::nullopt);
    setOpaque(false);
  }
  void set(ProgressHUD::Kind kind, double progress) {
    kind_ = kind;
    progress_ = progress;
    setNeedsDisplay();
  }
  void drawRect(const Rect&) override {
    auto* ctx = DrawingContext::current();
    if (!ctx) {
      return;
    }
    // The inset leaves room for the 3-wide stroke, half of which falls outside the path.
    const Rect b = bounds().insetBy(4, 4);
    ctx->setStrokeColor(Color::white());
    ctx->setLineWidth(3);
    ctx->beginPath();
    if (kind_ == ProgressHUD::Kind::Success) {
      ctx->moveToPoint(b.minX(), b.midY());
      ctx->addLineToPoint(b.minX() + b.width() * 0.35, b.maxY() - b.height() * 0.15);
      ctx->addLineToPoint(b.maxX(), b.minY() + b.height() * 0.1);
    } else if (kind_ == ProgressHUD::Kind::Error) {
      ctx->moveToPoint(b.minX(), b.minY());
      ctx->addLineToPoint(b.maxX(), b.maxY());
      ctx->moveToPoint(b.maxX(), b.minY());
      ctx->addLineToPoint(b.minX(), b.maxY());
    } else if (kind_ == ProgressHUD::Kind::Progress) {
      // Filled clockwise from the top, as far as the progress goes.
      ctx->addArc(b.midX(), b.midY(), b.width() / 2, -M_PI / 2, -M_PI / 2 + 2 * M_PI * progress_, true);
    }
    ctx->strokePath();
  }

 private:
  ProgressHUD::Kind kind_ = ProgressHUD::Kind::None;
  double progress_ = 0;
};

}  // namespace

ProgressHUD::ProgressHUD()
    : hud_(std::make_shared<View>()),
      spinner_(std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::WhiteLarge)),
      statusLabel_(std::make_shared<Label>()),
      mark_(std::make_shared<HUDMark>()) {
  setBackgroundColor(Color::clear());
  setOpaque(false);
  hud_->setBackgroundColor(Color::colorWithWhite(0, 0.8));
  hud_->layer()->setCornerRadius(14);
  statusLabel_->setBackgroundColor(std::nullopt);
  statusLabel_->setTextColor(Color::white());
  statusLabel_->setFont(Font::boldSystemFontOfSize(16));
  statusLabel_->setTextAlignment(TextAlignment::Center);
  statusLabel_->setNumberOfLines(0);
  spinner_->setHidesWhenStopped(true);
}

// Created on first use and held by the static pointer, so hiding the box does not destroy it.
ProgressHUD::Ptr ProgressHUD::shared() {
  static Ptr instance = std::make_shared<ProgressHUD>();
  return instance;
}

double ProgressHUD::displayDurationForString(const QString& text) {
  // Long enough to be read: a word of two or three characters is gone before the eye has found it in less.
  return std::clamp(static_cast<double>(text.size()) * 0.08 + 1.5, 1.5, 5.0);
}

void ProgressHUD::showWithStatus(const QString& status) { shared()->show(Kind::Status, status, 0); }
void ProgressHUD::showSuccessWithStatus(const QString& status) { shared()->show(Kind::Success, status, 1); }
void ProgressHUD::showErrorWithStatus(const QString& status) { shared()->show(Kind::Error, status, 0); }
void ProgressHUD::showProgress(double progress, const QString& status) {
  shared()->show(Kind::Progress, status, std::clamp(progress, 0.0, 1.0));
}
void ProgressHUD::dismiss() { shared()->hide(); }
// Goes by kind_ and not by the superview, so it is true after a show even if there was no key
// window to attach to.
bool ProgressHUD::isVisible() { return shared()->kind_ != Kind::None; }

void ProgressHUD::resetForTesting() {
  auto hud = shared();
  hud->hide();
  hud->history_.clear();
}

// Sets the content first and attaches and lays out afterwards, because the box size depends on the
// new text.
void ProgressHUD::show(Kind kind, const QString& status, double progress) {
  if (!built_) {
    built_ = true;
    addSubview(hud_);
    hud_->addSubview(spinner_);
    hud_->addSubview(mark_);
    hud_->addSubview(statusLabel_);
  }
  kind_ = kind;
  progress_ = progress;
  statusLabel_->setText(status);
  history_ << status;
  if (kind == Kind::Status) {
    spinner_->startAnimating();
  } else {
    spinner_->stopAnimating();
  }
  // mark_ is declared as a plain View because HUDMark is known to this source file alone; the
  // constructor puts nothing else there, so the static cast holds.
  std::static_pointer_cast<HUDMark>(mark_)->set(kind, progress);
  // The spinner and the mark share the same spot in the box, so the mark gives way while the
  // spinner turns.
  mark_->setHidden(kind == Kind::Status);
  if (auto window = Window::keyWindow()) {
    setFrame(window->bounds());
    window->addSubview(this->sharedView());  // on top of everything, also when already shown
  }
  // blocksTouches() reads kind_, so this must come after kind_ is set.
  setUserInteractionEnabled(blocksTouches());
  setNeedsLayout();
  layoutIfNeeded();
  // Retires timers from earlier calls. If a success shown as generation 5 is followed by a
  // progress call as 6, the first timer finds 6 and leaves the box up.
  const auto generation = ++generation_;
  if (kind == Kind::Success || kind == Kind::Error) {
    std::weak_ptr<View> weak = sharedView();
    fnd::RunLoop::main().postAfter(displayDurationForString(status), [weak, generation] {
      if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock()); self && self->generation_ == generation) {
        self->hide();
      }
    });
  }
}

void ProgressHUD::hide() {
  // A timer still pending from the last show no longer matches and does nothing.
  ++generation_;
  kind_ = Kind::None;
  spinner_->stopAnimating();
  removeFromSuperview();
}

View::Ptr ProgressHUD::hitTest(const Point& p, const Event* event) {
  if (!blocksTouches()) {
    return nullptr;
  }
  return View::hitTest(p, event);
}

void ProgressHUD::layoutSubviews() {
  const Rect b = bounds();
  const double maxText = 200;
  Size text = statusLabel_->text().isEmpty() ? Size() : statusLabel_->sizeThatFits({maxText, 300});
  text.width = std::min(text.width, maxText);
  // Sizes the box around its content: text of 150 by 20 gives 174 by 113, and an empty status
  // gives 100 by 85. The text width is capped at 200, so the box is at most 224 wide.
  const double w = std::max(100.0, text.width + 24);
  const double h = 28 + 37 + (text.height > 0 ? 8 + text.height : 0) + 20;
  hud_->setFrame({std::round((b.width() - w) / 2), std::round((b.height() - h) / 2), w, h});
  // Subview positions are in the box's own coordinates; 28 + 18.5 is the middle of the 37-high
  // mark area.
  spinner_->setCenter({w / 2, 28 + 18.5});
  mark_->setFrame({(w - 37) / 2, 28, 37, 37});
  statusLabel_->setFrame({(w - text.width) / 2, 28 + 37 + 8, text.width, text.height});
}

}  // namespace ui
