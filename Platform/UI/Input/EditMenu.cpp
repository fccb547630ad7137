#include "Platform/UI/Input/EditMenu.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kBubbleHeight = 36;
constexpr double kItemPadding = 12;
constexpr double kArrow = 8;

// The row of commands: a finger lifted over one of them runs it; the titles themselves take no touches.
class MenuBubble final : public View {
 public:
  void touchesBegan(const TouchSet&, const Event*) override {}
  void touchesMoved(const TouchSet&, const Event*) override {}
  void touchesCancelled(const TouchSet&, const Event*) override {}
  void touchesEnded(const TouchSet& touches, const Event*) override {
    if (touches.empty()) {
      return;
    }
    const auto keep = sharedView();  // a command may show the menu again, which replaces this bubble
    const Point p = touches.front()->locationInView(this);
    const auto& labels = subviews();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (labels[i]->frame().contains(p)) {
        EditMenu::sharedMenuController().performItemAtIndex(i);
        return;
      }
    }
  }
};

// Lies over the whole window while the menu shows, drawing nothing. As on a phone, any touch that is not on
// the menu (a tap, the start of a drag or a scroll, the wheel) closes it and goes on to what lies below.
class MenuShield final : public View {
 public:
  explicit MenuShield(const Rect& frame) : View(frame) {}
  View::Ptr bubble;
  unsigned generation = 0;

  View::Ptr hitTest(const Point& p, const Event*) override {
    if (!superview() || isHidden()) {
      return nullptr;
    }
    if (bubble && bubble->frame().contains(p)) {
      return bubble;
    }
    // Not now: the window is still walking its subviews. A menu shown again meanwhile stays.
    fnd::RunLoop::main().post([shown = generation] { EditMenu::sharedMenuController().closeShown(shown); });
    return nullptr;
  }
  void willDraw() override { EditMenu::sharedMenuController().followTarget(); }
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
  if (shield_) {
    shield_->removeFromSuperview();
  }
  *this = EditMenu();
}

void EditMenu::closeShown(unsigned generation) {
  if (generation == generation_) {
    setMenuVisible(false);
  }
}

void EditMenu::closeFor(const Responder* responder) {
  if (visible_ && responder != nullptr && responder_.lock().get() == responder) {
    setMenuVisible(false);
  }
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
  if (!visible_ || !bubble_ || index >= bubble_->subviews().size()) {
    return {};
  }
  return bubble_->convertRectToView(bubble_->subviews()[index]->frame(), nullptr);
}

void EditMenu::setMenuVisible(bool visible, bool animated) {
  if (!visible) {
    if (visible_) {
      visible_ = false;
      if (shield_) {
        shield_->removeFromSuperview();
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
  if (shield_) {
    shield_->removeFromSuperview();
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
  bubble_->setFrame({0, 0, x, kBubbleHeight});
  const Rect w = window->bounds();
  bubble_->setFrame(bubbleFrame(targetRectInWindow(), w));
  auto shield = std::make_shared<MenuShield>(Rect(0, 0, w.width(), w.height()));
  shield->setBackgroundColor(std::nullopt);
  shield->bubble = bubble_;
  shield->generation = ++generation_;
  shield->addSubview(bubble_);
  shield_ = shield;
  window->addSubview(shield_);
  visible_ = true;
}

Rect EditMenu::bubbleFrame(const Rect& target, const Rect& window) const {
  const double width = bubble_ ? bubble_->frame().width() : 0;
  const double left = std::clamp(target.midX() - width / 2, 4.0, std::max(4.0, window.width() - width - 4));
  double top = target.minY() - kArrow - kBubbleHeight;
  if (top < 20) {
    top = target.maxY() + kArrow;  // no room above: below the target
  }
  return {left, top, width, kBubbleHeight};
}

void EditMenu::followTarget() {
  if (!visible_ || !bubble_) {
    return;
  }
  const auto view = targetView_.lock();
  const auto window = view ? view->window() : nullptr;
  const auto responder = responder_.lock();
  bool shows = window != nullptr && responder != nullptr && responder->isFirstResponder();
  // What shows of the target: its rectangle within every ancestor that clips (a list scrolled it away) and the
  // window; a hidden ancestor shows nothing.
  Rect seen = targetRectInWindow();
  for (auto v = view; shows && v; v = v->superview()) {
    if (v->isHidden() || v->alpha() <= 0) {
      shows = false;
    } else if (v->clipsToBounds() || !v->superview()) {
      seen = seen.intersection(v->convertRectToView(v->bounds(), nullptr));
      shows = seen.width() > 0 && seen.height() > 0;
    }
  }
  if (!shows) {
    setMenuVisible(false);
    return;
  }
  const Rect place = bubbleFrame(targetRectInWindow(), window->bounds());
  if (place != bubble_->frame()) {
    bubble_->setFrame(place);
  }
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
    auto* actions = dynamic_cast<StandardEditActions*>(responder.get());
    const bool selecting = *command.standard == EditAction::Select || *command.standard == EditAction::SelectAll;
    if (actions != nullptr && actions->performAction(*command.standard, this) && selecting &&
        responder->isFirstResponder()) {
      setMenuVisible(true);
    }
  } else if (command.action) {
    command.action();
  }
}

}  // namespace ui
