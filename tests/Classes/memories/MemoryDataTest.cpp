#include "tests/Classes/memories/MemoryFixture.h"

#include "Classes/memories/KRMemoryOneDayDataSource.h"
#include "Classes/memories/KRMemoryQueries.h"

#include <set>

namespace {

constexpr int kDay = 20000;  // a day number well inside the store's range

class MemoryDataTest : public MemoryFixture {};

TEST_F(MemoryDataTest, CalendarCountsLiveNotesAndMarksBirthdaysBeforeAnniversaries) {
  const qint64 t0 = dayStart(kDay);
  store(note(1, t0, "midnight"));
  store(note(2, t0 + 3600, "hidden", 25));
  store(note(3, t0 + 7200, "kept", 30));
  store(note(4, dayStart(kDay + 1) - 1, "last second"));
  store(note(5, dayStart(kDay + 1), "next day"));
  EXPECT_EQ(KRMemoryQueries::eventsOnDay(NSDate_Extension::dateFromNumber(kDay)), 3);
  EXPECT_EQ(KRMemoryQueries::eventsOnDay(NSDate_Extension::dateFromNumber(kDay + 1)), 1);

  store(favorite(1, dateText(kDay)));
  store(favorite(2, dateText(kDay + 1), 20, "hidden", 25));
  store(favorite(3, dateText(kDay + 2)));
  KRUserInfo::shareInfo()->other()->setBirthday(dateText(kDay + 2));
  KRUserInfo::shareInfo()->me()->setBirthday(dateText(kDay + 3));
  const std::vector<std::pair<int, int>> marks{{kDay, 1}, {kDay + 1, 0}, {kDay + 2, 4}, {kDay + 3, 4}, {kDay + 4, 0}};
  for (const auto& [day, mark] : marks) {
    EXPECT_EQ(KRMemoryQueries::markTypeForDate(NSDate_Extension::dateFromNumber(day)), mark) << day - kDay;
  }
}

TEST_F(MemoryDataTest, PagingByTimeAndIdLosesNoNoteThatSharesATime) {
  const qint64 t0 = dayStart(kDay);
  // 60 notes at the very same second, 59 at distinct ones, one at midnight itself.
  for (int i = 1; i <= 60; ++i) store(note(i, t0 + 40000));
  for (int i = 61; i <= 119; ++i) store(note(i, t0 + i));
  store(note(120, t0));
  KRMemoryOneDayDataSource source;
  source.loadNewDataFromDBWithDate(NSDate_Extension::dateFromNumber(kDay));
  EXPECT_EQ(source.oneDayMemory().count, 120);
  EXPECT_EQ(source.oneDayMemory().content.size(), 50u);
  source.loadMoreDataFromDB();
  EXPECT_EQ(source.oneDayMemory().content.size(), 100u);
  source.loadMoreDataFromDB();
  source.loadMoreDataFromDB();
  const auto& rows = source.oneDayMemory().content;
  ASSERT_EQ(rows.size(), 120u);
  std::set<qint64> ids;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ids.insert(rows[i].id);
    if (i > 0) EXPECT_TRUE(rows[i - 1].time > rows[i].time || (rows[i - 1].time == rows[i].time && rows[i - 1].id > rows[i].id));
  }
  EXPECT_EQ(ids.size(), 120u);
  EXPECT_EQ(rows.back().id, 120);

  // A page read for an older state of the list is dropped, not appended twice.
  const KRMemoryQueries::DayCursor stale{t0 + 40000, 11};
  EXPECT_FALSE(source.appendMore(kDay, stale, KRMemoryOneDayDataSource::readMore(kDay, stale)));
  EXPECT_EQ(source.oneDayMemory().content.size(), 120u);
}

