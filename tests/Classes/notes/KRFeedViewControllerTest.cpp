#include "tests/Classes/notes/FeedFixture.h"

#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/DB/rows/KRRestSyncState.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/widgets/KRNavTipsView.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Platform/Foundation/PendingWork.h"
#include "standin/common/Fault.h"
#include "standin/couple/SyncRoutes.h"

#include <QStringList>

#include <atomic>
#include <memory>
#include <set>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class KRFeedViewControllerTest : public FeedScreens {
 protected:
  // Unix seconds of the given hour of the day `daysAgo` days before today, in the phone's zone.
  [[nodiscard]] static qint64 at(int daysAgo, int hour) {
    const int today = NSDate_Extension::dateToDateNumber(fnd::Date::now());
    return qint64(NSDate_Extension::dateFromNumber(today - daysAgo).timeIntervalSince1970()) + hour * 3600;
  }
  [[nodiscard]] static QJsonObject activityAt(qint64 id, qint64 when, int type = 1) {
    QJsonObject a = noteActivity(id, 0);
    a.insert("last_update_timestamp", when);
    a.insert("content_type", type);
    return a;
  }
  void post(int operation, int type, const QVariantMap& info = {}) {
    fnd::NotificationCenter::defaultCenter().post(
        NSNotification_KRNotification::notificationWithName(kKRRefreshFeedNotification, operation, type, info));
  }
  void pageIn() {
    const size_t before = feedCalls().size();
    feed_->insertAtBottom();
    ASSERT_TRUE(waitUntil([&] {
      return feedCalls().size() > before &&
             UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*feed_->tableView())->state() == 0;
    }));
    runUntil([] { return false; }, 0.2);
  }
  [[nodiscard]] std::vector<qint64> noteIds() const {
    std::vector<qint64> ids;
    for (int i = 0; i < static_cast<int>(feed_->models().size()); ++i) {
      if (feed_->feedAt(i)->content_type().toInt() == 1) ids.push_back(feed_->feedAt(i)->content_id().toInteger());
    }
    return ids;
  }
};

TEST_F(KRFeedViewControllerTest, QuoteCardsStandBelowTheOldestActivityOfEachDayAndTodayOnTop) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> activities;  // (days ago, hour), newest first
    bool quotes;
    std::string rows;
  };
  for (const Case& c : std::vector<Case>{
           {"three today, one yesterday", {{0, 9}, {0, 8}, {0, 7}, {1, 20}}, true, "nnnqnq"},
           {"nothing today", {{1, 10}, {3, 10}}, true, "qnqnq"},
           {"two days, two each", {{2, 9}, {2, 8}, {4, 9}, {4, 8}}, true, "qnnqnnq"},
           {"an empty list", {}, true, "q"},
           {"quote cards switched off", {{0, 9}, {1, 9}}, false, "nn"},
       }) {
    SCOPED_TRACE(c.what);
    KRUserInfo::shareInfo()->setQuoteEnable(c.quotes);
    QJsonArray list;
    qint64 id = 100;
    for (const auto& [days, hour] : c.activities) list.append(activityAt(++id, at(days, hour)));
    // An empty list never reaches the file: a cache of one other record stands in, then goes.
    writeCache(list.isEmpty() ? QJsonArray{activityAt(1, at(0, 1))} : list);
    if (list.isEmpty()) writeCache({});
    if (list.isEmpty()) {
      EXPECT_FALSE(feed_->readFeedCache());
      continue;
    }
    ASSERT_TRUE(feed_->readFeedCache());
    EXPECT_EQ(kinds(), c.rows);
  }
  // A refresh with nothing to show leaves today's card alone, as the usage guide.
  KRUserInfo::shareInfo()->setQuoteEnable(true);
  refresh();
  EXPECT_EQ(kinds(), "q");
}

