/*
 * Keeps one user's chat messages in a SQLite file and converts between rows and IMMessage objects.
 * open() checks the name, makes the folder, opens the queue and creates the schema before a store
 * exists, so the other methods can rely on the tables. Reads and writes run in blocks handed to
 * the one queue, and results leave through variables captured by reference, so the code depends on
 * the block having finished when inDatabase returns. Bodies and ext pass through IMMessageCodec as
 * JSON text in both directions.
 */
#include "Platform/Clients/IM/IMMessageStore.h"

#include "Platform/Clients/IM/IMMessageCodec.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/SqliteDatabaseQueue.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace clients {
namespace {

// The program writes the same file: a statement that meets its lock waits rather than failing.
constexpr int kBusyTimeoutMs = 3000;

// Runs at every open, so the statements must leave existing data alone; for the same reason, a
// column added here does not reach a file that already has the table. The unique index is what
// makes a second insert of one messageId fail. The index on chatter and time serves
// messagesBefore(), and the CHECK holds ArchiveMark to a single row.
const QString kSchema = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS Message (messageId TEXT, conversationChatter TEXT, mfrom TEXT, mto TEXT, "
    "isGroup INTEGER, groupSenderName TEXT, requireBeforeSend INTEGER, requireOnServer INTEGER, "
    "deliveryState INTEGER, messageBodies TEXT, ext TEXT, mtimestamp INTEGER, isRead INTEGER, "
    "isReadAcked INTEGER, isDeliveredAcked INTEGER, isAnonymous INTEGER);"
    "CREATE UNIQUE INDEX IF NOT EXISTS Message_messageId ON Message (messageId);"
    "CREATE INDEX IF NOT EXISTS Message_chatter_time ON Message (conversationChatter, mtimestamp);"
    "CREATE TABLE IF NOT EXISTS ArchiveMark (id INTEGER PRIMARY KEY CHECK (id = 1), mark TEXT NOT NULL);");

// Insert binds by position, so this list, rowValues() and the 16 placeholders in insert() must
// agree in order and number. Two swapped names would put values in the wrong columns.
const QString kColumns = QStringLiteral(
    "messageId, conversationChatter, mfrom, mto, isGroup, groupSenderName, requireBeforeSend, requireOnServer, "
    "deliveryState, messageBodies, ext, mtimestamp, isRead, isReadAcked, isDeliveredAcked, isAnonymous");

// The values in the order of kColumns. Bodies are written with Paths::All because local paths and
// download states must survive a restart.
fnd::SqlitePositionalParameters rowValues(const IMMessage& m) {
  return {m.messageId(),
          m.conversationChatter(),
          m.from(),
          m.to(),
          m.isGroup(),
          m.groupSenderName(),
          m.requireEncryption(),
          m.isEncryptedOnServer(),
          static_cast<int>(m.deliveryState()),
          QString::fromUtf8(fnd::Json::write(IMMessageCodec::bodiesToJson(m.messageBodies(), IMMessageCodec::Paths::All))),
          QString::fromUtf8(IMMessageCodec::extToText(m.ext())),
          static_cast<long long>(m.timestamp()),
          m.isRead(),
          m.isReadAcked(),
          m.isDeliveredAcked(),
          m.isAnonymous()};
}

}  // namespace

// The name becomes part of a file path in filePath(), so the list of allowed characters leaves out
// slashes, and the ban on a leading dot rules out ".." as well as hidden files. For example
// "a.b-1" passes, while ".a" and "a/b" do not.
bool IMMessageStore::isValidUser(const QString& user) {
  if (user.isEmpty() || user.size() > 64 || user.startsWith(u'.')) {
    return false;
  }
  // Plain ASCII ranges are compared because Qt's own letter test would also let in letters of
  // other scripts.
  return std::all_of(user.begin(), user.end(), [](QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
           c == u'_' || c == u'-';
  });
}

QString IMMessageStore::filePath(const QString& user) {
  if (!isValidUser(user)) {
    return {};
  }
  return fnd::Sandbox::libraryPath() + QStringLiteral("/IMDatabase/") + user + QStringLiteral(".db");
}

