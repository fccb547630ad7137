#pragma once

#include <atomic>
#include <functional>
#include <vector>

namespace ui {

// When the screen needs a new frame. Whatever changes what is drawn marks it: a layer's look or place, a view marked
// for display or layout, a subview added or removed, an animation added or ended. Whoever shows the screen (the
// desktop runner) hears the first mark after each frame and draws the next one at the display rate, so nothing is
// drawn while nothing changes. What moves by itself while it is drawn (a spinner, an animated image) asks for the
// frame of its next step; animations on the screen keep frames coming (Animator::needsFrames). Where the screen
// changed is not said here: the frame finds it (FrameDamage).
class FrameScheduler final {
 public:
  // Any thread.
  static void setNeedsFrame() {
    if (!pending_.load(std::memory_order_relaxed)) raise();
  }
  // Main thread: a frame once fnd::Clock reaches `time` (the next step of something that moves by itself), at the
  // display's next beat at the soonest, also when asked while a frame is drawn.
  static void setNeedsFrameAt(double time);
  [[nodiscard]] static bool needsFrame() { return pending_.load(std::memory_order_relaxed); }

  // Main thread. A window's render calls this once it is laid out and its views are ready to draw: marks from then
  // on ask for the next frame.
  static void frameStarted();

  // Main thread: `work` runs on the main loop right after the next frame has been drawn and shown (it asks for
  // one), before the frame after it; where nothing shows frames (no listener: headless, most tests), on the loop's
  // next turn. For work so long that it must not hold back what the screen shows next.
  static void afterNextFrame(std::function<void()> work);

  // Main thread. A listener hears, on the main thread, the first mark after each frame started (with -infinity: as
  // soon as may be) and every timed request (with its time). Returns an id for removeListener.
  using Listener = std::function<void(double notBefore)>;
  static int addListener(Listener listener);
  // Work waiting for a frame runs on the loop's next turn once the last listener is gone.
  static void removeListener(int id);
  // Whether something listens, and so draws the frames asked for.
  [[nodiscard]] static bool hasListeners();

  // Changes that leave the screen as it is (the animator putting presentation values in for a render and the model
  // back after) mark nothing while one lives. Main thread.
  class Quiet final {
   public:
    Quiet() { ++quiet_; }
    ~Quiet() { --quiet_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
  };

 private:
  static void raise();
  static void notify(double notBefore);
  static inline std::atomic<bool> pending_{true};
  static inline int quiet_ = 0;
  static inline std::vector<std::function<void()>> afterFrame_;
};

}  // namespace ui
