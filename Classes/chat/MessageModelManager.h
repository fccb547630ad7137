#pragma once

#include "Classes/chat/MessageModel.h"
#include "Platform/Clients/IM/IMMessage.h"

#include <memory>

// Makes the row model of a chat message.
class MessageModelManager final {
 public:
  MessageModelManager() = delete;
  [[nodiscard]] static std::shared_ptr<MessageModel> modelWithMessage(const clients::IMMessage& message);
};
