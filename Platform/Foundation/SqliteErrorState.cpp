/*
 * Pairs a result code with message text, taken from the code alone when there is no connection.
 */
#include "Platform/Foundation/SqliteErrorState.h"

#include <sqlite3.h>

namespace fnd {

void SqliteErrorState::setFromConnection(sqlite3* db, int rc) {
  code = rc;
  const char* text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  message = QString::fromUtf8(text != nullptr ? text : "unknown error");
}

}  // namespace fnd
