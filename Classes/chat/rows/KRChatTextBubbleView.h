#pragma once

#include "Classes/chat/rows/KRChatBaseBubbleView.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Widgets/LinkLabel.h"

// A text message: the text with emoticons and tappable links in the bubble. A tap on a link raises the link's
// event only (web address, e-mail address or phone number), a tap elsewhere the bubble's.
class KRChatTextBubbleView : public KRChatBaseBubbleView, public ui::LinkLabelDelegate {
 public:
  using Ptr = std::shared_ptr<KRChatTextBubbleView>;
  // The label's least width, and what the bubble adds around it.
  static constexpr double kLeastWidth = 53.5;
  static constexpr double kHorizontalPadding = 33.5;
  static constexpr double kNarrowText = 20;

  [[nodiscard]] static Ptr create() { return make<KRChatTextBubbleView>(); }

  [[nodiscard]] const std::shared_ptr<ui::LinkLabel>& emojiLabel() const { return emojiLabel_; }
  void setModel(const std::shared_ptr<MessageModel>& model) override;
  [[nodiscard]] ui::Size sizeThatFits(const ui::Size& size) const override;
  void layoutSubviews() override;
  void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
  [[nodiscard]] bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;
  void didSelectLink(ui::LinkLabel& label, const QString& link, ui::LinkKind kind) override;

  [[nodiscard]] static ui::Font textLabelFont();
  [[nodiscard]] static double lineSpacing();
  // The bubble's size for a text, measured as its label lays it out at the screen width less 160; safe on any
  // thread.
  [[nodiscard]] static ui::Size bubbleSizeForText(const QString& text);
  // The text's height as the label lays it out at the screen width less 160, plus 20, at least 40.
  [[nodiscard]] static double heightForBubbleWithObject(const MessageModel& model);

 protected:
  friend class KRChatBaseBubbleView;
  KRChatTextBubbleView() = default;
  void build() override;

 private:
  std::shared_ptr<ui::LinkLabel> emojiLabel_;
};
