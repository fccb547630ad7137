#pragma once

#include <QString>

struct sqlite3;

namespace fnd {

// The last error of one connection, shared with the result sets it made so that a failed step is reported
// where callers look for it.
struct SqliteErrorState final {
  int code = 0;
  QString message;

  void clear() {
    code = 0;
    message.clear();
  }
  void set(int c, QString m) {
    code = c;
    message = std::move(m);
  }
  // Reads the connection's own message for the given result code.
  void setFromConnection(sqlite3* db, int rc);
};

}  // namespace fnd
