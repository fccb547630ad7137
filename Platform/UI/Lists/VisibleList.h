#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace ui {

// Drops the entries that are gone or no longer visible from a weakly held list of shown views and returns the
// rest, in showing order. Alerts and sheets keep such a list for tests to find what is on screen.
template <class T>
[[nodiscard]] std::vector<std::shared_ptr<T>> pruneVisible(std::vector<std::weak_ptr<T>>& list) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const std::weak_ptr<T>& w) {
                              auto shown = w.lock();
                              return !shown || !shown->isVisible();
                            }),
             list.end());
  std::vector<std::shared_ptr<T>> out;
  out.reserve(list.size());
  for (const auto& w : list) {
    out.push_back(w.lock());
  }
  return out;
}

}  // namespace ui
