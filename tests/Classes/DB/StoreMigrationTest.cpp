/*
 * Checks that stores written by earlier programs are brought to the current layout, and what
 * becomes of the data when a step fails. Each test builds an old SQLite file by hand at the
 * account's path, then opens it through the shared engine and runs the upgrade, either directly
 * with update() or through migrationWithComplete(). The results are read back through the same
 * engine as rows, columns and the stored version. The file has to be written before the engine is
 * opened, and the engine closed before the file is replaced. Tests that loop over cases therefore
 * close the store and delete its files between passes.
 */
#include "StoreFixture.h"

#include "Classes/DB/KRCacheManager.h"
#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreMigration.h"
#include "Classes/DB/rows/KRDraft.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRInfo.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/DB/rows/OMBird.h"
#include "Classes/shell/helpers/KRToast.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

// The path has to match the one the engine opens for user 1001, the account that
// StoreFixture::SetUp signs in. With any other name the engine would not find the prepared store,
// and the tests would examine a new one instead.
QString accountPath() {
  const auto sha1 = [](const QString& s) {
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha1).toHex());
  };
  return fnd::Sandbox::documentsPath() + QLatin1Char('/') +
         sha1(QStringLiteral("1001") + sha1(QStringLiteral("velkrun")));
}

// A store as an older program left it. Layout "3.1": no note content, no plug-ins, the old community table;
// "3.3": note content and the new community table; "3.5": plug-ins too. None keeps a draft's mood or place.
void writeOldStore(const QString& layout, const QJsonValue& version, const QString& extra = {}) {
  // Without write-ahead logging the whole old store lies in the one main file, with no side files
  // for the engine to find.
  auto queue = fnd::SqliteDatabaseQueue::open(accountPath(), {.writeAheadLog = false});
  ASSERT_TRUE(queue);
  // An ASSERT inside the lambda leaves only the lambda, and one in this function leaves only the
  // function. A failed set-up is reported, but the calling test goes on.
  queue->inDatabase([&](fnd::SqliteDatabase& db) {
    const bool modern = layout != QStringLiteral("3.1");
    // The %1 after "resource TEXT" takes the content column for the modern layouts and nothing for
    // "3.1", so both share one text.
    QString sql =
        QStringLiteral(
            "CREATE TABLE note (id INTEGER PRIMARY KEY NOT NULL, comments_count INTEGER, event_happen_datetime INTEGER,"
            " last_update_timestamp INTEGER, type INTEGER, resource_type INTEGER, status INTEGER, owner_user_id "
            "INTEGER,"
            " resource TEXT%1, mood INTEGER, location TEXT, location_name TEXT);"
            "CREATE TABLE favorite (id INTEGER PRIMARY KEY NOT NULL, status INTEGER, date INTEGER,"
            " last_update_timestamp INTEGER, desc TEXT, type INTEGER, create_timestamp INTEGER, owner_user_id INTEGER);"
            "CREATE TABLE message (id INTEGER PRIMARY KEY NOT NULL, msg_to_content_id INTEGER, msg_to_content_type "
            "INTEGER,"
            " message_type INTEGER, message_id INTEGER, content TEXT, subContent TEXT, url TEXT, create_timestamp "
            "INTEGER,"
            " expires INTEGER, is_read INTEGER);"
            "CREATE TABLE comment (id INTEGER PRIMARY KEY NOT NULL, content TEXT, comment_to_note_id INTEGER,"
            " comment_to_comment_id INTEGER, type INTEGER, create_timestamp INTEGER, owner_user_id INTEGER);"
            "CREATE TABLE draft (id INTEGER PRIMARY KEY NOT NULL, note_id INTEGER, event_happen_datetime INTEGER,"
            " create_timestamp INTEGER, type INTEGER, resource_type INTEGER, resource TEXT);"
            "CREATE TABLE quote (id INTEGER PRIMARY KEY NOT NULL, date INTEGER, content TEXT);"
            "CREATE TABLE info (id INTEGER PRIMARY KEY NOT NULL, version TEXT, last_sync_time INTEGER,"
            " last_update_count INTEGER);")
            .arg(modern ? QStringLiteral(", content TEXT") : QString());
    // The two community tables share only the id column. The presence of msg_to_id therefore tells
    // a table made anew from an old one.
    sql += modern ? QStringLiteral(
                        "CREATE TABLE bird (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, type INTEGER,"
                        " create_timestamp INTEGER, is_read INTEGER DEFAULT 0, content TEXT, msg_to_id INTEGER,"
                        " msg_content_id INTEGER);")
                  : QStringLiteral("CREATE TABLE bird (id INTEGER PRIMARY KEY, kind INTEGER, body TEXT);");
    if (layout == QStringLiteral("3.5")) {
      sql += QStringLiteral(
          "CREATE TABLE plugin (id INTEGER PRIMARY KEY, title TEXT, icon TEXT, url TEXT,"
          " is_new INTEGER, extension TEXT);");
    }
    // The rows are chosen so that each step leaves its own trace. Note 1 holds text, note 2 a
    // picture description and note 3 no resource at all; message 1 has type 0 and message 2 type
    // 2, which different steps remove.
    sql += QStringLiteral(
        "INSERT INTO note (id, resource_type, resource) VALUES (1, 1, '[{\"content\":\"hello\"}]'),"
        " (2, 2, '[{\"description\":\"a picture\",\"path\":\"p\"}]'), (3, 1, NULL);"
        "INSERT INTO favorite (id, date, desc) VALUES (1, 16000, 'first day');"
        "INSERT INTO message (id, message_type) VALUES (1, 0), (2, 2);");
    sql += modern ? QStringLiteral("INSERT INTO bird (id, type) VALUES (1, 1);")
                  : QStringLiteral("INSERT INTO bird (id, kind) VALUES (1, 1);");
    // The extra statements come last, so they can alter or fill the tables created above.
    sql += extra;
    ASSERT_TRUE(db.executeStatements(sql)) << db.lastErrorMessage().toStdString();
    // The version is bound as a parameter, not pasted into the text, so a JSON null can be stored
    // as a missing version.
    ASSERT_TRUE(db.executeUpdate(QStringLiteral("INSERT INTO info VALUES (1, ?, 0, 0)"), {version}));
  });
}

