#pragma once

#include "Platform/UI/Geometry/EdgeInsets.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

// State bits; the platform's values.
enum ControlState : unsigned {
  ControlStateNormal = 0,
  ControlStateHighlighted = 1u << 0,
  ControlStateDisabled = 1u << 1,
  ControlStateSelected = 1u << 2,
};

// Event bits; the platform's values.
enum ControlEvents : unsigned {
  ControlEventTouchDown = 1u << 0,
  ControlEventTouchDownRepeat = 1u << 1,
  ControlEventTouchDragInside = 1u << 2,
  ControlEventTouchDragOutside = 1u << 3,
  ControlEventTouchDragEnter = 1u << 4,
  ControlEventTouchDragExit = 1u << 5,
  ControlEventTouchUpInside = 1u << 6,
  ControlEventTouchUpOutside = 1u << 7,
  ControlEventTouchCancel = 1u << 8,
  ControlEventValueChanged = 1u << 12,
  ControlEventEditingDidBegin = 1u << 16,
  ControlEventEditingChanged = 1u << 17,
  ControlEventEditingDidEnd = 1u << 18,
  ControlEventEditingDidEndOnExit = 1u << 19,
  ControlEventAllTouchEvents = 0x0FFFu,
  ControlEventAllEditingEvents = 0x000F0000u,
  ControlEventAllEvents = 0xFFFFFFFFu,
};

enum class ControlContentHorizontalAlignment : int { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class ControlContentVerticalAlignment : int { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

// A view that turns touches into control events and sends them to target-action pairs. Touches reach it
// through the tracking operations (begin, continue, end, cancel), which keep the highlighted state and send
// touch-down, drag-enter/exit, drag-inside/outside and up-inside/outside; sendActionsForControlEvents sends
// any events directly.
class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  Control();
  explicit Control(const Rect& frame);

  // The action runs only while `target` lives; removeTarget with the same target takes it off.
  void addTarget(const std::weak_ptr<const void>& target, Action action, unsigned events);
  // An action owned by the control itself.
  void addTarget(Action action, unsigned events);
  // Null removes the actions of every target for those events.
  void removeTarget(const void* target, unsigned events);
  [[nodiscard]] unsigned allControlEvents() const;
  // Runs the actions for the events in the order they were added.
  void sendActionsForControlEvents(unsigned events);

  [[nodiscard]] bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  [[nodiscard]] bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  [[nodiscard]] bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  [[nodiscard]] unsigned state() const;

  [[nodiscard]] ControlContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  void setContentHorizontalAlignment(ControlContentHorizontalAlignment a);
  [[nodiscard]] ControlContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
  void setContentVerticalAlignment(ControlContentVerticalAlignment a);

  // Negative insets grow the area that takes touches beyond the bounds.
  [[nodiscard]] const EdgeInsets& hitTestEdgeInsets() const { return hitInsets_; }
  void setHitTestEdgeInsets(const EdgeInsets& insets) { hitInsets_ = insets; }
  [[nodiscard]] bool pointInside(const Point& p, const Event* event) const override;

  // Touch tracking in this control's coordinates. A touch that moves this far outside still counts as
  // inside, as on the phone.
  static constexpr double kTrackingSlop = 70;
  bool beginTracking(const Point& p, int tapCount = 1);
  void continueTracking(const Point& p);
  void endTracking(const Point& p);
  void cancelTracking();
  [[nodiscard]] bool isTracking() const { return tracking_; }

  // The window's touches drive the tracking; a control keeps its touches (they do not climb the chain).
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesMoved(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;
  [[nodiscard]] bool isTouchInside() const { return touchInside_; }

 protected:
  // Subclass hooks around tracking (a switch toggles when a touch ends inside).
  virtual void didEndTracking(const Point& p, bool inside) {}
  // State changes that alter the look.
  virtual void stateDidChange() { setNeedsDisplay(); }
  [[nodiscard]] bool isInsideForTracking(const Point& p) const;

 private:
  struct Target {
    std::weak_ptr<const void> target;
    const void* identity = nullptr;
    bool owned = false;
    Action action;
    unsigned events = 0;
  };

  std::vector<Target> targets_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  EdgeInsets hitInsets_;
  ControlContentHorizontalAlignment hAlign_ = ControlContentHorizontalAlignment::Center;
  ControlContentVerticalAlignment vAlign_ = ControlContentVerticalAlignment::Center;
};

}  // namespace ui
