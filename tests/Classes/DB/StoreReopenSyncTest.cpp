#include "StoreFixture.h"

#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Model/KRUserInfo.h"
#include "standin/couple/SyncRoutes.h"
#include "tests/standin/StandinTestSupport.h"

#include <QFile>
#include <QJsonDocument>

namespace {

class EndCounter final : public KRDataSyncDelegate {
 public:
  void dataSyncDidEndWithError(const std::optional<fnd::Error>& error) override {
    failed = failed || error.has_value();
    ++ends;
  }
  int ends = 0;
  bool failed = false;
};

// The store is closed and its files removed between synchronisations, as the account page's rebuild and the
// benchmark do; the files come back from the initial database on the next use.
class StoreReopenSyncTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    standin = &standin_test::coupleStandin();
    standin->service().clearFaults();
    couple = standin->seedCouple(QStringLiteral("reopen%1@korrin.test").arg(++serial_), standin_test::md5("pw"));
    KRUserInfo::shareInfo()->setAccess_token(standin->issueTokens(couple.maleId).accessToken);
    manager->setDelegate(counter);
  }

  void addNotes(int count) {
    standin_test::insertTextNotes(*standin, couple, count, &notes, QStringLiteral("note %1"));
  }

  bool sync() {
    const int before = counter->ends;
    manager->syncData();
    return waitUntil([&] { return counter->ends > before; }, 90) && !counter->failed;
  }

  static void removeStore() {
    const auto engine = KRStoreEngine::shareInstance();
    ASSERT_TRUE(engine);
    const QString path = engine->filePath();
    engine->closeDB();
    for (const char* suffix : {"", "-wal", "-shm"}) {
      QFile::remove(path + QLatin1String(suffix));
    }
  }

  standin::CoupleService* standin = nullptr;
  standin::CoupleService::Couple couple;
  std::shared_ptr<KRDataSyncManager> manager = KRDataSyncManager::make();
  std::shared_ptr<EndCounter> counter = std::make_shared<EndCounter>();
  qint64 notes = 0;
  static inline int serial_ = 0;
};

}  // namespace

// The open store is closed by a static destructor when the program exits, after the main thread's own
// thread-local data is gone; that close must still find its queue sound (and the sanitizer sees the heap).
TEST_F(StoreReopenSyncTest, TheProgramExitsCleanlyWithTheStoreStillOpen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        addNotes(1500);
        removeStore();
        const bool full = sync();
        addNotes(10);
        const bool delta = sync();
        const bool level = KRStoreEngine::shareInstance()->selectCountModel<KRNote>() == notes;
        std::exit(full && delta && level ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}
