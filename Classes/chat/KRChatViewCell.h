#pragma once

#include "Classes/chat/MessageModel.h"

// The chat's message row. For now it answers the row heights that note cards sum for their saved chats; the
// chat screen builds the cell itself.
class KRChatViewCell final {
 public:
  KRChatViewCell() = delete;

  // The bubble's height by kind, as the bubbles size themselves.
  [[nodiscard]] static double bubbleViewHeightForMessageModel(const MessageModel& model);
  // The bubble height cut to a whole number, plus 20.
  [[nodiscard]] static double heightForRowAtIndexPath(const MessageModel& model);
};