// Asks SQLite's table description through an ordinary row count. The condition does not depend on
// the note row, so the count is either all notes or zero: with notes 1 and 2 present, an existing
// column gives 2. At least one note must exist, otherwise every column would seem to be missing. A
// table that does not exist gives false as well.
bool hasColumn(KRStoreEngine& engine, const QString& table, const QString& column) {
  return engine.selectCountModel<KRNote>(
             {QStringLiteral("where exists (select 1 from pragma_table_info(?) where name = ?)"), {table, column}}) > 0;
}

class StoreMigrationTest : public StoreFixture {
 protected:
  QString cacheFile() const { return fnd::Sandbox::documentsPath() + QStringLiteral("/cache/somefile"); }
  // Asking for the cache directory comes first, because opening a file for writing does not create
  // the folder above it. The tests later look only at whether the file still exists.
  void fillCache() {
    (void)KRCacheManager::shareManager()->cacheDirectory();
    QFile f(cacheFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[1]");
  }
};

}  // namespace

// Versions are compared part by part as numbers, so 3.9 comes before 3.10 although text order says
// otherwise. A missing part counts as zero, which makes 3.2 equal to 3.2.0 and an empty version
// equal to 0.
TEST(StoreVersions, CompareNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {{"3.9", "3.10", -1}, {"3.10", "3.2", 1},  {"3.2", "3.2.0", 0}, {"3.1", "3.2", -1},
                        {"10.0", "9.9", 1},  {"3.5.1", "3.5", 1}, {"", "0", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(KRStoreMigration::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected)
        << c.a << " vs " << c.b;
  }
  // A null version compares as equal to anything, here even 9.9. That is why a store without a
  // version runs none of the version steps in the next test.
  EXPECT_EQ(KRStoreMigration::compareVersions(QJsonValue(QJsonValue::Null), QStringLiteral("9.9")), 0);
}

// Runs one store per starting version and works out from three flags what must be left. A step is
// due when the stored version is below its number and the program is newer than the store. A store
// at 3.2 with program 3.6, for example, skips step 3.2 but runs 3.3 and 3.5.
TEST_F(StoreMigrationTest, EveryEarlierVersionEndsWithTheCurrentLayoutAndRunsOnlyItsOwnSteps) {
  struct Case {
    const char* layout;
    QJsonValue version;
    const char* app;
    bool runs32;  // message and community rows emptied, caches cleared
    bool runs33;  // note content filled, community table made anew
    bool runs35;  // system notices dropped
    const char* finalVersion;
  };
  // The layout and the stored version are separate values: 3.0.9 uses the "3.1" tables, and 3.2 is
  // paired with the "3.3" tables, so step 3.3 also meets a note table that already has its content
  // column.
  const std::vector<Case> cases{
      {"3.1", "3.1", "3.6", true, true, true, "3.6"},
      {"3.1", "3.0.9", "3.6", true, true, true, "3.6"},
      {"3.3", "3.2", "3.6", false, true, true, "3.6"},
      {"3.3", "3.3", "3.6", false, false, true, "3.6"},
      {"3.5", "3.5", "3.6", false, false, false, "3.6"},
      {"3.5", "3.10", "3.10", false, false, false, "3.10"},  // text order would put it before 3.2
      {"3.5", "3.9", "3.10", false, false, false, "3.10"},
      {"3.5", "3.10", "3.9", false, false, false, "3.10"},  // newer store than program: untouched
      {"3.5", QJsonValue(QJsonValue::Null), "3.6", false, false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " stored " + c.version.toString().toStdString() + " app " + c.app);
    QFile::remove(accountPath());
    // The cache file is put back for each case, since an earlier case may have cleared it.
    fillCache();
    writeOldStore(QString::fromLatin1(c.layout), c.version);
    setAppVersion(QString::fromLatin1(c.app));
    auto engine = KRStoreEngine::shareInstance();
    ASSERT_TRUE(engine);
    engine->update();

    // Only step 3.2 removes a type 2 message, so this count shows whether that step ran.
    EXPECT_EQ(engine->selectCountModel<KRMessage>({QStringLiteral("where message_type = 2"), {}}), c.runs32 ? 0 : 1);
    // A type 0 message goes in two ways: step 3.2 empties the whole table, and step 3.5 drops just
    // this type.
    EXPECT_EQ(engine->selectCountModel<KRMessage>({QStringLiteral("where message_type = 0"), {}}),
              c.runs32 || c.runs35 ? 0 : 1);
    // Either step leaves the community table empty. In the case stored as 3.2 only step 3.3 can
    // have done it.
    EXPECT_EQ(engine->selectCountModel<OMBird>(), c.runs32 || c.runs33 ? 0 : 1);
    EXPECT_EQ(QFileInfo::exists(cacheFile()), !c.runs32);
    // Anniversaries survive every step.
    EXPECT_EQ(engine->selectCountModel<KRFavorite>({QStringLiteral("where desc = ?"), {QStringLiteral("first day")}}),
              1);
    EXPECT_TRUE(hasColumn(*engine, QStringLiteral("note"), QStringLiteral("content")));
    EXPECT_TRUE(hasColumn(*engine, QStringLiteral("plugin"), QStringLiteral("is_new")));
    EXPECT_TRUE(hasColumn(*engine, QStringLiteral("bird"), QStringLiteral("msg_to_id")));
    // None of the old layouts has this column, yet it is expected even where no version step runs,
    // as for the 3.10 store under program 3.9. Adding the draft columns must therefore not depend
    // on the version.
    EXPECT_TRUE(hasColumn(*engine, QStringLiteral("draft"), QStringLiteral("location_name")));
    if (c.runs33) {
      // The text comes from inside the stored resource: from "content" for note 1 and from
      // "description" for note 2.
      EXPECT_EQ(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(1))->content().toString(),
                QStringLiteral("hello"));
      EXPECT_EQ(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(2))->content().toString(),
                QStringLiteral("a picture"));
      // The note whose resource was taken away is dropped as the step reads it.
      EXPECT_EQ(engine->selectCountModel<KRNote>(KRStoreCatalogue::noteById(3)), 0);
    }
    auto info = engine->selectOneModel<KRInfo>(KRStoreCatalogue::infoRow());
    ASSERT_TRUE(info);
    if (c.finalVersion != nullptr) {
      EXPECT_EQ(info->version().toString(), QString::fromLatin1(c.finalVersion));
    } else {
      // A store that had no version must not be given one by update().
      EXPECT_TRUE(info->version().isNull());
    }
    engine->closeDB();
    // The next pass writes a new database under the same name, and a leftover log or shared-memory
    // file must not be taken for part of it.
    QFile::remove(accountPath() + QStringLiteral("-wal"));
    QFile::remove(accountPath() + QStringLiteral("-shm"));
  }
}

