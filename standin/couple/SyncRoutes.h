#pragma once

#include <QtGlobal>

#include <optional>

namespace standin {
class Database;
}

// The couple service's change log that the synchronisation endpoints page through. Every create, change and
// delete of a couple's note, anniversary or date gets the next update count (triggers on the records table keep
// the log, so the content routes need not know about it).
namespace standin::SyncRoutes {

// A stored position below this count is answered with a full synchronisation (0: only position 0 is).
void setFullSyncBefore(Database& db, qint64 loversId, qint64 updateCount);
[[nodiscard]] qint64 currentUpdateCount(Database& db, qint64 loversId);
// Makes the state answer this sync_state whatever the position (nothing: the usual 0 or 2).
void setSyncState(Database& db, qint64 loversId, std::optional<int> syncState);

}  // namespace standin::SyncRoutes
