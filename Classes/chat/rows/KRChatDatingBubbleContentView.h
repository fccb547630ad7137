#pragma once

#include "Classes/chat/rows/MessageModel.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

// The fields of a date invitation inside its bubble: theme, time, place (wrapping) and remark beside round
// marks and a rule; the bottom 40 points stay free for the answer buttons and the outcome text. A settled
// invitation (refused, expired, withdrawn) greys its texts.
class KRChatDatingBubbleContentView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRChatDatingBubbleContentView>;
  static constexpr double kFooterHeight = 40;
  // How far the scallops of the bubble's wave picture ("chat_bg_waves", 60 points deep from the bubble's top)
  // reach into this view, which starts 40 points down.
  static constexpr double kWavesDepth = 20;

  [[nodiscard]] static Ptr create();

  [[nodiscard]] const std::shared_ptr<ui::Label>& contentLabel() const { return contentLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& themeLabel() const { return themeLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& placeLabel() const { return placeLabel_; }

  void setModel(const std::shared_ptr<MessageModel>& model);
  void layoutSubviews() override;

  // Statuses 3, 4 and 5 are settled without a date.
  [[nodiscard]] static bool isSettledWithoutDate(int status) { return status == 3 || status == 4 || status == 5; }

 private:
  KRChatDatingBubbleContentView() = default;
  void build();

  std::shared_ptr<ui::Label> contentLabel_;
  std::shared_ptr<ui::Label> themeLabel_;
  std::shared_ptr<ui::Label> timeLabel_;
  std::shared_ptr<ui::Label> placeLabel_;
  std::shared_ptr<ui::View> spots_[3];
  std::shared_ptr<ui::View> lineView_;
};
