#pragma once

namespace fnd {

class SqliteDatabase;

// Begins a transaction and rolls it back when it goes out of scope without a successful commit(), so an early
// return or a failed statement never leaves half a change behind.
class SqliteTransaction final {
 public:
  explicit SqliteTransaction(SqliteDatabase& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  // False when the transaction could not begin; the guard then does nothing.
  [[nodiscard]] bool isActive() const { return active_; }
  // On failure the transaction is rolled back and false returned.
  bool commit();
  void rollback();

 private:
  SqliteDatabase& db_;
  bool active_ = false;
};

}  // namespace fnd
