#pragma once

#include "Classes/DB/KRStoreRowColumns.h"

// The single information row (id 1): the data version and the synchronisation position.
class KRInfo final : public KRStoreRowColumns<KRInfo, 4> {
 public:
  static constexpr const char* kClassName = "KRInfo";
  [[nodiscard]] static const QStringList& columnNames();

  KR_STORE_COLUMN(1, version, setVersion)
  KR_STORE_COLUMN(2, last_sync_time, setLast_sync_time)
  KR_STORE_COLUMN(3, last_update_count, setLast_update_count)
};
