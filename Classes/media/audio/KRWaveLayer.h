#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Views/Layer.h"

#include <memory>

// Told when a ring's expansion has ended.
class KRWaveLayerDelegate {
 public:
  virtual ~KRWaveLayerDelegate() = default;
  virtual void layerDidFinishAnimation() = 0;
};

// One expanding ring around the voice button: a thin circle in the skin's border colour with a soft glow in
// the gender colour that grows to 1.5 times its size while it fades out over 4 s, and then stays, invisible.
class KRWaveLayer final : public ui::Layer {
 public:
  static constexpr double kSide = 141;
  static constexpr double kCircleSide = 137;
  static constexpr double kLineWidth = 1.5;
  static constexpr double kDuration = 4.0;
  static constexpr double kEndScale = 1.5;

  // A ring with its look, not yet animated.
  [[nodiscard]] static std::shared_ptr<KRWaveLayer> layer();
  ~KRWaveLayer() override;

  [[nodiscard]] std::shared_ptr<KRWaveLayerDelegate> parentView() const { return parentView_.lock(); }
  void setParentView(std::weak_ptr<KRWaveLayerDelegate> parent) { parentView_ = std::move(parent); }
  [[nodiscard]] const ui::Color& circleColor() const { return circleColor_; }

  // Starts the growth and the fade; the parent hears when they end.
  void startAnimation();

  void drawInContext(ui::DrawingContext& ctx) override;

 private:
  std::weak_ptr<KRWaveLayerDelegate> parentView_;
  ui::Color circleColor_ = ui::Color::clear();
};
