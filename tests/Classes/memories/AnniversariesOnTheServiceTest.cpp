// Anniversaries of a signed-in couple on the couple stand-in, through the feed's stack: added in the editor from the
// memories, still there after leaving and on a fresh store (signing in again), and the partner's changes reaching
// the open memories when their push arrives.
#include "tests/Classes/notes/FeedFixture.h"
#include "tests/support/KeyboardDriver.h"

#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/discover/KRMessageCenterViewController.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/memories/KRAllMemoryViewController.h"
#include "Classes/memories/KRFavoriteCell.h"

#include "Classes/Model/KRRestFavorite.h"
#include "Classes/memories/KRMemoryHeaderView.h"
#include "Classes/memories/KRMemoryOperationViewController.h"
#include "Classes/memories/KRMemoryQueries.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/widgets/KRSkinNavigationTitleView.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/DateFormatter.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/AlertView.h"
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
  // The shown day's ♡ tapped: the anniversary editor it opens, or null.
  std::shared_ptr<KRMemoryOperationViewController> openDaysEditor(
      const std::shared_ptr<KRAllMemoryViewController>& memories) {
    driver().tap(std::dynamic_pointer_cast<KRMemoryHeaderView>(
                     memories->memoryViewController()->tableView()->headerViewForSection(0))
                     ->favoriteButton());
    settle();
    return std::dynamic_pointer_cast<KRMemoryOperationViewController>(feedNav()->topViewController());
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
    driver().tapAt(
        segments->convertPointToView({segments->bounds().width() * 0.75, segments->bounds().height() / 2}, nullptr));
    settle();
    EXPECT_TRUE(waitUntil(
        [&] { return !memories.anniversaryViewController()->favoriteDataSource()->favoriteModels().empty(); }, 3));
    for (const auto& f : memories.anniversaryViewController()->favoriteDataSource()->favoriteModels()) {
      out.list << f->desc().toString();
    }
    driver().tapAt(
        segments->convertPointToView({segments->bounds().width() * 0.25, segments->bounds().height() / 2}, nullptr));
    settle();
    return out;
  }
  // The partner saves an anniversary on her own phone, repeated yearly unless said otherwise.
  void partnerSaves(const QString& date, const QString& text, const QString& kind = QStringLiteral("53")) {
    const auto tokens = standin_->issueTokens(couple_.femaleId);
    httplib::Client client("127.0.0.1", standin_->service().port());
    const QString target = QStringLiteral("/api/v2/user/%1/favorite/?udid=ios_test&access_token=%2")
                               .arg(couple_.femaleId)
                               .arg(tokens.accessToken);
    const QJsonObject body{{"date", date}, {"favorite_type", kind}, {"description", text}};
    const auto reply =
        client.Post(target.toStdString().c_str(), QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200);
  }
  // Her anniversary of today, added on her phone, and his memories open with its editor.
  void openEditorOnHerAnniversaryToday(std::shared_ptr<KRAllMemoryViewController>& memories,
                                       std::shared_ptr<KRMemoryOperationViewController>& editor) {
    ASSERT_TRUE(waitUntil([] { return KRDataSyncManager::shareManager()->state() == 0; }));
    partnerSaves(NSDate_Extension::getDateString(fnd::Date::now()), QStringLiteral("一起看雪"));
    memories = openMemories();
    editor = openDaysEditor(memories);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->title(), KRMemoryOperationViewController::kModifyTitle);
  }
  // The partner's own phone deletes an anniversary.
  void partnerDeletes(qint64 id) {
    const auto tokens = standin_->issueTokens(couple_.femaleId);
    httplib::Client client("127.0.0.1", standin_->service().port());
    const auto reply = client.Delete(QStringLiteral("/api/v2/favorite/%1/?udid=ios_test&access_token=%2")
                                         .arg(id)
                                         .arg(tokens.accessToken)
                                         .toStdString());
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
  editor = openDaysEditor(memories);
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

// ✓ tapped while the day wheel still runs on from a flick: the wheel stops on the day it shows, and that day is
// the one asked about (when it has an anniversary) or saved, never the day the wheel was heading for nor the one
// it left.
TEST_F(AnniversariesOnTheServiceTest, TheDoneButtonTakesTheDayTheStillTurningWheelShows) {
  auto memories = openMemories();
  auto editor = openDaysEditor(memories);
  ASSERT_TRUE(editor);
  ASSERT_EQ(editor->title(), KRMemoryOperationViewController::kAddTitle);
  korrintest::KeyboardDriver keyboard(window_);
  ASSERT_TRUE(keyboard.type(QStringLiteral("看海")));
  const auto favoritePosts = [&] {
    const auto calls = standin_->service().calls();
    return std::count_if(calls.begin(), calls.end(), [](const auto& c) {
      return c.method == QStringLiteral("POST") && c.path.endsWith(QStringLiteral("/favorite/"));
    });
  };
  // A flick of the day wheel, up or down, and ✓ pressed while it still glides: `meanwhile` hears the day in the
  // band as the finger is on ✓, before it lifts; the day is returned.
  const auto flickAndDone = [&](double by, const std::function<void(int)>& meanwhile) {
    driver().tap(editor->dateLabel());
    settle();
    const auto& wheels = editor->datePicker()->pickerView();
    EXPECT_TRUE(wheels->window());
    const ui::Point onDay = wheels->convertPointToView(wheels->rectForComponent(2).center(), nullptr);
    driver().pan(onDay, {onDay.x, onDay.y + by}, 0.08, 4);
    advance(0.1);
    const auto done = feedNav()->navigationBar()->rightViews().front();
    const ui::Point onDone = done->convertPointToView(done->bounds().center(), nullptr);
    driver().touchDown(onDone);
    advance(0.05);
    EXPECT_TRUE(wheels->isTurning(2)) << "the wheel came to rest before ✓";
    const auto row = [&](int c) { return wheels->shownRowInComponent(c); };
    const int shown =
        NSDate_Extension::dateToDateNumber(fnd::Calendar::current().startOfDay(row(0), row(1) + 1, row(2) + 1));
    meanwhile(shown);
    driver().touchUp(onDone);
    fnd::RunLoop::main().drain();
    return shown;
  };
  const auto rowText = [](int day) {
    return fnd::DateFormatter(QStringLiteral("yyyy.MM.dd")).stringFromDate(NSDate_Extension::dateFromNumber(day));
  };

  // Toward its last day, onto a free day: ✓ saves that day, shown in the date row as it goes.
  const int saved = flickAndDone(-120, [](int) {});
  ASSERT_NE(saved, today());
  EXPECT_EQ(editor->dateLabel()->text(), rowText(saved));
  ASSERT_TRUE(waitUntil([&] { return feedNav()->topViewController() == memories; }));
  EXPECT_EQ(favoritePosts(), 1);
  const auto kept = KRMemoryQueries::favoriteOfDay(saved);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->desc().toString(), QStringLiteral("看海"));
  EXPECT_FALSE(KRMemoryQueries::favoriteOfDay(today()));
  advance(2);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

  // Again from today, toward the month's first day, onto a day that has an anniversary: ✓ asks about that day and
  // sends nothing more.
  editor = openDaysEditor(memories);
  ASSERT_TRUE(editor);
  ASSERT_EQ(editor->title(), KRMemoryOperationViewController::kAddTitle);
  ASSERT_TRUE(keyboard.type(QStringLiteral("看海")));
  const int asked = flickAndDone(120, [&](int day) {
    ASSERT_TRUE(engine()->insertModel(
        std::make_shared<KRRestFavorite>(
            QJsonValue(QJsonObject{{"id", 77},
                                   {"date", NSDate_Extension::getDateString(NSDate_Extension::dateFromNumber(day))},
                                   {"favorite_type", 20},
                                   {"type", 20},
                                   {"description", "那天"},
                                   {"status", 10}}))
            ->toDBModel()));
  });
  ASSERT_NE(asked, today());
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
  EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(),
            QStringLiteral("\"那天\"\n这一天已经是纪念日了,是否修改这一天的描述?"));
  EXPECT_EQ(NSDate_Extension::dateToDateNumber(editor->datePicker()->date()), asked);
  EXPECT_EQ(favoritePosts(), 1);
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("不修改")));
  settle();
  EXPECT_EQ(editor->dateLabel()->text(), rowText(today()));
  EXPECT_EQ(feedNav()->topViewController(), editor);
}

