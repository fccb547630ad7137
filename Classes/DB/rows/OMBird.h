/*
 * Declares the community notification row from one field list. The class adds no JSON constructor
 * of its own, so a new row starts out empty and its values are set afterwards.
 */
#pragma once

#include "Classes/Model/KRDBModel.h"

// Each entry gives the value type, getter, setter and key; setters keep the column's underscores,
// as in setMsg_to_id.
#define OMBird_FIELDS(F)                                                         \
  F(JSON, QJsonValue, id, setId, "id")                                           \
  F(JSON, QJsonValue, is_read, setIs_read, "is_read")                            \
  F(JSON, QJsonValue, type, setType, "type")                                     \
  F(JSON, QJsonValue, msg_to_id, setMsg_to_id, "msg_to_id")                      \
  F(JSON, QJsonValue, msg_content_id, setMsg_content_id, "msg_content_id")       \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp") \
  F(JSON, QJsonValue, content, setContent, "content")

// A stored community notification (table "bird"); content is the whole notification as JSON text.
class OMBird final : public KRDBModel {
  FND_MODEL(OMBird, OMBird_FIELDS)

  OMBird() = default;
};
