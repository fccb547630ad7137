#pragma once

#include "Classes/Model/KRDBModel.h"

#define KRNote_FIELDS(F)                                                                        \
  F(JSON, QJsonValue, id, setId, "id")                                                          \
  F(JSON, QJsonValue, comments_count, setComments_count, "comments_count")                      \
  F(JSON, QJsonValue, event_happen_datetime, setEvent_happen_datetime, "event_happen_datetime") \
  F(JSON, QJsonValue, last_update_timestamp, setLast_update_timestamp, "last_update_timestamp") \
  F(JSON, QJsonValue, type, setType, "type")                                                    \
  F(JSON, QJsonValue, resource_type, setResource_type, "resource_type")                         \
  F(JSON, QJsonValue, status, setStatus, "status")                                              \
  F(JSON, QJsonValue, owner_user_id, setOwner_user_id, "owner_user_id")                         \
  F(JSON, QJsonValue, resource, setResource, "resource")                                        \
  F(JSON, QJsonValue, content, setContent, "content")                                           \
  F(JSON, QJsonValue, mood, setMood, "mood")                                                    \
  F(JSON, QJsonValue, location, setLocation, "location")                                        \
  F(JSON, QJsonValue, location_name, setLocation_name, "location_name")

// A row of the "note" table: raw column values, numbers and texts as the store gives them.
class KRNote final : public KRDBModel {
  FND_MODEL(KRNote, KRNote_FIELDS)

  KRNote() = default;
  // One note as the synchronisation sends it, read as the note model reads the service's notes.
  explicit KRNote(const QJsonValue& dictionary);
};
