#pragma once

#include "Classes/Model/KRRestfulModel.h"

#define KRRestSyncState_FIELDS(F)                                                \
  F(JSON, QJsonValue, favorite_count, setFavorite_count, "favorite_count")       \
  F(JSON, QJsonValue, full_sync_before, setFull_sync_before, "full_sync_before") \
  F(JSON, QJsonValue, note_count, setNote_count, "note_count")                   \
  F(JSON, QJsonValue, sync_state, setSync_state, "sync_state")                   \
  F(JSON, QJsonValue, update_count, setUpdate_count, "update_count")             \
  F(JSON, QJsonValue, last_update_count, setLast_update_count, "")

enum KRSyncType : int { KRSyncTypeNone = 0, KRSyncTypeFull = 2, KRSyncTypeDelta = 3 };

// The service's synchronisation state. last_update_count is not read from the reply: it is the store's
// position when the state was asked.
class KRRestSyncState final : public KRRestfulModel {
  FND_MODEL(KRRestSyncState, KRRestSyncState_FIELDS)

  KRRestSyncState() = default;
  explicit KRRestSyncState(const QJsonValue& dictionary);

  // sync_state 2 is a delta, 0 a full synchronisation; anything else neither.
  [[nodiscard]] int sync_type() const;
};
