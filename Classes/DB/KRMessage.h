#pragma once

#include "Classes/DB/KRStoreRowColumns.h"

#include <QJsonObject>

// One message-centre entry.
class KRMessage final : public KRStoreRowColumns<KRMessage, 11> {
 public:
  static constexpr const char* kClassName = "KRMessage";
  [[nodiscard]] static const QStringList& columnNames();

  KRMessage() = default;
  explicit KRMessage(const QJsonObject& dictionary);

  KR_STORE_COLUMN(1, msg_to_content_id, setMsg_to_content_id)
  KR_STORE_COLUMN(2, msg_to_content_type, setMsg_to_content_type)
  KR_STORE_COLUMN(3, message_type, setMessage_type)
  KR_STORE_COLUMN(4, message_id, setMessage_id)
  KR_STORE_COLUMN(5, content, setContent)
  KR_STORE_COLUMN(6, subContent, setSubContent)
  KR_STORE_COLUMN(7, url, setUrl)
  KR_STORE_COLUMN(8, create_timestamp, setCreate_timestamp)
  KR_STORE_COLUMN(9, expires, setExpires)
  KR_STORE_COLUMN(10, is_read, setIs_read)
};