// The year wheel flicked past the latest day it offers (ten years on) and ✓ pressed while it shows a later year:
// nothing is sent and the editor stays, the wheel and the date row turned back to that last day; the next ✓ saves it.
TEST_F(AnniversariesOnTheServiceTest, ADoneThatMeetsTheYearWheelPastItsLastDaySavesNothing) {
  auto memories = openMemories();
  auto editor = openDaysEditor(memories);
  ASSERT_TRUE(editor);
  korrintest::KeyboardDriver keyboard(window_);
  ASSERT_TRUE(keyboard.type(QStringLiteral("很远")));
  const auto favoritePosts = [&] {
    const auto calls = standin_->service().calls();
    return std::count_if(calls.begin(), calls.end(), [](const auto& c) {
      return c.method == QStringLiteral("POST") && c.path.endsWith(QStringLiteral("/favorite/"));
    });
  };
  driver().tap(editor->dateLabel());
  settle();
  const auto& wheels = editor->datePicker()->pickerView();
  ASSERT_TRUE(wheels->window());
  const fnd::Date last = *editor->datePicker()->maximumDate();
  const int lastYear = fnd::Calendar::current().components(last).year;
  const ui::Point onYear = wheels->convertPointToView(wheels->rectForComponent(0).center(), nullptr);
  driver().pan(onYear, {onYear.x, onYear.y - 200}, 0.05, 4);
  const auto done = feedNav()->navigationBar()->rightViews().front();
  const ui::Point onDone = done->convertPointToView(done->bounds().center(), nullptr);
  driver().touchDown(onDone);
  for (int i = 0; i < 60 && wheels->shownRowInComponent(0) <= lastYear; ++i) advance(1.0 / 60);
  ASSERT_TRUE(wheels->isTurning(0));
  ASSERT_GT(wheels->shownRowInComponent(0), lastYear) << "the wheel shows a year past the last day";
  driver().touchUp(onDone);
  fnd::RunLoop::main().drain();
  EXPECT_FALSE(waitUntil([&] { return favoritePosts() > 0; }, 1.0)) << "a day never shown is not sent";
  EXPECT_EQ(feedNav()->topViewController(), editor) << "the editor stays";
  const int lastDay = NSDate_Extension::dateToDateNumber(last);
  EXPECT_EQ(wheels->shownRowInComponent(0), lastYear);
  EXPECT_EQ(NSDate_Extension::dateToDateNumber(editor->datePicker()->date()), lastDay);
  EXPECT_EQ(editor->dateLabel()->text(),
            fnd::DateFormatter(QStringLiteral("yyyy.MM.dd")).stringFromDate(NSDate_Extension::dateFromNumber(lastDay)));

  driver().tap(done);
  ASSERT_TRUE(waitUntil([&] { return feedNav()->topViewController() == memories; }));
  EXPECT_EQ(favoritePosts(), 1);
  const auto kept = KRMemoryQueries::favoriteOfDay(lastDay);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->desc().toString(), QStringLiteral("很远"));
}

