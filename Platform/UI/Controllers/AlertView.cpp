/*
 * Shows a centred box with title, message and buttons over the dimmed key window and reports the
 * chosen index to a delegate. show() sizes the alert to the window, builds the box from the
 * current texts and buttons, takes the focus from the covered input and puts the alert on screen
 * and in a process-wide weak list. Every button ends in dismissWithClickedButtonIndex(), which
 * calls the delegate before and after the removal. Index positions in buttons_ stay fixed,
 * whatever order the buttons are drawn in.
 */
#include "Platform/UI/Controllers/AlertView.h"

#include "Platform/UI/Lists/VisibleList.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>

namespace ui {

namespace {
std::vector<std::weak_ptr<AlertView>>& shownAlerts() {
  static std::vector<std::weak_ptr<AlertView>> list;
  return list;
}
constexpr double kBoxWidth = 270;
constexpr double kButtonHeight = 44;
}  // namespace

AlertView::AlertView(QString title, QString message, const QString& cancelButtonTitle,
                     const QStringList& otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)) {
  if (!cancelButtonTitle.isEmpty()) {
    cancelIndex_ = 0;
    buttons_ << cancelButtonTitle;
  }
  buttons_ << otherButtonTitles;
  setBackgroundColor(Color::colorWithWhite(0, 0.4));
}

AlertView::~AlertView() = default;

// Returns the index of the new button. The box is built in show(), so a button belongs here before
// that call; it never becomes the cancel button, whose index the constructor settles.
int AlertView::addButtonWithTitle(const QString& title) {
  buttons_ << title;
  return int(buttons_.size()) - 1;
}

QString AlertView::buttonTitleAtIndex(int index) const {
  return index >= 0 && index < buttons_.size() ? buttons_.at(index) : QString();
}

// With a cancel button alone, first is 1 and equals the button count, so the answer is -1.
int AlertView::firstOtherButtonIndex() const {
  const int first = cancelIndex_ == 0 ? 1 : 0;
  return first < buttons_.size() ? first : -1;
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() { return pruneVisible(shownAlerts()); }

void AlertView::show() {
  auto window = Window::keyWindow();
  if (!window) {
    return;
  }
  setFrame(window->bounds());
  build();
  covered_.take(window);
  window->addSubview(sharedView());
  shownAlerts().push_back(std::static_pointer_cast<AlertView>(sharedView()));
}

void AlertView::build() {
  if (box_) {
    box_->removeFromSuperview();
  }
  box_ = std::make_shared<View>(Rect{0, 0, kBoxWidth, 0});
  box_->setBackgroundColor(Color::colorWithWhite(0.97));
  box_->layer()->setCornerRadius(12);
  box_->setClipsToBounds(true);
  double y = 20;
  // Stacks a label at y and moves y on through the captured reference; an empty text takes no
  // room. A title 21 high and a message 32 high move y from 20 to 45 to 81, and the 16 below makes
  // 97.
  const auto addLabel = [&](const QString& text, const Font& font) {
    if (text.isEmpty()) {
      return;
    }
    auto label = std::make_shared<Label>(Rect{16, y, kBoxWidth - 32, 0});
    label->setText(text);
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setTextAlignment(TextAlignment::Center);
    const Size s = label->sizeThatFits({kBoxWidth - 32, 1000});
    label->setFrame({16, y, kBoxWidth - 32, s.height});
    box_->addSubview(label);
    y += s.height + 4;
  };
  addLabel(title_, Font::boldSystemFontOfSize(17));
  addLabel(message_, Font::systemFontOfSize(13));
  y += 16;
  // Two buttons side by side, more stacked; the cancel button goes left or last, as on the phone.
  const int n = int(buttons_.size());
  const std::weak_ptr<View> weak = sharedView();
  const auto makeButton = [&](int index, const Rect& frame) {
    auto button = std::make_shared<Button>(frame);
    button->setTitle(buttons_.at(index), ControlStateNormal);
    button->setTitleColor(Color::fromRGBA255(0, 122, 255), ControlStateNormal);
    button->setTag(index);
    button->setBackgroundColor(Color::colorWithWhite(0.97));
    button->addTarget(
        [weak, index](Control&) {
          if (auto self = std::static_pointer_cast<AlertView>(weak.lock())) {
            self->dismissWithClickedButtonIndex(index, true);
          }
        },
        ControlEventTouchUpInside);
    box_->addSubview(button);
  };
  if (n == 2) {
    // Each button is 134.75 wide, which leaves a gap of 0.5 in the middle of the 270 wide box.
    makeButton(0, {0, y, kBoxWidth / 2 - 0.25, kButtonHeight});
    makeButton(1, {kBoxWidth / 2 + 0.25, y, kBoxWidth / 2 - 0.25, kButtonHeight});
    y += kButtonHeight;
  } else {
    // Only the drawing order changes: with cancel at 0 and others at 1 and 2 the rows are 1, 2, 0,
    // and each button still reports its own index.
    std::vector<int> order;
    for (int i = 0; i < n; ++i) {
      if (i != cancelIndex_) {
        order.push_back(i);
      }
    }
    if (cancelIndex_ >= 0) {
      order.push_back(cancelIndex_);
    }
    for (const int i : order) {
      makeButton(i, {0, y + 0.5, kBoxWidth, kButtonHeight - 0.5});
      y += kButtonHeight;
    }
  }
  // This darker grey replaces the colour set above and shows through the half-point gaps as lines
  // between the buttons.
  box_->setBackgroundColor(Color::colorWithWhite(0.8));
  box_->setFrame({0, 0, kBoxWidth, y});
  addSubview(box_);
  // The box still sits at the origin; the layout pass centres it.
  setNeedsLayout();
}

void AlertView::layoutSubviews() {
  if (box_) {
    box_->setCenter(bounds().center());
  }
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool) {
  // Holds the alert until the method returns, since removal or a delegate call may release its
  // last other owner.
  const auto self = std::static_pointer_cast<AlertView>(sharedView());
  if (auto d = delegate()) {
    d->clickedButtonAtIndex(*this, buttonIndex);
  }
  removeFromSuperview();
  // Comes after the removal, so the alert is out of the window when the covered input takes the
  // focus again.
  if (buttonIndex == cancelIndex_) {
    covered_.giveBack();
  }
  if (auto d = delegate()) {
    d->didDismissWithButtonIndex(*this, buttonIndex);
  }
}

}  // namespace ui