std::shared_ptr<IMMessageStore> IMMessageStore::open(const QString& user) {
  const QString path = filePath(user);
  // SQLite creates a missing file but not a missing folder. mkpath also returns true when the
  // folder already exists, so this stops only on a bad name or a real failure.
  if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) {
    return nullptr;
  }
  auto queue = fnd::SqliteDatabaseQueue::open(path);
  if (!queue) {
    return nullptr;
  }
  bool ok = false;
  queue->inDatabase([&](fnd::SqliteDatabase& db) {
    // Set before the schema runs, so that those statements wait for the program's lock too.
    db.setBusyTimeoutMs(kBusyTimeoutMs);
    // With the write-ahead log this still never corrupts the file; only a power cut can take back the last
    // commits. A full sync per message would cost a few milliseconds on every send and every arrival.
    ok = db.executeStatements(kSchema) && db.executeStatements(QStringLiteral("PRAGMA synchronous=NORMAL"));
  });
  if (!ok) {
    return nullptr;
  }
  // The constructor is private, which std::make_shared cannot reach, hence the plain new.
  return std::shared_ptr<IMMessageStore>(new IMMessageStore(path, std::move(queue)));
}

IMMessageStore::IMMessageStore(QString path, std::shared_ptr<fnd::SqliteDatabaseQueue> queue)
    : path_(std::move(path)), queue_(std::move(queue)) {}

// open() is the sole maker of stores and passes a queue it has checked, so queue_ is not null
// here. The queue is closed even if another owner still holds it.
IMMessageStore::~IMMessageStore() { queue_->close(); }

// Reads columns by name, so SELECT * works whatever order the file's table has them in. The result
// is a new object: changing it does not touch the row until one of the setters is called.
std::shared_ptr<IMMessage> IMMessageStore::fromRow(const fnd::SqliteResultSet& row) {
  auto m = std::make_shared<IMMessage>();
  m->setMessageId(row.stringValue(QStringLiteral("messageId")));
  m->setConversationChatter(row.stringValue(QStringLiteral("conversationChatter")));
  m->setFrom(row.stringValue(QStringLiteral("mfrom")));
  m->setTo(row.stringValue(QStringLiteral("mto")));
  m->setIsGroup(row.int64Value(QStringLiteral("isGroup")) != 0);
  m->setGroupSenderName(row.stringValue(QStringLiteral("groupSenderName")));
  m->setRequireEncryption(row.int64Value(QStringLiteral("requireBeforeSend")) != 0);
  m->setIsEncryptedOnServer(row.int64Value(QStringLiteral("requireOnServer")) != 0);
  const qint64 state = row.int64Value(QStringLiteral("deliveryState"));
  // The column may hold any number, and a cast would turn an unknown one into a state no code
  // expects. A stored 2 is kept, while 0 or 7 reads as Failed.
  m->setDeliveryState(state >= 1 && state <= 3 ? static_cast<IMDeliveryState>(state) : IMDeliveryState::Failed);
  // The codec skips objects it does not know, so a damaged list gives fewer bodies rather than
  // losing the whole message.
  m->setMessageBodies(IMMessageCodec::bodiesFromText(row.stringValue(QStringLiteral("messageBodies")).toUtf8()));
  m->setExt(IMMessageCodec::extFromText(row.stringValue(QStringLiteral("ext")).toUtf8()));
  m->setTimestamp(row.int64Value(QStringLiteral("mtimestamp")));
  m->setIsRead(row.int64Value(QStringLiteral("isRead")) != 0);
  m->setIsReadAcked(row.int64Value(QStringLiteral("isReadAcked")) != 0);
  m->setIsDeliveredAcked(row.int64Value(QStringLiteral("isDeliveredAcked")) != 0);
  m->setIsAnonymous(row.int64Value(QStringLiteral("isAnonymous")) != 0);
  return m;
}

// A plain INSERT, so a duplicate id leaves the first row as it was. False does not tell a
// duplicate from a failed write; contains() can help to tell them apart.
bool IMMessageStore::insert(const IMMessage& message) {
  bool ok = false;
  queue_->inDatabase([&](fnd::SqliteDatabase& db) {
    ok = db.executeUpdate(QStringLiteral("INSERT INTO Message (") + kColumns +
                              QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          rowValues(message));
  });
  return ok;
}

// Loads and decodes the whole row, JSON included, so it costs as much as message().
bool IMMessageStore::contains(const QString& messageId) const { return message(messageId) != nullptr; }

