// The couple service's records file looked at by someone else while both partners write through the routes: a
// reader holds up nothing; a moment the file stays busy answers the service's clean error and keeps nothing of
// that request; either way the writes after it are kept and the reads answer, in the same service.
#include "tests/standin/couple/CoupleStandinFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>

namespace {

using namespace couple_test;

// A second connection on the service's file, as a person's or a check's look at the records opens it.
class Look final {
 public:
  Look(const std::string& path, bool readOnly) {
    const std::string uri = "file:" + path + (readOnly ? "?mode=ro" : "");
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI;
    EXPECT_EQ(sqlite3_open_v2(uri.c_str(), &db_, flags, nullptr), SQLITE_OK);
  }
  ~Look() { sqlite3_close(db_); }
  Look(const Look&) = delete;
  Look& operator=(const Look&) = delete;

  void run(const char* sql) { EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
  [[nodiscard]] QString text(const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr), SQLITE_OK);
    QString out;
    if (sqlite3_step(statement) == SQLITE_ROW) {
      out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

class RecordsRead : public CoupleStandin {
 protected:
  RecordsRead() { databasePath_ = folder_.filePath(QStringLiteral("couple.db")).toStdString(); }
  void SetUp() override {
    CoupleStandin::SetUp();
    his_ = signIn(1).data()["token"]["access_token"].toString();
    her_ = signIn(2).data()["token"]["access_token"].toString();
    token_ = his_;
    const auto note = request("POST", QStringLiteral("/api/v2/user/%1/note/").arg(couple_.maleId),
                              {{"content", "今天"}, {"resource_type", 1}});
    ASSERT_EQ(note.ret(), 0);
    noteId_ = note.data()["id"].toInteger();
    // Short, so the busy cases do not wait the service's seconds.
    service_->database().setBusyWait(std::chrono::milliseconds(200));
  }

  // He renames himself and she comments on his note, as their phones save them; the answers.
  std::pair<Answer, Answer> bothWrite(const QString& text) {
    token_ = his_;
    Answer his = request("PUT", QStringLiteral("/api/v2/user/%1/").arg(couple_.maleId), {{"nickname", text}});
    token_ = her_;
    Answer hers = request("POST", QStringLiteral("/api/v2/note/%1/comment/").arg(noteId_), {{"content", text}});
    return {his, hers};
  }
  [[nodiscard]] QString nickname() {
    return service_->database()
        .queryOne("SELECT nickname FROM users WHERE id = ?", {couple_.maleId})
        ->value(QStringLiteral("nickname"))
        .toString();
  }
  [[nodiscard]] bool commented(const QString& text) {
    return service_->database()
        .queryOne("SELECT id FROM records WHERE kind = 'comment' AND parent_id = ? AND body LIKE ?",
                  {noteId_, QStringLiteral("%") + text + QStringLiteral("%")})
        .has_value();
  }

  QTemporaryDir folder_;
  QString his_;
  QString her_;
  qint64 noteId_ = 0;
};

TEST_F(RecordsRead, WritesWhileTheFileIsReadAreKeptOrCleanlyRefusedAndTheServiceGoesOn) {
  struct Case {
    const char* what;
    // The file kept with a rollback journal rather than the log: a reader then holds up every commit.
    bool rollbackJournal;
    bool readOnly;
    const char* hold;
    bool kept;
  };
  const Case cases[] = {
      {"a read transaction", false, true, "BEGIN; SELECT COUNT(*) FROM records;", true},
      {"a read transaction on a rollback journal", true, true, "BEGIN; SELECT COUNT(*) FROM records;", false},
      {"another writer", false, false, "BEGIN IMMEDIATE;", false},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    service_->database().exec(c.rollbackJournal ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL");
    const QString during = QStringLiteral("during %1").arg(round);
    {
      Look look(databasePath_, c.readOnly);
      look.run(c.hold);
      const QString his = QStringLiteral("SELECT nickname FROM users WHERE id = %1").arg(couple_.maleId);
      const QString seen = look.text(his);
      const auto [renamed, comment] = bothWrite(during);
      if (c.kept) {
        for (const Answer& kept : {renamed, comment}) {
          EXPECT_EQ(kept.status, 200);
          EXPECT_EQ(kept.ret(), 0);
        }
        // The reader goes on seeing the records as they were when it began.
        EXPECT_EQ(look.text(his), seen);
      } else {
        for (const Answer& refused : {renamed, comment}) {
          EXPECT_EQ(refused.status, 500);
          EXPECT_EQ(refused.ret(), standin::CoupleService::kRetInternal);
          EXPECT_EQ(refused.envelope["msg"].toString(), QStringLiteral("服务器内部错误"));
        }
      }
      look.run(c.readOnly ? "COMMIT" : "ROLLBACK");
    }
    EXPECT_EQ(nickname() == during, c.kept);
    EXPECT_EQ(commented(during), c.kept);

    // The same service keeps the next writes and answers the reads.
    const QString after = QStringLiteral("after %1").arg(round);
    const auto [renamed, comment] = bothWrite(after);
    EXPECT_EQ(renamed.ret(), 0);
    EXPECT_EQ(comment.ret(), 0);
    EXPECT_EQ(nickname(), after);
    EXPECT_TRUE(commented(after));
    token_ = his_;
    const auto notes = request("GET", QStringLiteral("/api/v2/lover/%1/note/").arg(couple_.loversId), {});
    EXPECT_EQ(notes.status, 200);
    EXPECT_EQ(notes.data().toArray().size(), 1);
  }
}

}  // namespace
