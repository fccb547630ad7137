/*
 * Moves heads between the screen's sides and a strip at its top, and runs the panel that opens
 * with them. The head's callbacks drive state_: a touch in kSides opens, a touch or release in
 * kOpen returns to kSides, and a drag in kOpen closes the panel but leaves the change of state to
 * the release. presented_ and backgroundView_ hold what is on screen; the first is cleared as
 * closing begins, the second when its fade ends.
 */
#include "Libraries/chat-heads/KRDraggingCoordinator.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/Screen.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSideOffset = 120;
constexpr double kDropOffset = 5;
constexpr double kStep = 0.3;

}  // namespace

KRDraggingCoordinator::Ptr KRDraggingCoordinator::initWithWindow(const std::shared_ptr<ui::Window>& window,
                                                                 const ui::Rect& draggableViewBounds) {
  // The private constructor rules out make_shared, yet a shared_ptr must own the object, because
  // the callbacks rely on weak_from_this().
  Ptr coordinator(new KRDraggingCoordinator());
  coordinator->window_ = window;
  coordinator->draggableViewBounds_ = draggableViewBounds;
  return coordinator;
}

std::optional<ui::Point> KRDraggingCoordinator::edgePointForTag(int tag) const {
  if (!edgePoints_.contains(tag)) return std::nullopt;
  return edgePoints_.value(tag);
}

ui::Rect KRDraggingCoordinator::applicationFrame() const { return ui::Screen::mainScreen().applicationFrame(); }

ui::Rect KRDraggingCoordinator::dropArea() const {
  const ui::Rect app = applicationFrame();
  // Lets a resting head hang over the edge by a sixth of its width: a 60-point head on a frame
  // from 0 to 320 gives 10, so the area runs from -10 to 330.
  const double widen = std::trunc(draggableViewBounds_.width() / 6);
  return {app.minX() - widen, app.minY(), app.width() + 2 * widen, app.height()};
}

ui::Rect KRDraggingCoordinator::conversationArea() const {
  const ui::Rect app = applicationFrame();
  return {app.minX(), app.minY(), app.width(), draggableViewBounds_.height()};
}

unsigned KRDraggingCoordinator::edgeForPoint(const ui::Point& point) const {
  // The answer depends on state_, so callers set kSides before asking. A point exactly on the
  // middle counts as right.
  if (state_ != kSides) return kTop;
  return point.x < dropArea().midX() ? kLeft : kRight;
}

// A snappingEdge_ of 0 picks the nearer side, 2 the left and any other value the right. In an area
// from -10 to 330 a 60-point head is centred at x 20 or 300; y is raised to at least half a head
// below the top.
ui::Point KRDraggingCoordinator::sidePointForPoint(const ui::Point& point) const {
  const ui::Rect drop = dropArea();
  const double w = draggableViewBounds_.width();
  const double h = draggableViewBounds_.height();
  bool left = false;
  if (snappingEdge_ == 0) {
    left = edgeForPoint(point) == kLeft;
  } else {
    left = snappingEdge_ == 2;
  }
  return {left ? drop.minX() + w / 2 : drop.maxX() - w / 2, std::max(point.y, drop.minY() + h / 2)};
}

void KRDraggingCoordinator::toSide(KRDraggableView& view) {
  const ui::Point target = sidePointForPoint(view.center());
  edgePoints_.insert(view.tag(), target);
  view.snapViewCenterToPoint(target, edgeForPoint(target));
}

void KRDraggingCoordinator::toConversationArea(KRDraggableView& view) {
  const ui::Rect area = conversationArea();
  view.snapViewCenterToPoint({area.midX() - kSideOffset, area.midY() + kDropOffset}, kTop);
}

void KRDraggingCoordinator::draggableViewHold(KRDraggableView&) {}

void KRDraggingCoordinator::draggableViewDidMoveToPoint(KRDraggableView&, const ui::Point&) {
  // dismiss() empties presented_ at once, so later moves of the same drag do not close again.
  if (state_ == kOpen && presented_) dismiss();
}

void KRDraggingCoordinator::draggableViewReleased(KRDraggableView& view) {
  if (state_ == kOpen) {
    state_ = kSides;
    toSide(view);
  } else if (state_ == kSides) {
    toSide(view);
  }
}

