#pragma once

#include "Platform/UI/Views/View.h"

#include <functional>
#include <vector>

// Views that are handed out again once they have left their superview. The search for a free one starts where
// the last one was found, so a grid rebuilt in the same order takes the same views back in turn.
class KRCalendarViewPool final {
 public:
  using Maker = std::function<ui::View::Ptr()>;

  [[nodiscard]] ui::View::Ptr giveExistingOrCreateNewWith(const Maker& make);
  // Forgets every view; the start of the search stays.
  void clear() { objects_.clear(); }

  [[nodiscard]] const std::vector<ui::View::Ptr>& objects() const { return objects_; }
  [[nodiscard]] int beginIndex() const { return beginIndex_; }
  void setBeginIndex(int index) { beginIndex_ = index; }

 private:
  std::vector<ui::View::Ptr> objects_;
  int beginIndex_ = 0;
};
