#pragma once

#include "Classes/DB/KRStoreRowColumns.h"

#include <QJsonObject>

// An anniversary; date is the day number of its first occurrence.
class KRFavorite final : public KRStoreRowColumns<KRFavorite, 8> {
 public:
  static constexpr const char* kClassName = "KRFavorite";
  [[nodiscard]] static const QStringList& columnNames();

  KRFavorite() = default;
  // One anniversary as the service sends it.
  explicit KRFavorite(const QJsonObject& dictionary);

  KR_STORE_COLUMN(1, status, setStatus)
  KR_STORE_COLUMN(2, last_update_timestamp, setLast_update_timestamp)
  KR_STORE_COLUMN(3, date, setDate)
  KR_STORE_COLUMN(4, desc, setDesc)
  KR_STORE_COLUMN(5, type, setType)
  KR_STORE_COLUMN(6, create_timestamp, setCreate_timestamp)
  KR_STORE_COLUMN(7, owner_user_id, setOwner_user_id)
};