// The title's switch takes the bar's white tint: a white outline, the chosen segment white with its title cut out
// of it in the bar's colour, the other segment's title white on the bar.
TEST_F(AnniversariesOnTheServiceTest, TheTitlesSwitchIsWhiteOnTheBarWithTheChosenTitleInTheBarsColour) {
  const auto memories = openMemories();
  const auto title = std::dynamic_pointer_cast<KRSkinNavigationTitleView>(memories->navigationItem()->titleView());
  ASSERT_TRUE(title);
  const auto& segments = title->segmentControl();
  EXPECT_EQ(segments->tintColor(), ui::Color::white());
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("memories-switch.png")));
  const double scale = shot.width() / window_->bounds().width();
  const ui::Rect box = segments->convertRectToView(segments->bounds(), nullptr);
  const auto pixel = [&](double x, double y) { return QColor(shot.pixel(int(x * scale), int(y * scale))); };
  const QColor bar = pixel(box.minX() - 6, box.midY());
  ASSERT_NE(bar, QColor(Qt::white));
  // Counts of the bar's colour and of white in one half of the switch, inside its outline.
  const auto counts = [&](double from, double to) {
    std::pair<int, int> n{0, 0};
    for (int y = int((box.minY() + 3) * scale); y < int((box.maxY() - 3) * scale); ++y) {
      for (int x = int(from * scale); x < int(to * scale); ++x) {
        const QColor c(shot.pixel(x, y));
        if (c == bar) ++n.first;
        if (c == QColor(Qt::white)) ++n.second;
      }
    }
    return n;
  };
  const auto [chosenBar, chosenWhite] = counts(box.minX() + 3, box.midX() - 3);
  const auto [otherBar, otherWhite] = counts(box.midX() + 3, box.maxX() - 3);
  EXPECT_GT(chosenWhite, 4 * chosenBar);
  EXPECT_GT(chosenBar, 0);
  EXPECT_GT(otherBar, 4 * otherWhite);
  EXPECT_GT(otherWhite, 0);
  EXPECT_EQ(pixel(box.minX() + 0.5, box.midY()), QColor(Qt::white));
}

