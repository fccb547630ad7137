#pragma once

#include "Platform/UI/Drawing/Image.h"

#include <memory>

// The picture of each mood code (1 smile, 2 horny, 3 sad, 4 cry, 5 angry).
class KRMoodManager final {
 public:
  static constexpr int kMoodCount = 5;
  [[nodiscard]] static std::shared_ptr<KRMoodManager> shareInstance();
  // None for any other code.
  [[nodiscard]] ui::Image::Ptr moodWithIndex(int mood) const;
};