TEST_F(MemoryDataTest, NotesMadeElsewhereFindTheirPlaceWithoutAReread) {
  const qint64 t0 = dayStart(kDay);
  KRMemoryOneDayDataSource source;
  source.loadNewDataFromDBWithDate(NSDate_Extension::dateFromNumber(kDay));
  ASSERT_TRUE(source.oneDayMemory().content.empty());

  // An empty day takes its first note; another day's note changes nothing.
  source.createNote({note(10, t0 + 100, "first"), note(11, dayStart(kDay + 1) + 5, "tomorrow")});
  ASSERT_EQ(source.oneDayMemory().content.size(), 1u);
  EXPECT_EQ(source.oneDayMemory().count, 1);

  // Newer goes on top, an older one below every card (nothing is left to page), an equal time orders by id.
  source.createNote({note(12, t0 + 200), note(13, t0 + 50), note(14, t0 + 100)});
  std::vector<qint64> order;
  for (const auto& r : source.oneDayMemory().content) order.push_back(r.id);
  EXPECT_EQ(order, (std::vector<qint64>{12, 14, 10, 13}));
  EXPECT_EQ(source.oneDayMemory().count, 4);

  // A changed note replaces its card, moving with its new time; the count stays.
  source.createNote({note(10, t0 + 300, "edited")});
  order.clear();
  for (const auto& r : source.oneDayMemory().content) order.push_back(r.id);
  EXPECT_EQ(order, (std::vector<qint64>{10, 12, 14, 13}));
  EXPECT_EQ(source.oneDayMemory().count, 4);

  // The last card announced again (a sync brings back a note this phone posted) keeps its place and the count.
  source.createNote({note(13, t0 + 50, "again")});
  order.clear();
  for (const auto& r : source.oneDayMemory().content) order.push_back(r.id);
  EXPECT_EQ(order, (std::vector<qint64>{10, 12, 14, 13}));
  EXPECT_EQ(source.oneDayMemory().count, 4);

  source.deleteNote({QVariant(12), QVariant(QStringLiteral("13")), QVariant(99)});
  EXPECT_EQ(source.oneDayMemory().content.size(), 2u);
  EXPECT_EQ(source.oneDayMemory().count, 2);
  source.deleteNote({});
  EXPECT_EQ(source.oneDayMemory().count, 2);
}

TEST_F(MemoryDataTest, AnOlderNoteWaitsForItsPageWhileOlderCardsAreStillUnread) {
  const qint64 t0 = dayStart(kDay);
  for (int i = 1; i <= 60; ++i) store(note(i, t0 + 1000 + i));
  KRMemoryOneDayDataSource source;
  source.loadNewDataFromDBWithDate(NSDate_Extension::dateFromNumber(kDay));
  source.createNote({note(100, t0 + 1)});
  EXPECT_EQ(source.oneDayMemory().content.size(), 50u);
  store(note(100, t0 + 1));
  source.loadMoreDataFromDB();
  EXPECT_EQ(source.oneDayMemory().content.size(), 61u);
  EXPECT_EQ(source.oneDayMemory().content.back().id, 100);
}

TEST_F(MemoryDataTest, AnniversariesChangeOnlyTheirOwnDay) {
  KRMemoryOneDayDataSource source;
  source.loadNewDataFromDBWithDate(NSDate_Extension::dateFromNumber(kDay));
  ui::TableView table(ui::Rect(0, 0, 375, 600));
  EXPECT_EQ(source.numberOfRowsInSection(table, 0), 1);  // the empty row
  source.createFavorite({favorite(7, dateText(kDay + 1)), favorite(8, dateText(kDay), 53, "初见")});
  ASSERT_NE(source.oneDayMemory().favorite, nullptr);
  EXPECT_EQ(source.oneDayMemory().favorite->desc().toString(), QStringLiteral("初见"));
  EXPECT_EQ(source.numberOfRowsInSection(table, 0), 2);
  source.createFavorite({favorite(9, dateText(kDay), 20, "another id")});
  EXPECT_EQ(source.oneDayMemory().favorite->desc().toString(), QStringLiteral("初见"));
  source.createFavorite({favorite(8, dateText(kDay), 50, "改过")});
  EXPECT_EQ(source.oneDayMemory().favorite->desc().toString(), QStringLiteral("改过"));
  source.deleteFavorite({QVariant(9)});
  EXPECT_NE(source.oneDayMemory().favorite, nullptr);
  source.deleteFavorite({QVariant(8)});
  EXPECT_EQ(source.oneDayMemory().favorite, nullptr);
  EXPECT_EQ(source.numberOfRowsInSection(table, 0), 1);
}

