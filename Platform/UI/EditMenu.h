#pragma once

#include "Platform/UI/View.h"

#include <QString>

#include <functional>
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
// of a view, shown for the first responder. A command runs its action and closes the menu.
class EditMenu final {
 public:
  [[nodiscard]] static EditMenu& sharedMenuController();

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
  // A tap on a command.
  void performItemAtIndex(std::size_t index);
  // Test hook.
  void reset();

 private:
  EditMenu() = default;

  std::vector<MenuItem> items_;
  Rect targetRect_;
  std::weak_ptr<View> targetView_;
  View::Ptr bubble_;
  bool visible_ = false;
};

}  // namespace ui
