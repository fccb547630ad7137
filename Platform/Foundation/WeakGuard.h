#pragma once

#include <memory>
#include <utility>

namespace fnd {

// Wraps a callback so that it does nothing once its owner is gone, and keeps the owner alive while it runs.
// Every asynchronous callback that reaches back into an object goes through this (or takes the owner as a
// weak pointer in the queue API), so late completions never touch a destroyed object.
template <class T, class F>
[[nodiscard]] auto weakGuard(std::weak_ptr<T> owner, F&& fn) {
  return [owner = std::move(owner), fn = std::forward<F>(fn)](auto&&... args) mutable {
    if (const auto alive = owner.lock()) {
      fn(std::forward<decltype(args)>(args)...);
    }
  };
}

template <class T, class F>
[[nodiscard]] auto weakGuard(const std::shared_ptr<T>& owner, F&& fn) {
  return weakGuard(std::weak_ptr<T>(owner), std::forward<F>(fn));
}

}  // namespace fnd
