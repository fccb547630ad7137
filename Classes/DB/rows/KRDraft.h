#pragma once

#include "Classes/Model/KRDBModel.h"

#define KRDraft_FIELDS(F)                                                                       \
  F(JSON, QJsonValue, id, setId, "id")                                                          \
  F(JSON, QJsonValue, note_id, setNote_id, "note_id")                                           \
  F(JSON, QJsonValue, event_happen_datetime, setEvent_happen_datetime, "event_happen_datetime") \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp")                \
  F(JSON, QJsonValue, type, setType, "type")                                                    \
  F(JSON, QJsonValue, resource_type, setResource_type, "resource_type")                         \
  F(JSON, QJsonValue, resource, setResource, "resource")                                        \
  F(JSON, QJsonValue, mood, setMood, "mood")                                                    \
  F(JSON, QJsonValue, location, setLocation, "location")                                        \
  F(JSON, QJsonValue, location_name, setLocation_name, "location_name")                         \
  F(JSON, QJsonValue, sending, setSending, "sending")

// A row of the "draft" table. It keeps the mood and the place too, so a failed post that becomes a draft
// loses nothing. "sending" is 1 while the row's note is on its way to the service: a row still so marked after a
// restart or a sign-out may be on the service already.
class KRDraft final : public KRDBModel {
  FND_MODEL(KRDraft, KRDraft_FIELDS)

  KRDraft() = default;
};
