#pragma once

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/SqliteDatabase.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace fnd {

// The serial database queue: every block runs alone, on the caller's thread, while callers on other threads
// wait their turn in order (a serial dispatch queue run synchronously). It is not re-entrant: a block that
// calls into its own queue is refused (and reported), where waiting would deadlock. With write-ahead logging on
// one connection, the log is copied into the file by a second connection on a queue of its own, beside the writer,
// rather than by the commit that lets it grow past SQLite's usual size.
class SqliteDatabaseQueue final {
 public:
  struct Options {
    // Write-ahead logging lets readers of other connections (the stand-ins, tools) work beside the store.
    bool writeAheadLog = true;
    // A new connection for every block, closed afterwards: for files that another component also opens.
    bool freshConnectionPerCall = false;
  };

  // Opens (and creates when missing) the file. Empty when it cannot be opened.
  [[nodiscard]] static std::shared_ptr<SqliteDatabaseQueue> open(const QString& path);
  [[nodiscard]] static std::shared_ptr<SqliteDatabaseQueue> open(const QString& path, Options options);
  ~SqliteDatabaseQueue();
  SqliteDatabaseQueue(const SqliteDatabaseQueue&) = delete;
  SqliteDatabaseQueue& operator=(const SqliteDatabaseQueue&) = delete;

  [[nodiscard]] const QString& path() const { return path_; }
  [[nodiscard]] bool isOpen() const;

  // Runs the block with the connection. False when the queue is closed, the connection cannot be opened or
  // the call is re-entrant; the block is then not run.
  bool inDatabase(const std::function<void(SqliteDatabase&)>& block);
  // Runs the block inside one transaction: it commits when the block returns with rollback left false,
  // otherwise rolls back. True only when the transaction committed.
  bool inTransaction(const std::function<void(SqliteDatabase&, bool& rollback)>& block);

  // Waits for a running block, then closes the connection; later blocks are refused.
  void close();

  // True while the calling thread is inside a block of this queue.
  [[nodiscard]] bool isCurrentThreadInside() const;

 private:
  SqliteDatabaseQueue(QString path, Options options);
  bool run(const std::function<void(SqliteDatabase&)>& block);
  // From a commit on queue_: a checkpoint on checkpointQueue_, unless one is already waiting.
  void checkpointSoon();

  QString path_;
  Options options_;
  std::shared_ptr<DispatchQueue> queue_;
  // Touched only by work on queue_.
  std::unique_ptr<SqliteDatabase> db_;
  std::atomic<bool> closed_{false};
  std::atomic<std::thread::id> owner_{};
  std::shared_ptr<DispatchQueue> checkpointQueue_;
  // Touched only by work on checkpointQueue_.
  std::unique_ptr<SqliteDatabase> checkpointer_;
  std::atomic<bool> checkpointWaiting_{false};
  std::atomic<bool> closing_{false};
};

}  // namespace fnd