TEST_F(KRFeedViewControllerTest, QuoteCardsComeBackWhenSwitchedOnAgain) {
  writeCache(QJsonArray{activityAt(1, at(0, 9)), activityAt(2, at(1, 9))});
  KRUserInfo::shareInfo()->setQuoteEnable(false);
  post(KRRefreshOperationReload, KRRefreshTypeFeedCache);
  EXPECT_EQ(kinds(), "nn");
  KRUserInfo::shareInfo()->setQuoteEnable(true);
  post(KRRefreshOperationReload, KRRefreshTypeFeedCache);
  EXPECT_EQ(kinds(), "nqnq");
}

TEST_F(KRFeedViewControllerTest, PagingKeepsEveryActivityOfTheBoundarySecond) {
  // Fourteen notes changed in the same second, more than a page: none may be lost at the page boundary.
  const qint64 second = 1400000000;
  std::set<qint64> made;
  for (int i = 0; i < 14; ++i) made.insert(serviceNote(second, QStringLiteral("同一秒 %1").arg(i)));
  made.insert(serviceNote(second - 50, QStringLiteral("更早")));
  refresh();
  ASSERT_EQ(noteIds().size(), 10u);
  // The last rows are quote cards: the anchor is the last activity above them, asked for inclusively.
  EXPECT_EQ(kinds().back(), 'q');
  standin_->service().clearCalls();
  pageIn();
  ASSERT_FALSE(feedCalls().empty());
  EXPECT_EQ(feedCalls().front().query.value("last_update_timestamp_lt").toString(), QString::number(second + 1));
  pageIn();
  pageIn();
  // The end of the feed switches the bottom view off until the next refresh. A page of notes already shown asks
  // for the next one, so the last page may still be on its way when the first answer has come.
  const auto bottom = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*feed_->tableView());
  EXPECT_TRUE(waitUntil([&] {
    return !bottom->enabled();
  }));
  const auto ids = noteIds();
  EXPECT_EQ(std::set<qint64>(ids.begin(), ids.end()), made);
  EXPECT_EQ(ids.size(), made.size());
  refresh();
  EXPECT_TRUE(UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*feed_->tableView())->enabled());
}

TEST_F(KRFeedViewControllerTest, APageAskedForBeforeARefreshIsDroppedWhenItAnswersAfterIt) {
  // The page is asked for below the tenth of fifteen notes; three new notes come, and a refresh shows the newest
  // ten. Added to them, the late page would skip the two notes the refresh pushed below the tenth row.
  const qint64 base = 1400000000;
  std::set<qint64> made;
  for (int i = 0; i < 15; ++i) made.insert(serviceNote(base - i * 60, QStringLiteral("第%1条").arg(i)));
  refresh();
  ASSERT_EQ(noteIds().size(), 10u);
  const QString feedPath = QStringLiteral("/api/v3/lover/%1/activity/").arg(couple_.loversId);
  // The service's replies to the feed, counted as they go out.
  const auto answered = std::make_shared<std::atomic<int>>(0);
  standin_->service().setTrace([answered](const std::string& line) {
    if (line.find("/activity/") != std::string::npos) ++*answered;
  });
  standin_->service().injectFault(standin::Fault::delay(feedPath, 1.5));
  const auto bottom = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*feed_->tableView());
  bottom->setState(KRInfiniteScrollingStateTriggered);
  bottom->setState(KRInfiniteScrollingStateLoading);
  ASSERT_TRUE(waitUntil([&] {
    return standin_->service().pendingFaults() == 0;
  }));
  for (int i = 1; i <= 3; ++i) made.insert(serviceNote(base + i * 60, QStringLiteral("新的%1").arg(i)));
  refresh();
  const std::vector<qint64> refreshed = noteIds();
  ASSERT_EQ(refreshed.size(), 10u);
  EXPECT_EQ(bottom->state(), 0u);
  // The late page is answered after the refresh, and given time to arrive; the clock stands still meanwhile, so
  // the request does not time out.
  ASSERT_TRUE(runUntil([&] { return *answered >= 2; }, 30));
  runUntil([] { return false; }, 0.5);
  standin_->service().setTrace({});
  EXPECT_EQ(noteIds(), refreshed);
  EXPECT_TRUE(bottom->enabled());
  // Paging on from the refreshed rows brings every note once.
  pageIn();
  pageIn();
  const auto ids = noteIds();
  EXPECT_EQ(std::set<qint64>(ids.begin(), ids.end()), made);
  EXPECT_EQ(ids.size(), made.size());
}

