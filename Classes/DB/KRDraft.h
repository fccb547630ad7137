#pragma once

#include "Classes/DB/KRStoreRowColumns.h"

// An unsent note. mood and the place are kept too, so a failed post loses nothing when it comes back.
class KRDraft final : public KRStoreRowColumns<KRDraft, 10> {
 public:
  static constexpr const char* kClassName = "KRDraft";
  [[nodiscard]] static const QStringList& columnNames();

  KR_STORE_COLUMN(1, note_id, setNote_id)
  KR_STORE_COLUMN(2, event_happen_datetime, setEvent_happen_datetime)
  KR_STORE_COLUMN(3, create_timestamp, setCreate_timestamp)
  KR_STORE_COLUMN(4, type, setType)
  KR_STORE_COLUMN(5, resource_type, setResource_type)
  KR_STORE_COLUMN(6, resource, setResource)
  KR_STORE_COLUMN(7, mood, setMood)
  KR_STORE_COLUMN(8, location, setLocation)
  KR_STORE_COLUMN(9, location_name, setLocation_name)
};
