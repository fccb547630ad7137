#pragma once

#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// The tap-to-focus ring: it shrinks in from a larger faint ring, then pulses until focusing has stopped.
// Its size is the ring picture's, whatever frame it is made with.
class KRFocusView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRFocusView>;

  [[nodiscard]] static Ptr create(const ui::Rect& frame = {});

  void startAnimation();
  void stopAnimation();
  [[nodiscard]] bool isPulsing() const { return pulsing_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& focusRingView() const { return ring_; }

 protected:
  explicit KRFocusView(const ui::Rect& frame);

 private:
  std::shared_ptr<ui::ImageView> ring_;
  bool pulsing_ = false;
  quint64 run_ = 0;
};