// A short feed gets eleven notes from the partner; while the refresh that brings them is out, a drag at the end
// asks for the next page by the old rows' cursor. Its empty answer, here the first to come, must not end the
// paging of the ten the refresh brings: paging on reaches the oldest note, each note once.
TEST_F(KRFeedViewControllerTest, APageAskedForWhileARefreshIsOutLeavesThePagingToTheRefreshedRows) {
  const qint64 base = 1400000000;
  std::vector<qint64> expected{serviceNote(base, QStringLiteral("最早的"))};
  refresh();
  ASSERT_EQ(noteIds(), expected);
  for (int i = 1; i <= 11; ++i) {
    expected.insert(expected.begin(), serviceNote(base + i * 60, QStringLiteral("新的%1").arg(i)));
  }
  const QString feedPath = QStringLiteral("/api/v3/lover/%1/activity/").arg(couple_.loversId);
  standin_->service().injectFault(standin::Fault::delay(feedPath, 1.0));
  standin_->service().clearCalls();
  feed_->fetchNewDataWithOutAnimation();
  const auto bottom = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*feed_->tableView());
  bottom->setState(KRInfiniteScrollingStateTriggered);
  bottom->setState(KRInfiniteScrollingStateLoading);
  ASSERT_TRUE(waitUntil([&] { return !feed_->isBusying() && feedCalls().size() >= 2; }));
  runUntil([] { return false; }, 0.5);
  EXPECT_EQ(noteIds(), std::vector<qint64>(expected.begin(), expected.begin() + 10));
  EXPECT_EQ(bottom->state(), 0u);
  EXPECT_TRUE(bottom->enabled()) << "a full page came: there may be more";
  pageIn();
  pageIn();
  EXPECT_EQ(noteIds(), expected);
}

TEST_F(KRFeedViewControllerTest, PagingAListOfQuoteCardsOnlyAsksForTheFirstPage) {
  ASSERT_EQ(kinds(), "q");
  standin_->service().clearCalls();
  pageIn();
  ASSERT_FALSE(feedCalls().empty());
  EXPECT_FALSE(feedCalls().front().query.contains("last_update_timestamp_lt"));
  EXPECT_EQ(feedCalls().front().query.value("page").toString(), "1");
}

TEST_F(KRFeedViewControllerTest, RemovedNotesLeaveRowsCacheAndStore) {
  const qint64 shown = serviceNote(at(0, 3), QStringLiteral("shown"));
  const qint64 other = serviceNote(at(0, 2), QStringLiteral("other"));
  refresh();
  ASSERT_EQ(kinds(), "nnq");
  const auto store = [&](qint64 id) {
    auto row = std::make_shared<KRNote>();
    row->setId(id);
    row->setContent(QStringLiteral("stored"));
    row->setResource(QStringLiteral("[]"));
    ASSERT_TRUE(engine()->insertModel(row));
  };
  store(shown);
  store(777);
  store(888);

  struct Case {
    const char* what;
    int type;
    QVariantList ids;
    std::string rows;
    std::vector<std::pair<qint64, bool>> stored;
    int cachedLeft;  // -1: no cache file
  };
  for (const Case& c : std::vector<Case>{
           {"an anniversary with a note's id", KRRefreshTypeAnniversary, {shown}, "nnq", {{shown, true}}, 2},
           {"a loaded note", KRRefreshTypeNote, {shown}, "nq", {{shown, false}}, 1},
           {"a note the list does not hold", KRRefreshTypeNote, {777, QStringLiteral("888")}, "nq",
            {{777, false}, {888, false}}, 1},
           {"the last cached note", KRRefreshTypeNote, {other}, "q", {}, -1},
       }) {
    SCOPED_TRACE(c.what);
    post(KRRefreshOperationDeleted, c.type, {{"ids", c.ids}});
    EXPECT_EQ(kinds(), c.rows);
    for (const auto& [id, kept] : c.stored) EXPECT_EQ(storedNote(id), kept) << id;
    const auto left = cached();
    EXPECT_EQ(left ? static_cast<int>(left->size()) : -1, c.cachedLeft);
  }
  // With the cache gone, the next start asks the service again.
  EXPECT_FALSE(feed_->readFeedCache());
}

