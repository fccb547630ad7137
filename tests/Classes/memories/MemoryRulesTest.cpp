#include "tests/Classes/memories/MemoryFixture.h"

#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/memories/KRAnniversaryViewController.h"
#include "Classes/memories/KRMemoryFavoriteCell.h"
#include "Classes/memories/KRMemoryHeaderView.h"
#include "Classes/memories/KRMemoryOperationViewController.h"
#include "Classes/memories/KRMemoryQueries.h"

#include "Platform/Foundation/Clock.h"

namespace {

using Editor = KRMemoryOperationViewController;

TEST(MemoryEditorRules, TheSixtyCharacterLimitHoldsForTypingPastingAndSaving) {
  struct Case {
    int length;
    fnd::Range range;
    QString replacement;
    bool accepted;
  };
  const QString ten(10, QLatin1Char('x'));
  const std::vector<Case> cases{
      {59, {59, 0}, "a", true},        {60, {60, 0}, "a", false},      {60, {59, 1}, "", true},
      {60, {10, 1}, "b", true},        {55, {3, 1}, ten, false},       {50, {3, 1}, ten, true},
      {70, {0, 1}, "", true},          {70, {0, 1}, "ab", false},      {0, {0, 0}, QString(61, 'y'), false},
      {0, {0, 0}, QString(60, 'y'), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Editor::acceptsChange(c.length, c.range, c.replacement), c.accepted)
        << c.length << " [" << c.range.location << "," << c.range.length << ") +" << c.replacement.size();
  }

  auto held = std::make_shared<KRRestFavorite>(QJsonValue(QJsonObject{{"id", 3}, {"date", "2023-11-15"}, {"type", 53}, {"description", "初见"}}));
  struct Save {
    QString text;
    int type;
    std::shared_ptr<KRRestFavorite> held;
    std::optional<QString> refusal;
  };
  const std::vector<Save> saves{
      {"", 20, nullptr, QStringLiteral("加点描述吧")},   {"初见", 53, held, QStringLiteral("未做修改哦")},
      {"初见", 50, held, std::nullopt},                  {"初见了", 53, held, std::nullopt},
      {QString(61, 'z'), 20, nullptr, QStringLiteral("最多60个字哦")}, {QString(60, 'z'), 20, nullptr, std::nullopt},
  };
  for (const auto& s : saves) EXPECT_EQ(Editor::saveRefusal(s.text, s.type, s.held), s.refusal) << s.text.size();
}

TEST(MemoryEditorRules, KindsRowsAndShortDescriptions) {
  const std::vector<std::pair<int, int>> rows{{10, 0}, {20, 0}, {50, 1}, {51, 2}, {53, 3}, {52, 0}};
  for (const auto& [type, row] : rows) EXPECT_EQ(Editor::favoriteTypeToIndex(type), row) << type;
  const std::vector<std::pair<int, int>> kinds{{0, 20}, {1, 50}, {2, 51}, {3, 53}, {4, 10}, {-1, 10}};
  for (const auto& [row, type] : kinds) EXPECT_EQ(Editor::indexToFavoriteType(row), type) << row;
  EXPECT_EQ(Editor::shortDescription(QStringLiteral("一二三四五六七八九十")), QStringLiteral("一二三四五六七八九十"));
  EXPECT_EQ(Editor::shortDescription(QStringLiteral("一二三四五六七八九十壹")), QStringLiteral("一二三四五六七八九十..."));
}

TEST(MemoryHeaders, DayCountsStartAtOneOnTheStartDay) {
  EXPECT_EQ(KRMemoryHeaderView::countText(100, 100), QStringLiteral("相恋第1天"));
  EXPECT_EQ(KRMemoryHeaderView::countText(99, 100), QStringLiteral("相恋前第1天"));
  EXPECT_EQ(KRMemoryFavoriteHeaderView::dayCountText(110, 100), QStringLiteral("我们相恋第11天"));
  EXPECT_EQ(KRMemoryFavoriteHeaderView::dayCountText(95, 100), QStringLiteral("我们相恋前第5天"));
}

class AnniversaryListRules : public MemoryFixture {};

TEST_F(AnniversaryListRules, RepeatingKindsCountTheirOwnDayAsTodayAndSortNearestFirst) {
  const int today = NSDate_Extension::dateToDateNumber(fnd::Date(korrintest::kFixedNow));
  // Every kind on one of its recurrence days, a past one-off, a coming one-off and one hidden.
  store(favorite(1, dateText(today - 14), 50, "weekly"));
  store(favorite(2, dateText(today - 100), 52, "hundred"));
  store(favorite(3, dateText(today - 3), 20, "past"));
  store(favorite(4, dateText(today + 3), 20, "soon"));
  store(favorite(5, dateText(today - 8), 20, "older"));
  store(favorite(6, dateText(today + 1), 20, "hidden", 25));
  QStringList order;
  QStringList tips;
  for (const auto& f : KRMemoryFavoriteDataSource::read()) {
    order << f->desc().toString();
    const auto [tip, count] = KRMemoryFavoriteCell::countDownTexts(f->fireDateCountDown());
    tips << tip + count;
  }
  EXPECT_EQ(order.mid(2), (QStringList{"soon", "past", "older"}));
  EXPECT_EQ(tips, (QStringList{"就是今", "就是今", "还有3", "已经3", "已经8"}));
}

TEST_F(AnniversaryListRules, TheAlbumViewerCountsPhotosAcrossDays) {
  const qint64 t0 = dayStart(20000);
  store(pictures(1, t0 + 10, 3));
  store(pictures(2, t0 + 86400 + 10, 2));
  const auto album = KRMemoryQueries::album();
  ASSERT_EQ(album.groups.size(), 2u);
  EXPECT_EQ(KRAlbumViewController::indexOfIndexPath(album, ui::IndexPath{0, 1}), 2);
  EXPECT_EQ(KRMemoryQueries::integerOf(KRAlbumViewController::imageAtIndex(album, 2)->note_id()), 1);
  EXPECT_EQ(KRAlbumViewController::imageAtIndex(album, 5), nullptr);
  EXPECT_DOUBLE_EQ(KRAlbumViewController::itemSide(414, 736), 414.0 / 5 - 4);
  EXPECT_DOUBLE_EQ(KRAlbumViewController::itemSide(375, 667), 89.75);
}

}  // namespace

#include "Classes/memories/KRBirthdayViewController.h"

namespace {

TEST(BirthdayRules, TheSameDayClosesWithoutACallAndTheEpochIsOutOfRange) {
  using B = KRBirthdayViewController;
  const fnd::Date day = NSDate_Extension::dateFromNumber(20000).dateByAddingTimeInterval(3600 * 15);
  const QString stored = NSDate_Extension::getDateString(day);
  EXPECT_EQ(B::confirmFor(day, stored), B::Confirm::Unchanged);
  EXPECT_EQ(B::confirmFor(day.dateByAddingTimeInterval(86400), stored), B::Confirm::Send);
  EXPECT_EQ(B::confirmFor(day, QString()), B::Confirm::Send);
  EXPECT_EQ(B::confirmFor(fnd::Date(0), QString()), B::Confirm::OutOfRange);
  EXPECT_TRUE(B::fieldText(day).startsWith(stored + QStringLiteral("  ")));
  EXPECT_GT(B::fieldText(day).size(), stored.size() + 2);
}

}  // namespace
