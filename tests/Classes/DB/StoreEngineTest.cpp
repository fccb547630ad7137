#include "StoreFixture.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/rows/KRDraft.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRInfo.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/DB/rows/KRQuote.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Platform/Foundation/PendingWork.h"

#include "tests/standin/StandinTestSupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <map>
#include <thread>

namespace {

QString sha1(const QString& s) {
  return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha1).toHex());
}

std::shared_ptr<KRNote> note(qint64 id, const QString& content, qint64 time = 0, int status = 1) {
  auto n = std::make_shared<KRNote>();
  n->setId(id);
  n->setContent(content);
  n->setEvent_happen_datetime(time);
  n->setStatus(status);
  n->setResource_type(1);
  n->setResource(QStringLiteral("[]"));
  return n;
}

class StoreEngineTest : public StoreFixture {};

}  // namespace

TEST_F(StoreEngineTest, OpensTheSignedInAccountsFileOnlyWhileSomeoneIsSignedIn) {
  signOut();
  EXPECT_EQ(KRStoreEngine::shareInstance(), nullptr);
  EXPECT_TRUE(KRStoreEngine::dbFilePath().isEmpty());

  signIn(QStringLiteral("1001"), QStringLiteral("a@b.c"), 1);
  auto engine = KRStoreEngine::shareInstance();
  ASSERT_TRUE(engine);
  EXPECT_EQ(engine, KRStoreEngine::shareInstance());
  const QString expected =
      fnd::Sandbox::documentsPath() + QLatin1Char('/') + sha1(QStringLiteral("1001") + sha1(QStringLiteral("velkrun")));
  EXPECT_EQ(engine->filePath(), expected);
  // The copy of the initial store already has the current layout.
  ASSERT_TRUE(engine->insertModel(note(1, QStringLiteral("hello"))));
  EXPECT_EQ(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(1))->content().toString(),
            QStringLiteral("hello"));

  engine->closeDB();
  EXPECT_FALSE(engine->insertModel(note(2, QStringLiteral("after close"))));
  signIn(QStringLiteral("2002"), QStringLiteral("x@y.z"), 2);
  auto other = KRStoreEngine::shareInstance();
  ASSERT_TRUE(other);
  EXPECT_NE(other->filePath(), expected);
  EXPECT_EQ(other->selectCountModel<KRNote>(), 0);
}

TEST_F(StoreEngineTest, FormerFileReplacesTheCurrentOneAndAnEmptyFileIsReplacedByTheInitialStore) {
  const QString documents = fnd::Sandbox::documentsPath();
  const QString current = documents + QLatin1Char('/') + sha1(QStringLiteral("1001") + sha1(QStringLiteral("velkrun")));
  const QString former = documents + QLatin1Char('/') +
                         QString::fromLatin1(QCryptographicHash::hash("/a@b.c_1", QCryptographicHash::Md5).toHex());
  ASSERT_TRUE(QFile::copy(KRStoreEngine::originDatabasePath(), former));
  {
    auto queue = fnd::SqliteDatabaseQueue::open(former, {.writeAheadLog = false});
    queue->inDatabase([](fnd::SqliteDatabase& db) {
      ASSERT_TRUE(db.executeUpdate(QStringLiteral("insert into note (id, content) values (?, ?)"), {7, "former"}));
    });
  }
  QFile junk(current);
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a database");
  junk.close();

  auto engine = KRStoreEngine::shareInstance();
  ASSERT_TRUE(engine);
  EXPECT_FALSE(QFileInfo::exists(former));
  EXPECT_EQ(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(7))->content().toString(),
            QStringLiteral("former"));
  engine->closeDB();

  QFile::remove(current + QStringLiteral("-wal"));
  QFile::remove(current + QStringLiteral("-shm"));
  QFile empty(current);
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
  empty.close();
  engine = KRStoreEngine::shareInstance();
  ASSERT_TRUE(engine);
  EXPECT_TRUE(engine->insertModel(note(1, QStringLiteral("fresh"))));
  EXPECT_EQ(engine->selectCountModel<KRNote>(), 1);
}

