#pragma once

#include "Classes/DB/rows/OMBird.h"
#include "Classes/Model/community/OMRestMessage.h"

#include <QJsonValue>

#include <memory>

// Stored community notifications and the message models screens use.
namespace OMBird_Message {

// The row of a message of type 1, 2, 3, 100 or 1000; nothing for any other type or a non-object.
[[nodiscard]] std::shared_ptr<OMBird> initWithDictionary(const QJsonValue& message);
// The model of a row: a reply, a notice or a broadcast; nothing for another type or an unreadable reply.
[[nodiscard]] std::shared_ptr<OMRestMessage> toMessageModel(const OMBird& row);

}  // namespace OMBird_Message
