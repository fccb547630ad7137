#include "StoreFixture.h"

#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRInfo.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/DB/rows/KRRestSyncState.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestResource.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PendingWork.h"
#include "standin/couple/SyncRoutes.h"
#include "tests/standin/StandinTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace {

// Every call the manager makes on its delegate, in the order they arrived on the main thread.
class Recorder final : public KRDataSyncDelegate {
 public:
  void dataSyncStateDidBegin() override { calls.push_back(QStringLiteral("state")); }
  void dataSyncDidBegin() override {
    calls.push_back(QStringLiteral("begin"));
    if (onBegin) {
      onBegin();
    }
  }
  void dataSyncWithPercent(float percent) override {
    EXPECT_TRUE(fnd::DispatchQueue::mainQueue()->isCurrent());
    percents.push_back(percent);
    if (onPercent) {
      onPercent();
    }
  }
  void dataSyncDidEndWithError(const std::optional<fnd::Error>& error) override {
    EXPECT_TRUE(fnd::DispatchQueue::mainQueue()->isCurrent());
    calls.push_back(error ? QStringLiteral("end:error") : QStringLiteral("end"));
    lastError = error;
    ++ends;
  }
  std::optional<bool> dataSyncShouldBegin() override {
    EXPECT_TRUE(fnd::DispatchQueue::mainQueue()->isCurrent());
    return shouldBegin;
  }

  std::vector<QString> calls;
  std::vector<float> percents;
  std::function<void()> onPercent;
  std::function<void()> onBegin;
  std::optional<fnd::Error> lastError;
  int ends = 0;
  std::optional<bool> shouldBegin;
};

// The memory refresh notifications posted while it lives: operation, type and how many models or ids.
struct MemoryPosts {
  struct Post {
    int operation = 0;
    int type = 0;
    QVariantList ids;
    size_t models = 0;
  };
  MemoryPosts()
      : observer(fnd::NotificationCenter::defaultCenter().addObserver(
            kKRRefreshMemoryNotification, [this](const fnd::Notification& n) {
              EXPECT_TRUE(fnd::DispatchQueue::mainQueue()->isCurrent());
              Post p;
              p.operation = NSNotification_KRNotification::operation(n).value_or(0);
              p.type = NSNotification_KRNotification::type(n).value_or(0);
              p.ids = n.userInfo().value(QStringLiteral("ids")).toList();
              p.models = n.userInfo()
                             .value(QStringLiteral("models"))
                             .value<std::vector<std::shared_ptr<fnd::ModelObject>>>()
                             .size();
              posts.push_back(p);
            })) {}
  ~MemoryPosts() { fnd::NotificationCenter::defaultCenter().removeObserver(observer); }
  MemoryPosts(const MemoryPosts&) = delete;
  MemoryPosts& operator=(const MemoryPosts&) = delete;

  [[nodiscard]] std::vector<std::pair<int, int>> kinds() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& p : posts) {
      out.emplace_back(p.operation, p.type);
    }
    return out;
  }

  std::vector<Post> posts;
  fnd::NotificationCenter::ObserverId observer;
};