// A description of spaces is none. A save whose answer never came, though the service kept it, is not sent a second
// time: the retry finds it on the service and ends as that save would have, not as a change of itself.
TEST_F(AnniversariesOnTheServiceTest, ASaveLeftUnansweredIsLookedUpBeforeItIsSentAgain) {
  const auto memories = openMemories();
  const auto editor = openDaysEditor(memories);
  ASSERT_TRUE(editor);
  korrintest::KeyboardDriver keyboard(window_);
  const auto done = [&] { driver().tap(feedNav()->navigationBar()->rightViews().front()); };
  const auto kept = [this](const char* what) {
    const auto row = standin_->database().queryOne(
        std::string("SELECT ") + what + " AS v FROM records WHERE kind = 'favorite' AND deleted = 0 AND lovers_id = ?",
        {couple_.loversId});
    return row ? row->value(QStringLiteral("v")).toVariant().toLongLong() : -1;
  };

  ASSERT_TRUE(keyboard.type(QStringLiteral(" \u3000\n ")));
  KRToast::clearHistory();
  done();
  settle();
  ASSERT_EQ(KRToast::history().size(), 1);
  EXPECT_EQ(KRToast::history().front().kind, KRToast::Kind::Error);
  EXPECT_EQ(KRToast::history().front().text, QStringLiteral("加点描述吧"));
  EXPECT_EQ(requests(QStringLiteral("/favorite/"), QStringLiteral("POST")), 0);

  driver().tap(editor->textView());
  settle();
  ASSERT_TRUE(keyboard.backspace(4));
  ASSERT_TRUE(keyboard.type(QStringLiteral("第一次牵手")));
  standin_->service().injectFault(
      standin::Fault::delay(QStringLiteral("/api/v2/user/%1/favorite/").arg(couple_.maleId), 2.0));
  done();
  // The save has reached the service, which sits on it past the phone's patience.
  ASSERT_TRUE(runUntil([this] { return standin_->service().pendingFaults() == 0; }));
  advance(31);
  ASSERT_TRUE(waitUntil([&] { return kept("COUNT(*)") == 1; }));
  settle();
  EXPECT_EQ(feedNav()->topViewController(), editor);
  EXPECT_EQ(kept("json_extract(body, '$.status')"), 1);

  done();
  ASSERT_TRUE(waitUntil([&] { return feedNav()->topViewController() == memories; }));
  settle();
  EXPECT_EQ(requests(QStringLiteral("/favorite/"), QStringLiteral("POST")), 1);
  EXPECT_EQ(kept("COUNT(*)"), 1);
  EXPECT_EQ(kept("json_extract(body, '$.status')"), 1);
  EXPECT_EQ(shown(*memories).dayList, QStringLiteral("第一次牵手"));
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

// Her deletion comes with no push: the list he opened a card from shows it gone when he comes back to it.
TEST_F(AnniversariesOnTheServiceTest, ThePartnersDeletionShowsWhenTheListIsComeBackTo) {
  const QString day = NSDate_Extension::getDateString(fnd::Date::now());
  ASSERT_TRUE(waitUntil([] { return KRDataSyncManager::shareManager()->state() == 0; }));
  partnerSaves(day, QStringLiteral("一起看雪"));
  const auto memories = openMemories();
  const auto title = std::dynamic_pointer_cast<KRSkinNavigationTitleView>(memories->navigationItem()->titleView());
  const auto& segments = title->segmentControl();
  driver().tapAt(
      segments->convertPointToView({segments->bounds().width() * 0.75, segments->bounds().height() / 2}, nullptr));
  const auto& list = memories->anniversaryViewController();
  ASSERT_TRUE(waitUntil([&] { return list->favoriteDataSource()->favoriteModels().size() == 1; }));
  settle();
  window_->layoutIfNeeded();
  const auto card = list->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0));
  ASSERT_TRUE(card);
  driver().tap(card);
  settle();
  ASSERT_NE(feedNav()->topViewController(), memories);

  const auto row = standin_->database().queryOne(
      "SELECT id FROM records WHERE kind = 'favorite' AND deleted = 0 AND lovers_id = ?", {couple_.loversId});
  ASSERT_TRUE(row);
  const auto tokens = standin_->issueTokens(couple_.femaleId);
  httplib::Client client("127.0.0.1", standin_->service().port());
  const auto reply = client.Delete(QStringLiteral("/api/v2/favorite/%1/?udid=ios_test&access_token=%2")
                                       .arg(row->value(QStringLiteral("id")).toVariant().toLongLong())
                                       .arg(tokens.accessToken)
                                       .toStdString()
                                       .c_str());
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->status, 200);

  const auto& bar = feedNav()->navigationBar();
  const auto back = bar->backButtonView() ? bar->backButtonView() : bar->leftViews().front();
  driver().tap(back);
  ASSERT_TRUE(waitUntil([&] { return feedNav()->topViewController() == memories; }));
  ASSERT_TRUE(waitUntil([&] { return list->favoriteDataSource()->favoriteModels().empty(); }));
  EXPECT_EQ(memories->memoryViewController()->calendarPickerMarkTypeForDate(
                *memories->memoryViewController()->calendarPicker(), fnd::Date::now(), 2),
            0);
}

