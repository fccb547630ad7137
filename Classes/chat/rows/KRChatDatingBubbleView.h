#pragma once

#include "Classes/chat/rows/KRChatBaseBubbleView.h"
#include "Classes/chat/rows/KRChatDatingBubbleContentView.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/Label.h"

// A date invitation: a wide card with waves in the bubble's outline, the title, the invitation's fields and,
// while it is pending, the buttons with which the inviter changes or withdraws it and the partner accepts,
// refuses or changes it. The buttons only raise the invitation event with their action; the chat screen
// answers.
class KRChatDatingBubbleView : public KRChatBaseBubbleView {
 public:
  using Ptr = std::shared_ptr<KRChatDatingBubbleView>;
  static constexpr double kHeight = 210;
  static constexpr double kWidthLess = 92.5;
  static constexpr double kTitleHeight = 40;
  static inline const QString kActionKey = QStringLiteral("action");

  [[nodiscard]] static Ptr create() { return make<KRChatDatingBubbleView>(); }

  [[nodiscard]] const std::shared_ptr<KRChatBubbleImageView>& bgImageView() const { return bgImageView_; }
  [[nodiscard]] const KRChatDatingBubbleContentView::Ptr& contentView() const { return contentView_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& modifyButton() const { return modifyButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& acceptButton() const { return acceptButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& refuseButton() const { return refuseButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

  void setModel(const std::shared_ptr<MessageModel>& model) override;
  [[nodiscard]] ui::Size sizeThatFits(const ui::Size& size) const override;
  void layoutSubviews() override;
  // The buttons' action; another sender raises nothing.
  void operation(const ui::Control& sender);

  [[nodiscard]] static double heightForBubbleWithObject(const MessageModel&) { return kHeight; }

 protected:
  friend class KRChatBaseBubbleView;
  KRChatDatingBubbleView() = default;
  void build() override;

 private:
  [[nodiscard]] int status() const;
  // The outcome text of an invitation that is not pending, accepted or refused.
  [[nodiscard]] QString voidText() const;

  std::shared_ptr<KRChatBubbleImageView> bgImageView_;
  KRChatDatingBubbleContentView::Ptr contentView_;
  std::shared_ptr<ui::Button> modifyButton_;
  std::shared_ptr<ui::Button> acceptButton_;
  std::shared_ptr<ui::Button> refuseButton_;
  std::shared_ptr<ui::Label> statusLabel_;
  std::shared_ptr<ui::Label> titleLabel_;
};
