#include "tests/Classes/settings/SettingsPagesFixture.h"

#include "Classes/DB/KRStoreEngine.h"
#include "Classes/notes/KRDraftMedia.h"
#include "Classes/settings/KRCacheSweeper.h"
#include "Classes/settings/KRIndividuationViewController.h"
#include "Classes/shell/helpers/KRToast.h"

#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new SettingsServices);

// Several accounts have used this phone: each has its store in Documents, and their drafts share the media folder.
class CacheSweeperTest : public SettingsPages {
 protected:
  void SetUp() override {
    SettingsPages::SetUp();
    (void)kServices;
    openTab();
    tapSettingsRow(0, 2);
    page_ = top<KRIndividuationViewController>();
    ASSERT_NE(page_, nullptr);
  }

  static QString media(const QString& name) {
    const QString path = QDir(KRDraftMedia::folder()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100, 'x'));
    return path;
  }
  static QString draftNaming(const QString& path) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("localPath"), path}}})
                                 .toJson(QJsonDocument::Compact));
  }
  // Another account's store, as that account left it, with one draft naming the file.
  static void otherStore(const QString& account, const QString& namedFile) {
    const QString path = QDir(fnd::Sandbox::documentsPath())
                             .filePath(fnd::Crypto::sha1Hex(account.toUtf8()));
    ASSERT_TRUE(fnd::FileManager::copyItem(KRStoreEngine::originDatabasePath(), path));
    fnd::SqliteDatabase db(path);
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeUpdate(QStringLiteral("INSERT INTO `draft` (`id`, `resource_type`, `resource`) VALUES (?, ?, ?)"),
                                 {3, 2, draftNaming(namedFile)}));
  }
  void clearCache() {
    KRToast::clearHistory();
    tapCell(rowOf(*page_->tableView(), 2, 0));
    ASSERT_TRUE(waitUntil([this] { return toastTexts().contains(QStringLiteral("清理成功")); }));
  }

  std::shared_ptr<KRIndividuationViewController> page_;
};

TEST_F(CacheSweeperTest, ClearingTheCacheAndDeletingADraftSpareWhatAnyAccountsDraftsName) {
  const QString theirs = media(QStringLiteral("theirs.jpg"));
  const QString shared = media(QStringLiteral("shared.jpg"));
  const QString stray = media(QStringLiteral("stray.jpg"));
  otherStore(QStringLiteral("another account"), theirs);
  otherStore(QStringLiteral("a third account"), shared);
  auto mine = std::make_shared<KRDraft>();
  mine->setResource_type(2);
  mine->setResource(draftNaming(shared));
  ASSERT_TRUE(engine()->insertModel(mine));

  clearCache();
  EXPECT_TRUE(QFile::exists(theirs));
  EXPECT_TRUE(QFile::exists(shared));
  EXPECT_FALSE(QFile::exists(stray));

  // My draft goes; the other account's draft still names the picture they share.
  ASSERT_TRUE(engine()->deleteModel<KRDraft>());
  KRDraftMedia::removeUnreferenced({shared});
  EXPECT_TRUE(QFile::exists(shared));
}

// A store that cannot say what its drafts name keeps every draft file.
TEST_F(CacheSweeperTest, AnUnreadableStoreKeepsTheWholeMediaFolder) {
  const QString kept = media(QStringLiteral("unknown.jpg"));
  QFile junk(QDir(fnd::Sandbox::documentsPath()).filePath(fnd::Crypto::sha1Hex("junk")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a store at all, but named like one");
  junk.close();

  clearCache();
  EXPECT_TRUE(QFile::exists(kept));
  KRDraftMedia::removeUnreferenced({kept});
  EXPECT_TRUE(QFile::exists(kept));
}

}  // namespace
