#pragma once

namespace ui {

class EditMenu;

// The edit menu's standard commands.
enum class EditAction { Cut, Copy, Paste, Select, SelectAll };

// What a first responder offers the edit menu: which standard commands it can do right now, and doing them.
// `sender` is whoever asks (the shared edit menu), or null.
class StandardEditActions {
 public:
  virtual ~StandardEditActions() = default;
  [[nodiscard]] virtual bool canPerformAction(EditAction action, const EditMenu* sender) const { return false; }
  virtual void cut(const EditMenu* sender) {}
  virtual void copy(const EditMenu* sender) {}
  virtual void paste(const EditMenu* sender) {}
  virtual void select(const EditMenu* sender) {}
  virtual void selectAll(const EditMenu* sender) {}

  // Runs the command when it can be done now; returns whether it ran.
  bool performAction(EditAction action, const EditMenu* sender) {
    if (!canPerformAction(action, sender)) {
      return false;
    }
    switch (action) {
      case EditAction::Cut:
        cut(sender);
        break;
      case EditAction::Copy:
        copy(sender);
        break;
      case EditAction::Paste:
        paste(sender);
        break;
      case EditAction::Select:
        select(sender);
        break;
      case EditAction::SelectAll:
        selectAll(sender);
        break;
    }
    return true;
  }
};

}  // namespace ui