void KRDraggingCoordinator::draggableViewTouched(KRDraggableView& view) {
  if (state_ == kOpen) {
    state_ = kSides;
    // The head goes back to the point toSide() stored for its tag; without one, a side is chosen
    // from its current centre.
    const auto stored = edgePointForTag(view.tag());
    const ui::Point target = stored ? *stored : sidePointForPoint(view.center());
    view.snapViewCenterToPoint(target, edgeForPoint(target));
    dismiss();
  } else if (state_ == kSides) {
    state_ = kOpen;
    toConversationArea(view);
    present(view);
  }
}

// Without a delegate, window or root controller nothing is shown, though state_ is already kOpen;
// the next touch still sends the head back to a side.
void KRDraggingCoordinator::present(KRDraggableView& view) {
  const auto delegate = delegate_.lock();
  if (!delegate || !window_) return;
  auto root = delegate->draggingCoordinatorViewControllerForDraggableView(*this, view);
  if (!root) return;
  presented_ = ui::NavigationController::withRootViewController(root);
  const ui::Rect app = applicationFrame();
  const double top = conversationArea().maxY();
  const auto content = presented_->view();
  content->setFrame({app.minX(), top, app.width(), app.maxY() - top});
  content->setTransform(ui::AffineTransform::makeScale(0, 0));
  window_->insertSubviewBelow(content, view.sharedView());

  backgroundView_ = std::make_shared<ui::View>(window_->bounds());
  backgroundView_->setBackgroundColor(ui::Color::colorWithWhite(0, 0.5));
  backgroundView_->setAlpha(0);
  auto close = ui::Button::buttonWithType(ui::ButtonType::Custom);
  close->setImage(ui::Image::named(QStringLiteral("feed_btn_talk_close_normal")), ui::ControlStateNormal);
  close->setFrame({0, 0, draggableViewBounds_.width(), draggableViewBounds_.height()});
  const ui::Rect area = conversationArea();
  close->setCenter({area.midX() + kSideOffset, area.midY() + kDropOffset});
  // The button is held by the backdrop, which this object holds, so a strong capture would form a
  // cycle.
  std::weak_ptr<KRDraggingCoordinator> weak = weak_from_this();
  close->addTarget(
      [weak](ui::Control&) {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate_.lock()) d->draggingCoordinatorCloseButtonPressed(*self);
      },
      ui::ControlEventTouchUpInside);
  backgroundView_->addSubview(close);
  // From back to front the order is now backdrop, panel, head, which keeps the head touchable
  // above the panel.
  window_->insertSubviewBelow(backgroundView_, content);

  const auto background = backgroundView_;
  ui::ViewAnimation::animateWithDuration(
      kStep, 0, 0,
      [content, background] {
        content->setTransform(ui::AffineTransform::makeScale(1.1, 1.1));
        background->setAlpha(1);
      },
      [weak, content](bool) {
        // The panel first overshoots to 1.1 and then settles to 1, so the delegate hears of the
        // opening after two steps of 0.3 s.
        ui::ViewAnimation::animateWithDuration(
            kStep, 0, 0, [content] { content->setTransform(ui::AffineTransform::makeScale(1, 1)); },
            [weak](bool) {
              auto self = weak.lock();
              if (!self) return;
              if (auto d = self->delegate_.lock()) d->draggingCoordinatorDidOpenViewController(*self);
            });
      });
}

void KRDraggingCoordinator::dismiss() {
  const auto presented = presented_;
  // Cleared before the animation; the closures keep the view itself alive until it is taken out of
  // its superview.
  presented_.reset();
  const auto content = presented ? presented->view() : nullptr;
  hide(content, [content] {
    if (content) content->removeFromSuperview();
  });
}

void KRDraggingCoordinator::hide(const ui::View::Ptr& content, std::function<void()> completion) {
  std::weak_ptr<KRDraggingCoordinator> weak = weak_from_this();
  const auto background = backgroundView_;
  ui::ViewAnimation::animateWithDuration(
      kStep, 0, 0,
      [content, background] {
        if (content) {
          content->setTransform(ui::AffineTransform::makeScale(0.001, 0.001));
          content->setAlpha(0);
        }
        if (background) background->setAlpha(0);
      },
      [weak, background, completion = std::move(completion)](bool) {
        if (background) background->removeFromSuperview();
        auto self = weak.lock();
        // A new panel may have opened during the fade, so only the backdrop this animation faded
        // is forgotten.
        if (self && self->backgroundView_ == background) self->backgroundView_.reset();
        if (completion) completion();
        if (self) {
          if (auto d = self->delegate_.lock()) d->draggingCoordinatorDidHideViewController(*self);
        }
      });
}
