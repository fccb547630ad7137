#pragma once

#include "Classes/chat/rows/KRChatImageBubbleView.h"
#include "Platform/UI/Controls/Button.h"

// A video message: its first frame as a picture bubble with a play button in the middle. The button raises
// the video event, a tap elsewhere the image event.
class KRChatVideoBubbleView : public KRChatImageBubbleView {
 public:
  using Ptr = std::shared_ptr<KRChatVideoBubbleView>;
  static constexpr double kPlaySide = 40;

  [[nodiscard]] static Ptr create() { return make<KRChatVideoBubbleView>(); }

  [[nodiscard]] const std::shared_ptr<ui::Button>& videoPlayButton() const { return videoPlayButton_; }
  void layoutSubviews() override;

 protected:
  friend class KRChatBaseBubbleView;
  KRChatVideoBubbleView() = default;
  void build() override;

 private:
  std::shared_ptr<ui::Button> videoPlayButton_;
};