TEST_F(StoreEngineTest, InsertModelIsAnUpsertAndRowsWithoutIdLearnTheirNewId) {
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  ASSERT_TRUE(engine->insertModel(note(5, QStringLiteral("first"), 100)));
  auto changed = std::make_shared<KRNote>();
  changed->setId(5);
  changed->setContent(QStringLiteral("second"));
  ASSERT_TRUE(engine->insertModel(changed));  // same id: updates only the columns it carries
  auto stored = engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(5));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->content().toString(), QStringLiteral("second"));
  EXPECT_EQ(stored->event_happen_datetime().toInteger(), 100);
  EXPECT_TRUE(stored->location().isNull());  // a stored null reads back as null, not as nothing

  auto anonymous = std::make_shared<KRDraft>();
  anonymous->setResource(QStringLiteral("[]"));
  ASSERT_TRUE(engine->insertModel(anonymous));
  ASSERT_TRUE(anonymous->id().isDouble());
  EXPECT_GT(anonymous->id().toInteger(), 0);
  EXPECT_EQ(engine->selectCountModel<KRDraft>(), 1);
  EXPECT_FALSE(engine->insertModel(nullptr));
}

// The synchronisation makes its inserts on other threads, before the store is even open, lets go of their rows and
// runs them later.
TEST_F(StoreEngineTest, InsertsMadeAheadOnAnotherThreadWriteLikeInsertModel) {
  ASSERT_TRUE(openEngine()->insertModel(note(5, QStringLiteral("first"), 100)));
  std::vector<KRStoreInsert> inserts;
  std::thread([&] {
    auto changed = std::make_shared<KRNote>();
    changed->setId(5);
    changed->setContent(QStringLiteral("second 你好 🎂"));
    const std::vector<std::shared_ptr<KRNote>> rows{changed, note(6, QStringLiteral("x'); delete from note; --"), 7),
                                                    note(7, QString(), 8)};
    for (const auto& row : rows) {
      inserts.push_back(KRStoreEngine::prepareInsert(*row, true));
    }
  }).join();
  openEngine()->closeDB();

  auto engine = openEngine();
  ASSERT_TRUE(engine);
  ASSERT_TRUE(engine->inTransaction([&](fnd::SqliteDatabase& db) {
    for (const KRStoreInsert& insert : inserts) {
      if (!engine->insertModel(db, insert)) {
        return false;
      }
    }
    return true;
  }));
  const auto stored = engine->selectModel<KRNote>();
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 3u);
  std::map<qint64, std::shared_ptr<KRNote>> byId;
  for (const auto& n : *stored) {
    byId[n->id().toInteger()] = n;
  }
  // Same id: only the columns the row carries change.
  EXPECT_EQ(byId[5]->content().toString(), QStringLiteral("second 你好 🎂"));
  EXPECT_EQ(byId[5]->event_happen_datetime().toInteger(), 100);
  EXPECT_EQ(byId[6]->content().toString(), QStringLiteral("x'); delete from note; --"));
  EXPECT_TRUE(byId[7]->content().isString());  // an empty text stays a text
  EXPECT_EQ(byId[7]->content().toString(), QString());
}

// Bulk writes put rows of one shape in one statement: later rows win over earlier ones with the same id, as row by
// row, and a statement the store refuses leaves none of its rows behind.
TEST_F(StoreEngineTest, SeveralInsertsInOneStatementUpsertInOrderOrLeaveNothing) {
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  ASSERT_TRUE(engine->insertModel(note(1, QStringLiteral("stored"), 100)));
  const auto run = [&](const std::vector<std::shared_ptr<KRNote>>& rows) {
    std::vector<KRStoreInsert> inserts;
    std::vector<const KRStoreInsert*> pointers;
    inserts.reserve(rows.size());
    for (const auto& row : rows) {
      pointers.push_back(&inserts.emplace_back(KRStoreEngine::prepareInsert(*row, true)));
    }
    // The transaction commits whatever the statement left.
    bool ran = false;
    EXPECT_TRUE(engine->inTransaction([&](fnd::SqliteDatabase& db) {
      ran = engine->insertModels(db, pointers.data(), pointers.size());
      return true;
    }));
    return ran;
  };
  EXPECT_TRUE(run({note(1, QStringLiteral("changed"), 101), note(2, QStringLiteral("first"), 102),
                   note(2, QStringLiteral("second"), 103), note(3, QStringLiteral("it's; --"), 104)}));
  const auto content = [&](qint64 id) {
    const auto row = engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(id));
    return row ? row->content().toString() : QStringLiteral("<none>");
  };
  EXPECT_EQ(content(1), QStringLiteral("changed"));
  EXPECT_EQ(content(2), QStringLiteral("second"));
  EXPECT_EQ(content(3), QStringLiteral("it's; --"));

  ASSERT_TRUE(engine->inTransaction([](fnd::SqliteDatabase& db) {
    return db.executeStatements(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON note WHEN NEW.content = 'refused' BEGIN SELECT RAISE(ABORT, 'no'); "
        "END;"));
  }));
  EXPECT_FALSE(run({note(4, QStringLiteral("kept?"), 105), note(5, QStringLiteral("refused"), 106)}));
  EXPECT_EQ(content(4), QStringLiteral("<none>"));
  EXPECT_EQ(engine->selectCountModel<KRNote>(), 3);
}

