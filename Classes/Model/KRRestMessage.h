#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <memory>

class KRMessage;

// Kinds of a message-centre message.
enum KRMessageType {
  KRMessageTypeSystemNotice = 0,
  KRMessageTypeReply = 2,
  KRMessageTypeActivation = 3,
  KRMessageTypeBirthday = 4,
  KRMessageTypeAnniversary = 5,
};

#define KRRestMessage_FIELDS(F)                                                  \
  F(JSON, QJsonValue, id, setId, "")                                             \
  F(JSON, QJsonValue, msg_to_content_id, setMsg_to_content_id, "")               \
  F(JSON, QJsonValue, msg_to_content_type, setMsg_to_content_type, "")           \
  F(JSON, QJsonValue, message_type, setMessage_type, "type")                     \
  F(JSON, QJsonValue, message_id, setMessage_id, "id")                           \
  F(JSON, QJsonValue, content, setContent, "content")                            \
  F(JSON, QJsonValue, subContent, setSubContent, "")                             \
  F(JSON, QJsonValue, url, setUrl, "url")                                        \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp") \
  F(JSON, QJsonValue, expires, setExpires, "expires")                            \
  F(JSON, QJsonValue, is_read, setIs_read, "")

// A message-centre message: a notice, the partner's reply to a note, an activation reminder, or a local
// birthday or anniversary reminder.
class KRRestMessage final : public KRRestfulModel {
  FND_MODEL(KRRestMessage, KRRestMessage_FIELDS)

  KRRestMessage() = default;
  explicit KRRestMessage(const QJsonValue& dictionary);
  explicit KRRestMessage(const KRMessage& row);

  // Without an id the row gets one from the store on insert.
  [[nodiscard]] std::shared_ptr<KRMessage> toDBModel() const;
};