// She deleted the anniversary whose editor he has open; his 删除纪念日 finds it gone on the service: he is told so,
// not "抽风中..", and it leaves his phone as his own deletion would.
TEST_F(AnniversariesOnTheServiceTest, DeletingWhatThePartnerDeletedFirstSaysSoAndLeavesIt) {
  std::shared_ptr<KRAllMemoryViewController> memories;
  std::shared_ptr<KRMemoryOperationViewController> editor;
  ASSERT_NO_FATAL_FAILURE(openEditorOnHerAnniversaryToday(memories, editor));
  const auto row = standin_->database().queryOne(
      "SELECT id FROM records WHERE kind = 'favorite' AND deleted = 0 AND lovers_id = ?", {couple_.loversId});
  ASSERT_TRUE(row);
  partnerDeletes(row->value(QStringLiteral("id")).toVariant().toLongLong());

  KRToast::clearHistory();
  driver().tap(editor->deleteButton());
  settle();
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  ASSERT_TRUE(waitUntil([&] { return feedNav()->topViewController() == memories; }));
  ASSERT_FALSE(KRToast::history().empty());
  for (const auto& toast : KRToast::history())
    EXPECT_NE(toast.text, QStringLiteral("抽风中..")) << toast.text.toStdString();
  EXPECT_EQ(KRToast::history().back().text, QStringLiteral("Ta 刚刚已删除了这个纪念日"));
  EXPECT_FALSE(KRStoreEngine::shareInstance()->selectOneModel<KRFavorite>(
      KRStoreCatalogue::favoritesOfDate(NSDate_Extension::dateToDateNumber(fnd::Date::now()))));
  EXPECT_EQ(memories->memoryViewController()->calendarPickerMarkTypeForDate(
                *memories->memoryViewController()->calendarPicker(), fnd::Date::now(), 2),
            0);
}

