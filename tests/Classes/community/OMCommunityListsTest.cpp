#include "Classes/community/groves/OMGroveNormalDataSource.h"
#include "Classes/community/groves/OMGroveStrongDataSource.h"
#include "Classes/community/groves/OMTreeSearchDataSource.h"
#include "Classes/community/main/OMMainGroveDataSource.h"
#include "Classes/community/main/OMMainRecommendDataSource.h"
#include "tests/Classes/community/CommunityListFixture.h"

#include <QSet>

namespace {

using Cache = OMCacheManager;

// A call's own parameters, in the query or the body, without those the road adds to every call.
QJsonObject param(const standin::Service::RecordedCall& call) {
  QJsonObject all = call.query;
  for (auto it = call.body.begin(); it != call.body.end(); ++it) all.insert(it.key(), it.value());
  for (const char* road : {"access_token", "via", "udid", "udkey"}) all.remove(QLatin1String(road));
  return all;
}

TEST(OMTreeSearchMarks, EveryMatchBecomesARedRunOfTheMatchedText) {
  OMTreeSearchDataSource source;
  struct Case {
    std::optional<QString> key;
    std::optional<QString> text;
    std::optional<QString> marked;
  };
  const Case cases[] = {
      {"abc", "xABCy", "x{text:ABC,color:#ff0000}y"},
      {"abc", "abc and Abc", "{text:abc,color:#ff0000} and {text:Abc,color:#ff0000}"},
      {"异地", "异地恋，异地", "{text:异地,color:#ff0000}恋，{text:异地,color:#ff0000}"},
      {"zz", "nothing here", "nothing here"},
      // The markup's own characters in a key would break the run: nothing is marked.
      {"a}", "a} b", "a} b"},
      {"a,b", "a,b", "a,b"},
      {"{", "{x", "{x"},
      {"abc", std::nullopt, std::nullopt},
      {std::nullopt, "abc", "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.value_or("(none)").toStdString() + " / " + c.text.value_or("(none)").toStdString());
    source.setSearchKey(c.key);
    EXPECT_EQ(source.highlightString(c.text), c.marked);
  }
}

TEST(OMListSupportReplies, AListIsTakenOnlyWhereTheReplyHoldsAnArray) {
  EXPECT_EQ(OMListSupport::arrayIn(QJsonObject{{"posts", QJsonArray{1}}}, "posts"), QJsonArray{1});
  EXPECT_EQ(OMListSupport::arrayIn(QJsonObject{{"posts", QJsonArray{}}}, "posts"), QJsonArray{});
  for (const QJsonValue& data : {QJsonValue(), QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonObject{}),
                                 QJsonValue(QJsonObject{{"posts", QJsonValue()}}), QJsonValue(QJsonArray{})}) {
    EXPECT_FALSE(OMListSupport::arrayIn(data, "posts"));
  }
  EXPECT_EQ(OMListSupport::stampText(QJsonValue(qint64(1700000000123))), "1700000000123");
  EXPECT_EQ(OMListSupport::stampText(QJsonValue("42")), "42");
  EXPECT_EQ(OMListSupport::stampText(QJsonValue()), "");
}

class GrovesPage : public CommunityLists {};

TEST_F(GrovesPage, RepliesFillListsAndCachesAndFailuresKeepBoth) {
  auto source = std::make_shared<OMMainGroveDataSource>();
  EXPECT_FALSE(source->fetchFromCache());
  EXPECT_TRUE(wait([&](auto s, auto f) { source->fetchBannerSuccess(s, f); })->changed);
  EXPECT_TRUE(wait([&](auto s, auto f) { source->fetchGroveSuccess(s, f); })->changed);
  OMListSupport::waitForCacheWrites();
  const auto banners = source->bannerModels().size();
  const auto groves = source->groveModels().size();
  ASSERT_EQ(banners, 2u);
  ASSERT_GE(groves, 4u);
  // Our grove has no tree yet: no latest tree.
  EXPECT_FALSE(source->groveModels().back()->latest_post());

  struct Failure {
    const char* name;
    std::function<void()> order;
  };
  const Failure failures[] = {
      {"ret≠0 with null data", [&] { community_->service().injectFault(standin::Fault::retWithNullData("/api/v3/", 30004, "x")); }},
      {"HTTP 500", [&] { community_->service().injectFault(standin::Fault::httpStatus("/api/v3/", 500, 500)); }},
      {"no network", [] { net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable); }},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    failure.order();
    const auto banner = wait([&](auto s, auto f) { source->fetchBannerSuccess(s, f); });
    failure.order();
    const auto grove = wait([&](auto s, auto f) { source->fetchGroveSuccess(s, f); });
    EXPECT_EQ(banner->failures, 1);
    EXPECT_EQ(grove->failures, 1);
    EXPECT_EQ(source->bannerModels().size(), banners);
    EXPECT_EQ(source->groveModels().size(), groves);
    net::Reachability::clearSimulatedStatus();
    community_->service().clearFaults();
  }
  // A reply without "blocks" (ret 0, no data) is no list: the rows stay, and so does the file below.
  community_->service().injectFault(standin::Fault::httpStatus("/api/v3/", 200, 0));
  const auto bare = wait([&](auto s, auto f) { source->fetchGroveSuccess(s, f); });
  EXPECT_FALSE(bare->changed);
  EXPECT_EQ(source->groveModels().size(), groves);
  community_->service().clearFaults();
  OMListSupport::waitForCacheWrites();
  const auto cached = OMMainGroveDataSource::readCache();
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->banners.size(), banners);
  EXPECT_EQ(cached->groves.size(), groves);

  // An empty banner list keeps what was shown; an empty grove list empties the rows and the file.
  community_->database().exec("CREATE TEMP TABLE keptBanners AS SELECT * FROM banners; DELETE FROM banners;");
  EXPECT_FALSE(wait([&](auto s, auto f) { source->fetchBannerSuccess(s, f); })->changed);
  EXPECT_EQ(source->bannerModels().size(), banners);
  community_->database().exec("CREATE TEMP TABLE kept AS SELECT * FROM groves; DELETE FROM groves;");
  EXPECT_TRUE(wait([&](auto s, auto f) { source->fetchGroveSuccess(s, f); })->changed);
  community_->database().exec("INSERT INTO groves SELECT * FROM kept; DROP TABLE kept;");
  EXPECT_TRUE(source->groveModels().empty());
  ui::TableView table({0, 0, 375, 600});
  EXPECT_EQ(source->numberOfRowsInSection(table, 0), 1);
  OMListSupport::waitForCacheWrites();
  const auto after = OMMainGroveDataSource::readCache();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->banners.size(), banners);
  EXPECT_TRUE(after->groves.empty());
  community_->database().exec("INSERT INTO banners SELECT * FROM keptBanners; DROP TABLE keptBanners;");
}

