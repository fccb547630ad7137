/*
 * Exercises OMCacheManager against real files in its cache directory. Lists go straight to a file
 * chosen by type and id and are read back from it. The praise and read sets answer from memory and
 * reach their files through queued writes, so the tests call waitForWrites() before they look at a
 * set's file. The praise set belongs to whichever user the provider returns, and the tests switch
 * users by changing the fixture's userId. Tree entries are checked through the manager's own
 * lookups, under a cap on how many it holds.
 */
#include "Classes/DB/KRCacheManager.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/FileManager.h"
#include "tests/support/TestCase.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <mutex>
#include <thread>
#include <vector>

namespace {

// Gives each test a new manager whose provider captures the fixture and reads userId at call time,
// so assigning userId switches users without replacing the manager.
class OMCacheTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    korrintest::TestCase::SetUp();
    cache = std::make_unique<OMCacheManager>();
    cache->setCurrentUserIdProvider([this] { return userId; });
  }
  void TearDown() override {
    // The provider inside the manager points at this fixture, so the manager goes first, before
    // the base class tears down.
    cache.reset();
    korrintest::TestCase::TearDown();
  }
  // Goes through the list reader and not the praise set, so queued updates show up here only after
  // waitForWrites(). A missing file gives nullopt.
  [[nodiscard]] std::optional<QJsonArray> praiseFile(const QJsonValue& user) const {
    return cache->readFromCacheWithType(OMCacheManager::OMCacheTypeBudPraise, QJsonObject{{"id", user}});
  }

  QJsonValue userId{501};
  std::unique_ptr<OMCacheManager> cache;
};

QString md5Name(const char* text) { return fnd::Crypto::md5Hex(QByteArray(text)); }

TEST_F(OMCacheTest, FileNamesByTypeAndId) {
  const QString dir = cache->cacheDirectory();
  EXPECT_TRUE(QDir(dir).exists());
  // Both managers use one directory, which is why clearDisk() on this one also deletes lists
  // written by the other.
  EXPECT_EQ(dir, KRCacheManager::shareManager()->cacheDirectory());
  struct Case {
    int type;
    QJsonObject info;
    const char* name;
  };
  // Number and string ids give the same key: 12 and "12" both end in 12. Types 2 and 12 ignore the
  // id they are given, so the grove with id 3 is still groveCache. A missing id becomes "(null)",
  // as type 10 shows, while an id of 0 stays a plain 0.
  const Case cases[] = {
      {1, {}, "bannerCache"},
      {2, {{"id", 3}}, "groveCache"},
      {3, {{"id", 12}}, "treeCache12"},
      {4, {{"id", "12"}}, "strongtreeCache12"},
      {5, {{"id", 12}}, "toptreeCache12"},
      {6, {{"id", 501}}, "mytreeCache501"},
      {7, {{"id", 501}}, "mybudCache501"},
      {8, {{"id", 501}}, "favoritetreeCache501"},
      {9, {{"id", 501}}, "myscoreCache501"},
      {10, {}, "mainPageRecommendTreeCache(null)"},
      {11, {{"id", 0}}, "budPraiseCache0"},
      {12, {{"id", 9}}, "treebudCache"},
  };
  for (const Case& c : cases) {
    // The paths hold only hashes, so the trace is what names the failing case readably.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cache->cachePathWithType(c.type, c.info), dir + "/" + md5Name(c.name));
  }
  // Known types run from 1 to 12; the numbers just outside, 0 and 13, give an empty path.
  EXPECT_TRUE(cache->cachePathWithType(13, {}).isEmpty());
  EXPECT_TRUE(cache->cachePathWithType(0, {}).isEmpty());
}

