#pragma once

#include "Libraries/chat-heads/KRDraggableView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Views/Window.h"

#include <QHash>

#include <functional>
#include <memory>

class KRDraggingCoordinator;

class KRDraggingCoordinatorDelegate {
 public:
  virtual ~KRDraggingCoordinatorDelegate() = default;
  virtual std::shared_ptr<ui::ViewController> draggingCoordinatorViewControllerForDraggableView(
      KRDraggingCoordinator& coordinator, KRDraggableView& view) = 0;
  virtual void draggingCoordinatorDidOpenViewController(KRDraggingCoordinator&) {}
  virtual void draggingCoordinatorDidHideViewController(KRDraggingCoordinator&) {}
  virtual void draggingCoordinatorCloseButtonPressed(KRDraggingCoordinator&) {}
};

// Where chat heads go: released heads snap to a side of the screen (the nearer one unless fixed), a tapped head
// moves to the top and opens the conversation below it over a dimmed backdrop with a close button; a second tap
// or a drag closes it. Nothing in the program shows chat heads yet; the component stands ready.
class KRDraggingCoordinator : public KRDraggableViewDelegate, public std::enable_shared_from_this<KRDraggingCoordinator> {
 public:
  using Ptr = std::shared_ptr<KRDraggingCoordinator>;
  enum State { kSides = 0, kOpen = 1 };
  enum Edge : unsigned { kLeft = 0, kTop = 1, kRight = 2 };

  [[nodiscard]] static Ptr initWithWindow(const std::shared_ptr<ui::Window>& window, const ui::Rect& draggableViewBounds);

  [[nodiscard]] int snappingEdge() const { return snappingEdge_; }
  void setSnappingEdge(int edge) { snappingEdge_ = edge; }
  void setDelegate(std::weak_ptr<KRDraggingCoordinatorDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] int state() const { return state_; }
  [[nodiscard]] const std::shared_ptr<ui::NavigationController>& presentedNavigationController() const {
    return presented_;
  }
  [[nodiscard]] const ui::View::Ptr& backgroundView() const { return backgroundView_; }
  // The last side point of a head, by its tag.
  [[nodiscard]] std::optional<ui::Point> edgePointForTag(int tag) const;

  [[nodiscard]] ui::Rect dropArea() const;
  [[nodiscard]] ui::Rect conversationArea() const;
  [[nodiscard]] unsigned edgeForPoint(const ui::Point& point) const;
  [[nodiscard]] ui::Point sidePointForPoint(const ui::Point& point) const;

  void draggableViewHold(KRDraggableView& view) override;
  void draggableViewDidMoveToPoint(KRDraggableView& view, const ui::Point& point) override;
  void draggableViewReleased(KRDraggableView& view) override;
  void draggableViewTouched(KRDraggableView& view) override;

 private:
  KRDraggingCoordinator() = default;
  void toSide(KRDraggableView& view);
  void toConversationArea(KRDraggableView& view);
  void present(KRDraggableView& view);
  void dismiss();
  void hide(const ui::View::Ptr& content, std::function<void()> completion);
  [[nodiscard]] ui::Rect applicationFrame() const;

  int snappingEdge_ = 0;
  std::weak_ptr<KRDraggingCoordinatorDelegate> delegate_;
  std::shared_ptr<ui::Window> window_;
  QHash<int, ui::Point> edgePoints_;
  ui::Rect draggableViewBounds_;
  int state_ = kSides;
  std::shared_ptr<ui::NavigationController> presented_;
  ui::View::Ptr backgroundView_;
};
