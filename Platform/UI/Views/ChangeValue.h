#pragma once

#include <utility>

namespace ui {

// A setter's store: false when the property already had the value, so setting what it has (as a layoutSubviews
// restating a look on every pass) marks no layout or drawing, and asks for no frame.
template <class T, class U>
[[nodiscard]] bool changeValue(T& field, U&& value) {
  if (field == value) {
    return false;
  }
  field = std::forward<U>(value);
  return true;
}

}  // namespace ui
