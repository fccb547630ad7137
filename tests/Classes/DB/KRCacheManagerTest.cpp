#include "Classes/DB/KRCacheManager.h"

#include "Platform/Foundation/Sandbox.h"
#include "tests/support/TestCase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <csignal>

namespace {

class KRCacheManagerTest : public korrintest::TestCase {
 protected:
  std::shared_ptr<KRCacheManager> cache = KRCacheManager::shareManager();
  const QJsonObject me{{"id", 1001}};
};

}  // namespace

TEST_F(KRCacheManagerTest, ListsRoundTripWithNullsPerUserAndKind) {
  const QJsonArray list{QJsonObject{{"id", 1}, {"text", QJsonValue::Null}}, QJsonValue::Null, 9007199254740993LL};
  EXPECT_TRUE(cache->writeToCache(list, KRCacheManager::KRCacheTypeFeed, me));
  EXPECT_EQ(cache->readFromCacheWithType(KRCacheManager::KRCacheTypeFeed, me), list);
  EXPECT_FALSE(cache->readFromCacheWithType(KRCacheManager::KRCacheTypeDating, me).has_value());
  EXPECT_FALSE(cache->readFromCacheWithType(KRCacheManager::KRCacheTypeFeed, QJsonObject{{"id", 1002}}).has_value());
  EXPECT_NE(cache->cachePathWithType(11, me), cache->cachePathWithType(11, QJsonObject{{"id", 1002}}));

  EXPECT_TRUE(cache->writeToCache(QStringLiteral("[{\"a\":2}]"), KRCacheManager::KRCacheTypeDating, me));
  EXPECT_EQ(cache->readFromCacheWithType(KRCacheManager::KRCacheTypeDating, me), (QJsonArray{QJsonObject{{"a", 2}}}));

  EXPECT_FALSE(cache->writeToCache(QJsonArray{}, KRCacheManager::KRCacheTypeFeed, me));
  EXPECT_FALSE(cache->readFromCacheWithType(KRCacheManager::KRCacheTypeFeed, me).has_value());
  EXPECT_FALSE(cache->writeToCache(QString(), KRCacheManager::KRCacheTypeDating, me));
  EXPECT_TRUE(cache->readFromCacheWithType(KRCacheManager::KRCacheTypeDating, me).has_value());

  EXPECT_TRUE(cache->cachePathWithType(13, me).isEmpty());
  EXPECT_FALSE(cache->writeToCache(list, 13, me));
  EXPECT_FALSE(cache->readFromCacheWithType(13, me).has_value());
}

TEST_F(KRCacheManagerTest, AFailedWriteKeepsTheOldList) {
  const QJsonArray old{QStringLiteral("old")};
  ASSERT_TRUE(cache->writeToCache(old, KRCacheManager::KRCacheTypeFeed, me));
  QJsonArray big;
  for (int i = 0; i < 1000; ++i) {
    big.append(QStringLiteral("a long enough entry %1").arg(i));
  }
  // A file-size limit makes the write itself fail, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = saved;
  tight.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const bool written = cache->writeToCache(big, KRCacheManager::KRCacheTypeFeed, me);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_EQ(cache->readFromCacheWithType(KRCacheManager::KRCacheTypeFeed, me), old);
  EXPECT_EQ(QDir(cache->cacheDirectory()).entryList(QDir::Files).size(), 1);  // no partial file left behind
}

TEST_F(KRCacheManagerTest, ClearDiskEmptiesTheSharedDirectory) {
  cache->clearDisk();  // no directory yet: nothing happens
  ASSERT_TRUE(cache->writeToCache(QJsonArray{1}, KRCacheManager::KRCacheTypeFeed, me));
  QFile community(cache->cacheDirectory() + QStringLiteral("/community-list"));
  ASSERT_TRUE(community.open(QIODevice::WriteOnly));
  community.close();
  QDir(cache->cacheDirectory()).mkdir(QStringLiteral("nested"));
  cache->clearDisk();
  EXPECT_TRUE(QDir(cache->cacheDirectory()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}