TEST_F(KRFeedViewControllerTest, APostedNoteGoesOnTopIntoTheCacheTheStoreAndTheMemories) {
  int memories = 0;
  const auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRRefreshMemoryNotification, [&](const fnd::Notification& n) {
        if (NSNotification_KRNotification::operation(n) == KRRefreshOperationCreated) ++memories;
      });
  for (const bool withCache : {false, true}) {
    SCOPED_TRACE(withCache ? "with a cache" : "without a cache");
    if (withCache) {
      writeCache(QJsonArray{activityAt(5, at(1, 9))});
      ASSERT_TRUE(feed_->readFeedCache());
    } else {
      writeCache({});
    }
    const qint64 id = withCache ? 4002 : 4001;
    const QJsonObject note{{"id", id}, {"content", "刚发的"}, {"resource_type", 1}, {"last_update_timestamp", at(0, 1)}};
    post(KRRefreshOperationNotePosted, KRRefreshTypeNote, {{"data", note.toVariantMap()}});
    ASSERT_FALSE(kinds().empty());
    EXPECT_EQ(kinds().front(), 'n');
    EXPECT_EQ(feed_->feedAt(0)->content_id().toInteger(), id);
    const auto file = cached();
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->size(), withCache ? 2 : 1);
    EXPECT_EQ((*file)[0].toObject().value("content_id").toInteger(), id);
    EXPECT_EQ((*file)[0].toObject().value("content").toObject().value("content").toString(), "刚发的");
    EXPECT_TRUE(storedNote(id));
  }
  EXPECT_EQ(memories, 2);
  fnd::NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(KRFeedViewControllerTest, RefreshNotificationsDispatchByOperationAndType) {
  struct Case {
    const char* what;
    int operation;
    int type;
    bool refreshes;
    bool tip;
  };
  for (const Case& c : std::vector<Case>{
           {"created", KRRefreshOperationCreated, KRRefreshTypeNote, true, false},
           {"reload of anything else", KRRefreshOperationReload, KRRefreshTypeLoveDate, true, false},
           {"reload of messages", KRRefreshOperationReload, KRRefreshTypeMessages, false, false},
           {"reload of the cover", KRRefreshOperationReload, KRRefreshTypeProfile, false, false},
           {"new activity push", KRRefreshOperationPushArrived, KRRefreshTypeNewActivity, false, true},
           {"badge push", KRRefreshOperationPushArrived, KRRefreshTypeBadge, false, false},
           {"an unknown pair", KRRefreshOperationPushArrived, KRRefreshTypeNote, false, false},
       }) {
    SCOPED_TRACE(c.what);
    KRNavTipsView::dismiss();
    settle(0.5);
    standin_->service().clearCalls();
    post(c.operation, c.type);
    EXPECT_EQ(feed_->coverView()->isBusying(), c.refreshes);
    ASSERT_TRUE(waitUntil([this] {
      return !feed_->coverView()->isBusying();
    }));
    EXPECT_EQ(requests("/activity/") > 0, c.refreshes);
    settle(0.5);
    const auto strip = KRNavTipsView::shareInstance();
    EXPECT_EQ(strip->superview() != nullptr && strip->titleLabel()->text() == KRFeedViewController::kNewActivityTip,
              c.tip);
  }
  // Tapping the tip refreshes.
  post(KRRefreshOperationPushArrived, KRRefreshTypeNewActivity);
  settle(0.5);
  standin_->service().clearCalls();
  KRNavTipsView::shareInstance()->handleAction();
  ASSERT_TRUE(waitUntil([this] {
    return requests("/activity/") > 0 && !feed_->coverView()->isBusying();
  }));
}