// The store starts at 3.1, so all three steps are due and the first one fails. Its changes to the
// tables must be undone together, while steps 3.3 and 3.5 still do their work.
TEST_F(StoreMigrationTest, AFailed32StepIsRolledBackWholeAndTheLaterStepsStillRun) {
  // A leftover table under the temporary name makes the rename of step 3.2 fail.
  fillCache();
  writeOldStore(QStringLiteral("3.1"), QStringLiteral("3.1"),
                QStringLiteral("CREATE TABLE oXHFcGcd04oXHFcGcd04_favorite (x);"));
  auto engine = KRStoreEngine::shareInstance();
  ASSERT_TRUE(engine);
  engine->update();
  // The old anniversary table and the replies stay; the caches go all the same.
  EXPECT_EQ(engine->selectCountModel<KRFavorite>({QStringLiteral("where desc = ?"), {QStringLiteral("first day")}}), 1);
  // Step 3.2 would have emptied this table, so the surviving row shows that its transaction was
  // undone.
  EXPECT_EQ(engine->selectCountModel<KRMessage>({QStringLiteral("where message_type = 2"), {}}), 1);
  // Clearing the cache files is not covered by the database rollback.
  EXPECT_FALSE(QFileInfo::exists(cacheFile()));
  EXPECT_TRUE(hasColumn(*engine, QStringLiteral("note"), QStringLiteral("content")));
  EXPECT_TRUE(hasColumn(*engine, QStringLiteral("plugin"), QStringLiteral("title")));
  // Unlike a failed step 3.3 in the next test, a failed step 3.2 does not hold the version back.
  EXPECT_EQ(engine->selectOneModel<KRInfo>(KRStoreCatalogue::infoRow())->version().toString(), QStringLiteral("3.6"));
}