// Null means either that no row has this id or that the query failed.
std::shared_ptr<IMMessage> IMMessageStore::message(const QString& messageId) const {
  std::shared_ptr<IMMessage> found;
  queue_->inDatabase([&](fnd::SqliteDatabase& db) {
    auto rows = db.executeQuery(QStringLiteral("SELECT * FROM Message WHERE messageId = ? LIMIT 1"), {messageId});
    if (rows && rows->next()) {
      found = fromRow(*rows);
    }
  });
  return found;
}

namespace {

// Shared by the writes aimed at one row. Success needs a changed row, so an unknown id gives
// false. SQLite counts matched rows, so writing the value a row already has still gives true. The
// count is read in the same block as the statement, before another block on this queue can alter
// it.
bool setColumn(fnd::SqliteDatabaseQueue& queue, const QString& sql, fnd::SqlitePositionalParameters values) {
  bool ok = false;
  queue.inDatabase([&](fnd::SqliteDatabase& db) { ok = db.executeUpdate(sql, values) && db.changes() > 0; });
  return ok;
}

}  // namespace

// Writes the state without looking at the old one, so the order of calls decides: a late Sending
// would overwrite Delivered.
bool IMMessageStore::setDeliveryState(const QString& messageId, IMDeliveryState state) {
  return setColumn(*queue_, QStringLiteral("UPDATE Message SET deliveryState = ? WHERE messageId = ?"),
                   {static_cast<int>(state), messageId});
}

// Matches by sender and state alone, so a message stored as Sending in this session would be
// failed too. Call it before new sends start. Zero means nothing matched or the statement failed.
int IMMessageStore::failUnsent(const QString& from) {
  int changed = 0;
  queue_->inDatabase([&](fnd::SqliteDatabase& db) {
    if (db.executeUpdate(QStringLiteral("UPDATE Message SET deliveryState = ? WHERE mfrom = ? AND deliveryState = ?"),
                         {static_cast<int>(IMDeliveryState::Failed), from, static_cast<int>(IMDeliveryState::Sending)})) {
      changed = db.changes();
    }
  });
  return changed;
}

// The CASE lets one statement serve both uses: with settle the first placeholder is 1 and
// deliveryState becomes Delivered; without it the 0 makes the column keep its value. Sender and
// conversation must match as well as the id, so a receipt from another conversation changes
// nothing.
bool IMMessageStore::receiptArrived(const QString& messageId, const QString& from, const QString& chatter, bool read,
                                    bool settle) {
  // Each round trip of a message ends here: one statement, not one per column.
  static const QString readSql = QStringLiteral(
      "UPDATE Message SET isReadAcked = 1, deliveryState = CASE WHEN ? THEN ? ELSE deliveryState END "
      "WHERE messageId = ? AND mfrom = ? AND conversationChatter = ?");
  // Differs from readSql only in the column it marks. A read receipt therefore leaves
  // isDeliveredAcked as it was.
  static const QString deliveredSql = QStringLiteral(
      "UPDATE Message SET isDeliveredAcked = 1, deliveryState = CASE WHEN ? THEN ? ELSE deliveryState END "
      "WHERE messageId = ? AND mfrom = ? AND conversationChatter = ?");
  // Both statements take their placeholders in the same order, so one list fits either: condition,
  // new state, id, sender, conversation.
  return setColumn(*queue_, read ? readSql : deliveredSql,
                   {settle ? 1 : 0, static_cast<int>(IMDeliveryState::Delivered), messageId, from, chatter});
}

// Marks the same column as a read receipt but leaves deliveryState alone.
bool IMMessageStore::setReadAcked(const QString& messageId, const QString& from, const QString& chatter) {
  return setColumn(
      *queue_,
      QStringLiteral("UPDATE Message SET isReadAcked = 1 WHERE messageId = ? AND mfrom = ? AND conversationChatter = ?"),
      {messageId, from, chatter});
}

// A missing ext is stored as the empty text, which extFromText() reads back as no ext.
bool IMMessageStore::setExt(const QString& messageId, const std::optional<QJsonObject>& ext) {
  return setColumn(*queue_, QStringLiteral("UPDATE Message SET ext = ? WHERE messageId = ?"),
                   {QString::fromUtf8(IMMessageCodec::extToText(ext)), messageId});
}

