#include "Platform/UI/Views/FrameScheduler.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"

#include <limits>
#include <utility>
#include <vector>

namespace ui {

namespace {
struct Entry {
  int id;
  FrameScheduler::Listener listener;
};
std::vector<Entry>& listeners() {
  static std::vector<Entry> list;
  return list;
}
int nextId = 1;
// A mark from another thread is handed to the main thread once until it arrives.
std::atomic<bool> handingOver{false};
}  // namespace

void FrameScheduler::raise() {
  if (!fnd::Thread::isMainThread()) {
    if (!handingOver.exchange(true)) {
      fnd::RunLoop::main().post([] {
        handingOver = false;
        setNeedsFrame();
      });
    }
    return;
  }
  if (quiet_ > 0) {
    return;
  }
  if (pending_.exchange(true)) {
    return;
  }
  notify(-std::numeric_limits<double>::infinity());
}

void FrameScheduler::setNeedsFrameAt(double time) { notify(time); }

void FrameScheduler::frameStarted() {
  pending_ = false;
  // Queued behind this frame's drawing and showing, which the caller does before its loop turns again.
  for (auto& work : std::exchange(afterFrame_, {})) {
    fnd::RunLoop::main().post(std::move(work));
  }
}

void FrameScheduler::afterNextFrame(std::function<void()> work) {
  if (listeners().empty()) {
    fnd::RunLoop::main().post(std::move(work));
    return;
  }
  afterFrame_.push_back(std::move(work));
  // Asked also while a frame is drawn: then the frame after it comes.
  pending_ = true;
  notify(-std::numeric_limits<double>::infinity());
}

void FrameScheduler::notify(double notBefore) {
  // A listener may add or remove listeners.
  const auto list = listeners();
  for (const auto& entry : list) {
    entry.listener(notBefore);
  }
}

int FrameScheduler::addListener(Listener listener) {
  const int id = nextId++;
  listeners().push_back({id, std::move(listener)});
  return id;
}

void FrameScheduler::removeListener(int id) {
  auto& list = listeners();
  std::erase_if(list, [id](const Entry& e) { return e.id == id; });
  if (list.empty()) {
    for (auto& work : std::exchange(afterFrame_, {})) {
      fnd::RunLoop::main().post(std::move(work));
    }
  }
}

bool FrameScheduler::hasListeners() { return !listeners().empty(); }

}  // namespace ui
