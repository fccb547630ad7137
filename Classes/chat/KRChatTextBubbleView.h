#pragma once

#include "Classes/chat/MessageModel.h"
#include "Platform/UI/Text/Font.h"

// The chat's text bubble. For now it answers what row heights need before any cell exists; the chat screen
// builds the bubble view itself.
class KRChatTextBubbleView final {
 public:
  KRChatTextBubbleView() = delete;

  [[nodiscard]] static ui::Font textLabelFont();
  [[nodiscard]] static double lineSpacing();
  // The text's height as the bubble's label lays it out at the screen width less 160, plus 20, at least 40.
  // Safe on any thread.
  [[nodiscard]] static double heightForBubbleWithObject(const MessageModel& model);
};