// A transaction that does not wait for the disk commits or rolls back like any other, and the connection's later
// writes wait for the disk again, also after a block that gave up.
TEST_F(StoreEngineTest, TransactionsThatDoNotWaitForTheDiskLeaveTheStoresSettingAsItWas) {
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  const auto setting = [&](const char* pragma) {
    QString value;
    EXPECT_TRUE(engine->inTransaction([&](fnd::SqliteDatabase& db) {
      if (auto rs = db.executeQuery(QString::fromLatin1(pragma)); rs && rs->next()) {
        value = rs->stringValue(0);
      }
      return true;
    }));
    return value;
  };
  ASSERT_EQ(setting("PRAGMA journal_mode"), QStringLiteral("wal"));
  const QString synchronous = setting("PRAGMA synchronous");
  ASSERT_EQ(synchronous, QStringLiteral("2"));

  QString inside;
  EXPECT_TRUE(engine->inTransactionWithoutWaitingForDisk([&](fnd::SqliteDatabase& db) {
    if (auto rs = db.executeQuery(QStringLiteral("PRAGMA synchronous")); rs && rs->next()) {
      inside = rs->stringValue(0);
    }
    return engine->insertModel(db, *note(1, QStringLiteral("kept"), 100), true);
  }));
  EXPECT_EQ(inside, QStringLiteral("1"));
  EXPECT_EQ(setting("PRAGMA synchronous"), synchronous);

  EXPECT_FALSE(engine->inTransactionWithoutWaitingForDisk([&](fnd::SqliteDatabase& db) {
    engine->insertModel(db, *note(2, QStringLiteral("rolled back"), 101), true);
    return false;
  }));
  EXPECT_EQ(setting("PRAGMA synchronous"), synchronous);

  const auto stored = engine->selectModel<KRNote>();
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ(stored->front()->content().toString(), QStringLiteral("kept"));
}

TEST_F(StoreEngineTest, InsertModelsIsPlainAndKeepsStoredRowsWhileWritingTheOthers) {
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  ASSERT_TRUE(engine->insertModel(note(1, QStringLiteral("kept"))));
  engine->insertModels(
      {note(1, QStringLiteral("clash")), note(2, QStringLiteral("two")), note(3, QStringLiteral("three"))});
  EXPECT_EQ(engine->selectCountModel<KRNote>(), 3);
  EXPECT_EQ(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(1))->content().toString(),
            QStringLiteral("kept"));

  auto two = engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(2));
  two->setContent(QStringLiteral("changed"));
  auto ghost = note(99, QStringLiteral("not stored"));
  engine->updateModels({two, ghost});
  EXPECT_EQ(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(2))->content().toString(),
            QStringLiteral("changed"));
  EXPECT_EQ(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(99)), nullptr);
}

