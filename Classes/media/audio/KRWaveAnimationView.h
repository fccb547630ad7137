#pragma once

#include "Classes/media/audio/KRWaveLayer.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <vector>

namespace fnd {
class Timer;
}

// Rings that spread out from behind a view, one at once and then one a second, until stopped.
class KRWaveAnimationView final : public ui::View, public KRWaveLayerDelegate {
 public:
  using Ptr = std::shared_ptr<KRWaveAnimationView>;
  static constexpr double kInterval = 1.0;

  KRWaveAnimationView();
  ~KRWaveAnimationView() override;

  // Goes into the view beneath its own content, centred on it, and starts the rings; nothing for null.
  void waveAnimationBelowView(const ui::View::Ptr& view);
  // Stops making rings and leaves the view it was in.
  void waveAnimationStop();

  // Rings stay once spent (invisible) until this view goes.
  void layerDidFinishAnimation() override {}

  [[nodiscard]] const std::vector<std::shared_ptr<KRWaveLayer>>& rings() const { return rings_; }
  [[nodiscard]] bool isSpawning() const { return timer_ != nullptr; }

 private:
  void spawnRing();

  std::shared_ptr<fnd::Timer> timer_;
  std::vector<std::shared_ptr<KRWaveLayer>> rings_;
};
