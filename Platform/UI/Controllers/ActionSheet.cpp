/*
 * Shows a column of choices over a dimmed window and reports the chosen index to a delegate. The
 * constructor fixes the button order, from which both special indexes follow; showInView() then
 * builds the panel, takes the focus from the covered input and adds the sheet to the window and to
 * a process-wide list. A press leads to dismissWithClickedButtonIndex(), which calls the delegate
 * once before and once after the sheet leaves. The list holds weak references, so it keeps no
 * sheet alive.
 */
#include "Platform/UI/Controllers/ActionSheet.h"

#include "Platform/UI/Lists/VisibleList.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>

namespace ui {

namespace {
std::vector<std::weak_ptr<ActionSheet>>& shownSheets() {
  static std::vector<std::weak_ptr<ActionSheet>> list;
  return list;
}
constexpr double kRowHeight = 57;
constexpr double kInset = 8;
}  // namespace

ActionSheet::ActionSheet(QString title, const QString& cancelButtonTitle, const QString& destructiveButtonTitle,
                         const QStringList& otherButtonTitles)
    : title_(std::move(title)) {
  // With "Delete", two other titles and "Cancel" the indexes are 0, then 1 and 2, then 3. An empty
  // title adds no button and leaves its index at -1.
  if (!destructiveButtonTitle.isEmpty()) {
    destructiveIndex_ = 0;
    buttons_ << destructiveButtonTitle;
  }
  buttons_ << otherButtonTitles;
  if (!cancelButtonTitle.isEmpty()) {
    cancelIndex_ = int(buttons_.size());
    buttons_ << cancelButtonTitle;
  }
  setBackgroundColor(Color::colorWithWhite(0, 0.4));
}

ActionSheet::~ActionSheet() = default;

QString ActionSheet::buttonTitleAtIndex(int index) const {
  return index >= 0 && index < buttons_.size() ? buttons_.at(index) : QString();
}

// With just a destructive and a cancel button, first is 1, which is also cancelIndex_, so the
// answer is -1.
int ActionSheet::firstOtherButtonIndex() const {
  const int first = destructiveIndex_ == 0 ? 1 : 0;
  return first < buttons_.size() && first != cancelIndex_ ? first : -1;
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets() { return pruneVisible(shownSheets()); }

void ActionSheet::showInView(const View::Ptr& view) {
  auto window = view ? view->window() : nullptr;
  if (!window) {
    window = Window::keyWindow();
  }
  if (!window) {
    return;
  }
  // The frame comes before build(), which takes the panel's width and position from bounds().
  setFrame(window->bounds());
  build();
  covered_.take(window);
  window->addSubview(sharedView());
  shownSheets().push_back(std::static_pointer_cast<ActionSheet>(sharedView()));
}

void ActionSheet::build() {
  if (panel_) {
    panel_->removeFromSuperview();
  }
  const double width = bounds().width() - 2 * kInset;
  panel_ = std::make_shared<View>(Rect{kInset, 0, width, 0});
  double y = 0;
  // The handlers hold the sheet weakly: it owns the panel, which owns the buttons, so a strong
  // pointer would close a cycle.
  const std::weak_ptr<View> weak = sharedView();
  if (!title_.isEmpty()) {
    auto label = std::make_shared<Label>(Rect{0, 0, width, 44});
    label->setText(title_);
    label->setFont(Font::systemFontOfSize(13));
    label->setTextColor(Color::gray());
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::colorWithWhite(0.97));
    panel_->addSubview(label);
    y += 44.5;
  }
  for (int i = 0; i < buttons_.size(); ++i) {
    if (i == cancelIndex_) {
      y += kInset;
    }
    auto button = std::make_shared<Button>(Rect{0, y, width, kRowHeight});
    button->setTitle(buttons_.at(i), ControlStateNormal);
    button->setTitleColor(i == destructiveIndex_ ? Color::red() : Color::fromRGBA255(0, 122, 255), ControlStateNormal);
    button->setBackgroundColor(Color::colorWithWhite(0.97));
    button->setTag(i);
    button->addTarget(
        [weak, i](Control&) {
          if (auto self = std::static_pointer_cast<ActionSheet>(weak.lock())) {
            self->dismissWithClickedButtonIndex(i, true);
          }
        },
        ControlEventTouchUpInside);
    panel_->addSubview(button);
    y += kRowHeight + 0.5;
  }
  // A title, two other buttons and a cancel button give y = 44.5 + 2 * 57.5 + 8 + 57.5 = 225, so
  // the panel is 225 high and ends 8 above the bottom edge.
  panel_->setFrame({kInset, bounds().height() - y - kInset, width, y});
  addSubview(panel_);
}

void ActionSheet::layoutSubviews() {
  if (panel_) {
    const Rect f = panel_->frame();
    panel_->setFrame({kInset, bounds().height() - f.height() - kInset, bounds().width() - 2 * kInset, f.height()});
  }
}

void ActionSheet::dismissWithClickedButtonIndex(int buttonIndex, bool) {
  // Keeps the sheet alive to the end of the method, as the removal or the delegate may drop the
  // last other reference.
  const auto self = std::static_pointer_cast<ActionSheet>(sharedView());
  if (auto d = delegate()) {
    d->clickedButtonAtIndex(*this, buttonIndex);
  }
  removeFromSuperview();
  if (buttonIndex == cancelIndex_) {
    covered_.giveBack();
  }
  // Locked afresh, because the first call may have replaced or released the delegate.
  if (auto d = delegate()) {
    d->didDismissWithButtonIndex(*this, buttonIndex);
  }
}

}  // namespace ui
