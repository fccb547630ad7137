#include "Platform/Foundation/SqliteDatabaseQueue.h"

#include "Platform/Foundation/SqliteTransaction.h"

#include <QtGlobal>

namespace fnd {
namespace {

std::unique_ptr<SqliteDatabase> openConnection(const QString& path, bool wal) {
  auto db = std::make_unique<SqliteDatabase>(path);
  if (!db->open()) {
    qWarning("database queue: cannot open %s: %s", qUtf8Printable(path), qUtf8Printable(db->lastErrorMessage()));
    return nullptr;
  }
  if (wal && !db->enableWriteAheadLog()) {
    qWarning("database queue: no write-ahead log for %s", qUtf8Printable(path));
  }
  return db;
}

}  // namespace

SqliteDatabaseQueue::SqliteDatabaseQueue(QString path, Options options)
    : path_(std::move(path)),
      options_(options),
      queue_(DispatchQueue::createSerial(QStringLiteral("fnd.sqlite.") + path_)),
      checkpointQueue_(DispatchQueue::createSerial(QStringLiteral("fnd.sqlite.checkpoint.") + path_)) {}

SqliteDatabaseQueue::~SqliteDatabaseQueue() { close(); }

std::shared_ptr<SqliteDatabaseQueue> SqliteDatabaseQueue::open(const QString& path) { return open(path, Options{}); }

std::shared_ptr<SqliteDatabaseQueue> SqliteDatabaseQueue::open(const QString& path, Options options) {
  std::shared_ptr<SqliteDatabaseQueue> queue(new SqliteDatabaseQueue(path, options));
  if (options.freshConnectionPerCall) {
    // Check once that the file can be opened at all, so a bad path fails here like in the other mode.
    if (!openConnection(path, options.writeAheadLog)) {
      return nullptr;
    }
    return queue;
  }
  queue->db_ = openConnection(path, options.writeAheadLog);
  if (!queue->db_) {
    return nullptr;
  }
  if (options.writeAheadLog) {
    // The queue outlives its connection's commits: close() closes the connection first.
    SqliteDatabaseQueue* self = queue.get();
    queue->db_->handOffCheckpoints([self] { self->checkpointSoon(); });
  }
  return queue;
}

void SqliteDatabaseQueue::checkpointSoon() {
  if (checkpointWaiting_.exchange(true)) {
    return;
  }
  checkpointQueue_->async([this] {
    checkpointWaiting_.store(false);
    if (closing_.load()) {
      return;
    }
    if (!checkpointer_) {
      checkpointer_ = openConnection(path_, false);
      // A connection that has not read the file yet has no log open, and its checkpoints do nothing.
      if (!checkpointer_ || !checkpointer_->executeStatements(QStringLiteral("PRAGMA schema_version"))) {
        checkpointer_.reset();
        return;
      }
    }
    // A checkpoint that cannot finish now (a reader still needs old pages) is taken up again by the next one.
    checkpointer_->checkpointPassive();
  });
}

bool SqliteDatabaseQueue::isOpen() const { return !closed_.load(); }

bool SqliteDatabaseQueue::isCurrentThreadInside() const { return owner_.load() == std::this_thread::get_id(); }

bool SqliteDatabaseQueue::run(const std::function<void(SqliteDatabase&)>& block) {
  if (isCurrentThreadInside()) {
    // Waiting for ourselves would hang forever; refuse loudly instead.
    qCritical("database queue: re-entrant call on %s refused", qUtf8Printable(path_));
    return false;
  }
  bool ran = false;
  queue_->sync([&] {
    if (closed_.load()) {
      return;
    }
    std::unique_ptr<SqliteDatabase> fresh;
    SqliteDatabase* db = db_.get();
    if (options_.freshConnectionPerCall) {
      fresh = openConnection(path_, options_.writeAheadLog);
      db = fresh.get();
    }
    if (db == nullptr) {
      return;
    }
    owner_.store(std::this_thread::get_id());
    struct ClearOwner {
      std::atomic<std::thread::id>& owner;
      ~ClearOwner() { owner.store(std::thread::id{}); }
    } clearOwner{owner_};
    block(*db);
    ran = true;
  });
  return ran;
}

bool SqliteDatabaseQueue::inDatabase(const std::function<void(SqliteDatabase&)>& block) { return run(block); }

bool SqliteDatabaseQueue::inTransaction(const std::function<void(SqliteDatabase&, bool& rollback)>& block) {
  bool committed = false;
  const bool ran = run([&](SqliteDatabase& db) {
    SqliteTransaction transaction(db);
    if (!transaction.isActive()) {
      return;
    }
    bool rollback = false;
    block(db, rollback);
    if (rollback) {
      transaction.rollback();
    } else {
      committed = transaction.commit();
    }
  });
  return ran && committed;
}

void SqliteDatabaseQueue::close() {
  if (isCurrentThreadInside()) {
    qCritical("database queue: close from inside a block of %s refused", qUtf8Printable(path_));
    return;
  }
  closing_.store(true);
  // Waits for the running block; later blocks find the queue closed.
  queue_->sync([this] {
    closed_.store(true);
    if (db_) {
      db_->close();
      db_.reset();
    }
  });
  // No commit is left to ask for a checkpoint; the last connection to close copies the rest of the log.
  checkpointQueue_->sync([this] { checkpointer_.reset(); });
}

}  // namespace fnd
