#pragma once

#include <mutex>
#include <utility>

namespace fnd {

// Runs a piece of work exactly once, however many threads ask at the same time; later callers wait until the
// first call has finished.
class Once final {
 public:
  template <class F>
  void call(F&& fn) {
    std::call_once(flag_, std::forward<F>(fn));
  }

 private:
  std::once_flag flag_;
};

}  // namespace fnd