// Here step 3.3 fails and everything after it has to wait, because stamping a later version would
// keep the step from ever being tried again. The store says 3.2, so step 3.2 is not due and cannot
// remove the rows being checked.
TEST_F(StoreMigrationTest, AFailed33StepStampsNoLaterVersionKeepsNoteWritesWorkingAndIsRetriedNextTime) {
  struct Case {
    const char* name;
    const char* breaks;  // what makes the step fail
    const char* mends;   // what a later start finds
  };
  // The first case blocks the rename of the community table with a table of the same name. The
  // second lets the table work pass but aborts each update of a note, and so the filling in of its
  // text.
  const Case cases[] = {
      {"the community table", "CREATE TABLE oXHFcGcd04oXHFcGcd04_bird (x);", "DROP TABLE oXHFcGcd04oXHFcGcd04_bird;"},
      {"the note text", "CREATE TRIGGER no_fill BEFORE UPDATE ON note BEGIN SELECT RAISE(ABORT, 'no'); END;",
       "DROP TRIGGER no_fill;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      QFile::remove(accountPath() + QLatin1String(suffix));
    }
    writeOldStore(QStringLiteral("3.1"), QStringLiteral("3.2"), QString::fromUtf8(c.breaks));
    auto engine = KRStoreEngine::shareInstance();
    ASSERT_TRUE(engine);
    engine->update();

    EXPECT_EQ(engine->selectOneModel<KRInfo>(KRStoreCatalogue::infoRow())->version().toString(), QStringLiteral("3.2"));
    EXPECT_FALSE(hasColumn(*engine, QStringLiteral("plugin"), QStringLiteral("title")));  // 3.5 waits
    // Step 3.5 would have dropped this message, so its presence is a second sign that the step did
    // not run.
    EXPECT_EQ(engine->selectCountModel<KRMessage>({QStringLiteral("where message_type = 0"), {}}), 1);
    // The column has to be there even after the failure, since saving a note names it. Without it
    // the insert below would fail until a later start succeeded.
    EXPECT_TRUE(hasColumn(*engine, QStringLiteral("note"), QStringLiteral("content")));
    auto written = std::make_shared<KRNote>();
    written->setId(50);
    written->setResource(QStringLiteral("[{\"content\":\"after\"}]"));
    written->setContent(QStringLiteral("after"));
    EXPECT_TRUE(engine->insertModel(written));
    EXPECT_EQ(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(50))->content().toString(),
              QStringLiteral("after"));

    // The obstacle is removed through the open engine, and the lambda's result tells the
    // transaction whether the statements worked.
    ASSERT_TRUE(engine->inTransaction(
        [&](fnd::SqliteDatabase& db) { return db.executeStatements(QString::fromUtf8(c.mends)); }));
    // The second run starts again from 3.2 and finds the content column already in place, which
    // must not make the step fail.
    engine->update();
    EXPECT_EQ(engine->selectOneModel<KRInfo>(KRStoreCatalogue::infoRow())->version().toString(), QStringLiteral("3.6"));
    EXPECT_EQ(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(1))->content().toString(),
              QStringLiteral("hello"));
    EXPECT_TRUE(hasColumn(*engine, QStringLiteral("plugin"), QStringLiteral("title")));
    EXPECT_TRUE(hasColumn(*engine, QStringLiteral("bird"), QStringLiteral("msg_to_id")));
    EXPECT_EQ(engine->selectCountModel<KRMessage>({QStringLiteral("where message_type = 0"), {}}), 0);
    engine->closeDB();
  }
}