// The log lines printed while it lives, from any thread.
class LogCapture {
 public:
  LogCapture() {
    fnd::Console::setCaptureSink([this](const QString& line) {
      std::lock_guard lock(mutex_);
      lines_.append(line);
    });
  }
  ~LogCapture() { fnd::Console::setCaptureSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  [[nodiscard]] QString text() {
    std::lock_guard lock(mutex_);
    return lines_.join(QLatin1Char('\n'));
  }

 private:
  std::mutex mutex_;
  QStringList lines_;
};

// What a note or an anniversary should look like in the store, for comparing the two sides.
using Snapshot = std::map<qint64, std::string>;

std::string noteKey(const QJsonValue& content, const QJsonValue& status, const QJsonValue& time) {
  return QStringLiteral("%1|%2|%3").arg(content.toString()).arg(status.toInteger()).arg(time.toInteger()).toStdString();
}

standin::Fault fault(standin::Fault::Kind kind, const char* path, int count, double delay = 0, int status = 500) {
  standin::Fault f;
  f.kind = kind;
  f.pathPrefix = QString::fromLatin1(path);
  f.count = count;
  f.delaySeconds = delay;
  f.status = status;
  f.ret = status;
  f.msg = QStringLiteral("boom");
  return f;
}

class KRDataSyncManagerTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    standin = &standin_test::coupleStandin();
    standin->service().clearFaults();
    couple = standin->seedCouple(QStringLiteral("sync%1@korrin.test").arg(++serial_), standin_test::md5("pw"));
    KRUserInfo::shareInfo()->setAccess_token(standin->issueTokens(couple.maleId).accessToken);
    // The level the program runs at: failures print, replies do not.
    savedLogLevel_ = KRLogger::instance()->level();
    KRLogger::instance()->setLevel(6);
    manager = KRDataSyncManager::make();
    recorder = std::make_shared<Recorder>();
    manager->setDelegate(recorder);
    ASSERT_TRUE(openEngine());
  }
  void TearDown() override {
    standin->service().clearFaults();
    manager.reset();
    KRLogger::instance()->setLevel(savedLogLevel_);
    StoreFixture::TearDown();
  }

  standin::Database& db() { return standin->database(); }

  qint64 createNote(const QString& text, int status = 1) {
    return standin_test::insertTextNote(*standin, couple, ++clock_, text, status);
  }
  qint64 createFavorite(const QString& desc) {
    const QJsonObject body{{"date", "2015-03-01"}, {"description", desc}, {"type", 35}, {"status", 1}};
    return db().insert(
        "INSERT INTO records(kind, lovers_id, user_id, body, create_timestamp, last_update_timestamp) "
        "VALUES('favorite', ?, ?, ?, 1, 1)",
        {couple.loversId, couple.femaleId, QString::fromUtf8(QJsonDocument(body).toJson())});
  }
  void changeRecord(qint64 id, const QString& text) {
    const auto row = db().queryOne("SELECT body FROM records WHERE id = ?", {id});
    QJsonObject body = QJsonDocument::fromJson(row->value("body").toString().toUtf8()).object();
    if (body.contains("resource")) {
      body.insert("resource", QJsonObject{{"content", text}});
      body.insert("status", static_cast<int>(id % 40));  // some land in the hidden range, some not
    } else {
      body.insert("description", text);
    }
    db().change("UPDATE records SET body = ?, last_update_timestamp = last_update_timestamp + 1 WHERE id = ?",
                {QString::fromUtf8(QJsonDocument(body).toJson()), id});
  }
  void deleteRecord(qint64 id) { db().change("UPDATE records SET deleted = 1 WHERE id = ?", {id}); }

  // Random creates, changes and deletes of notes and anniversaries on the service.
  void randomChanges(int count) {
    std::uniform_int_distribution<int> pick(0, 9);
    for (int i = 0; i < count; ++i) {
      const int what = pick(random_);
      if (what < 4 || live_.empty()) {
        live_.push_back(what == 0 ? createFavorite(QStringLiteral("fav %1").arg(i))
                                  : createNote(QStringLiteral("note %1 it's 100%").arg(i)));
      } else {
        std::uniform_int_distribution<size_t> any(0, live_.size() - 1);
        const size_t at = any(random_);
        if (what < 8) {
          changeRecord(live_[at], QStringLiteral("changed %1").arg(i));
        } else {
          deleteRecord(live_[at]);
          live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(at));
        }
      }
    }
  }

  std::pair<Snapshot, Snapshot> serviceSide() {
    Snapshot notes;
    Snapshot favorites;
    for (const QJsonObject& row : db().query("SELECT * FROM records WHERE lovers_id = ? AND deleted = 0 AND kind IN "
                                             "('note', 'favorite')",
                                             {couple.loversId})) {
      const QJsonObject body = QJsonDocument::fromJson(row.value("body").toString().toUtf8()).object();
      const qint64 id = row.value("id").toInteger();
      if (row.value("kind").toString() == QLatin1String("note")) {
        notes[id] = noteKey(body.value("resource").toObject().value("content"), body.value("status"),
                            body.value("event_happen_datetime"));
      } else {
        favorites[id] = (body.value("description").toString() + QStringLiteral("|20")).toStdString();
      }
    }
    return {notes, favorites};
  }

  std::pair<Snapshot, Snapshot> storeSide() {
    auto engine = openEngine();
    Snapshot notes;
    Snapshot favorites;
    if (const auto rows = engine->selectModel<KRNote>()) {
      for (const auto& n : *rows) {
        notes[n->id().toInteger()] = noteKey(n->content(), n->status(), n->event_happen_datetime());
      }
    }
    if (const auto rows = engine->selectModel<KRFavorite>()) {
      for (const auto& f : *rows) {
        favorites[f->id().toInteger()] =
            (f->desc().toString() + QStringLiteral("|%1").arg(f->type().toInteger())).toStdString();
      }
    }
    return {notes, favorites};
  }

  // The page requests the service received, as (first, last) update counts, in arrival order.
  std::vector<std::pair<qint64, qint64>> pageRequests() {
    std::vector<std::pair<qint64, qint64>> out;
    for (const auto& call : standin->service().calls()) {
      if (call.path.startsWith(QStringLiteral("/api/v3/sync/"))) {
        out.emplace_back(call.query.value("start_update_count").toString().toLongLong(),
                         call.query.value("end_update_count").toString().toLongLong());
      }
    }
    return out;
  }

  // Runs statements on the store's own connection (its settings, such as the page limit, are per connection).
  void onStore(const QString& sql) {
    ASSERT_TRUE(openEngine()->inTransaction([&](fnd::SqliteDatabase& store) {
      const bool ok = store.executeStatements(sql);
      EXPECT_TRUE(ok) << store.lastErrorMessage().toStdString();
      return ok;
    }));
  }

  qint64 storedPosition() {
    const auto info = openEngine()->selectOneModel<KRInfo>(KRStoreCatalogue::infoRow());
    return info ? info->last_update_count().toInteger() : -1;
  }

  // Runs one synchronisation to its end; answers whether it ended without an error.
  bool sync() {
    const int before = recorder->ends;
    manager->syncData();
    EXPECT_TRUE(waitUntil([&] { return recorder->ends > before; }, 90));
    drainMainQueue();
    return recorder->calls.back() == QStringLiteral("end");
  }

  void expectLevel() {
    const auto [serviceNotes, serviceFavorites] = serviceSide();
    const auto [storeNotes, storeFavorites] = storeSide();
    EXPECT_EQ(storeNotes, serviceNotes);
    EXPECT_EQ(storeFavorites, serviceFavorites);
    EXPECT_EQ(storedPosition(), standin::SyncRoutes::currentUpdateCount(db(), couple.loversId));
  }

  standin::CoupleService* standin = nullptr;
  standin::CoupleService::Couple couple;
  std::shared_ptr<KRDataSyncManager> manager;
  std::shared_ptr<Recorder> recorder;
  std::mt19937 random_{20260612};
  std::vector<qint64> live_;
  int clock_ = 0;
  int savedLogLevel_ = 1;
  static inline int serial_ = 0;
};

}  // namespace

