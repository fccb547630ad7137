#pragma once

#include "Classes/chat/rows/KRChatViewBaseCell.h"
#include "Classes/chat/rows/MessageModel.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/ActivityIndicatorView.h"

// The chat's message row: the bubble of the message's kind beside the head image and, for the user's own
// messages, the sending spinner or the retry button left of the bubble. Its static heights are the one rule
// of every chat row (the chat, saved chats and their note cards): the bubble's whole height plus 20.
class KRChatViewCell : public KRChatViewBaseCell {
 public:
  using Ptr = std::shared_ptr<KRChatViewCell>;
  static constexpr double kStatusSide = 20;
  static constexpr double kStatusGap = 5;

  // Made for a message's side and kind; the caller then binds it with setMessageModel, new or reused.
  [[nodiscard]] static Ptr create(const MessageModel& model, const QString& reuseIdentifier);

  [[nodiscard]] const std::shared_ptr<ui::ActivityIndicatorView>& activtiy() const { return activity_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& activityView() const { return activityView_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& retryButton() const { return retryButton_; }

  void setMessageModel(const std::shared_ptr<MessageModel>& model) override;
  void layoutSubviews() override;
  [[nodiscard]] bool canBecomeFirstResponder() const override { return true; }
  void retryButtonPressed();

  // A new bubble of the kind's class; none for body types outside 1 to 5.
  [[nodiscard]] static KRChatBaseBubbleView::Ptr bubbleViewForMessageModel(const MessageModel& model);
  // The bubble's height by kind, as the bubbles size themselves; 40 without a bubble.
  [[nodiscard]] static double bubbleViewHeightForMessageModel(const MessageModel& model);
  // The bubble height cut to a whole number, plus 20.
  [[nodiscard]] static double heightForRowAtIndexPath(const MessageModel& model);

 protected:
  explicit KRChatViewCell(const QString& reuseIdentifier) : KRChatViewBaseCell(reuseIdentifier) {}
  void setupSubviewsForMessageModel(const MessageModel& model) override;

 private:
  std::shared_ptr<ui::ActivityIndicatorView> activity_;
  std::shared_ptr<ui::View> activityView_;
  std::shared_ptr<ui::Button> retryButton_;
};
