#pragma once

#include "Platform/UI/Input/StandardEditActions.h"
#include "Platform/UI/Views/View.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ui {

// One command of the edit menu.
struct MenuItem {
  QString title;
  std::function<void()> action;
};

inline const QString MenuControllerWillShowMenuNotification =
    QStringLiteral("UIMenuControllerWillShowMenuNotification");
inline const QString MenuControllerDidHideMenuNotification = QStringLiteral("UIMenuControllerDidHideMenuNotification");

// The shared edit menu: a row of commands in a dark bubble above (or, with no room, below) a target rectangle
// of a view, shown for the first responder. The row starts with the standard commands the first responder
// says it can do now (select, select all, cut, copy, paste), followed by the custom items as they are. A
// command tapped runs and closes the menu (select and select all show it again over the new selection, with
// what can be done with it); a touch anywhere else closes it and reaches what lies below. A text box closes the
// menu shown for it when it loses the focus, its text changes or its text is sent. The bubble keeps to its target
// as it moves (a list scrolled under it, the keyboard going), checked before each frame; it closes once the
// target no longer shows or its view is no longer the first responder's.
class EditMenu final {
 public:
  [[nodiscard]] static EditMenu& sharedMenuController();
  // The platform's titles of the standard commands.
  [[nodiscard]] static QString titleForAction(EditAction action);

  // The custom items.
  [[nodiscard]] const std::vector<MenuItem>& menuItems() const { return items_; }
  void setMenuItems(std::vector<MenuItem> items);
  void setTargetRect(const Rect& rect, const View::Ptr& view);
  [[nodiscard]] Rect targetRectInWindow() const;
  [[nodiscard]] bool isMenuVisible() const { return visible_; }
  void setMenuVisible(bool visible) { setMenuVisible(visible, false); }
  // Showing needs a target view in a window whose first responder is the view or inside it.
  void setMenuVisible(bool visible, bool animated);
  // The bubble, in window coordinates; empty when hidden.
  [[nodiscard]] Rect menuFrame() const;
  // The commands shown, in order, while visible.
  [[nodiscard]] QStringList visibleTitles() const;
  // Where a shown command lies, in window coordinates; empty when hidden or out of range.
  [[nodiscard]] Rect itemFrame(std::size_t index) const;
  // A tap on a shown command.
  void performItemAtIndex(std::size_t index);
  // Closes the menu unless it was shown again since the showing numbered `generation`.
  void closeShown(unsigned generation);
  // Closes the menu when it shows for `responder`.
  void closeFor(const Responder* responder);
  // Test hook.
  void reset();
  // Before a frame is drawn: the bubble moves with its target, or closes when the target is gone from sight.
  void followTarget();

 private:
  EditMenu() = default;
  // The bubble's place over (or, with no room, under) the target, within the window.
  [[nodiscard]] Rect bubbleFrame(const Rect& target, const Rect& window) const;

  struct Command {
    QString title;
    std::optional<EditAction> standard;
    std::function<void()> action;
  };

  std::vector<MenuItem> items_;
  std::vector<Command> shown_;
  std::weak_ptr<Responder> responder_;
  Rect targetRect_;
  std::weak_ptr<View> targetView_;
  View::Ptr bubble_;
  // Over the whole window: the bubble sits in it.
  View::Ptr shield_;
  unsigned generation_ = 0;
  bool visible_ = false;
};

}  // namespace ui
