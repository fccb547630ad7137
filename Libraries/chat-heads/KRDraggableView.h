#pragma once

#include "Libraries/chat-heads/KRChatHeadAvatarView.h"
#include "Platform/UI/Views/View.h"

#include <memory>

class KRDraggableView;

class KRDraggableViewDelegate {
 public:
  virtual ~KRDraggableViewDelegate() = default;
  virtual void draggableViewHold(KRDraggableView& view) = 0;
  virtual void draggableViewDidMoveToPoint(KRDraggableView& view, const ui::Point& point) = 0;
  virtual void draggableViewReleased(KRDraggableView& view) = 0;
  virtual void draggableViewTouched(KRDraggableView& view) = 0;
};

// A floating chat head: shrinks a little while held, follows the finger, springs back, and tells its
// coordinator about holds, moves, releases and taps.
class KRDraggableView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRDraggableView>;
  static constexpr double kSide = 55;
  static constexpr double kHeldScale = 0.95;

  [[nodiscard]] static Ptr draggableViewWithImage(const ui::Image::Ptr& image);

  void setDelegate(std::weak_ptr<KRDraggableViewDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] const std::shared_ptr<KRChatHeadAvatarView>& avatarView() const { return avatar_; }
  [[nodiscard]] bool moved() const { return moved_; }
  [[nodiscard]] bool scaledDown() const { return scaledDown_; }
  [[nodiscard]] const ui::Point& startTouchPoint() const { return startTouchPoint_; }

  // Springs the centre to the point; the edge is not used.
  void snapViewCenterToPoint(const ui::Point& point, unsigned edge);

  void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
  void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
  void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
  void touchesCancelled(const ui::TouchSet&, const ui::Event*) override {}

 private:
  KRDraggableView() = default;
  void moveBy(double dx, double dy);
  void scale(double to, double duration);

  std::weak_ptr<KRDraggableViewDelegate> delegate_;
  std::shared_ptr<KRChatHeadAvatarView> avatar_;
  bool moved_ = false;
  bool scaledDown_ = false;
  ui::Point startTouchPoint_;
};