// The title follows the shared synchronisation the screen starts against the service: only a full one, and only
// while the screen is armed (by its creation or by a failed synchronisation).
TEST_F(KRFeedViewControllerTest, TheTitleShowsOnlyAFullSynchronisationThatBeginsArmed) {
  auto& db = standin_->database();
  const auto manager = KRDataSyncManager::shareManager();
  // The first tab's own synchronisations are over.
  ASSERT_TRUE(waitUntil([&] { return manager->state() == 0 && fnd::PendingWork::count() == 0; }));
  qint64 number = 0;
  // Each change of the title while `act` runs and the synchronisation it starts stores a new service note, and
  // the kinds of synchronisation seen meanwhile.
  std::set<int> kinds;
  const auto newNote = [&] {
    ++number;
    return standin_test::insertTextNote(*standin_, couple_, number, QStringLiteral("同步 %1").arg(number));
  };
  // A good end on an armed screen starts a synchronisation of its own, which would refuse `act` and might read the
  // service before the new note: it is over before the note goes in. A note put in earlier (`early`) is waited for
  // as it is.
  const auto titlesWhile = [&](const std::shared_ptr<KRFeedViewController>& screen, const std::function<void()>& act,
                               std::optional<qint64> early = std::nullopt) {
    if (!early) {
      EXPECT_TRUE(waitUntil([&] { return manager->state() == 0 && fnd::PendingWork::count() == 0; }));
    }
    const qint64 note = early ? *early : newNote();
    QStringList titles;
    kinds.clear();
    const auto watch = [&] {
      kinds.insert(manager->type());
      const QString now = screen->currentTitle();
      if (titles.isEmpty() || titles.back() != now) titles.append(now);
    };
    act();
    EXPECT_TRUE(waitUntil([&] {
      watch();
      return storedNote(note) && manager->state() == 0;
    })) << titles.join(QLatin1Char('|')).toStdString();
    // The success title stays a second.
    for (int i = 0; i < 30; ++i) {
      advance(0.05);
      watch();
    }
    return titles;
  };
  const auto percents = [](const QStringList& titles, qsizetype from, qsizetype to) {
    int last = -1;
    for (qsizetype i = from; i < to; ++i) {
      const QString& t = titles[i];
      if (!t.startsWith(QStringLiteral("同步数据中")) || !t.endsWith(QLatin1Char('%'))) return false;
      const int n = t.mid(5, t.size() - 6).toInt();
      if (n < last || n >= 100) return false;
      last = n;
    }
    return true;
  };
  const QString kTitle = KRFeedViewController::kTitle;

  // A fresh screen, a service that asks for a full synchronisation: "...", rising percents, success, the title.
  standin::SyncRoutes::setSyncState(db, couple_.loversId, 0);
  auto fresh = std::make_shared<KRFeedViewController>();
  QStringList titles = titlesWhile(fresh, [&] { (void)fresh->view(); });
  ASSERT_TRUE(kinds.contains(KRSyncTypeFull));
  // Its beginning and first report may come in one turn.
  ASSERT_GE(titles.size(), 4) << titles.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(titles.front(), kTitle);
  const qsizetype from = titles[1] == QStringLiteral("同步数据中...") ? 2 : 1;
  EXPECT_TRUE(percents(titles, from, titles.size() - 2)) << titles.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(titles.mid(titles.size() - 2), (QStringList{QStringLiteral("同步成功"), kTitle}));

  // After a good end the same screen shows no second full synchronisation.
  titles = titlesWhile(fresh, [&] { fresh->fetchNewData(); });
  EXPECT_TRUE(kinds.contains(KRSyncTypeFull));
  EXPECT_EQ(titles, QStringList{kTitle});

  // A delta synchronisation stays out of an armed screen's title.
  standin::SyncRoutes::setSyncState(db, couple_.loversId, std::nullopt);
  auto delta = std::make_shared<KRFeedViewController>();
  titles = titlesWhile(delta, [&] { (void)delta->view(); });
  EXPECT_TRUE(kinds.contains(KRSyncTypeDelta));
  EXPECT_EQ(titles, QStringList{kTitle});

  // A failed synchronisation arms the screen for the next full one. The failure's end starts that one at once, so
  // its note is in the service before.
  ASSERT_TRUE(waitUntil([&] { return manager->state() == 0 && fnd::PendingWork::count() == 0; }));
  const qint64 afterFailure = newNote();
  standin::SyncRoutes::setSyncState(db, couple_.loversId, 0);
  auto again = std::make_shared<KRFeedViewController>();
  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/sync/state/"), 500, 500));
  (void)again->view();
  ASSERT_TRUE(waitUntil([&] { return again->currentTitle() == QStringLiteral("同步失败"); }));
  EXPECT_TRUE(again->showSyncProcess());
  advance(1.05);
  titles = titlesWhile(again, [&] { again->fetchNewData(); }, afterFailure);
  EXPECT_TRUE(kinds.contains(KRSyncTypeFull));
  EXPECT_GE(titles.size(), 4) << titles.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(titles.mid(titles.size() - 2), (QStringList{QStringLiteral("同步成功"), kTitle}));
  standin::SyncRoutes::setSyncState(db, couple_.loversId, std::nullopt);
}

}  // namespace