TEST_F(KRDataSyncManagerTest, FullThenDeltaSynchronisationsKeepTheStoreLevelWithTheService) {
  randomChanges(2300);  // three pages at least
  // The delegate reads the kind when the beginning reaches it.
  std::vector<int> kindsAtBegin;
  recorder->onBegin = [&] { kindsAtBegin.push_back(manager->type()); };
  ASSERT_TRUE(sync());
  EXPECT_EQ(kindsAtBegin, std::vector<int>{KRSyncTypeFull});
  // The first synchronisation runs from nothing to the couple's last update count; the service counts the updates
  // of every couple in one sequence, so earlier couples' changes make it longer.
  const qint64 span = standin::SyncRoutes::currentUpdateCount(db(), couple.loversId);
  ASSERT_GE(span, 2300);
  EXPECT_EQ(manager->requestPagesCount(), (span + 999) / 1000);
  expectLevel();
  EXPECT_EQ(recorder->calls.front(), QStringLiteral("state"));
  EXPECT_EQ(recorder->calls[1], QStringLiteral("begin"));
  ASSERT_GE(recorder->percents.size(), 3u);
  EXPECT_FLOAT_EQ(recorder->percents.front(), 0.1f);
  EXPECT_FLOAT_EQ(recorder->percents[recorder->percents.size() - 2], 0.95f);
  EXPECT_FLOAT_EQ(recorder->percents.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(recorder->percents.begin(), recorder->percents.end()));

  for (int round = 0; round < 3; ++round) {
    if (round == 1) {
      openEngine()->closeDB();  // as after signing out and in again
    }
    randomChanges(300 + round * 500);
    ASSERT_TRUE(sync()) << round;
    EXPECT_EQ(manager->type(), KRSyncTypeDelta);
    EXPECT_EQ(kindsAtBegin.back(), KRSyncTypeDelta);
    expectLevel();
  }
  // Nothing new: the state alone, then the end.
  recorder->calls.clear();
  ASSERT_TRUE(sync());
  EXPECT_EQ(recorder->calls, (std::vector<QString>{"state", "end"}));
}

// Every commit moves the position past its pages; none is spent on writing the position the store already holds.
TEST_F(KRDataSyncManagerTest, EveryCommitOfASynchronisationMovesThePositionForward) {
  createNote(QStringLiteral("first"));
  ASSERT_TRUE(sync());
  onStore(
      QStringLiteral("CREATE TABLE positions(n INTEGER); CREATE TRIGGER moved AFTER UPDATE ON info BEGIN INSERT "
                     "INTO positions VALUES(NEW.last_update_count); END;"));
  randomChanges(2300);
  ASSERT_TRUE(sync());
  expectLevel();
  std::vector<qint64> moves;
  ASSERT_TRUE(openEngine()->inTransaction([&](fnd::SqliteDatabase& store) {
    auto rs = store.executeQuery(QStringLiteral("SELECT n FROM positions"));
    while (rs && rs->next()) {
      moves.push_back(rs->int64Value(0));
    }
    return true;
  }));
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(std::adjacent_find(moves.begin(), moves.end(), std::greater_equal<>()), moves.end());
  EXPECT_EQ(moves.back(), standin::SyncRoutes::currentUpdateCount(db(), couple.loversId));
}

TEST_F(KRDataSyncManagerTest, AFullSynchronisationOverAFilledStoreCreatesChangesAndDeletes) {
  randomChanges(900);
  ASSERT_TRUE(sync());
  // Local rows the service no longer has, and stale copies of ones it changed.
  randomChanges(900);
  standin::SyncRoutes::setFullSyncBefore(db(), couple.loversId, 1'000'000);
  ASSERT_TRUE(sync());
  EXPECT_EQ(manager->type(), KRSyncTypeFull);
  expectLevel();
}

