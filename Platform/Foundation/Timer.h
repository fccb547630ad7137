#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/RunLoop.h"

#include <QVariant>

#include <functional>
#include <memory>

namespace fnd {

// A timer on the main run loop, timed by fnd::Clock. The run loop keeps a scheduled timer alive until it is
// invalidated (a one-shot timer invalidates itself after firing), so holders keep a weak or strong pointer as
// they see fit. A paused timer is one whose fire date is distantFuture(); setting the fire date to now resumes
// it. Main thread only.
class Timer final : public std::enable_shared_from_this<Timer> {
 public:
  using Block = std::function<void(Timer&)>;

  static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block, QVariant userInfo = {});
  // Target-action style: the action runs only while the target lives; a timer that finds its target gone
  // invalidates itself.
  template <class T>
  static std::shared_ptr<Timer> scheduledTimer(double interval, const std::shared_ptr<T>& target,
                                               void (T::*action)(Timer&), bool repeats, QVariant userInfo = {}) {
    std::weak_ptr<T> weak = target;
    return scheduledTimer(
        interval, repeats,
        [weak, action](Timer& timer) {
          if (const auto strong = weak.lock()) {
            ((*strong).*action)(timer);
          } else {
            timer.invalidate();
          }
        },
        std::move(userInfo));
  }

  // The block runs only while the target lives; a timer that finds its target gone invalidates itself.
  template <class T>
  static std::shared_ptr<Timer> scheduledTimer(double interval, const std::shared_ptr<T>& target, bool repeats,
                                               Block block, QVariant userInfo = {}) {
    std::weak_ptr<T> weak = target;
    return scheduledTimer(
        interval, repeats,
        [weak, block = std::move(block)](Timer& timer) {
          if (const auto strong = weak.lock()) {
            block(timer);
          } else {
            timer.invalidate();
          }
        },
        std::move(userInfo));
  }

  [[nodiscard]] static Date distantFuture();

  // Runs the block now; a one-shot timer is then invalidated. The schedule of a repeating timer is unchanged.
  void fire();
  void invalidate();
  [[nodiscard]] bool isValid() const { return valid_; }
  [[nodiscard]] Date fireDate() const { return fireDate_; }
  void setFireDate(Date date);
  [[nodiscard]] double timeInterval() const { return interval_; }
  [[nodiscard]] bool repeats() const { return repeats_; }
  [[nodiscard]] QVariant userInfo() const { return userInfo_; }

  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

 private:
  struct Passkey {};

 public:
  Timer(Passkey, double interval, bool repeats, Block block, QVariant userInfo);

 private:
  void arm(Date date);
  void fireScheduled(std::uint64_t generation);
  void runBlock();

  double interval_;
  bool repeats_;
  Block block_;
  QVariant userInfo_;
  bool valid_ = true;
  Date fireDate_;
  RunLoop::TaskId pending_ = 0;
  std::uint64_t generation_ = 0;
  int firing_ = 0;
};

}  // namespace fnd
