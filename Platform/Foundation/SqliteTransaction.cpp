#include "Platform/Foundation/SqliteTransaction.h"

#include "Platform/Foundation/SqliteDatabase.h"

namespace fnd {

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : db_(db), active_(db.beginTransaction()) {}

SqliteTransaction::~SqliteTransaction() { rollback(); }

bool SqliteTransaction::commit() {
  if (!active_) {
    return false;
  }
  if (db_.commit()) {
    active_ = false;
    return true;
  }
  rollback();
  return false;
}

void SqliteTransaction::rollback() {
  if (active_) {
    active_ = false;
    // A failed COMMIT may already have ended the transaction; only roll back what is still open.
    if (db_.inTransaction()) {
      db_.rollback();
    }
  }
}

}  // namespace fnd
