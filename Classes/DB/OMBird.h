#pragma once

#include "Classes/DB/KRStoreRowColumns.h"

// A stored community notification; content is the whole notification as JSON text.
class OMBird final : public KRStoreRowColumns<OMBird, 7> {
 public:
  static constexpr const char* kClassName = "OMBird";
  [[nodiscard]] static const QStringList& columnNames();

  KR_STORE_COLUMN(1, is_read, setIs_read)
  KR_STORE_COLUMN(2, type, setType)
  KR_STORE_COLUMN(3, msg_to_id, setMsg_to_id)
  KR_STORE_COLUMN(4, msg_content_id, setMsg_content_id)
  KR_STORE_COLUMN(5, create_timestamp, setCreate_timestamp)
  KR_STORE_COLUMN(6, content, setContent)
};
