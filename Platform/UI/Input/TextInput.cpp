#include "Platform/UI/Input/TextInput.h"

#include "Platform/Foundation/WeakGuard.h"
#include "Platform/UI/Input/EditMenu.h"
#include "Platform/UI/Input/StandardEditActions.h"
#include "Platform/UI/Views/View.h"

#include <Qt>

#include <cmath>
#include <optional>
#include <utility>

namespace ui {

bool TextInput::handleKey(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
  if (modifiers.testFlag(Qt::ControlModifier)) {
    std::optional<EditAction> action;
    switch (key) {
      case Qt::Key_V: action = EditAction::Paste; break;
      case Qt::Key_C: action = EditAction::Copy; break;
      case Qt::Key_X: action = EditAction::Cut; break;
      case Qt::Key_A: action = EditAction::SelectAll; break;
      default: break;
    }
    auto* actions = dynamic_cast<StandardEditActions*>(this);
    if (action && actions != nullptr) {
      EditMenu::sharedMenuController().setMenuVisible(false);
      return actions->performAction(*action, nullptr);
    }
  }
  // A key that edits or moves the caret leaves the selection the edit menu was shown for: the menu goes with it,
  // as it does when typing on the phone, so none of its commands acts on a selection that is gone.
  const auto hideMenu = [] { EditMenu::sharedMenuController().setMenuVisible(false); };
  switch (key) {
    case Qt::Key_Backspace:
      hideMenu();
      deleteBackward();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      hideMenu();
      returnKeyPressed();
      return true;
    case Qt::Key_Left:
      hideMenu();
      moveCaret(-1);
      return true;
    case Qt::Key_Right:
      hideMenu();
      moveCaret(1);
      return true;
    default:
      break;
  }
  if (text.isEmpty()) {
    return false;
  }
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control) {
      return false;
    }
  }
  hideMenu();
  insertText(text);
  return true;
}

void TextPress::began(const std::shared_ptr<View>& box, const Point& p, double time, std::function<Rect()> fire) {
  cancel();
  start_ = p;
  fired_ = false;
  const std::weak_ptr<View> weakBox = box;
  timer_.start(time, kDuration, [this, weakBox, fire = std::move(fire)] {
    const auto held = weakBox.lock();
    if (!held) return;
    fired_ = true;
    const Rect target = fire();
    auto& menu = EditMenu::sharedMenuController();
    menu.setMenuItems({});
    menu.setTargetRect(target, held);
    menu.setMenuVisible(true);
  });
}

void TextPress::moved(const Point& p, double time) {
  timer_.reach(time);
  if (timer_.isRunning() && std::hypot(p.x - start_.x, p.y - start_.y) > kAllowableMovement) cancel();
}

bool TextPress::ended(double time) {
  timer_.reach(time);
  cancel();
  return std::exchange(fired_, false);
}

void TextPress::cancel() { timer_.cancel(); }

}  // namespace ui