TEST_F(OMCacheTest, ListsRoundTripAndDamagedFilesReadAsNothing) {
  const QJsonObject grove{{"id", 7}};
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the id survives only while it is
  // kept as a 64-bit integer. The nulls must also come back, both as a field and as a list
  // element.
  const QJsonArray trees{QJsonObject{{"id", 1}, {"title", "树"}, {"block", QJsonObject{{"id", 7}}}},
                         QJsonObject{{"id", 9007199254740993LL}, {"summary", QJsonValue::Null}}, QJsonValue::Null};
  EXPECT_TRUE(cache->writeToCache(trees, OMCacheManager::OMCacheTypeNewTree, grove));
  EXPECT_EQ(cache->readFromCacheWithType(OMCacheManager::OMCacheTypeNewTree, grove), trees);
  EXPECT_FALSE(cache->readFromCacheWithType(OMCacheManager::OMCacheTypeNewTree, QJsonObject{{"id", 8}}));
  EXPECT_FALSE(cache->readFromCacheWithType(OMCacheManager::OMCacheTypeStrongTree, grove));

  // An empty list removes the file.
  EXPECT_FALSE(cache->writeToCache(QJsonArray{}, OMCacheManager::OMCacheTypeNewTree, grove));
  EXPECT_FALSE(cache->readFromCacheWithType(OMCacheManager::OMCacheTypeNewTree, grove));
  // The empty write has already deleted the file, so there is nothing left to remove and the
  // result is false.
  EXPECT_FALSE(cache->removeCacheWithType(OMCacheManager::OMCacheTypeNewTree, grove));
  EXPECT_FALSE(cache->writeToCache(trees, 13, grove));

  // The grove key does not use the id, so empty info is enough to name its file.
  const QString path = cache->cachePathWithType(OMCacheManager::OMCacheTypeGrove, {});
  // Cut-off JSON, valid JSON with an object at the top, bytes that are not UTF-8 and an empty file
  // must each read as nullopt, not as an empty list.
  for (const QByteArray& damaged :
       {QByteArray("[{\"id\": 1"), QByteArray("{\"id\": 1}"), QByteArray("\xff\xfe"), QByteArray()}) {
    SCOPED_TRACE(damaged.toStdString());
    ASSERT_TRUE(fnd::FileManager::writeAtomically(path, damaged));
    EXPECT_FALSE(cache->readFromCacheWithType(OMCacheManager::OMCacheTypeGrove, {}));
  }
  // True here means the file was still there: reading damaged content does not delete it.
  EXPECT_TRUE(cache->removeCacheWithType(OMCacheManager::OMCacheTypeGrove, {}));
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(OMCacheTest, PraiseSetKeepsOneOfEachIdPerUser) {
  // The number 57, its repeat and the string "57" count as one id, and null adds nothing. The
  // stored form is the first one given, so the file holds the number.
  cache->writeToPraiseWithBudID(QJsonValue(57));
  cache->writeToPraiseWithBudID(QJsonValue(57));
  cache->writeToPraiseWithBudID(QJsonValue("57"));
  cache->writeToPraiseWithBudID(QJsonValue());
  EXPECT_TRUE(cache->isPraisedWithBudID(QJsonValue(57)));
  EXPECT_TRUE(cache->isPraisedWithBudID(QJsonValue("57")));
  EXPECT_FALSE(cache->isPraisedWithBudID(QJsonValue(58)));
  EXPECT_FALSE(cache->isPraisedWithBudID(QJsonValue()));
  cache->waitForWrites();
  EXPECT_EQ(praiseFile(501), QJsonArray{57});

  cache->writeToPraiseWithBudID(QJsonValue(58));
  cache->removePraiseWithBudID(QJsonValue("57"));
  // Memory changes at once; the file follows only after the wait below.
  EXPECT_FALSE(cache->isPraisedWithBudID(QJsonValue(57)));
  cache->waitForWrites();
  EXPECT_EQ(praiseFile(501), QJsonArray{58});
  cache->removePraiseWithBudID(QJsonValue(58));
  cache->waitForWrites();
  // Removing the last id leaves an empty set, which is kept as no file at all.
  EXPECT_FALSE(QFile::exists(cache->cachePathWithType(11, QJsonObject{{"id", 501}})));

  // Another user after a logout answers from that user's file only.
  cache->writeToPraiseWithBudID(QJsonValue(60));
  cache->waitForWrites();
  ASSERT_TRUE(cache->writeToCache(QJsonArray{70, 71}, OMCacheManager::OMCacheTypeBudPraise, QJsonObject{{"id", 502}}));
  // Dropping the loaded set before the switch makes the next lookup read the file of user 502,
  // which holds 70 and 71 but not 60.
  cache->clearMemory();
  userId = QJsonValue(502);
  EXPECT_FALSE(cache->isPraisedWithBudID(QJsonValue(60)));
  EXPECT_TRUE(cache->isPraisedWithBudID(QJsonValue(71)));
  // Without a community user the set is user 0's.
  cache->clearMemory();
  userId = QJsonValue();
  cache->writeToPraiseWithBudID(QJsonValue(1));
  EXPECT_TRUE(cache->isPraisedWithBudID(QJsonValue(1)));
  cache->waitForWrites();
  EXPECT_EQ(praiseFile(0), QJsonArray{1});
}

TEST_F(OMCacheTest, ReadTreeSetOutlivesTheManagerAndClearDisk) {
  cache->markAsReadWithTreeId(QJsonValue(31));
  cache->markAsReadWithTreeId(QJsonValue(32));
  cache->removeReadWithTreeId(QJsonValue(32));
  cache->waitForWrites();
  // The wait above puts the file on disk before the new manager looks for it. No provider is set
  // this time, because the read set's file name carries no user id.
  cache = std::make_unique<OMCacheManager>();  // the next launch
  EXPECT_TRUE(cache->isReadWithTreeId(QJsonValue("31")));
  EXPECT_FALSE(cache->isReadWithTreeId(QJsonValue(32)));

  // A damaged set file starts an empty set.
  cache = std::make_unique<OMCacheManager>();
  // The damage has to come before this manager's first lookup, since a set already in memory would
  // answer without the file.
  ASSERT_TRUE(fnd::FileManager::writeAtomically(cache->cachePathWithType(12, {}), QByteArray("[31,")));
  EXPECT_FALSE(cache->isReadWithTreeId(QJsonValue(31)));

  cache->markAsReadWithTreeId(QJsonValue(40));
  cache->waitForWrites();
  ASSERT_TRUE(cache->writeToCache(QJsonArray{1}, OMCacheManager::OMCacheTypeBanner, {}));
  ASSERT_TRUE(KRCacheManager::shareManager()->writeToCache(QJsonArray{1}, KRCacheManager::KRCacheTypeFeed, {}));
  cache->clearDisk();
  EXPECT_TRUE(QDir(cache->cacheDirectory()).entryList(QDir::Files).isEmpty());  // the couple lists go too
  EXPECT_TRUE(cache->isReadWithTreeId(QJsonValue(40)));                         // memory stays...
  // An update writes the whole set, so 40 returns to disk with 41 although clearDisk() had deleted
  // its file.
  cache->markAsReadWithTreeId(QJsonValue(41));
  cache->waitForWrites();
  EXPECT_EQ(cache->readFromCacheWithType(12, {}), (QJsonArray{40, 41}));  // ...and rewrites its file
}

// Logging out clears the praise set under the user's own lock; queued updates must not wait for that lock.
TEST_F(OMCacheTest, ClearingUnderTheUsersLockDoesNotWaitForIt) {
  // The mutex is not recursive and the provider locks it too. If clearMemory() called the
  // provider, or waited for a queued update that does, this test would hang.
  std::mutex userLock;
  cache->setCurrentUserIdProvider([&] {
    const std::lock_guard<std::mutex> lock(userLock);
    return userId;
  });
  for (int id = 0; id < 50; ++id) {
    cache->writeToPraiseWithBudID(QJsonValue(id));
  }
  {
    const std::lock_guard<std::mutex> lock(userLock);
    cache->clearMemory();
  }
  // The provider refers to the local userLock, so the queue must be drained before the test
  // returns.
  cache->waitForWrites();
  // All 50 ids, 0 to 49, reach the file of user 501 even though memory was cleared after they were
  // queued. A missing file counts as size 0 and fails the check.
  EXPECT_EQ(praiseFile(501).value_or(QJsonArray()).size(), 50);
}

// Cards ask from background queues while screens change the sets: every update lands once and the file holds
// exactly the final set.
TEST_F(OMCacheTest, SetsUnderConcurrentWritesAndLookups) {
  constexpr int kThreads = 6;
  constexpr int kIds = 60;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kIds; ++i) {
        const int id = (i * kThreads + t) % kIds;  // every id written by several threads
        cache->writeToPraiseWithBudID(QJsonValue(id));
        cache->markAsReadWithTreeId(QJsonValue(QString::number(id)));
        (void)cache->isPraisedWithBudID(QJsonValue(i));
        (void)cache->isReadWithTreeId(QJsonValue(i));
        if (id % 2 == 1) {
          cache->removeReadWithTreeId(QJsonValue(id));
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // Waiting comes after the joins, when no thread can queue another update.
  cache->waitForWrites();
  const QJsonArray praised = praiseFile(501).value_or(QJsonArray());
  EXPECT_EQ(praised.size(), kIds);
  for (int id = 0; id < kIds; ++id) {
    EXPECT_TRUE(cache->isPraisedWithBudID(QJsonValue(id))) << id;
  }
  // Odd ids race between adds and removes; whichever won, memory and file agree and hold no id twice.
  const QJsonArray read = cache->readFromCacheWithType(12, {}).value_or(QJsonArray());
  // Ids were marked as strings and the file keeps that form, so toString() gives the digits. For a
  // number it would give an empty string, and toInt() would turn that into 0.
  QSet<int> inFile;
  for (const QJsonValue& id : read) {
    EXPECT_FALSE(inFile.contains(id.toString().toInt()));
    inFile.insert(id.toString().toInt());
  }
  for (int id = 0; id < kIds; ++id) {
    EXPECT_EQ(cache->isReadWithTreeId(QJsonValue(id)), inFile.contains(id)) << id;
    // Even ids are never removed, so they must be in the file.
    if (id % 2 == 0) {
      EXPECT_TRUE(inFile.contains(id)) << id;
    }
  }
}

TEST_F(OMCacheTest, TreeSetHoldsTheLastFiveTrees) {
  QJsonArray ten;
  for (int i = 0; i < 10; ++i) {
    ten.append(QJsonObject{{"id", i}});
  }
  cache->addBudCache(ten, QJsonValue(1), false);
  // With true the buds are appended without merging by id: 10 + 10 makes 20, and index 10 holds id
  // 0 again. With false they replace the list, as the call with "1" shows by bringing it back to
  // 10.
  cache->addBudCache(ten, QJsonValue(1), true);
  EXPECT_EQ(cache->getBudCacheWithTreeID(QJsonValue(1))->value("buds").toArray().size(), 20);
  EXPECT_EQ(cache->getBudCacheWithTreeID(QJsonValue(1))->value("buds").toArray().at(10), ten.at(0));
  cache->addBudCache(ten, QJsonValue("1"), false);
  EXPECT_EQ(cache->getBudCacheWithTreeID(QJsonValue(1))->value("buds").toArray(), ten);

  // Scroll place and tree only for a tree that has an entry.
  cache->addTreeCache(QJsonObject{{"id", 2}, {"title", "t"}}, ui::Point(0, 10));
  EXPECT_FALSE(cache->getBudCacheWithTreeID(QJsonValue(2)));
  cache->addTreeCache(QJsonObject{{"title", "no id"}}, ui::Point(0, 10));
  cache->addTreeCache(QJsonObject{{"id", 1}, {"title", "t"}}, ui::Point(0, 320.5));
  const QJsonObject entry = *cache->getBudCacheWithTreeID(QJsonValue(1));
  EXPECT_EQ(entry.value("contentOffset"), QJsonValue("{0, 320.5}"));
  EXPECT_EQ(entry.value("tree").toObject().value("title"), QJsonValue("t"));
  EXPECT_EQ(entry.value("tree_id"), QJsonValue(1));  // as first given

  for (int tree = 2; tree <= 6; ++tree) {
    cache->addBudCache(ten, QJsonValue(tree), false);
  }
  EXPECT_EQ(cache->treeEntryCount(), OMCacheManager::kMaxTreeEntries);
  EXPECT_TRUE(cache->getBudCacheWithTreeID(QJsonValue(6)));
  int held = 0;
  // Six trees were added, so one entry had to go. Tree 6, the newest, must stay, but which older
  // one is dropped is left open: five held less tree 6 leaves four.
  for (int tree = 1; tree <= 5; ++tree) {
    held += cache->getBudCacheWithTreeID(QJsonValue(tree)) ? 1 : 0;
  }
  EXPECT_EQ(held, 4);
}

}  // namespace