// Runs the same upgrade twice under the test's clock, once finishing early and once passing the
// one-second mark, and looks each time at the last toast and at what is left on screen.
TEST_F(StoreMigrationTest, TheUpgradingToastNeverStaysAfterTheFinishedOne) {
  writeOldStore(QStringLiteral("3.3"), QStringLiteral("3.3"));
  auto engine = KRStoreEngine::shareInstance();
  ASSERT_TRUE(engine);
  // The finished toast hides itself within 5 s; an upgrading status shown after it would stay on screen.
  const auto onScreen = [] {
    const auto current = KRToast::current();
    return current ? current->text : QString();
  };
  const auto shownLast = [] { return KRToast::history().isEmpty() ? QString() : KRToast::history().back().text; };

  // Done within its first second: the upgrading toast is never shown.
  KRToast::clearHistory();
  bool done = false;
  engine->migrationWithComplete([&] { done = true; });
  ASSERT_TRUE(waitUntil([&] { return done; }, 90));
  // Five seconds cover both the moment when a waiting upgrading toast would appear and the time
  // the finished one needs to hide.
  advance(5.0);
  EXPECT_EQ(shownLast(), QStringLiteral("数据升级完成"));
  EXPECT_EQ(onScreen(), QString());
  for (const auto& shown : KRToast::history()) {
    EXPECT_NE(shown.text, QStringLiteral("数据升级中..."));
  }

  // Still running after a second: the upgrading toast, then the finished one over it.
  ASSERT_TRUE(engine->updateModel<KRInfo>({QStringLiteral("set version = ? where id = 1"), {QStringLiteral("3.3")}}));
  // The version has just been set back to 3.3, which makes the open store due for an upgrade
  // again. Clearing the history keeps the first run's finished toast from being counted for this
  // one.
  KRToast::clearHistory();
  done = false;
  engine->migrationWithComplete([&] { done = true; });
  // The clock passes one second before the test waits for the end, so the upgrading toast gets its
  // chance to appear.
  advance(1.5);
  ASSERT_TRUE(waitUntil([&] { return done; }, 90));
  advance(5.0);
  EXPECT_EQ(shownLast(), QStringLiteral("数据升级完成"));
  EXPECT_EQ(onScreen(), QString());
}

