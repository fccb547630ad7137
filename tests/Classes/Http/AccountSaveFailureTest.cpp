/*
 * Checks that a failed save of the signed-in account leaves the last good one on disk and is
 * reported to the caller. An account is saved once, its token is changed, and the next save is
 * made to fail, first by injected write errors and then by a full disk. Both saved copies, the
 * archive and the widget's, are then read back from their files and must still hold the old token.
 */
#include "Classes/Model/KRUserInfo.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Platform/Foundation/FileFaults.h"
#include "tests/support/TestCase.h"

#include <cerrno>

namespace {

std::shared_ptr<KRUserInfo> account(const QString& token) {
  auto info = std::make_shared<KRUserInfo>();
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 11}, {"gender", 2}}));
  info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 12}, {"gender", 1}}));
  info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", 5}}));
  info->setAccess_token(token);
  info->setIm_pwd(QStringLiteral("chat-pw"));
  return info;
}

class AccountSaveFailure : public korrintest::TestCase {
 protected:
  // What the next launch reads: the archive and the widget's copy, each from its file.
  static QString savedToken() {
    // A new object does the reading, so the token can only come from the file and not from the
    // account under test.
    auto restored = std::make_shared<KRUserInfo>();
    return restored->unarchiveFromDisk() ? restored->access_token() : QStringLiteral("(none)");
  }
  static QString widgetToken() {
    const auto data =
        fnd::UserDefaults(KRUserInfo::appGroupSuitePath()).dataForKey(QLatin1String(KRUserInfo::kAppGroupKey));
    // Missing data and data that cannot be decoded both end as "(none)", which no test uses as a
    // token.
    const auto copy = data ? fnd::KeyedUnarchiver::unarchiveObjectWithData<KRUserInfo>(*data) : nullptr;
    return copy ? copy->access_token() : QStringLiteral("(none)");
  }
};

TEST_F(AccountSaveFailure, AFailedWriteKeepsTheSavedAccountAndTheCallerHearsIt) {
  const auto info = account(QStringLiteral("tok-old"));
  ASSERT_TRUE(info->archiveToDisk());
  info->setAccess_token(QStringLiteral("tok-new"));
  // The error is injected once while writing and once while syncing. The fault object lives for
  // one pass, so the save after the loop runs without it.
  for (const auto step : {fnd::FileManager::WriteStep::Write, fnd::FileManager::WriteStep::Sync}) {
    const korrintest::WriteFault fault(step, EIO);
    EXPECT_FALSE(info->archiveToDisk());
    EXPECT_FALSE(info->clear());
    // clear() works on the live account even when its save fails, so the new token is set again
    // for the next pass and for the final save.
    info->setAccess_token(QStringLiteral("tok-new"));
  }
  EXPECT_EQ(savedToken(), QStringLiteral("tok-old"));
  EXPECT_EQ(widgetToken(), QStringLiteral("tok-old"));
  EXPECT_TRUE(info->archiveToDisk());
  EXPECT_EQ(savedToken(), QStringLiteral("tok-new"));
  EXPECT_EQ(widgetToken(), QStringLiteral("tok-new"));
}

// The same promise on a real small file system that runs out of space. Where none can be mounted
// the test is skipped with the reason.
TEST_F(AccountSaveFailure, AFullDiskKeepsTheSavedAccountAndTheCallerHearsIt) {
  const korrintest::SmallFileSystem disk;
  if (!disk.mounted()) {
    GTEST_SKIP() << disk.reason().toStdString();
  }
  // The sandbox is moved before the first save, so that the old account is already on the small
  // disk when it fills up.
  fnd::Sandbox::setRoot(disk.path());
  const auto info = account(QStringLiteral("tok-old"));
  ASSERT_TRUE(info->archiveToDisk());
  ASSERT_TRUE(disk.fill());

  info->setAccess_token(QStringLiteral("tok-new"));
  EXPECT_FALSE(info->archiveToDisk());
  EXPECT_EQ(savedToken(), QStringLiteral("tok-old"));
  EXPECT_EQ(widgetToken(), QStringLiteral("tok-old"));

  // Once space is free again, the same object must be able to save without being built anew.
  disk.release();
  EXPECT_TRUE(info->archiveToDisk());
  EXPECT_EQ(savedToken(), QStringLiteral("tok-new"));
}

}  // namespace