// His editor of today's anniversary was opened before she changed it, deleted it, or added one for the day on her
// phone. His ✓ reads the couple's anniversaries first: nothing of hers is overwritten or made again by itself, he
// is told, and his text stays; his words are written only on a second, explicit save.
TEST_F(AnniversariesOnTheServiceTest, AnEditorLeftOpenNeverWritesOverOrRemakesThePartnersAnniversary) {
  enum class Hers { Changes, Deletes, AddsTheSameDay };
  struct Case {
    const char* name;
    Hers hers;
    QString word;
    QString titleAfter;
  };
  const Case cases[] = {
      {"she changes it", Hers::Changes, QStringLiteral("Ta 刚刚修改过这个纪念日"),
       KRMemoryOperationViewController::kModifyTitle},
      {"she deletes it", Hers::Deletes, QStringLiteral("Ta 刚刚删除了这个纪念日"),
       KRMemoryOperationViewController::kAddTitle},
      {"both add the same day", Hers::AddsTheSameDay, QStringLiteral("Ta 刚刚也为这一天添加了纪念日"),
       KRMemoryOperationViewController::kModifyTitle},
  };
  const QString day = NSDate_Extension::getDateString(fnd::Date::now());
  const QString hisPosts = QStringLiteral("/api/v2/user/%1/favorite/").arg(couple_.maleId);
  const auto live = [this] {
    return standin_->database().query(
        "SELECT json_extract(body, '$.description') AS d, json_extract(body, '$.owner_user_id') AS o FROM records "
        "WHERE kind = 'favorite' AND deleted = 0 AND lovers_id = ?",
        {couple_.loversId});
  };
  const auto liveId = [this] {
    const auto row = standin_->database().queryOne(
        "SELECT id FROM records WHERE kind = 'favorite' AND deleted = 0 AND lovers_id = ?", {couple_.loversId});
    return row ? row->value(QStringLiteral("id")).toVariant().toLongLong() : 0;
  };
  const auto alertShown = [] {
    const auto alerts = ui::AlertView::visibleAlerts();
    return alerts.empty() ? QString() : alerts.back()->message();
  };
  const auto done = [&] { driver().tap(feedNav()->navigationBar()->rightViews().front()); };
  korrintest::KeyboardDriver keyboard(window_);
  ASSERT_TRUE(waitUntil([] { return KRDataSyncManager::shareManager()->state() == 0; }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)standin_->database().change("UPDATE records SET deleted = 1 WHERE kind = 'favorite' AND lovers_id = ?",
                                      {couple_.loversId});
    if (c.hers != Hers::AddsTheSameDay) partnerSaves(day, QStringLiteral("一起看雪"));
    const auto memories = openMemories();
    const auto editor = openDaysEditor(memories);
    ASSERT_TRUE(editor);
    driver().tap(editor->textView());
    settle();
    ASSERT_TRUE(keyboard.type(QStringLiteral("第一次牵手")));
    const QString his = editor->textView()->text();
    switch (c.hers) {
      case Hers::Changes:
        partnerSaves(day, QStringLiteral("第一次一起看雪"));
        break;
      case Hers::Deletes:
        partnerDeletes(liveId());
        break;
      case Hers::AddsTheSameDay:
        partnerSaves(day, QStringLiteral("她的纪念日"));
        break;
    }
    const auto theirs = live();
    const int posts = requests(hisPosts, QStringLiteral("POST"));

    done();
    ASSERT_TRUE(waitUntil([&] { return !alertShown().isEmpty(); }));
    EXPECT_TRUE(alertShown().startsWith(c.word)) << alertShown().toStdString();
    EXPECT_EQ(requests(hisPosts, QStringLiteral("POST")), posts);
    EXPECT_EQ(live(), theirs);
    EXPECT_EQ(feedNav()->topViewController(), editor);
    EXPECT_EQ(editor->textView()->text(), his);
    EXPECT_EQ(editor->title(), c.titleAfter);
    if (c.hers != Hers::Deletes) {
      EXPECT_TRUE(alertShown().contains(theirs.front().value(QStringLiteral("d")).toString()));
      // Not yet: her words stay until he saves again.
      ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("再想想")));
    } else {
      ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("好的")));
    }
    settle();
    EXPECT_EQ(requests(hisPosts, QStringLiteral("POST")), posts);
    EXPECT_EQ(live(), theirs);

    // His second save, made knowing hers: his words, on her record or (hers deleted) as his own new one.
    done();
    ASSERT_TRUE(waitUntil([&] { return feedNav()->topViewController() == memories; }));
    EXPECT_EQ(requests(hisPosts, QStringLiteral("POST")), posts + 1);
    const auto now = live();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now.front().value(QStringLiteral("d")).toString(), his);
    EXPECT_EQ(now.front().value(QStringLiteral("o")).toVariant().toLongLong(),
              c.hers == Hers::Deletes ? couple_.maleId : couple_.femaleId);
    leave();
  }
}