TEST_F(StoreEngineTest, SelectGivesNothingRatherThanAnEmptyListAndDeleteWithoutConstraintEmptiesTheTable) {
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  EXPECT_FALSE(engine->selectModel<KRNote>().has_value());
  engine->insertModels({note(1, QStringLiteral("a"), 10), note(2, QStringLiteral("b"), 20)});
  auto all = engine->selectModel<KRNote>({QStringLiteral("order by id desc"), {}});
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ(all->front()->id().toInteger(), 2);
  EXPECT_FALSE(engine->selectModel<KRNote>({QStringLiteral("where id = ?"), {42}}).has_value());
  EXPECT_TRUE(engine->updateModel<KRNote>({QStringLiteral("set status = ? where id = ?"), {25, 1}}));
  EXPECT_EQ(engine->selectCountModel<KRNote>({QStringLiteral("where status = ?"), {25}}), 1);

  // A broken constraint is a logged failure: nothing, 0 or false.
  EXPECT_FALSE(engine->selectModel<KRNote>({QStringLiteral("where nonsense =="), {}}).has_value());
  EXPECT_EQ(engine->selectCountModel<KRNote>({QStringLiteral("where id = ?"), {}}), 0);  // value missing
  EXPECT_FALSE(engine->deleteModel<KRNote>({QStringLiteral("where"), {}}));
  EXPECT_FALSE(engine->updateModel<KRNote>({QStringLiteral("set nothing"), {}}));

  EXPECT_TRUE(engine->deleteModel<KRNote>());
  EXPECT_EQ(engine->selectCountModel<KRNote>(), 0);
}

TEST_F(StoreEngineTest, HostileValuesAreStoredAndFoundAsPlainValues) {
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  const QStringList hostile{QStringLiteral("it's"),
                            QStringLiteral("100%"),
                            QStringLiteral("a_b"),
                            QStringLiteral("1 or 1=1"),
                            QStringLiteral("x'); delete from note; --"),
                            QStringLiteral("\\%_")};
  qint64 id = 0;
  for (const QString& s : hostile) {
    ++id;
    ASSERT_TRUE(engine->insertModel(note(id, s, id)));
  }
  // Look-alikes that a wildcard would match.
  engine->insertModels(
      {note(100, QStringLiteral("1000"), 1), note(101, QStringLiteral("axb"), 1), note(102, QStringLiteral("its"), 1)});
  for (const QString& s : hostile) {
    EXPECT_EQ(engine->selectCountModel<KRNote>({QStringLiteral("where content = ?"), {s}}), 1) << s.toStdString();
    const auto found = engine->selectModel<KRNote>(KRStoreCatalogue::memorySearch(s, 0));
    ASSERT_TRUE(found.has_value()) << s.toStdString();
    ASSERT_EQ(found->size(), 1u) << s.toStdString();
    EXPECT_EQ(found->front()->content().toString(), s);
  }
  // An id from a link that is not a plain number matches nothing instead of everything.
  EXPECT_EQ(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(QStringLiteral("1 or 1=1"))), nullptr);
  EXPECT_EQ(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(QStringLiteral("2")))->content().toString(),
            QStringLiteral("100%"));
  EXPECT_TRUE(engine->deleteModel<KRNote>(KRStoreCatalogue::noteById(QStringLiteral("1 or 1=1"))));
  EXPECT_EQ(engine->selectCountModel<KRNote>(), hostile.size() + 3);
}

TEST_F(StoreEngineTest, OneIdUpsertedFromTwoThreadsNeverLosesAWrite) {
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        if (!engine->insertModel(note(77, QStringLiteral("t%1-%2").arg(t).arg(i), i))) {
          ++failures;
        }
      }
    });
  }
  for (auto& th : threads) {
    th.join();
  }
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(engine->selectCountModel<KRNote>(), 1);
}

TEST_F(StoreEngineTest, ClearDataRemovesNotesAndAnniversariesOnly) {
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  engine->insertModels({note(1, QStringLiteral("a"))});
  auto favorite = std::make_shared<KRFavorite>();
  favorite->setId(3);
  favorite->setDate(100);
  ASSERT_TRUE(engine->insertModel(favorite));
  auto draft = std::make_shared<KRDraft>();
  ASSERT_TRUE(engine->insertModel(draft));
  EXPECT_TRUE(engine->clearData());
  EXPECT_EQ(engine->selectCountModel<KRNote>(), 0);
  EXPECT_EQ(engine->selectCountModel<KRFavorite>(), 0);
  EXPECT_EQ(engine->selectCountModel<KRDraft>(), 1);
}

