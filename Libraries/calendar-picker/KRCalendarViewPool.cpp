#include "Libraries/calendar-picker/KRCalendarViewPool.h"

ui::View::Ptr KRCalendarViewPool::giveExistingOrCreateNewWith(const Maker& make) {
  const int n = int(objects_.size());
  for (int k = 0; k < n; ++k) {
    const int index = ((beginIndex_ % n) + n + k) % n;
    const auto& candidate = objects_[std::size_t(index)];
    if (!candidate->superview()) {
      // k counts the candidates passed over, which is what the next search skips.
      beginIndex_ = (k + 1) % n;
      return candidate;
    }
  }
  auto made = make();
  objects_.push_back(made);
  return made;
}