// She and he changed her anniversary of today at once, she first, each in an editor opened on the same version.
// His ✓ names each part she changed, with its new value, and asks about his own; 仍然保存 writes his change over her
// version: a part he left alone keeps hers, one they both changed is his.
TEST_F(AnniversariesOnTheServiceTest, SavingOverThePartnersChangeNamesHerPartsAndKeepsThoseLeftAlone) {
  struct Case {
    const char* name;
    // Hers, over "一起看雪" repeated yearly.
    QString herText;
    QString herKind;
    // His: "了" added to the description; the 重复 wheel turned a row up, to 每月重复.
    bool hisText;
    bool hisKind;
    // The question's lines of her changes, and its last line.
    QStringList lines;
    QString asked;
    QString keptText;
    int keptKind;
  };
  const QString weekly = QStringLiteral("重复：每周重复");
  const QString herWords = QStringLiteral("描述：“第一次一起看雪”");
  const Case cases[] = {
      {"she changes 重复, he the description", QStringLiteral("一起看雪"), QStringLiteral("50"), true, false,
       {weekly}, QStringLiteral("仍要保存你修改的描述吗？"), QStringLiteral("一起看雪了"), 50},
      {"she changes the description, he 重复", QStringLiteral("第一次一起看雪"), QStringLiteral("53"), false, true,
       {herWords}, QStringLiteral("仍要保存你修改的重复吗？"), QStringLiteral("第一次一起看雪"), 51},
      {"both change the description", QStringLiteral("第一次一起看雪"), QStringLiteral("53"), true, false,
       {herWords}, QStringLiteral("仍要保存你修改的描述吗？"), QStringLiteral("一起看雪了"), 53},
      {"she changes both, he both", QStringLiteral("第一次一起看雪"), QStringLiteral("50"), true, true,
       {herWords, weekly}, QStringLiteral("仍要保存你修改的描述和重复吗？"), QStringLiteral("一起看雪了"), 51},
  };
  const QString day = NSDate_Extension::getDateString(fnd::Date::now());
  const auto stored = [this] {
    const auto row = standin_->database().queryOne(
        "SELECT json_extract(body, '$.description') AS d, json_extract(body, '$.type') AS t FROM records "
        "WHERE kind = 'favorite' AND deleted = 0 AND lovers_id = ?",
        {couple_.loversId});
    return row ? std::make_pair(row->value(QStringLiteral("d")).toString(),
                                static_cast<int>(row->value(QStringLiteral("t")).toVariant().toLongLong()))
               : std::make_pair(QString(), 0);
  };
  const auto alertShown = [] {
    const auto alerts = ui::AlertView::visibleAlerts();
    return alerts.empty() ? QString() : alerts.back()->message();
  };
  korrintest::KeyboardDriver keyboard(window_);
  ASSERT_TRUE(waitUntil([] { return KRDataSyncManager::shareManager()->state() == 0; }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)standin_->database().change("UPDATE records SET deleted = 1 WHERE kind = 'favorite' AND lovers_id = ?",
                                      {couple_.loversId});
    partnerSaves(day, QStringLiteral("一起看雪"));
    const auto memories = openMemories();
    const auto editor = openDaysEditor(memories);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->title(), KRMemoryOperationViewController::kModifyTitle);
    if (c.hisText) {
      driver().tap(editor->textView());
      settle();
      ASSERT_TRUE(keyboard.type(QStringLiteral("了")));
    }
    if (c.hisKind) {
      driver().tap(editor->alertTextLabel());
      settle();
      const auto& wheel = editor->pickerView();
      ASSERT_TRUE(wheel->window());
      const ui::Rect band = wheel->rectForComponent(0);
      driver().tapAt(wheel->convertPointToView(
          {band.center().x, band.center().y - wheel->rowSizeForComponentHeight(0)}, nullptr));
      settle();
      ASSERT_EQ(editor->alertTextLabel()->text(), QStringLiteral("每月重复"));
    }
    partnerSaves(day, c.herText, c.herKind);

    driver().tap(feedNav()->navigationBar()->rightViews().front());
    ASSERT_TRUE(waitUntil([&] { return !alertShown().isEmpty(); }));
    const QStringList asked = alertShown().split(QLatin1Char('\n'));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Ta 刚刚修改过这个纪念日：")} + c.lines + QStringList{c.asked});
    // Nothing is written before he answers; the editor shows her parts where he left his alone.
    EXPECT_EQ(stored(), std::make_pair(c.herText, c.herKind.toInt()));
    EXPECT_EQ(editor->textView()->text(), c.hisText ? QStringLiteral("一起看雪了") : c.herText);
    EXPECT_EQ(editor->alertTextLabel()->text(),
              KRMemoryOperationViewController::typeName(c.hisKind ? 51 : c.herKind.toInt()));
    ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("仍然保存")));
    ASSERT_TRUE(waitUntil([&] { return feedNav()->topViewController() == memories; }));
    EXPECT_EQ(stored(), std::make_pair(c.keptText, c.keptKind));
    leave();
  }
}

