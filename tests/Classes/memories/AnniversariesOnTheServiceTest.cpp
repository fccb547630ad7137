// Anniversaries of a signed-in couple on the couple stand-in, through the feed's stack: added in the editor from the
// memories, still there after leaving and on a fresh store (signing in again), and the partner's changes reaching
// the open memories when their push arrives.
#include "tests/Classes/notes/FeedFixture.h"
#include "tests/support/KeyboardDriver.h"

#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/memories/KRAllMemoryViewController.h"
#include "Classes/memories/KRFavoriteCell.h"

#include "Platform/Foundation/DateFormatter.h"
#include "Classes/memories/KRMemoryHeaderView.h"
#include "Classes/memories/KRMemoryOperationViewController.h"
#include "Classes/shell/widgets/KRSkinNavigationTitleView.h"

#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Controls/SegmentedControl.h"

#include <httplib.h>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class AnniversariesOnTheServiceTest : public FeedScreens {
 protected:
  static int today() { return NSDate_Extension::dateToDateNumber(fnd::Date::now()); }

  // The memories as the cover's shortcut opens them, once their synchronisation on opening is over.
  std::shared_ptr<KRAllMemoryViewController> openMemories() {
    auto memories = std::make_shared<KRAllMemoryViewController>();
    feedNav()->pushViewController(memories, true);
    settle();
    EXPECT_TRUE(waitUntil([] { return KRDataSyncManager::shareManager()->state() == 0; }));
    settle();
    window_->layoutIfNeeded();
    return memories;
  }
  void leave() {
    (void)feedNav()->popToRootViewControllerAnimated(false);
    settle();
  }
  // What the memories show of today: the calendar's mark, the day list's anniversary and the 纪念日 list.
  struct Shown {
    int mark = 0;
    QString dayList;
    QStringList list;
  };
  Shown shown(KRAllMemoryViewController& memories) {
    Shown out;
    auto& page = *memories.memoryViewController();
    out.mark = page.calendarPickerMarkTypeForDate(*page.calendarPicker(), fnd::Date::now(), 2);
    const auto& day = page.tableView()->oneDayDataSource()->oneDayMemory();
    if (day.favorite) out.dayList = day.favorite->desc().toString();
    const auto title = std::dynamic_pointer_cast<KRSkinNavigationTitleView>(memories.navigationItem()->titleView());
    const auto& segments = title->segmentControl();
    driver().tapAt(segments->convertPointToView({segments->bounds().width() * 0.75, segments->bounds().height() / 2}, nullptr));
    settle();
    EXPECT_TRUE(waitUntil([&] { return !memories.anniversaryViewController()->favoriteDataSource()->favoriteModels().empty(); }, 3));
    for (const auto& f : memories.anniversaryViewController()->favoriteDataSource()->favoriteModels()) {
      out.list << f->desc().toString();
    }
    driver().tapAt(segments->convertPointToView({segments->bounds().width() * 0.25, segments->bounds().height() / 2}, nullptr));
    settle();
    return out;
  }
  // The partner saves an anniversary on her own phone.
  void partnerSaves(const QString& date, const QString& text) {
    const auto tokens = standin_->issueTokens(couple_.femaleId);
    httplib::Client client("127.0.0.1", standin_->service().port());
    const QString target = QStringLiteral("/api/v2/user/%1/favorite/?udid=ios_test&access_token=%2")
                               .arg(couple_.femaleId)
                               .arg(tokens.accessToken);
    const QJsonObject body{{"date", date}, {"favorite_type", "53"}, {"description", text}};
    const auto reply = client.Post(target.toStdString().c_str(),
                                   QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200);
  }
};

TEST_F(AnniversariesOnTheServiceTest, AnAddedAnniversaryStaysInTheCalendarAndTheListAndReachesTheOtherPhone) {
  auto memories = openMemories();
  // Today's header: its ♡ opens the editor for the day, with the keyboard on the description.
  const auto header = std::dynamic_pointer_cast<KRMemoryHeaderView>(
      memories->memoryViewController()->tableView()->headerViewForSection(0));
  ASSERT_TRUE(header);
  driver().tap(header->favoriteButton());
  settle();
  auto editor = std::dynamic_pointer_cast<KRMemoryOperationViewController>(feedNav()->topViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->title(), KRMemoryOperationViewController::kAddTitle);
  korrintest::KeyboardDriver keyboard(window_);
  ASSERT_TRUE(keyboard.type(QStringLiteral("第一次牵手")));
  EXPECT_EQ(editor->textView()->text(), QStringLiteral("第一次牵手"));
  driver().tap(feedNav()->navigationBar()->rightViews().front());
  ASSERT_TRUE(waitUntil([&] { return feedNav()->topViewController() == memories; }));
  settle();
  EXPECT_EQ(shown(*memories).dayList, QStringLiteral("第一次牵手"));

  // Left and opened again: the store kept it.
  leave();
  memories = openMemories();
  const Shown again = shown(*memories);
  EXPECT_EQ(again.mark, 1);
  EXPECT_EQ(again.dayList, QStringLiteral("第一次牵手"));
  EXPECT_EQ(again.list, QStringList{QStringLiteral("第一次牵手")});

  // A second add on the same day is a change of the first, and says so.
  driver().tap(std::dynamic_pointer_cast<KRMemoryHeaderView>(
                   memories->memoryViewController()->tableView()->headerViewForSection(0))
                   ->favoriteButton());
  settle();
  editor = std::dynamic_pointer_cast<KRMemoryOperationViewController>(feedNav()->topViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->title(), KRMemoryOperationViewController::kModifyTitle);
  EXPECT_EQ(editor->textView()->text(), QStringLiteral("第一次牵手"));
  leave();

  // Signed in again (a new store): the synchronisation on opening brings it back.
  engine()->rebuild();
  memories = openMemories();
  EXPECT_EQ(shown(*memories).list, QStringList{QStringLiteral("第一次牵手")});
  EXPECT_EQ(engine()->selectCountModel<KRFavorite>(), 1);
}