// Replaces the whole list, so pass all the bodies of the message, not just the changed one.
bool IMMessageStore::setBodies(const QString& messageId, const IMMessage::Bodies& bodies) {
  return setColumn(*queue_, QStringLiteral("UPDATE Message SET messageBodies = ? WHERE messageId = ?"),
                   {QString::fromUtf8(fnd::Json::write(IMMessageCodec::bodiesToJson(bodies, IMMessageCodec::Paths::All))),
                    messageId});
}

// A failed query also gives 0. Rows whose isRead is NULL are not counted, since NULL = 0 is not
// true in SQL.
int IMMessageStore::unreadCount(const QString& chatter) const {
  int count = 0;
  queue_->inDatabase([&](fnd::SqliteDatabase& db) {
    auto rows = db.executeQuery(
        QStringLiteral("SELECT count(*) FROM Message WHERE conversationChatter = ? AND isRead = 0"), {chatter});
    if (rows && rows->next()) {
      count = static_cast<int>(rows->int64Value(0));
    }
  });
  return count;
}

// Does not ask for changed rows as setColumn() does, so a conversation without messages still
// gives true. With read false, the whole conversation becomes unread.
bool IMMessageStore::markAllAsRead(const QString& chatter, bool read) {
  bool ok = false;
  queue_->inDatabase([&](fnd::SqliteDatabase& db) {
    ok = db.executeUpdate(QStringLiteral("UPDATE Message SET isRead = ? WHERE conversationChatter = ?"),
                          {read, chatter});
  });
  return ok;
}

// Takes the newest rows first and then turns them round. With messages at 10, 20 and 30, count 2
// and beforeMs 30, the query yields 20, 10 and the caller gets 10, 20; the one at 30 is left out
// because the bound is strict.
std::vector<std::shared_ptr<IMMessage>> IMMessageStore::messagesBefore(const QString& chatter, int count,
                                                                       qint64 beforeMs) const {
  std::vector<std::shared_ptr<IMMessage>> messages;
  // SQLite reads a negative LIMIT as no limit, which would load the whole conversation.
  if (count <= 0) {
    return messages;
  }
  // The largest value stands for "from the newest", so one statement covers both cases.
  const qint64 bound = beforeMs > 0 ? beforeMs : std::numeric_limits<qint64>::max();
  queue_->inDatabase([&](fnd::SqliteDatabase& db) {
    // Rows of one millisecond keep the order they were stored in.
    auto rows = db.executeQuery(QStringLiteral("SELECT * FROM Message WHERE conversationChatter = ? AND mtimestamp < ? "
                                               "ORDER BY mtimestamp DESC, rowid DESC LIMIT ?"),
                                {chatter, static_cast<long long>(bound), count});
    while (rows && rows->next()) {
      messages.push_back(fromRow(*rows));
    }
  });
  // The query must sort downwards for LIMIT to keep the newest rows, so the order is put right
  // afterwards.
  std::reverse(messages.begin(), messages.end());
  return messages;
}

// False when no message has this id.
bool IMMessageStore::remove(const QString& messageId) {
  return setColumn(*queue_, QStringLiteral("DELETE FROM Message WHERE messageId = ?"), {messageId});
}

// Empty when no mark was set, and also when the query fails.
QString IMMessageStore::archiveMark() const {
  QString mark;
  queue_->inDatabase([&](fnd::SqliteDatabase& db) {
    auto rows = db.executeQuery(QStringLiteral("SELECT mark FROM ArchiveMark WHERE id = 1"), fnd::SqlitePositionalParameters{});
    if (rows && rows->next()) {
      mark = rows->stringValue(QStringLiteral("mark"));
    }
  });
  return mark;
}

// The fixed id 1 makes each new mark replace the one before it.
bool IMMessageStore::setArchiveMark(const QString& mark) {
  return setColumn(*queue_, QStringLiteral("INSERT OR REPLACE INTO ArchiveMark (id, mark) VALUES (1, ?)"), {mark});
}

// True even when there was nothing to delete. The archive mark stays, so clearing a conversation
// does not move it back.
bool IMMessageStore::removeAll(const QString& chatter) {
  bool ok = false;
  queue_->inDatabase([&](fnd::SqliteDatabase& db) {
    ok = db.executeUpdate(QStringLiteral("DELETE FROM Message WHERE conversationChatter = ?"), {chatter});
  });
  return ok;
}

}  // namespace clients