class Recommended : public CommunityLists {};

TEST_F(Recommended, PagesKeepTreesThatShareTheBoundarySecondAndDropRepeats) {
  // Far in the future so that these lead the recommended list: eight newer trees, then three in one second.
  const qint64 base = 4000000000 + groveId_ * 100;
  for (int i = 0; i < 8; ++i) plant(QStringLiteral("新%1").arg(i), base, base + 50 - i);
  const qint64 a = plant(QStringLiteral("同秒A"), base, base);
  plant(QStringLiteral("同秒B"), base, base);
  plant(QStringLiteral("同秒C"), base, base);
  plant(QStringLiteral("更早"), base, base - 1);

  auto source = std::make_shared<OMMainRecommendDataSource>();
  ASSERT_TRUE(wait([&](auto s, auto f) { source->fetchNewDataSuccess(s, f); })->changed);
  ASSERT_EQ(source->recommendModels().size(), 10u);
  EXPECT_EQ(titles(source->recommendModels()).mid(8), (QStringList{"同秒C", "同秒B"}));
  ASSERT_TRUE(wait([&](auto s, auto f) { source->fetchMoreDataSuccess(s, f); })->changed);
  const QStringList shown = titles(source->recommendModels());
  EXPECT_EQ(shown.mid(8, 4), (QStringList{"同秒C", "同秒B", "同秒A", "更早"}));
  EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
  const auto more = param(callsTo("/api/v3/post/recommend/").back());
  EXPECT_EQ(more.value("recommend_timestamp_lt").toString(), QString::number(base + 1));
  EXPECT_EQ(more.value("limit").toString(), "10");
  (void)a;

  // Only the first page is cached, as the service sent it.
  OMListSupport::waitForCacheWrites();
  const auto cached = OMMainRecommendDataSource::readCache();
  ASSERT_TRUE(cached);
  EXPECT_EQ(titles(*cached), titles(source->recommendModels()).mid(0, 10));
}

