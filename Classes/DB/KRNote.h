#pragma once

#include "Classes/DB/KRStoreRowColumns.h"

#include <QJsonObject>

// A note of the couple as the store keeps it; resource is the JSON text of its resource dictionaries.
class KRNote final : public KRStoreRowColumns<KRNote, 13> {
 public:
  static constexpr const char* kClassName = "KRNote";
  [[nodiscard]] static const QStringList& columnNames();

  KRNote() = default;
  // One note as the synchronisation sends it.
  explicit KRNote(const QJsonObject& dictionary);

  KR_STORE_COLUMN(1, comments_count, setComments_count)
  KR_STORE_COLUMN(2, event_happen_datetime, setEvent_happen_datetime)
  KR_STORE_COLUMN(3, last_update_timestamp, setLast_update_timestamp)
  KR_STORE_COLUMN(4, type, setType)
  KR_STORE_COLUMN(5, resource_type, setResource_type)
  KR_STORE_COLUMN(6, status, setStatus)
  KR_STORE_COLUMN(7, owner_user_id, setOwner_user_id)
  KR_STORE_COLUMN(8, resource, setResource)
  KR_STORE_COLUMN(9, content, setContent)
  KR_STORE_COLUMN(10, mood, setMood)
  KR_STORE_COLUMN(11, location, setLocation)
  KR_STORE_COLUMN(12, location_name, setLocation_name)
};
