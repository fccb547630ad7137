#pragma once

#include "Classes/chat/MessageModel.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Widgets/LinkLabel.h"

// The chat's text bubble. For now it answers what row heights need before any cell exists; the chat screen
// builds the bubble view itself.
class KRChatTextBubbleView final {
 public:
  KRChatTextBubbleView() = delete;

  [[nodiscard]] static ui::Font textLabelFont();
  [[nodiscard]] static double lineSpacing();
  // The one label that measures every text bubble, set up as the bubble's own label is.
  [[nodiscard]] static const ui::LinkLabel::Ptr& prototypeLabel();
  // The text's height in the prototype label at the screen width less 160, plus 20, at least 40.
  [[nodiscard]] static double heightForBubbleWithObject(const MessageModel& model);
};