namespace {

class KRFeedVoiceTest : public FeedScreens {};

TEST_F(KRFeedVoiceTest, StartingOneVoiceCardStopsTheOther) {
  QJsonArray list;
  for (const qint64 id : {11, 12}) {
    QJsonObject activity = noteActivity(id, 0.01 * double(id - 10));
    QJsonObject content = activity.value("content").toObject();
    content.insert("resource_type", 3);
    content.insert("resource", QJsonObject{{"host", "127.0.0.1"}, {"path", QStringLiteral("voice%1.m4a").arg(id)},
                                           {"length", 5}});
    activity.insert("content", content);
    list.append(activity);
  }
  writeCache(list);
  ASSERT_TRUE(feed_->readFeedCache());
  settle();
  std::vector<std::shared_ptr<KRAudioPlayView>> tiles;
  std::vector<std::shared_ptr<KRNoteCell>> cells;
  for (const auto& cell : feed_->tableView()->visibleCells()) {
    const auto note = std::dynamic_pointer_cast<KRFeedNoteCell>(cell);
    if (!note || !note->noteContentView()->hasAudioView()) continue;
    cells.push_back(note);
    tiles.push_back(note->noteContentView()->audioView());
  }
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_FALSE(tiles[0]->isHidden());
  tiles[0]->setState(KRAudioPlayViewStatePlaying);
  tiles[1]->setState(KRAudioPlayViewStateReady);
  // The second tile is about to start: the list stops the first.
  cells[1]->didClickedAudioPlayView(*tiles[1]);
  EXPECT_EQ(tiles[0]->state(), KRAudioPlayViewStateReady);
  // A tap on a playing tile does not tell the list, so the other playing one keeps playing.
  tiles[0]->setState(KRAudioPlayViewStatePlaying);
  tiles[1]->setState(KRAudioPlayViewStatePlaying);
  cells[1]->didClickedAudioPlayView(*tiles[1]);
  EXPECT_EQ(tiles[0]->state(), KRAudioPlayViewStatePlaying);
  // Leaving the feed stops every voice.
  feed_->viewWillDisappear(false);
  EXPECT_EQ(tiles[0]->state(), KRAudioPlayViewStateReady);
  EXPECT_EQ(tiles[1]->state(), KRAudioPlayViewStateReady);
}

}  // namespace