TEST_F(Recommended, ARefreshDropsTheAnswerOfANextPageAskedBeforeIt) {
  const qint64 base = 4100000000 + groveId_ * 100;
  for (int i = 0; i < 12; ++i) plant(QStringLiteral("树%1").arg(i), base, base - i);
  auto source = std::make_shared<OMMainRecommendDataSource>();
  ASSERT_TRUE(wait([&](auto s, auto f) { source->fetchNewDataSuccess(s, f); })->changed);
  auto more = std::make_shared<Answer>();
  source->fetchMoreDataSuccess([more](bool changed) { ++more->successes, more->changed = changed; }, nullptr);
  const auto fresh = wait([&](auto s, auto f) { source->fetchNewDataSuccess(s, f); });
  EXPECT_TRUE(runUntil([&] { return more->done(); }, 10));
  EXPECT_TRUE(fresh->changed);
  const QStringList shown = titles(source->recommendModels());
  EXPECT_EQ(shown.size(), 10);
  EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 10);
}

class GroveLists : public CommunityLists {};

TEST_F(GroveLists, RefreshAndPagesAskTheDocumentedParametersAndCacheTheFirstPage) {
  for (int i = 0; i < 13; ++i) plant(QStringLiteral("树%1").arg(i), 1700000000 + i, 1700000000 + i);
  struct Case {
    std::shared_ptr<OMGroveTreeListSource> source;
    const char* order;
    const char* cursor;
    int cacheType;
  };
  const Case cases[] = {
      {std::make_shared<OMGroveNormalDataSource>(), "-last_reply_timestamp", "last_reply_timestamp_lt",
       Cache::OMCacheTypeNewTree},
      {std::make_shared<OMGroveStrongDataSource>(), "-recommend_timestamp", "recommend_timestamp_lt",
       Cache::OMCacheTypeStrongTree},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    c.source->setGrove(grove());
    // With an empty list the next page is the refresh.
    EXPECT_EQ(c.source->moreParameters(), c.source->refreshParameters());
    community_->service().clearCalls();
    ASSERT_TRUE(wait([&](auto s, auto f) { c.source->fetchNewDataSuccess(s, f); })->changed);
    const auto refresh = param(callsTo("/api/v3/post/").back());
    EXPECT_EQ(refresh, (QJsonObject{{"page", "1"}, {"limit", "10"}, {"owner_block_id", QString::number(groveId_)},
                                    {"order_by", c.order}}));
    ASSERT_EQ(c.source->treeModels().size(), 10u);
    EXPECT_EQ(titles(c.source->treeModels()).first(), "树12");
    ASSERT_TRUE(wait([&](auto s, auto f) { c.source->fetchMoreDataSuccess(s, f); })->changed);
    const auto page = param(callsTo("/api/v3/post/").back());
    EXPECT_EQ(page.size(), 5);
    EXPECT_EQ(page.value(c.cursor).toString(), "1700000003");
    EXPECT_EQ(titles(c.source->treeModels()).last(), "树0");
    EXPECT_FALSE(wait([&](auto s, auto f) { c.source->fetchMoreDataSuccess(s, f); })->changed);
    OMListSupport::waitForCacheWrites();
    const auto file = Cache::shareManager()->readFromCacheWithType(c.cacheType, {{"id", groveId_}});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 10);
    // Every tree row knows its grove.
    EXPECT_EQ(OMListSupport::treeOf(c.source->treeModels().front())->block()->id().toInteger(), groveId_);
  }
}

TEST_F(GroveLists, AFailedReplyKeepsListAndFileAnEmptyPageKeepsTheListButDropsTheFile) {
  for (int i = 0; i < 3; ++i) plant(QStringLiteral("树%1").arg(i), 1700000000 + i);
  auto source = std::make_shared<OMGroveNormalDataSource>();
  source->setGrove(grove());
  ASSERT_TRUE(wait([&](auto s, auto f) { source->fetchNewDataSuccess(s, f); })->changed);
  community_->service().injectFault(standin::Fault::retWithNullData("/api/v3/post/", 30006, "bad"));
  EXPECT_EQ(wait([&](auto s, auto f) { source->fetchNewDataSuccess(s, f); })->failures, 1);
  EXPECT_EQ(source->treeModels().size(), 3u);
  OMListSupport::waitForCacheWrites();
  EXPECT_TRUE(Cache::shareManager()->readFromCacheWithType(Cache::OMCacheTypeNewTree, {{"id", groveId_}}));

  community_->database().change("UPDATE trees SET deleted = 1 WHERE block_id = ?", {groveId_});
  EXPECT_FALSE(wait([&](auto s, auto f) { source->fetchNewDataSuccess(s, f); })->changed);
  EXPECT_EQ(source->treeModels().size(), 3u);
  OMListSupport::waitForCacheWrites();
  EXPECT_FALSE(Cache::shareManager()->readFromCacheWithType(Cache::OMCacheTypeNewTree, {{"id", groveId_}}));
}

