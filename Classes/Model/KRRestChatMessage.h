#pragma once

#include "Classes/Model/KRRestChatMessageBody.h"
#include "Classes/Model/KRRestResource.h"
#include "Platform/Clients/IM/IMMessage.h"

#include <memory>
#include <optional>

#define KRRestChatMessage_FIELDS(F)                         \
  F(JSON, QJsonValue, msgid, setMsgid, "msgid")             \
  F(JSON, QJsonValue, timestamp, setTimestamp, "timestamp") \
  F(JSON, QJsonValue, from, setFrom, "from")                \
  F(JSON, QJsonValue, to, setTo, "to")                      \
  F(OBJECT, KRRestChatMessageBody, body, setBody, "body")

// One saved message of a chat-record note. It sits in the note's resource list but uses none of the
// resource's own fields.
class KRRestChatMessage final : public KRRestResource {
  FND_MODEL(KRRestChatMessage, KRRestChatMessage_FIELDS)

  KRRestChatMessage() = default;
  // A body is always made, even without "body".
  explicit KRRestChatMessage(const QJsonValue& dictionary);
  // The same from a node of a JSON tree.
  explicit KRRestChatMessage(const fnd::JsonNode& dictionary);
  // From a chat message. Pictures, voice clips and videos get the address "http://<mediaHost>/<key>" of the
  // attachment's object on the cloud store; without a key (or a host) they get no address.
  static std::shared_ptr<KRRestChatMessage> initWithIMMessage(const clients::IMMessage& message,
                                                              const QString& mediaHost,
                                                              const std::optional<QString>& cloudResourceKey);

  // The stored form: the brief reflection, so "msgid", "timestamp", "from", "to" when set and "body" with the
  // body's fields that are set.
  [[nodiscard]] QJsonObject toDictionary() const override;
  // Its stored form is its brief dictionary, not the resource's members.
  bool storedMembers(StoredMembers&) const override { return false; }
  // Back to a chat message, to be drawn with the chat's own rows.
  [[nodiscard]] std::shared_ptr<clients::IMMessage> toIMMessage() const;
};