// The two paths differ in when the completion runs: inside the call for a fresh store, and only
// after the call has returned for one that needs upgrading.
TEST_F(StoreMigrationTest, MigrationWithCompleteWritesTheVersionOrUpgradesAwayFromTheCaller) {
  {
    auto engine = KRStoreEngine::shareInstance();
    ASSERT_TRUE(engine);
    bool done = false;
    engine->migrationWithComplete([&] { done = true; });
    EXPECT_TRUE(done);  // a fresh store completes at once
    auto info = engine->selectOneModel<KRInfo>(KRStoreCatalogue::infoRow());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version().toString(), QStringLiteral("3.6"));
    EXPECT_EQ(info->last_update_count().toInteger(), 0);
    // The fresh store is closed before its files are deleted, so that the old one can be written
    // at the same path.
    engine->closeDB();
  }
  QFile::remove(accountPath());
  QFile::remove(accountPath() + QStringLiteral("-wal"));
  QFile::remove(accountPath() + QStringLiteral("-shm"));
  writeOldStore(QStringLiteral("3.3"), QStringLiteral("3.3"));
  auto engine = KRStoreEngine::shareInstance();
  ASSERT_TRUE(engine);
  bool done = false;
  engine->migrationWithComplete([&] { done = true; });
  // The caller gets control back first; the completion arrives while the test waits below.
  EXPECT_FALSE(done);
  ASSERT_TRUE(waitUntil([&] { return done; }, 90));
  EXPECT_EQ(toasts().back(), QStringLiteral("数据升级完成"));
  EXPECT_EQ(engine->selectOneModel<KRInfo>(KRStoreCatalogue::infoRow())->version().toString(), QStringLiteral("3.6"));
}

// A draft table may lack mood and place whatever version the store claims, so each case saves a
// draft with all three values and reads them back.
TEST_F(StoreMigrationTest, AFailedPostKeptAsADraftKeepsItsMoodAndPlaceInAStoreOfEveryEarlierLayout) {
  struct Case {
    const char* layout;
    const char* version;
    const char* extra;
  };
  // Two cases already carry version 3.6, so no version step is due for them. In the last one mood
  // exists but the place columns do not; SQLite refuses to add a column twice, so each has to be
  // looked for separately.
  const Case cases[] = {
      {"3.1", "3.1", ""},
      {"3.3", "3.3", ""},
      {"3.5", "3.5", ""},
      // An earlier build stamped the program's own version on a draft table without the columns.
      {"3.5", "3.6", ""},
      // Half way: one column there already.
      {"3.5", "3.6", "ALTER TABLE draft ADD COLUMN mood INTEGER;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " stored " + c.version + " " + c.extra);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      QFile::remove(accountPath() + QLatin1String(suffix));
    }
    // Draft 7 is stored before the missing columns are added, and the insert does not name mood,
    // so it must still load afterwards with a null mood.
    writeOldStore(QString::fromLatin1(c.layout), QString::fromLatin1(c.version),
                  QString::fromLatin1(c.extra) +
                      QStringLiteral("INSERT INTO draft (id, note_id, resource) VALUES (7, 0, '[{\"content\":\"old\"}]');"));
    auto engine = KRStoreEngine::shareInstance();
    ASSERT_TRUE(engine);
    bool done = false;
    engine->migrationWithComplete([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 90));

    auto draft = std::make_shared<KRDraft>();
    draft->setId(8);
    draft->setResource(QStringLiteral("[{\"content\":\"not sent\"}]"));
    draft->setMood(3);
    draft->setLocation(QStringLiteral("31.23,121.47"));
    draft->setLocation_name(QStringLiteral("外滩"));
    ASSERT_TRUE(engine->insertModel(draft));
    // Reading the row back shows that the values reached the table and were not just held by the
    // object that was saved.
    const auto kept = engine->selectOneModel<KRDraft>(KRStoreCatalogue::draftById(8));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->mood().toInteger(), 3);
    EXPECT_EQ(kept->location().toString(), QStringLiteral("31.23,121.47"));
    EXPECT_EQ(kept->location_name().toString(), QStringLiteral("外滩"));
    const auto old = engine->selectOneModel<KRDraft>(KRStoreCatalogue::draftById(7));
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->mood().isNull());

    // Every later start finds the columns there and leaves the store as it is.
    EXPECT_TRUE(KRStoreMigration(*engine, QStringLiteral("3.6")).addMissingDraftColumns());
    // A further update on a store that is already current must keep both drafts, 7 and 8, and the
    // version.
    engine->update();
    EXPECT_EQ(engine->selectCountModel<KRDraft>(), 2);
    EXPECT_EQ(engine->selectOneModel<KRInfo>(KRStoreCatalogue::infoRow())->version().toString(), QStringLiteral("3.6"));
    engine->closeDB();
  }
}