// Notes of every kind, with texts that need escapes and numbers of every form, reach the store as the service sent
// them: each column holds what the service said, the stored resources are the text every reader of the rows
// expects, and each row reads back as the note the service describes.
TEST_F(KRDataSyncManagerTest, AFullSynchronisationStoresEveryKindOfNoteAsTheServiceSentIt) {
  struct Case {
    QString body;         // the record as the service keeps it
    QString resource;     // the stored resources, exactly
    QJsonValue content;   // the stored text
  };
  const QString text = QStringLiteral("a \"quoted\" line\nand a back\\slash\t😀 我们 é");
  const std::vector<Case> cases{
      {QStringLiteral(R"({"event_happen_datetime": 1500000001, "type": 20, "resource_type": 1, "status": 1,
          "emotion": 3, "location": "30.1:120.2", "location_name": "西湖", "resource": {"content": %1}})")
           .arg(QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1))),
       QStringLiteral(R"([{"content":"a \"quoted\" line\nand a back\\slash\t😀 我们 é"}])"), text},
      {QStringLiteral(R"({"event_happen_datetime": 1500000002, "type": 10, "resource_type": 2, "status": 1,
          "resource": {"host": "h.test", "path": "p/1.jpg", "width": 640, "height": 480.5, "description": "看",
                       "id": 7, "size": 99}})"),
       QStringLiteral(R"([{"description":"看","height":480.5,"host":"h.test","id":7,"path":"p/1.jpg","width":640}])"),
       QStringLiteral("看")},
      {QStringLiteral(R"({"event_happen_datetime": 1500000003, "type": 10, "resource_type": 5, "status": 1,
          "resource": {"description": "d", "images": [{"host": "h", "path": "a", "width": 1e6, "height": 1.0},
                                                       {"path": "b", "width": 0.25}]}})"),
       QStringLiteral(R"([{"description":"d","height":1,"host":"h","path":"a","width":1000000},)"
                      R"({"description":"d","path":"b","width":0.25}])"),
       QStringLiteral("d")},
      {QStringLiteral(R"({"event_happen_datetime": 1500000004, "type": 10, "resource_type": 3, "status": 1,
          "resource": {"host": "h", "path": "v.amr", "length": 12, "description": "说"}})"),
       QStringLiteral(R"([{"description":"说","host":"h","length":12,"path":"v.amr"}])"), QStringLiteral("说")},
      {QStringLiteral(R"({"event_happen_datetime": 1500000005, "type": 10, "resource_type": 4, "status": 1,
          "resource": {"host": "h", "path": "m.mp4", "width": 1280, "height": 720, "length": 3.5}})"),
       QStringLiteral(R"([{"height":"480","host":"h","length":3.5,"path":"m.mp4","width":"480"}])"), QString()},
  };
  std::map<qint64, const Case*> byId;
  std::map<qint64, QJsonObject> bodies;
  for (const Case& c : cases) {
    const QJsonObject body = QJsonDocument::fromJson(c.body.toUtf8()).object();
    ASSERT_FALSE(body.isEmpty()) << c.body.toStdString();
    const qint64 id = db().insert(
        "INSERT INTO records(kind, lovers_id, user_id, body, create_timestamp, last_update_timestamp) "
        "VALUES('note', ?, ?, ?, 1, 1)",
        {couple.loversId, couple.femaleId, c.body});
    byId[id] = &c;
    bodies[id] = body;
  }
  // A saved chat, whose stored form is its records' own.
  const qint64 chatId = db().insert(
      "INSERT INTO records(kind, lovers_id, user_id, body, create_timestamp, last_update_timestamp) "
      "VALUES('note', ?, ?, ?, 1, 1)",
      {couple.loversId, couple.maleId,
       QStringLiteral(R"({"event_happen_datetime": 1500000006, "type": 10, "resource_type": 6, "status": 1,
           "resource": {"messages": [{"msgid": "m\"1", "timestamp": 1420070400123, "from": "a", "to": "b",
                                      "body": {"type": 1, "msg": "hi\nthere"}}, {"msgid": "m2"}]}})")});
  bodies[chatId] = QJsonDocument::fromJson(db().queryOne("SELECT body FROM records WHERE id = ?", {chatId})
                                               ->value("body")
                                               .toString()
                                               .toUtf8())
                       .object();
  ASSERT_TRUE(sync());

  const auto rows = openEngine()->selectModel<KRNote>();
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), bodies.size());
  for (const auto& row : *rows) {
    const qint64 id = row->id().toInteger();
    ASSERT_TRUE(bodies.count(id)) << id;
    const QJsonObject& body = bodies[id];
    SCOPED_TRACE(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
    if (const auto it = byId.find(id); it != byId.end()) {
      EXPECT_EQ(row->resource().toString(), it->second->resource);
      EXPECT_EQ(row->content().toString(), it->second->content.toString());
    }
    EXPECT_EQ(row->resource_type(), body.value("resource_type"));
    EXPECT_EQ(row->type(), body.value("type"));
    EXPECT_EQ(row->event_happen_datetime(), body.value("event_happen_datetime"));
    EXPECT_EQ(row->status(), body.value("status"));
    EXPECT_EQ(row->mood().toInteger(), body.value("emotion").toInteger());
    EXPECT_EQ(row->location().toString(), body.value("location").toString());
    EXPECT_EQ(row->location_name().toString(), body.value("location_name").toString());
    // Read back, the row is the note the service describes.
    const KRRestNote stored(*row);
    const KRRestNote sent(body);
    ASSERT_EQ(stored.resource().size(), sent.resource().size());
    for (size_t i = 0; i < sent.resource().size(); ++i) {
      EXPECT_EQ(stored.resource()[i]->classInfo().name(), sent.resource()[i]->classInfo().name());
      EXPECT_EQ(stored.resource()[i]->toDictionary(), sent.resource()[i]->toDictionary());
    }
    EXPECT_EQ(stored.text(), sent.text());
  }
  EXPECT_EQ(storedPosition(), standin::SyncRoutes::currentUpdateCount(db(), couple.loversId));
}

