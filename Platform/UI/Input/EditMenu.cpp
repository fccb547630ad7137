#include "Platform/UI/Input/EditMenu.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kBubbleHeight = 36;
constexpr double kItemPadding = 12;
constexpr double kArrow = 8;

// The bubble takes the taps on its commands; the titles themselves take no touches.
class MenuBubble final : public View {
 public:
  void touchesBegan(const TouchSet&, const Event*) override {}
  void touchesMoved(const TouchSet&, const Event*) override {}
  void touchesCancelled(const TouchSet&, const Event*) override {}
  void touchesEnded(const TouchSet& touches, const Event*) override {
    if (touches.empty()) return;
    const auto keep = sharedView();  // a command may show the menu again, which replaces this bubble
    const Point p = touches.front()->locationInView(this);
    const auto& items = subviews();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i]->frame().contains(p)) {
        EditMenu::sharedMenuController().performItemAtIndex(i);
        return;
      }
    }
  }
};

}  // namespace

EditMenu& EditMenu::sharedMenuController() {
  static EditMenu menu;
  return menu;
}

QString EditMenu::titleForAction(EditAction action) {
  switch (action) {
    case EditAction::Cut:
      return QStringLiteral("剪切");
    case EditAction::Copy:
      return QStringLiteral("拷贝");
    case EditAction::Paste:
      return QStringLiteral("粘贴");
    case EditAction::Select:
      return QStringLiteral("选择");
    case EditAction::SelectAll:
      return QStringLiteral("全选");
  }
  return {};
}

QStringList EditMenu::visibleTitles() const {
  QStringList titles;
  if (visible_) {
    for (const auto& c : shown_) {
      titles << c.title;
    }
  }
  return titles;
}

void EditMenu::reset() {
  if (bubble_) {
    bubble_->removeFromSuperview();
  }
  *this = EditMenu();
}

void EditMenu::setMenuItems(std::vector<MenuItem> items) { items_ = std::move(items); }

void EditMenu::setTargetRect(const Rect& rect, const View::Ptr& view) {
  targetRect_ = rect;
  targetView_ = view;
}

Rect EditMenu::targetRectInWindow() const {
  auto view = targetView_.lock();
  return view ? view->convertRectToView(targetRect_, nullptr) : Rect();
}

Rect EditMenu::menuFrame() const { return visible_ && bubble_ ? bubble_->frame() : Rect(); }

Rect EditMenu::itemFrame(std::size_t index) const {
  if (!visible_ || !bubble_ || index >= bubble_->subviews().size()) return {};
  const auto& item = bubble_->subviews()[index];
  return item->convertRectToView(item->bounds(), nullptr);
}

void EditMenu::setMenuVisible(bool visible, bool animated) {
  if (!visible) {
    if (visible_) {
      visible_ = false;
      if (bubble_) {
        bubble_->removeFromSuperview();
      }
      fnd::NotificationCenter::defaultCenter().postNotificationName(MenuControllerDidHideMenuNotification);
    }
    return;
  }
  auto view = targetView_.lock();
  auto window = view ? view->window() : nullptr;
  if (!window) {
    return;
  }
  // Only for the first responder (or a view inside it).
  auto responder = std::dynamic_pointer_cast<View>(window->firstResponder());
  if (!responder || !view->isDescendantOfView(responder.get())) {
    return;
  }
  // The responder is asked afresh each time: what it can do follows its selection and the pasteboard.
  std::vector<Command> commands;
  if (auto* actions = dynamic_cast<StandardEditActions*>(responder.get())) {
    for (const EditAction a :
         {EditAction::Select, EditAction::SelectAll, EditAction::Cut, EditAction::Copy, EditAction::Paste}) {
      if (actions->canPerformAction(a, this)) {
        commands.push_back({titleForAction(a), a, {}});
      }
    }
  }
  for (const auto& item : items_) {
    commands.push_back({item.title, std::nullopt, item.action});
  }
  if (commands.empty()) {
    return;
  }
  shown_ = std::move(commands);
  responder_ = responder;
  fnd::NotificationCenter::defaultCenter().postNotificationName(MenuControllerWillShowMenuNotification);
  if (bubble_) {
    bubble_->removeFromSuperview();
  }
  bubble_ = std::make_shared<MenuBubble>();
  bubble_->setBackgroundColor(Color::colorWithWhite(0.1, 0.9));
  bubble_->layer()->setCornerRadius(6);
  const Font font = Font::systemFontOfSize(14);
  double x = 0;
  for (const auto& item : shown_) {
    const double w = TextMetrics::current().width(item.title, font) + 2 * kItemPadding;
    auto label = std::make_shared<Label>(Rect(x, 0, w, kBubbleHeight));
    label->setText(item.title);
    label->setFont(font);
    label->setTextColor(Color::white());
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(std::nullopt);
    bubble_->addSubview(label);
    x += w;
  }
  const Rect target = targetRectInWindow();
  const Rect w = window->bounds();
  const double left = std::clamp(target.midX() - x / 2, 4.0, std::max(4.0, w.width() - x - 4));
  double top = target.minY() - kArrow - kBubbleHeight;
  if (top < 20) {
    top = target.maxY() + kArrow;  // no room above: below the target
  }
  bubble_->setFrame({left, top, x, kBubbleHeight});
  window->addSubview(bubble_);
  visible_ = true;
}

void EditMenu::performItemAtIndex(std::size_t index) {
  if (!visible_ || index >= shown_.size()) {
    return;
  }
  const Command command = shown_[index];
  const auto responder = responder_.lock();
  setMenuVisible(false);
  if (command.standard) {
    // Asked again: the state may have moved on since the menu was shown.
    if (auto* actions = dynamic_cast<StandardEditActions*>(responder.get())) {
      actions->performAction(*command.standard, this);
    }
  } else if (command.action) {
    command.action();
  }
}

}  // namespace ui