TEST_F(MemoryDataTest, SearchTakesQuotesPercentsAndUnderscoresAsTheyStandAndFindsEveryStatus) {
  const qint64 t = dayStart(kDay);
  store(note(1, t + 1, "it's sunny"));
  store(note(2, t + 2, "its sunny"));
  store(note(3, t + 3, "100% sure"));
  store(note(4, t + 4, "1000 sure"));
  store(note(5, t + 5, "a_b"));
  store(note(6, t + 6, "axb"));
  store(note(7, t + 7, "it's kept from the days", 25));
  store(note(8, t + 8, "x' or '1'='1"));
  struct Case {
    QString text;
    std::vector<qint64> ids;
  };
  const std::vector<Case> cases{{"it's", {7, 1}},        {"100%", {3}},       {"a_b", {5}},   {"  SUNNY\t", {2, 1}},
                                {"' or '1'='1", {8}}, {"%", {3}},          {"_", {5}},     {"\\", {}},
                                {"   ", {}}};
  for (const auto& c : cases) {
    bool failed = true;
    std::vector<qint64> ids;
    for (const auto& n : KRMemoryQueries::search(c.text, 0, &failed)) ids.push_back(KRMemoryQueries::integerOf(n->id()));
    EXPECT_FALSE(failed) << c.text.toStdString();
    EXPECT_EQ(ids, c.ids) << c.text.toStdString();
  }
}

TEST_F(MemoryDataTest, SearchPagesByTen) {
  for (int i = 1; i <= 25; ++i) store(note(i, dayStart(kDay) + i, QStringLiteral("walk %1").arg(i)));
  EXPECT_EQ(KRMemoryQueries::search("walk", 0).size(), 10u);
  EXPECT_EQ(KRMemoryQueries::search("walk", 1).size(), 10u);
  const auto last = KRMemoryQueries::search("walk", 2);
  ASSERT_EQ(last.size(), 5u);
  EXPECT_EQ(KRMemoryQueries::integerOf(last.back()->id()), 1);
}

TEST_F(MemoryDataTest, AlbumGroupsPhotosOfEveryStatusByDayNewestFirst) {
  const qint64 t0 = dayStart(kDay);
  store(pictures(1, t0 + 600, 1));                  // 00:10
  store(pictures(2, t0 + 86400 - 600, 9));          // 23:50, the same day
  store(pictures(3, dayStart(kDay + 1) + 60, 2));   // the next day
  store(pictures(4, dayStart(kDay + 1) + 90, 3, 25));  // kept from the day lists, not from the album
  store(note(5, dayStart(kDay + 1) + 120, "text only"));
  const auto album = KRMemoryQueries::album();
  ASSERT_EQ(album.groups.size(), 2u);
  EXPECT_EQ(album.groups[0].images.size(), 5u);
  EXPECT_EQ(KRMemoryQueries::integerOf(album.groups[0].images.front()->note_id()), 4);
  EXPECT_EQ(album.groups[1].images.size(), 10u);
  EXPECT_EQ(album.groups[1].imagesCount, 10);
  EXPECT_EQ(album.numberOfPhotos, 15);
  EXPECT_EQ(NSDate_Extension::dateToDateNumber(album.groups[0].date), kDay + 1);
  EXPECT_EQ(KRMemoryQueries::integerOf(album.groups[1].images.front()->note_id()), 2);
  EXPECT_EQ(album.groups[1].images.front()->desc().toString(), QStringLiteral("photos"));
}

}  // namespace