TEST_F(KRDataSyncManagerTest, DelayedAndReorderedPagesAreWrittenInOrder) {
  randomChanges(300);
  ASSERT_TRUE(sync());
  randomChanges(6500);  // seven pages: a block of five, then two
  // The first pages of each block answer last.
  standin->service().injectFault(fault(standin::Fault::Kind::Delay, "/api/v3/sync/", 2, 0.4));
  manager->setNeedTips(true);
  KRToast::clearHistory();
  ASSERT_TRUE(sync());
  EXPECT_EQ(manager->requestPagesCount(), 7);
  EXPECT_EQ(manager->requestPageIndex(), 7);
  EXPECT_EQ(recorder->ends, 2);
  expectLevel();
  // A long synchronisation shows the first tip at once and the final tip at its end; the screen may dim again.
  QStringList shown;
  for (const auto& toast : KRToast::history()) {
    shown << toast.text;
  }
  EXPECT_EQ(shown.first(), KRDataSyncManager::tips().at(0));
  EXPECT_EQ(shown.last(), KRDataSyncManager::tips().at(15));
  EXPECT_FALSE(fnd::Application::sharedApplication()->isIdleTimerDisabled());
}

TEST_F(KRDataSyncManagerTest, AFailedPageEndsOnceAndTheNextSynchronisationCatchesUp) {
  randomChanges(1500);
  ASSERT_TRUE(sync());
  const qint64 before = storedPosition();
  randomChanges(4200);
  // The third page fails: the first two may be stored, nothing past the gap is.
  standin->service().injectFault(fault(standin::Fault::Kind::Delay, "/api/v3/sync/", 2, 0.2));
  standin->service().injectFault(fault(standin::Fault::Kind::HttpStatus, "/api/v3/sync/", 1));
  EXPECT_FALSE(sync());
  standin_test::spin(600);  // the delayed replies of the ended synchronisation still arrive
  drainMainQueue();
  EXPECT_EQ(recorder->ends, 2);
  const qint64 after = storedPosition();
  EXPECT_GE(after, before);
  EXPECT_LT(after, standin::SyncRoutes::currentUpdateCount(db(), couple.loversId));
  EXPECT_EQ((after - before) % 1000, 0);  // only whole pages, in order

  // The store is closed and opened again between steps, as after signing out and in.
  openEngine()->closeDB();
  ASSERT_TRUE(sync());
  expectLevel();
}

TEST_F(KRDataSyncManagerTest, MemoryNotificationsFollowOnlyLaterDeltasInOrderOnTheMainThread) {
  std::vector<std::pair<int, int>> seen;
  const auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRRefreshMemoryNotification, [&](const fnd::Notification& n) {
        EXPECT_TRUE(fnd::DispatchQueue::mainQueue()->isCurrent());
        seen.emplace_back(NSNotification_KRNotification::operation(n).value_or(0),
                          NSNotification_KRNotification::type(n).value_or(0));
      });
  const qint64 note = createNote(QStringLiteral("a"));
  const qint64 favorite = createFavorite(QStringLiteral("b"));
  ASSERT_TRUE(sync());
  EXPECT_TRUE(seen.empty());  // the first synchronisation since start-up tells nobody

  createNote(QStringLiteral("c"));
  createFavorite(QStringLiteral("d"));
  deleteRecord(note);      // deleted by its id as text
  deleteRecord(favorite);  // deleted by its id as a number
  ASSERT_TRUE(sync());
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}, {1, 1}, {2, 3}, {2, 1}}));
  expectLevel();
  fnd::NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(KRDataSyncManagerTest, ASecondStartWhileRunningIsRefusedUnlessTheDelegateDecides) {
  randomChanges(1200);
  standin->service().injectFault(fault(standin::Fault::Kind::Delay, "/api/v2/sync/state/", 1, 0.3));
  manager->syncData();
  manager->syncData();
  ASSERT_TRUE(waitUntil([&] { return recorder->ends == 1; }, 90));
  standin_test::spin(300);
  drainMainQueue();
  EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), QStringLiteral("state")), 1);
  EXPECT_EQ(recorder->ends, 1);

  // A delegate that says no keeps everything as it is.
  randomChanges(10);
  recorder->shouldBegin = false;
  manager->syncData();
  standin_test::spin(200);
  drainMainQueue();
  EXPECT_EQ(recorder->ends, 1);
  EXPECT_LT(storedPosition(), standin::SyncRoutes::currentUpdateCount(db(), couple.loversId));
}

