#pragma once

#include "Platform/Media/MoviePlayerView.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// The view a player's pictures are shown in: the player's own movie view fills it, on black. Hiding the
// layer hides the picture and keeps the black.
class KRVideoView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRVideoView>;
  enum class FillMode { ResizeAspect, ResizeAspectFill, Resize };

  [[nodiscard]] static Ptr create(const ui::Rect& frame = {});

  [[nodiscard]] const std::shared_ptr<media::MoviePlayerView>& player() const { return player_; }
  // Shows this player's pictures (null detaches the one shown).
  void setPlayer(const std::shared_ptr<media::MoviePlayerView>& player);
  // What shows the pictures: hidden until the screen has a picture ready.
  [[nodiscard]] const ui::View::Ptr& playerLayer() const { return playerLayer_; }
  // The movie view fits its pictures; the mode is kept for callers that read it back.
  [[nodiscard]] FillMode videoFillMode() const { return fillMode_; }
  void setVideoFillMode(FillMode mode) { fillMode_ = mode; }

  void layoutSubviews() override;

 protected:
  explicit KRVideoView(const ui::Rect& frame);

 private:
  ui::View::Ptr playerLayer_;
  std::shared_ptr<media::MoviePlayerView> player_;
  FillMode fillMode_ = FillMode::ResizeAspect;
};
