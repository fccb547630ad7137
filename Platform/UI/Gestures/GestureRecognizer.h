#pragma once

#include "Platform/UI/Geometry/Point.h"
#include "Platform/UI/Gestures/Touch.h"

#include <concepts>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

class Event;
class GestureRecognizer;
class View;

// States; the platform's values.
enum class GestureRecognizerState { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5 };
inline constexpr GestureRecognizerState GestureRecognizerStateRecognized = GestureRecognizerState::Ended;

// Optional hooks of a recogniser's delegate.
class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  [[nodiscard]] virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) { return true; }
  [[nodiscard]] virtual bool shouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch) { return true; }
  [[nodiscard]] virtual bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& recognizer,
                                                                                GestureRecognizer& other) {
    return false;
  }
};

// A recogniser attached to a view. The window's touch delivery hands it the touches that hit its view or a
// view below it; the kinds of recognisers turn them into states. Actions run on Began, Changed, Ended and
// Cancelled. One recogniser that begins keeps others on the same touches from beginning, unless a delegate
// lets them recognise together; one that must wait for another to fail holds its recognition until then. A
// recogniser that begins cancels the touches in its view (unless told not to). Actions go out only while the
// recogniser is on a view: once it left its view, or the view is gone, a gesture still in flight ends silently.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer& recognizer)>;

  GestureRecognizer() = default;
  explicit GestureRecognizer(Action action) { addTarget(std::move(action)); }
  virtual ~GestureRecognizer() = default;
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  [[nodiscard]] std::shared_ptr<View> view() const { return view_.lock(); }
  [[nodiscard]] bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);

  void addTarget(Action action) { actions_.push_back({{}, false, std::move(action)}); }
  // The action runs only while the target lives, and keeps it alive while it runs.
  void addTarget(const std::weak_ptr<const void>& target, Action action) {
    actions_.push_back({target, true, std::move(action)});
  }
  // owner->method(recognizer as R) while the owner lives: the form for an owner that holds the recogniser.
  template <class T, class C, class R>
    requires std::derived_from<T, C> && std::derived_from<R, GestureRecognizer>
  void addTarget(const std::shared_ptr<T>& owner, void (C::*method)(R&)) {
    addTarget(std::weak_ptr<const void>(owner), [weak = std::weak_ptr<T>(owner), method](GestureRecognizer& r) {
      if (const auto self = weak.lock()) {
        (self.get()->*method)(static_cast<R&>(r));
      }
    });
  }
  template <class T, class C>
    requires std::derived_from<T, C>
  void addTarget(const std::shared_ptr<T>& owner, void (C::*method)()) {
    addTarget(std::weak_ptr<const void>(owner), [weak = std::weak_ptr<T>(owner), method](GestureRecognizer&) {
      if (const auto self = weak.lock()) {
        (self.get()->*method)();
      }
    });
  }
  void removeAllTargets() { actions_.clear(); }

  [[nodiscard]] GestureRecognizerState state() const { return state_; }
  // For the kinds of recognisers and for forced failure (setting Failed or Cancelled from outside).
  void setState(GestureRecognizerState state);

  [[nodiscard]] std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
  // This recogniser recognises only once `other` has failed.
  void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
  // A pair the platform itself lets recognise together whatever their delegates say, as a zoomable scroll
  // view's pan and pinch: a second finger can start a pinch while the first one's pan runs.
  void recognizeSimultaneouslyWith(const std::shared_ptr<GestureRecognizer>& other);

  // The centroid of the touches still down (of all of them once every one is up), in a view (null: the window).
  [[nodiscard]] virtual Point locationInView(const View* view) const;
  [[nodiscard]] std::size_t numberOfTouches() const { return touches_.size(); }
  [[nodiscard]] Point locationOfTouch(std::size_t index, const View* view) const;

  // The touch delivery's side: touches of this recogniser, then the states are settled.
  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);
  // Back to Possible for the next gesture.
  virtual void reset();
  // A touch change made at `time` is about to be delivered: a wait that ended before it runs out first.
  virtual void timeReached(double time) {}

  [[nodiscard]] bool canReceive(const Touch& touch);
  [[nodiscard]] bool isWaitingToRecognize() const { return pending_ != GestureRecognizerState::Possible; }
  // Whether this recogniser is waiting for another one (still possible) to fail.
  [[nodiscard]] bool waitsFor(const GestureRecognizer& other) const;
  [[nodiscard]] const TouchSet& trackedTouches() const { return touches_; }
  void forgetEndedTouches();
  void trackTouch(const std::shared_ptr<Touch>& touch) { touches_.push_back(touch); }
  // Settles a recognition that waited for others to fail; returns whether the state changed.
  bool settlePending();
  // Everyone that saw one of the same touches; set by the delivery.
  void setPeers(std::vector<std::weak_ptr<GestureRecognizer>> peers) { peers_ = std::move(peers); }

 protected:
  // Called after the recogniser joins a view, and with null after it leaves one.
  virtual void didMoveToView(const std::shared_ptr<View>& view) {}
  [[nodiscard]] double now() const;

 private:
  friend class View;
  struct Target {
    std::weak_ptr<const void> target;
    bool weak = false;
    Action action;
  };

  void enter(GestureRecognizerState state);
  void sendActions();
  [[nodiscard]] bool mayRecognizeWith(GestureRecognizer& other);
  void cancelViewTouches();

  std::weak_ptr<View> view_;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::vector<Target> actions_;
  std::vector<std::weak_ptr<GestureRecognizer>> failureRequirements_;
  std::vector<std::weak_ptr<GestureRecognizer>> partners_;
  std::vector<std::weak_ptr<GestureRecognizer>> peers_;
  TouchSet touches_;
  Point lastLocation_;
  GestureRecognizerState state_ = GestureRecognizerState::Possible;
  GestureRecognizerState pending_ = GestureRecognizerState::Possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
};

}  // namespace ui
