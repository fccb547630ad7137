#pragma once

#include "Classes/chat/rows/KRChatBaseBubbleView.h"
#include "Platform/UI/Views/Label.h"

#include <vector>

// A voice message: a speaker animation that plays while the model's voice plays, the length outside the
// bubble (the own one only once delivered), and a red mark on the partner's voice until it was played.
class KRChatAudioBubbleView : public KRChatBaseBubbleView {
 public:
  using Ptr = std::shared_ptr<KRChatAudioBubbleView>;
  static constexpr double kHeight = 40;

  [[nodiscard]] static Ptr create() { return make<KRChatAudioBubbleView>(); }

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& animationImageView() const { return animationImageView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& readMarkView() const { return readMark_; }
  void setModel(const std::shared_ptr<MessageModel>& model) override;
  [[nodiscard]] ui::Size sizeThatFits(const ui::Size& size) const override;
  void layoutSubviews() override;
  void bubbleViewPressed() override;
  void startAudioAnimation();
  void stopAudioAnimation();

  // The bubble's width for a voice of whole seconds.
  [[nodiscard]] static double widthForSeconds(int seconds);
  [[nodiscard]] static double heightForBubbleWithObject(const MessageModel&) { return kHeight; }

 protected:
  friend class KRChatBaseBubbleView;
  KRChatAudioBubbleView() = default;
  void build() override;

 private:
  std::shared_ptr<ui::ImageView> animationImageView_;
  std::shared_ptr<ui::Label> timeLabel_;
  std::shared_ptr<ui::View> readMark_;
  std::vector<ui::Image::Ptr> senderFrames_;
  std::vector<ui::Image::Ptr> receiverFrames_;
};
