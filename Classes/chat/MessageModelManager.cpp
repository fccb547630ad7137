/*
 * Turns a chat message into its row model. The sender, id and custom type are read first because
 * they need no body; then the kind of the first body decides which further values are filled.
 */
#include "Classes/chat/MessageModelManager.h"

#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/NSString+Extension.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVisualMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"

#include <QJsonObject>

namespace {

// The id may be stored as a string or a number: 42 and "42" both give "42", which can be compared
// with a message's sender. Empty when no user is known.
QString ownUserId() {
  const auto info = KRUserInfo::shareInfo();
  if (!info || !info->me()) return {};
  const QJsonValue id = info->me()->id();
  return id.isString() ? id.toString() : QString::number(id.toInteger());
}

// Accepts a number or its text: "3" gives 3, while "abc" or a missing value gives 0.
int integerOf(const QJsonValue& value) {
  if (value.isString()) return value.toString().toInt();
  return value.isDouble() ? value.toInt() : 0;
}

}  // namespace

std::shared_ptr<MessageModel> MessageModelManager::modelWithMessage(const clients::IMMessage& message) {
  auto model = std::make_shared<MessageModel>();
  const auto body = message.firstBody();
  // The check for an empty sender matters when no user is known: two empty ids would otherwise
  // match and the message would count as the user's own.
  model->setIsSender(!message.from().isEmpty() && message.from() == ownUserId());
  model->setMessageId(message.messageId());
  if (message.ext()) {
    model->setCustomType(integerOf(message.ext()->value(QStringLiteral("type"))));
  }
  if (!body) return model;
  model->setType(int(body->messageBodyType()));
  switch (body->messageBodyType()) {
    case clients::IMMessageBodyType::Text: {
      const auto& text = static_cast<const clients::IMTextMessageBody&>(*body);
      model->setContent(NSString_Extension::convertToSystemEmoticons(text.text()));
      // Relies on the custom type having been set above, before the switch.
      if (model->customType() == 3 && message.ext()) {
        model->setSystemMessage(message.ext()->value(QStringLiteral("content")).toString());
      }
      break;
    }
    case clients::IMMessageBodyType::Image:
    case clients::IMMessageBodyType::Video: {
      const auto& visual = static_cast<const clients::IMVisualMessageBody&>(*body);
      model->setSize({visual.size().width(), visual.size().height()});
      break;
    }
    case clients::IMMessageBodyType::Location:
      model->setAddress(static_cast<const clients::IMLocationMessageBody&>(*body).address());
      break;
    case clients::IMMessageBodyType::Voice:
      model->setTime(static_cast<const clients::IMVoiceMessageBody&>(*body).duration());
      break;
    default:
      break;
  }
  return model;
}
