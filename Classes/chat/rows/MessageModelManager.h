#pragma once

#include "Classes/chat/rows/MessageModel.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMMessage.h"

#include <QJsonObject>
#include <QJsonValue>

#include <memory>
#include <optional>

// Makes the row model of a chat message, and reads the chat's ext format the way every other reader does (the
// message categories build on these; the card layout, which sits below them, builds rows too). Everything in an
// ext came from the partner's phone: a value of the wrong type counts as absent, never as a crash.
class MessageModelManager final {
 public:
  MessageModelManager() = delete;

  // A voice message without ext gets {"isPlayed": false}, saved through the client (the program's one unless
  // given; nothing is saved while nobody is signed in).
  [[nodiscard]] static std::shared_ptr<MessageModel> modelWithMessage(
      const std::shared_ptr<clients::IMMessage>& message, const std::shared_ptr<clients::IMClient>& client = nullptr);
  // For readers that only measure: works on a copy of the message.
  [[nodiscard]] static std::shared_ptr<MessageModel> modelWithMessage(const clients::IMMessage& message);

  // A whole number from a number or a text that is entirely a decimal integer (blanks around allowed);
  // nothing from anything else.
  [[nodiscard]] static std::optional<qint64> numberOf(const QJsonValue& value);
  // ext "content" when it is a dictionary.
  [[nodiscard]] static std::optional<QJsonObject> contentOf(const clients::IMMessage& message);
  // ext "type" of a text message whose ext holds both "type" and "content"; 0 otherwise.
  [[nodiscard]] static int customTypeOf(const clients::IMMessage& message);
  // The part of the id after its first "_"; the whole id when it has none.
  [[nodiscard]] static QString briefIdOf(const QString& messageId);
  // The signed-in user's and the partner's ids in decimal; empty without a session.
  [[nodiscard]] static QString ownUserId();
  [[nodiscard]] static QString partnerUserId();
};
