/*
 * Declares the message row from one field list that names each column's value type, getter, setter
 * and text key. The JSON constructor loops over these fields, so the list decides which keys are
 * taken from an incoming message.
 */
#pragma once

#include "Classes/Model/KRDBModel.h"

// Keys are matched exactly, case included: subContent is found under that spelling and not as
// sub_content.
#define KRMessage_FIELDS(F)                                                               \
  F(JSON, QJsonValue, id, setId, "id")                                                    \
  F(JSON, QJsonValue, msg_to_content_id, setMsg_to_content_id, "msg_to_content_id")       \
  F(JSON, QJsonValue, msg_to_content_type, setMsg_to_content_type, "msg_to_content_type") \
  F(JSON, QJsonValue, message_type, setMessage_type, "message_type")                      \
  F(JSON, QJsonValue, message_id, setMessage_id, "message_id")                            \
  F(JSON, QJsonValue, content, setContent, "content")                                     \
  F(JSON, QJsonValue, subContent, setSubContent, "subContent")                            \
  F(JSON, QJsonValue, url, setUrl, "url")                                                 \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp")          \
  F(JSON, QJsonValue, expires, setExpires, "expires")                                     \
  F(JSON, QJsonValue, is_read, setIs_read, "is_read")

// A row of the "message" table: raw column values, numbers and texts as the store gives them.
class KRMessage final : public KRDBModel {
  FND_MODEL(KRMessage, KRMessage_FIELDS)

  KRMessage() = default;
  // Keys outside the field list are ignored by the copy loop, and a value that is not an object
  // gives it nothing to copy.
  explicit KRMessage(const QJsonValue& dictionary);
};