TEST_F(KRDataSyncManagerTest, AStateThatIsNeitherFullNorDeltaStoresNothingAndKeepsThePosition) {
  randomChanges(50);
  standin::SyncRoutes::setSyncState(db(), couple.loversId, 1);
  standin->service().clearCalls();
  ASSERT_TRUE(sync());
  EXPECT_EQ(storedPosition(), -1);  // no information row was written either
  EXPECT_FALSE(openEngine()->selectModel<KRNote>().has_value());
  for (const auto& call : standin->service().calls()) {
    EXPECT_FALSE(call.path.startsWith(QStringLiteral("/api/v3/"))) << call.path.toStdString();
  }
  standin::SyncRoutes::setSyncState(db(), couple.loversId, std::nullopt);
  ASSERT_TRUE(sync());
  expectLevel();
}

TEST_F(KRDataSyncManagerTest, PagesCoverTheirRangesExactlyAndGoFiveAtATime) {
  createNote(QStringLiteral("first"));
  ASSERT_TRUE(sync());  // level first: the ranges below count from the stored position
  const auto pagesOf = [](int changes) {
    std::vector<std::pair<qint64, qint64>> ranges;
    for (int first = 1; first <= changes; first += 1000) {
      ranges.emplace_back(first, std::min(first + 999, changes));
    }
    return ranges;
  };
  struct Case {
    int changes;
    std::vector<std::pair<qint64, qint64>> ranges;
  };
  const std::vector<Case> cases{
      {2500, {{1, 1000}, {1001, 2000}, {2001, 2500}}},
      {2000, {{1, 1000}, {1001, 2000}}},
      {10500, pagesOf(10500)},  // eleven pages: blocks of five, five and one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changes);
    const qint64 base = storedPosition();
    db().exec("BEGIN");
    for (int i = 0; i < c.changes; ++i) {
      createNote(QStringLiteral("n%1").arg(i));  // one update count each
    }
    db().exec("COMMIT");
    standin->service().clearCalls();
    recorder->percents.clear();
    // How many page requests the service had received when each report arrived: the 0.1 report, then one per
    // change, then 0.95 and 1.0.
    std::vector<size_t> received;
    recorder->onPercent = [&] { received.push_back(pageRequests().size()); };
    ASSERT_TRUE(sync());
    recorder->onPercent = nullptr;

    std::vector<std::pair<qint64, qint64>> want;
    for (const auto& [first, last] : c.ranges) {
      want.emplace_back(base + first, base + last);
    }
    auto got = pageRequests();
    ASSERT_EQ(got.size(), want.size());
    // Requests of one block arrive in any order; a block is asked only after the one before it was answered.
    for (size_t block = 0; block < got.size(); block += 5) {
      const auto end = static_cast<std::ptrdiff_t>(std::min(block + 5, got.size()));
      std::sort(got.begin() + static_cast<std::ptrdiff_t>(block), got.begin() + end);
    }
    EXPECT_EQ(got, want);
    // Five requests at a time, and the fetching runs at most one block ahead of the writing: while the changes
    // of page w are written, no more than the blocks up to the one after w's are asked.
    ASSERT_EQ(received.size(), static_cast<size_t>(c.changes) + 3);
    for (size_t item = 1; item <= static_cast<size_t>(c.changes); ++item) {
      const size_t written = (item - 1) / 1000;
      ASSERT_LE(received[item], std::min(want.size(), 5 * (2 + written / 5))) << item;
    }
    EXPECT_EQ(storedPosition(), base + c.changes);
  }
}

TEST_F(KRDataSyncManagerTest, TipsTurnEveryTenSecondsWhileALongSynchronisationRuns) {
  createNote(QStringLiteral("first"));
  ASSERT_TRUE(sync());
  db().exec("BEGIN");
  for (int i = 0; i < 5500; ++i) {  // six pages
    createNote(QStringLiteral("n%1").arg(i));
  }
  db().exec("COMMIT");
  // One page answers late (in real time), so the synchronisation runs while virtual time passes.
  standin->service().injectFault(fault(standin::Fault::Kind::Delay, "/api/v3/sync/", 1, 3.0));
  manager->setNeedTips(true);
  KRToast::clearHistory();
  const auto shown = [] {
    QStringList texts;
    for (const auto& toast : KRToast::history()) {
      texts << toast.text;
    }
    return texts;
  };
  const int before = recorder->ends;
  manager->syncData();
  ASSERT_TRUE(waitUntil([&] { return !KRToast::history().isEmpty(); }, 90));
  QStringList want{KRDataSyncManager::tips().at(0)};
  EXPECT_EQ(shown(), want);
  advance(9.9);
  EXPECT_EQ(shown(), want);
  advance(0.1);
  // 0 to 13 once, then 7 to 13 over and over.
  for (const int index : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 7, 8, 9}) {
    want << KRDataSyncManager::tips().at(index);
    EXPECT_EQ(shown(), want) << index;
    advance(10);
  }
  ASSERT_EQ(recorder->ends, before) << "the synchronisation must still run for the cadence to mean anything";
  ASSERT_TRUE(waitUntil([&] { return recorder->ends > before; }, 90));
  drainMainQueue();
  EXPECT_EQ(recorder->calls.back(), QStringLiteral("end"));
  EXPECT_EQ(shown().last(), KRDataSyncManager::tips().at(15));
  const qsizetype count = shown().size();
  advance(30);
  EXPECT_EQ(shown().size(), count);  // the timer ended with the synchronisation
}

