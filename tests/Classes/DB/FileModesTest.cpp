#include "StoreFixture.h"

#include "Classes/DB/KRCacheManager.h"
#include "Classes/DB/rows/KRInfo.h"
#include "Classes/Model/KRUserInfo.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/SqliteDatabase.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

#include <sys/stat.h>

namespace {

int modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Sets a typical umask for the test, so a file made with the process's usual rights would show them.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t saved_;
};

class FileModes : public StoreFixture {
 protected:
  // Every regular file under the sandbox, by its path below the root.
  [[nodiscard]] QStringList filesWritten() const {
    QStringList files;
    QDirIterator it(sandboxRoot(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      files << it.next().mid(sandboxRoot().size() + 1);
    }
    files.sort();
    return files;
  }
};

}  // namespace

TEST_F(FileModes, EveryFileWithAccountDataIsOwnerOnly) {
  const Umask typical(022);

  // Sign-in state saved (the archive and the widget's copy), a setting changed, the device named.
  auto info = std::make_shared<KRUserInfo>();
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 1001}, {"email", "a@b.c"}, {"gender", 1}}));
  info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 1002}, {"gender", 2}}));
  info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", 5}}));
  info->setAccess_token(QStringLiteral("tok"));
  info->setIm_pwd(QStringLiteral("chat"));
  ASSERT_TRUE(info->archiveToDisk());
  info->setQuoteEnable(true);
  (void)fnd::Device::identifier();

  // The store opened (copied from the initial store) and written; the list caches written.
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  auto row = std::make_shared<KRInfo>();
  row->setId(1);
  row->setVersion(QStringLiteral("3.6"));
  ASSERT_TRUE(engine->insertModel(row));
  const auto cache = KRCacheManager::shareManager();
  ASSERT_TRUE(cache->writeToCache(QJsonArray{QJsonObject{{"id", 1}}}, KRCacheManager::KRCacheTypeFeed, {{"id", 1001}}));
  ASSERT_TRUE(cache->writeToCache(QStringLiteral("[2]"), KRCacheManager::KRCacheTypeDating, {{"id", 1001}}));

  const QString store = QFileInfo(engine->filePath()).fileName();
  const QString group = QString::fromLatin1(KRUserInfo::kAppGroupSuiteName);
  // Each file the flow may write, with its ruling. A file nobody ruled on fails the test: rule on it here.
  const struct {
    QRegularExpression path;
    int mode;
  } rules[] = {
      {QRegularExpression(QStringLiteral("^Documents/korrin$")), 0600},
      {QRegularExpression(QStringLiteral("^Library/Preferences/%1\\.plist$").arg(QRegularExpression::escape(group))),
       0600},
      {QRegularExpression(QStringLiteral("^Documents/%1(-wal|-shm|-journal)?$").arg(store)), 0600},
      {QRegularExpression(QStringLiteral("^Documents/cache/[0-9a-f]{32}$")), 0600},
      // No account data: switches and the device's identifier.
      {QRegularExpression(QStringLiteral("^Library/Preferences/%1\\.plist$")
                              .arg(QRegularExpression::escape(fnd::Bundle::bundleIdentifier()))),
       0644},
      {QRegularExpression(QStringLiteral("^Library/korrin\\.device-id$")), 0644},
  };

  const QStringList files = filesWritten();
  for (const QString& must : {QStringLiteral("Documents/korrin"), QStringLiteral("Documents/") + store,
                              QStringLiteral("Documents/") + store + QStringLiteral("-wal"),
                              QStringLiteral("Documents/") + store + QStringLiteral("-shm")}) {
    EXPECT_TRUE(files.contains(must)) << must.toStdString() << " missing from " << files.join(' ').toStdString();
  }
  for (const QString& file : files) {
    const auto rule =
        std::find_if(std::begin(rules), std::end(rules), [&](const auto& r) { return r.path.match(file).hasMatch(); });
    if (rule == std::end(rules)) {
      ADD_FAILURE() << "a file nobody ruled on: " << file.toStdString();
      continue;
    }
    EXPECT_EQ(modeOf(sandboxRoot() + QLatin1Char('/') + file), rule->mode) << file.toStdString();
  }
}

TEST_F(FileModes, TheStoreCopyAndItsRollbackJournalAreOwnerOnly) {
  const Umask typical(022);
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  const QString copy = sandboxRoot() + QStringLiteral("/Documents/copy");
  engine->closeDB();

  // The same road the store takes for a new account, then a write in rollback-journal mode: SQLite gives the
  // journal the store's own mode.
  ASSERT_TRUE(fnd::FileManager::copyFileAtomically(KRStoreEngine::originDatabasePath(), copy,
                                                   fnd::FileManager::Protection::OwnerOnly));
  EXPECT_EQ(modeOf(copy), 0600);
  fnd::SqliteDatabase db(copy);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeStatements(QStringLiteral("PRAGMA journal_mode=DELETE; CREATE TABLE t(x);")));
  ASSERT_TRUE(db.beginTransaction());
  ASSERT_TRUE(db.executeUpdate(QStringLiteral("INSERT INTO t VALUES(?)"), {1}));
  EXPECT_EQ(modeOf(copy + QStringLiteral("-journal")), 0600);
  ASSERT_TRUE(db.commit());
}

TEST_F(FileModes, AStoreKeptFromTheFormerFileNameBecomesOwnerOnly) {
  const Umask typical(022);
  // The name older builds gave the account's store, with the rights they gave it.
  const QString former = sandboxRoot() + QStringLiteral("/Documents/") +
                         fnd::Crypto::md5Hex(QStringLiteral("/a@b.c_1").toUtf8());
  ASSERT_TRUE(fnd::FileManager::copyFileAtomically(KRStoreEngine::originDatabasePath(), former));
  ASSERT_TRUE(QFile::setPermissions(former, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
  auto engine = openEngine();
  ASSERT_TRUE(engine);
  EXPECT_FALSE(QFileInfo::exists(former));
  EXPECT_EQ(modeOf(engine->filePath()), 0600);
}