TEST_F(AnniversariesOnTheServiceTest, ThePartnersChangeShowsInTheOpenMemoriesWhenItsPushArrives) {
  const QString day = NSDate_Extension::getDateString(fnd::Date::now());
  // The feed's own synchronisation is over: a later change is news to the store.
  ASSERT_TRUE(waitUntil([] { return KRDataSyncManager::shareManager()->state() == 0; }));
  partnerSaves(day, QStringLiteral("一起看雪"));
  // Opening brings her anniversary.
  const auto memories = openMemories();
  EXPECT_EQ(shown(*memories).list, QStringList{QStringLiteral("一起看雪")});

  // She changes it while the memories are open; the push that announces it is enough.
  partnerSaves(day, QStringLiteral("第一次一起看雪"));
  KRMessageCenter::shareCenter()->handleOpenVC(QVariantMap{{QStringLiteral("t"), 3}}, false);
  ASSERT_TRUE(waitUntil([&] {
    const auto& list = memories->anniversaryViewController()->favoriteDataSource()->favoriteModels();
    return list.size() == 1 && list.front()->desc().toString() == QStringLiteral("第一次一起看雪");
  }));
  const Shown now = shown(*memories);
  EXPECT_EQ(now.dayList, QStringLiteral("第一次一起看雪"));
  EXPECT_EQ(now.mark, 1);
}

// Her anniversary changed on his phone: the feed's card credits him and says the description was changed.
TEST_F(AnniversariesOnTheServiceTest, AnAnniversaryEditedOnThisPhoneShowsInTheFeedAsHisChange) {
  const QString day = NSDate_Extension::getDateString(fnd::Date::now());
  ASSERT_TRUE(waitUntil([] { return KRDataSyncManager::shareManager()->state() == 0; }));
  partnerSaves(day, QStringLiteral("一起看雪"));
  const auto memories = openMemories();
  driver().tap(std::dynamic_pointer_cast<KRMemoryHeaderView>(
                   memories->memoryViewController()->tableView()->headerViewForSection(0))
                   ->favoriteButton());
  settle();
  const auto editor = std::dynamic_pointer_cast<KRMemoryOperationViewController>(feedNav()->topViewController());
  ASSERT_TRUE(editor);
  ASSERT_EQ(editor->title(), KRMemoryOperationViewController::kModifyTitle);
  korrintest::KeyboardDriver keyboard(window_);
  ASSERT_TRUE(keyboard.type(QStringLiteral("了")));
  driver().tap(feedNav()->navigationBar()->rightViews().front());
  ASSERT_TRUE(waitUntil([&] { return feedNav()->topViewController() == memories; }));
  leave();
  refresh();

  int row = -1;
  for (int i = 0; i < static_cast<int>(feed_->models().size()); ++i) {
    if (row < 0 && feed_->feedAt(i) && feed_->feedAt(i)->content_type().toInt() == 2) row = i;
  }
  ASSERT_GE(row, 0) << kinds();
  QStringList texts;
  for (const auto& item : feed_->models()[std::size_t(row)]->items()) {
    if (const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item)) texts << text->text();
  }
  const QString shownDay = fnd::DateFormatter(QStringLiteral("yyyy年MM月dd日")).stringFromDate(fnd::Date::now());
  EXPECT_TRUE(texts.contains(QStringLiteral("修改了%1的描述").arg(shownDay))) << texts.join('|').toStdString();
  const auto cell = std::dynamic_pointer_cast<KRFavoriteCell>(
      feed_->cellForRowAtIndexPath(*feed_->tableView(), ui::IndexPath::indexPathForRow(row, 0)));
  ASSERT_TRUE(cell);
  ASSERT_TRUE(cell->favorite());
  EXPECT_EQ(cell->favorite()->desc().toString(), QStringLiteral("一起看雪了"));
  EXPECT_EQ(fnd::integerValueOf(cell->favorite()->owner_user_id()), couple_.maleId);
  EXPECT_EQ(cell->favorite()->gender(), 1);
}

}  // namespace