TEST_F(StoreEngineTest, RebuildStartsAFreshStoreButKeepsTheDrafts) {
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  engine->migrationWithComplete({});
  auto info = engine->selectOneModel<KRInfo>(KRStoreCatalogue::infoRow());
  info->setLast_update_count(5000);
  ASSERT_TRUE(engine->updateModel(info));
  engine->insertModels({note(1, QStringLiteral("a")), note(2, QStringLiteral("b"))});
  auto draft = std::make_shared<KRDraft>();
  draft->setResource(QStringLiteral("[{\"content\":\"unsent\"}]"));
  draft->setMood(3);
  ASSERT_TRUE(engine->insertModel(draft));

  engine->rebuild();
  auto fresh = KRStoreEngine::shareInstance();
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, engine);
  EXPECT_EQ(fresh->selectCountModel<KRNote>(), 0);
  auto freshInfo = fresh->selectOneModel<KRInfo>(KRStoreCatalogue::infoRow());
  ASSERT_TRUE(freshInfo);
  EXPECT_EQ(freshInfo->last_update_count().toInteger(), 0);
  EXPECT_EQ(freshInfo->version().toString(), QStringLiteral("3.6"));
  auto drafts = fresh->selectModel<KRDraft>();
  ASSERT_TRUE(drafts.has_value());
  ASSERT_EQ(drafts->size(), 1u);
  EXPECT_EQ(drafts->front()->resource(), draft->resource());
  EXPECT_EQ(drafts->front()->mood().toInteger(), 3);
}

TEST_F(StoreEngineTest, DayCountsAndNotePositions) {
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  const int day = NSDate_Extension::dateNumberFromDateString(QStringLiteral("2015-03-01"));
  const qint64 start = NSDate_Extension::dateNumberToTimestamp(day);
  const qint64 next = NSDate_Extension::dateNumberToTimestamp(day + 1);
  engine->insertModels({note(10, QStringLiteral("at midnight"), start, 25),
                        note(30, QStringLiteral("last second"), next - 1), note(20, QStringLiteral("next day"), next),
                        note(40, QStringLiteral("day before"), start - 1)});
  EXPECT_EQ(engine->countOfNoteByDate(day), 2);  // every status counts here
  EXPECT_EQ(engine->indexOfNoteById(10), 1);
  EXPECT_EQ(engine->indexOfNoteById(30), 3);
  EXPECT_EQ(engine->indexOfNoteById(40), 4);
  EXPECT_EQ(engine->indexOfNoteById(11), 0);
}

TEST_F(StoreEngineTest, QuoteOfADayComesFromTheStoreOrAtOnceFromTheFallback) {
  QTemporaryDir resources;
  fnd::Sandbox::setResourcesPath(resources.path());
  // The service holds a quote for each of the five days from the day asked; it answers the signed-in couple.
  auto& service = standin_test::coupleStandin();
  service.service().clearCalls();
  const auto couple = service.seedCouple(QStringLiteral("quotes%1@korrin.test").arg(QDateTime::currentMSecsSinceEpoch()),
                                         standin_test::md5("pw"));
  KRUserInfo::shareInfo()->setAccess_token(service.issueTokens(couple.maleId).accessToken);
  const int day = NSDate_Extension::dateNumberFromDateString(QStringLiteral("2020-01-10"));
  const auto dateOf = [](int d) { return NSDate_Extension::getDateString(NSDate_Extension::dateFromNumber(d)); };
  service.database().change("DELETE FROM quotes WHERE date >= ? AND date <= ?", {dateOf(day), dateOf(day + 4)});
  for (int k = 0; k < 5; ++k) {
    service.database().insert("INSERT INTO quotes(date, content, author) VALUES(?, ?, '')",
                              {dateOf(day + k), QStringLiteral("service %1").arg(k)});
  }
  const auto quoteCalls = [&service] {
    std::vector<QJsonObject> asked;
    for (const auto& call : service.service().calls()) {
      if (call.path == QLatin1String("/api/v2/quote")) asked.push_back(call.query);
    }
    return asked;
  };
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  auto stored = std::make_shared<KRQuote>();
  stored->setDate(day + 1);
  stored->setContent(QStringLiteral("\n\r stored \n"));
  ASSERT_TRUE(engine->insertModel(stored));
  EXPECT_EQ(engine->quoteWithDate(day + 1)->content().toString(), QStringLiteral(" stored "));
  runUntil([] { return false; }, 0.2);
  EXPECT_TRUE(quoteCalls().empty());

  auto fallback = engine->quoteWithDate(day);
  EXPECT_EQ(fallback->date().toInteger(), day);
  EXPECT_EQ(fallback->content().toString(),
            QStringLiteral("我颠覆了我的世界，只是为了适应你，如果你知道以前的我，你就知道我为你改变了多少。"));
  ASSERT_TRUE(waitUntil([&] { return engine->selectCountModel<KRQuote>() == 5; }, 90));
  const auto asked = quoteCalls();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].value(QStringLiteral("date")).toString(), QStringLiteral("2020-01-10"));
  EXPECT_EQ(asked[0].value(QStringLiteral("count")).toVariant().toInt(), 5);
  EXPECT_EQ(engine->selectOneModel<KRQuote>(KRStoreCatalogue::quoteOfDay(day))->content().toString(),
            QStringLiteral("service 0"));
  EXPECT_EQ(engine->selectOneModel<KRQuote>(KRStoreCatalogue::quoteOfDay(day + 1))->content().toString(),
            QStringLiteral("\n\r stored \n"));
  fnd::Sandbox::setResourcesPath(QStringLiteral(KORRIN_DEFAULT_RESOURCES_DIR));
}