// Birthdays that began while the phone was off (the run's first load was the day before) are greeted by the feed's
// first load after the restart, and the notification centre lists the greetings.
TEST_F(AnniversariesOnTheServiceTest, TheFeedsFirstLoadOnABirthdayWritesItsGreetings) {
  const QString born = QStringLiteral("1996-%1").arg(NSDate_Extension::getDateString(fnd::Date::now()).mid(5));
  const auto info = KRUserInfo::shareInfo();
  info->me()->setBirthday(born);
  info->other()->setBirthday(born);
  info->other()->setNickname(QStringLiteral("小暖"));
  const auto greeting = [](int messageId) {
    const auto row = engine()->selectOneModel<KRMessage>(
        KRStoreCatalogue::messageOfTypeWithMessageId(KRMessageTypeBirthday, QJsonValue(messageId)));
    return row ? row->content().toString() : QString();
  };
  EXPECT_EQ(greeting(2), QString());

  // A new run of the feed.
  const auto feed = std::make_shared<KRFeedViewController>();
  (void)feed->view();
  ASSERT_TRUE(waitUntil([&] { return !greeting(2).isEmpty(); }));
  EXPECT_EQ(greeting(2), QStringLiteral("云笺集祝你生日快乐！"));
  EXPECT_EQ(greeting(0), QStringLiteral("今天是小暖的生日，赶快庆祝一下吧！"));

  const auto centre = std::make_shared<KRMessageCenterViewController>();
  feedNav()->pushViewController(centre, false);
  settle();
  QStringList listed;
  for (const auto& m : centre->messages()) listed << m->content().toString();
  listed.sort();
  EXPECT_EQ(listed, (QStringList{QStringLiteral("云笺集祝你生日快乐！"),
                                 QStringLiteral("今天是小暖的生日，赶快庆祝一下吧！")}));
}

// Her anniversary changed on his phone: the feed's card credits him and says the description was changed.
TEST_F(AnniversariesOnTheServiceTest, AnAnniversaryEditedOnThisPhoneShowsInTheFeedAsAnEditAndStaysWithWhoAddedIt) {
  std::shared_ptr<KRAllMemoryViewController> memories;
  std::shared_ptr<KRMemoryOperationViewController> editor;
  ASSERT_NO_FATAL_FAILURE(openEditorOnHerAnniversaryToday(memories, editor));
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
  // His edit leaves the anniversary with her, who added it.
  EXPECT_EQ(fnd::integerValueOf(cell->favorite()->owner_user_id()), couple_.femaleId);
  EXPECT_EQ(cell->favorite()->gender(), 2);
}

}  // namespace
