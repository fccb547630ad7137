#pragma once

#include "Platform/UI/Views/View.h"

#include <memory>

// A spinner panel: a rounded, 70 % black square with a white spinner turning in its middle.
class KRCameraLoadingView final : public ui::View {
 public:
  [[nodiscard]] static std::shared_ptr<KRCameraLoadingView> create(const ui::Rect& frame);
  explicit KRCameraLoadingView(const ui::Rect& frame);
};