TEST_F(StoreEngineTest, FallbackQuotesComeFromTheResource) {
  QTemporaryDir resources;
  QFile plist(resources.filePath(QStringLiteral("quotes.plist")));
  ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
  plist.write(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><string>\nonly one\n</string>"
      "</array></plist>");
  plist.close();
  fnd::Sandbox::setResourcesPath(resources.path());
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  EXPECT_EQ(engine->quoteWithDate(12345)->content().toString(), QStringLiteral("only one"));
  // The day's quotes were asked of the service too; its answer is awaited, so the request does not outlive the
  // test (one still queued at the end is never answered and is reported as a leak).
  EXPECT_TRUE(waitUntil([] { return fnd::PendingWork::count() == 0; }, 30));
  fnd::Sandbox::setResourcesPath(QStringLiteral(KORRIN_DEFAULT_RESOURCES_DIR));
}

TEST_F(StoreEngineTest, ANoteRowWithANullResourceIsReadOnceAndDroppedByTheStore) {
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  ASSERT_TRUE(engine->inTransaction([](fnd::SqliteDatabase& db) {
    return db.executeStatements(QStringLiteral(
        "insert into note (id, resource_type, resource) values (1, 1, NULL), (2, 1, '[{\"content\":\"kept\"}]'),"
        " (3, 2, NULL)"));
  }));
  const auto rows = engine->selectModel<KRNote>({QStringLiteral("order by id"), {}});
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 3u);
  const KRRestNote gone(*rows->at(0));
  EXPECT_EQ(gone.status().toInteger(), 25);
  EXPECT_EQ(gone.text(), QJsonValue(QString()));
  // Only the read dropped them: building models from the rows touches nothing.
  EXPECT_EQ(engine->selectCountModel<KRNote>(), 1);
  EXPECT_TRUE(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(2)));

  // The same through a read of one row.
  ASSERT_TRUE(engine->inTransaction([](fnd::SqliteDatabase& db) {
    return db.executeStatements(QStringLiteral("insert into note (id, resource) values (4, NULL)"));
  }));
  ASSERT_TRUE(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(4)));
  EXPECT_EQ(engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(4)), nullptr);
}

TEST_F(StoreEngineTest, ASelectThatFailsIsToldApartFromOneThatFindsNothing) {
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  bool failed = true;
  EXPECT_FALSE(engine->selectModel<KRNote>(KRStoreCatalogue::noteById(1), &failed).has_value());
  EXPECT_FALSE(failed);
  EXPECT_FALSE(engine->selectModel<KRNote>({QStringLiteral("where nonsense =="), {}}, &failed).has_value());
  EXPECT_TRUE(failed);
  engine->insertModels({note(1, QStringLiteral("a"))});
  EXPECT_TRUE(engine->selectModel<KRNote>(KRStoreCatalogue::noteById(1), &failed).has_value());
  EXPECT_FALSE(failed);
  engine->closeDB();
  EXPECT_FALSE(engine->selectModel<KRNote>(KRStoreCatalogue::noteById(1), &failed).has_value());
  EXPECT_TRUE(failed);
}