TEST_F(GroveLists, TheNewListsCacheReadsPinnedAndTreeFilesApartFromTheStrongOne) {
  const QJsonObject info{{"id", groveId_}};
  const QJsonArray two{QJsonObject{{"id", 1}, {"title", "顶一"}}, QJsonObject{{"id", 2}, {"title", "顶二"}}};
  const QJsonArray three{QJsonObject{{"id", 3}, {"title", "甲"}}, QJsonObject{{"id", 4}, {"title", "乙"}},
                         QJsonObject{{"id", 5}, {"title", "丙"}}};
  auto normal = std::make_shared<OMGroveNormalDataSource>();
  auto strong = std::make_shared<OMGroveStrongDataSource>();
  normal->setGrove(grove());
  strong->setGrove(grove());
  EXPECT_FALSE(normal->fetchFromCache());
  Cache::shareManager()->writeToCache(two, Cache::OMCacheTypeTopTree, info);
  ASSERT_TRUE(normal->fetchFromCache());
  EXPECT_EQ(normal->bellModels().size(), 2u);
  EXPECT_TRUE(normal->treeModels().empty());
  Cache::shareManager()->writeToCache(three, Cache::OMCacheTypeNewTree, info);
  ASSERT_TRUE(normal->fetchFromCache());
  ui::TableView table({0, 0, 375, 600});
  EXPECT_EQ(normal->numberOfRowsInSection(table, 0), 6);
  EXPECT_FALSE(strong->fetchFromCache());
  Cache::shareManager()->writeToCache(three, Cache::OMCacheTypeStrongTree, info);
  ASSERT_TRUE(strong->fetchFromCache());
  EXPECT_EQ(strong->numberOfRowsInSection(table, 0), 4);
}

class TreeSearch : public CommunityLists {};

TEST_F(TreeSearch, NothingManyAndFailureWithThePagesOfOneGroveOrAll) {
  const QString word = QStringLiteral("搜%1词").arg(groveId_);
  for (int i = 0; i < 12; ++i) plant(word + QString::number(i), 1700000000 + i);
  auto source = std::make_shared<OMTreeSearchDataSource>();
  ui::TableView table({0, 0, 375, 667});
  EXPECT_EQ(source->numberOfRowsInSection(table, 0), 0);
  EXPECT_FALSE(wait([&](auto s, auto f) { source->fetchNewDataSuccess(s, f); })->changed);
  EXPECT_TRUE(callsTo("/api/v3/post/search/").empty());

  source->setSearchKey(QStringLiteral("没有这样的树%1").arg(groveId_));
  EXPECT_TRUE(wait([&](auto s, auto f) { source->fetchNewDataSuccess(s, f); })->changed);
  EXPECT_EQ(source->numberOfRowsInSection(table, 0), 1);
  EXPECT_EQ(source->heightForRowAtIndexPath(table, {0, 0}), 667 - 64);
  EXPECT_EQ(param(callsTo("/api/v3/post/search/").back()).keys(), QStringList{"key"});

  source->setBlock_id(groveId_);
  source->setSearchKey(word);
  EXPECT_TRUE(wait([&](auto s, auto f) { source->fetchNewDataSuccess(s, f); })->changed);
  ASSERT_EQ(source->treeModels().size(), 10u);
  EXPECT_EQ(titles(source->treeModels()).first(), QStringLiteral("{text:%1,color:#ff0000}11").arg(word));
  EXPECT_EQ(param(callsTo("/api/v3/post/search/").back()).value("owner_block_id").toVariant().toLongLong(), groveId_);
  EXPECT_TRUE(wait([&](auto s, auto f) { source->fetchMoreDataSuccess(s, f); })->changed);
  EXPECT_EQ(source->treeModels().size(), 12u);
  const auto last = param(callsTo("/api/v3/post/search/").back());
  EXPECT_TRUE(last.contains("id_lt"));
  EXPECT_FALSE(wait([&](auto s, auto f) { source->fetchMoreDataSuccess(s, f); })->changed);

  community_->service().injectFault(standin::Fault::httpStatus("/api/v3/post/search/", 500, 500));
  EXPECT_EQ(wait([&](auto s, auto f) { source->fetchNewDataSuccess(s, f); })->failures, 1);
  EXPECT_EQ(source->treeModels().size(), 12u);

  // Clearing leaves no row at all.
  source->setSearchKey(std::nullopt);
  source->clearTreeModels();
  EXPECT_EQ(source->numberOfRowsInSection(table, 0), 0);
}

}  // namespace
