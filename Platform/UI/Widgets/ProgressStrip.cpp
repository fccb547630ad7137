/*
 * Shows a thin strip across the top of the key window with a message and a progress bar along its
 * lower edge. The static calls record what was asked in a history, update the shared strip, and
 * then attach() or remove it.
 */
#include "Platform/UI/Widgets/ProgressStrip.h"

#include "Platform/UI/Views/Window.h"

#include <algorithm>

namespace ui {

namespace {

std::vector<ProgressStrip::Told>& told() {
  static std::vector<ProgressStrip::Told> history;
  return history;
}

}  // namespace

ProgressStrip::ProgressStrip() : bar_(std::make_shared<View>()), label_(std::make_shared<Label>()) {
  setBackgroundColor(Color::black());
  bar_->setBackgroundColor(Color::fromHex(0x4CD964));
  label_->setBackgroundColor(std::nullopt);
  label_->setTextColor(Color::white());
  label_->setFont(Font::systemFontOfSize(12));
  label_->setTextAlignment(TextAlignment::Center);
}

ProgressStrip::Ptr ProgressStrip::shared() {
  static Ptr strip = std::make_shared<ProgressStrip>();
  return strip;
}

void ProgressStrip::attach() {
  if (!built_) {
    built_ = true;
    addSubview(bar_);
    addSubview(label_);
  }
  // Runs on each message or progress call, so the strip follows the current key window and its
  // width.
  if (auto window = Window::keyWindow()) {
    setFrame({0, 0, window->bounds().width(), Height});
    window->addSubview(sharedView());
  }
  setNeedsLayout();
  layoutIfNeeded();
}

void ProgressStrip::showWithMessage(const QString& message) {
  told().push_back({Told::Kind::Message, message, 0});
  auto strip = shared();
  strip->label_->setText(message);
  strip->attach();
}

void ProgressStrip::setProgress(double progress) {
  // Records the value as given; the strip itself uses at least 0.1, so a call with 0 is logged as
  // 0 but still draws a tenth.
  told().push_back({Told::Kind::Progress, {}, progress});
  auto strip = shared();
  strip->progress_ = std::clamp(progress, 0.1, 1.0);
  strip->attach();
}

void ProgressStrip::hide() {
  told().push_back({Told::Kind::Hidden, {}, 0});
  auto strip = shared();
  strip->removeFromSuperview();
  // Back to the starting state, so the next message does not open with old progress.
  strip->progress_ = 0.1;
  strip->label_->setText(QString());
}

bool ProgressStrip::isShown() { return shared()->superview() != nullptr; }

const std::vector<ProgressStrip::Told>& ProgressStrip::history() { return told(); }

void ProgressStrip::clearHistory() { told().clear(); }

void ProgressStrip::layoutSubviews() {
  const Rect b = bounds();
  // At width 320 and progress 0.25 the bar is 80 wide.
  bar_->setFrame({0, b.height() - 2, b.width() * progress_, 2});
  label_->setFrame({0, 0, b.width(), b.height() - 2});
}

}  // namespace ui