TEST_F(KRDataSyncManagerTest, RowsTheStoreRefusesAreSkippedAndTheSynchronisationGoesOn) {
  const qint64 changed = createNote(QStringLiteral("before"));
  ASSERT_TRUE(sync());  // the first synchronisation since start-up tells the memories nothing
  const std::string storedBefore = storeSide().first.at(changed);
  onStore(QStringLiteral(
      "CREATE TRIGGER refuse_insert BEFORE INSERT ON note WHEN NEW.content LIKE 'refused%' BEGIN "
      "SELECT RAISE(ABORT, 'refused'); END; "
      "CREATE TRIGGER refuse_update BEFORE UPDATE ON note WHEN NEW.content LIKE 'refused%' BEGIN "
      "SELECT RAISE(ABORT, 'refused'); END;"));
  MemoryPosts memories;
  std::vector<qint64> refused;
  db().exec("BEGIN");
  for (int i = 0; i < 1200; ++i) {  // two pages, refusals in both
    if (i % 100 == 7) {
      refused.push_back(createNote(QStringLiteral("refused %1").arg(i)));
    } else {
      createNote(QStringLiteral("kept %1").arg(i));
    }
  }
  db().exec("COMMIT");
  changeRecord(changed, QStringLiteral("refused change"));

  LogCapture log;
  ASSERT_TRUE(sync());
  // The writer gets only each row's insert, yet the log names a refused row by its class and values.
  const QString logged = log.text();
  for (const qint64 id : refused) {
    EXPECT_TRUE(logged.contains(QStringLiteral("KRNote{id=%1, ").arg(id))) << id;
  }
  EXPECT_TRUE(logged.contains(QStringLiteral("content=refused change")));
  auto [serviceNotes, serviceFavorites] = serviceSide();
  for (const qint64 id : refused) {
    serviceNotes.erase(id);
  }
  serviceNotes[changed] = storedBefore;
  EXPECT_EQ(storeSide().first, serviceNotes);
  EXPECT_EQ(storedPosition(), standin::SyncRoutes::currentUpdateCount(db(), couple.loversId));
  // Only rows that were stored reach the memories.
  ASSERT_EQ(memories.kinds(), (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_EQ(memories.posts[0].models, 1201u - refused.size() - 1);
}

TEST_F(KRDataSyncManagerTest, AFailingStoreEndsTheSynchronisationAfterTheLastStoredPage) {
  createNote(QStringLiteral("first"));
  ASSERT_TRUE(sync());
  const qint64 before = storedPosition();
  db().exec("BEGIN");
  for (int i = 0; i < 3500; ++i) {  // four pages; the filler is in the third
    createNote(i == 2500 ? QStringLiteral("fill") : QStringLiteral("n%1").arg(i));
  }
  db().exec("COMMIT");
  // A full disk: the store may grow by 2 MB, which two pages of notes stay well within and the filler does not.
  onStore(QStringLiteral(
      "CREATE TABLE filler(b BLOB); CREATE TRIGGER fill AFTER INSERT ON note WHEN NEW.content = 'fill' BEGIN "
      "INSERT INTO filler VALUES(zeroblob(16000000)); END;"));
  qint64 pages = 0;
  ASSERT_TRUE(openEngine()->inTransaction([&](fnd::SqliteDatabase& store) {
    auto rs = store.executeQuery(QStringLiteral("PRAGMA page_count"));
    pages = rs && rs->next() ? rs->int64Value(0) : 0;
    return pages > 0;
  }));
  onStore(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 512));
  MemoryPosts memories;

  EXPECT_FALSE(sync());
  ASSERT_TRUE(recorder->lastError.has_value());
  EXPECT_EQ(recorder->lastError->domain, QStringLiteral("KRStoreErrorDomain"));
  EXPECT_EQ(recorder->lastError->code, 13);  // SQLITE_FULL
  EXPECT_EQ(storedPosition(), before + 2000);
  // The two stored pages are told to the memories although the synchronisation failed.
  ASSERT_EQ(memories.kinds(), (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_EQ(memories.posts[0].models, 2000u);

  // With room again the next synchronisation goes on from there.
  onStore(QStringLiteral("DROP TRIGGER fill; PRAGMA max_page_count = 1073741823"));
  memories.posts.clear();
  ASSERT_TRUE(sync());
  expectLevel();
  ASSERT_EQ(memories.kinds(), (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_EQ(memories.posts[0].models, 1500u);
}

// Pages that wait for the writer together go in one transaction; when one of them fails, the pages before it are
// still committed, with the position past them, as they would be one page per transaction.
TEST_F(KRDataSyncManagerTest, PagesWaitingTogetherCommitTogetherAndThoseBeforeAFailedOneStay) {
  createNote(QStringLiteral("first"));
  ASSERT_TRUE(sync());
  const qint64 before = storedPosition();
  db().exec("BEGIN");
  for (int i = 0; i < 3500; ++i) {  // four pages; the filler is in the last
    createNote(i == 3200 ? QStringLiteral("fill") : QStringLiteral("n%1").arg(i));
  }
  db().exec("COMMIT");
  onStore(QStringLiteral(
      "CREATE TABLE filler(b BLOB); CREATE TRIGGER fill AFTER INSERT ON note WHEN NEW.content = 'fill' BEGIN "
      "INSERT INTO filler VALUES(zeroblob(16000000)); END; CREATE TABLE positions(n INTEGER); CREATE TRIGGER moved "
      "AFTER UPDATE ON info BEGIN INSERT INTO positions VALUES(NEW.last_update_count); END;"));
  qint64 pages = 0;
  ASSERT_TRUE(openEngine()->inTransaction([&](fnd::SqliteDatabase& store) {
    auto rs = store.executeQuery(QStringLiteral("PRAGMA page_count"));
    pages = rs && rs->next() ? rs->int64Value(0) : 0;
    return pages > 0;
  }));
  onStore(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 512));
  MemoryPosts memories;

  // The store is held from before the pages are asked for until all four have been answered, so they all wait.
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::thread holder;
  recorder->onBegin = [&] {
    holder = std::thread([&, engine = openEngine()] {
      engine->inTransaction([&](fnd::SqliteDatabase&) {
        holding.store(true);
        while (!release.load()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
      });
    });
    while (!holding.load()) {
      std::this_thread::yield();
    }
  };
  const int ends = recorder->ends;
  standin->service().clearCalls();
  manager->syncData();
  // Answered pages are counted once their rows are made and they are handed to the writer. Until this
  // synchronisation has made its plan the count is still the first one's, which may have been four pages too (it
  // spans every couple's updates); the plan is made before the first page is asked for.
  EXPECT_TRUE(waitUntil([&] { return pageRequests().size() == 4 && manager->requestPageIndex() == 4; }, 90));
  EXPECT_TRUE(holding.load());
  release.store(true);
  EXPECT_TRUE(waitUntil([&] { return recorder->ends > ends; }, 90));
  holder.join();
  drainMainQueue();

  ASSERT_TRUE(recorder->lastError.has_value());
  EXPECT_EQ(recorder->lastError->code, 13);  // SQLITE_FULL
  EXPECT_EQ(storedPosition(), before + 3000);
  // Fewer commits than pages moved the position past the three good pages.
  std::vector<qint64> moves;
  ASSERT_TRUE(openEngine()->inTransaction([&](fnd::SqliteDatabase& store) {
    auto rs = store.executeQuery(QStringLiteral("SELECT n FROM positions"));
    while (rs && rs->next()) {
      moves.push_back(rs->int64Value(0));
    }
    return true;
  }));
  ASSERT_FALSE(moves.empty());
  EXPECT_LT(moves.size(), 3u);
  EXPECT_EQ(moves.back(), before + 3000);
  ASSERT_EQ(memories.kinds(), (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_EQ(memories.posts[0].models, 3000u);
}

TEST_F(KRDataSyncManagerTest, DeletedIdsOfOtherChunkKindsAreNotToldAsAnniversaries) {
  const qint64 favorite = createFavorite(QStringLiteral("kept"));
  const qint64 note = createNote(QStringLiteral("gone"));
  ASSERT_TRUE(sync());
  MemoryPosts memories;
  // A deleted comment that happens to carry the anniversary's id.
  db().insert("INSERT INTO sync_changes(lovers_id, chunk_type, operation, record_id) VALUES(?, 3, 4, ?)",
              {couple.loversId, favorite});
  deleteRecord(note);
  ASSERT_TRUE(sync());
  ASSERT_EQ(memories.kinds(), (std::vector<std::pair<int, int>>{{2, 1}}));
  EXPECT_EQ(memories.posts[0].ids, QVariantList{QVariant::fromValue(note)});
  EXPECT_EQ(storeSide().second.count(favorite), 1u);
}


// A synchronisation ended from outside (a sign-out) while its last steps are under way leaves the manager idle,
// so the next start runs instead of being refused as if the ended one still ran.
TEST_F(KRDataSyncManagerTest, ASynchronisationEndedWhileItFinishesLeavesTheManagerIdle) {
  createNote(QStringLiteral("first"));
  ASSERT_TRUE(sync());
  // Ended as the delegate hears of the page's rows: the finish step is then running or about to.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 5; ++i) {
      createNote(QStringLiteral("r%1-%2").arg(round).arg(i));
    }
    bool ended = false;
    recorder->onPercent = [&] {
      if (!ended && recorder->percents.back() > 0.1f) {
        manager->endSync();
        ended = true;
      }
    };
    manager->syncData();
    ASSERT_TRUE(waitUntil([&] { return ended && fnd::PendingWork::count() == 0; }, 90));
    drainMainQueue();
    EXPECT_EQ(manager->state(), 0);
    // The screen may dim again.
    EXPECT_FALSE(fnd::Application::sharedApplication()->isIdleTimerDisabled());
    recorder->onPercent = nullptr;
    ASSERT_TRUE(sync());
    expectLevel();
  }
}
