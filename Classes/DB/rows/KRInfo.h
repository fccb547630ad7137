#pragma once

#include "Classes/Model/KRDBModel.h"

#include <memory>

#define KRInfo_FIELDS(F)                                                   \
  F(JSON, QJsonValue, id, setId, "id")                                     \
  F(JSON, QJsonValue, version, setVersion, "version")                      \
  F(JSON, QJsonValue, last_sync_time, setLast_sync_time, "last_sync_time") \
  F(JSON, QJsonValue, last_update_count, setLast_update_count, "last_update_count")

// A row of the "info" table: raw column values, numbers and texts as the store gives them.
class KRInfo final : public KRDBModel {
  FND_MODEL(KRInfo, KRInfo_FIELDS)

  KRInfo() = default;

  // The one information row (id 1) of a store whose data has the given version, at the given
  // synchronisation position; the unused sync time is always 0.
  [[nodiscard]] static std::shared_ptr<KRInfo> initial(const QString& version, qint64 updateCount = 0);
};
