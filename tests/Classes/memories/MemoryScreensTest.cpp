#include "tests/Classes/memories/MemoryFixture.h"
#include "tests/support/KeyboardDriver.h"

#include "Classes/memories/KRBirthdayViewController.h"
#include "Classes/memories/KRFavorityDetailViewController.h"
#include "Classes/memories/KRMemoryOperationViewController.h"
#include "Classes/memories/KRMemorySearchViewController.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Gestures/TouchDelivery.h"
#include "Platform/UI/Gestures/WheelTarget.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Views/FrameDamage.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class MemoryScreensTest : public MemoryFixture {
 protected:
  void TearDown() override {
    window()->setRootViewController(nullptr);
    MemoryFixture::TearDown();
  }
  void mount(const ui::ViewController::Ptr& screen) {
    window()->setRootViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(screen));
    advance(1);
    window()->layoutIfNeeded();
  }
};

TEST_F(MemoryScreensTest, ASavedAnniversaryReplacesTheDaysOldOneAndTellsTheScreens) {
  const int day = 20000;
  store(favorite(3, dateText(day), 20, "旧的"));
  std::vector<std::pair<QString, int>> heard;
  auto& center = fnd::NotificationCenter::defaultCenter();
  std::vector<fnd::NotificationCenter::ObserverId> ids;
  for (const QString& name : {kKRRefreshFeedNotification, kKRRefreshMemoryNotification,
                              kKRRefreshFavoriteDetailNotification, kKRRefreshAnniversaryNotification}) {
    ids.push_back(center.addObserver(name, [&heard](const fnd::Notification& n) {
      heard.emplace_back(n.name(), NSNotification_KRNotification::operation(n).value_or(0));
    }));
  }
  auto editor = std::make_shared<KRMemoryOperationViewController>();
  editor->operationSuccess(favorite(4, dateText(day), 53, "新的"));
  for (const auto id : ids) center.removeObserver(id);
  const auto rows = openEngine()->selectModel<KRFavorite>(KRStoreCatalogue::favoritesOfDate(day));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front()->desc().toString(), QStringLiteral("新的"));
  const std::vector<std::pair<QString, int>> expected{{kKRRefreshFeedNotification, 1},
                                                      {kKRRefreshMemoryNotification, 1},
                                                      {kKRRefreshFavoriteDetailNotification, 4},
                                                      {kKRRefreshAnniversaryNotification, 4}};
  EXPECT_EQ(heard, expected);
}

TEST_F(MemoryScreensTest, TheEditorOpensOnADaysAnniversaryWithItsDateLocked) {
  const int today = NSDate_Extension::dateToDateNumber(fnd::Date(korrintest::kFixedNow));
  store(favorite(3, dateText(today), 51, QString(64, QLatin1Char('x'))));
  auto editor = std::make_shared<KRMemoryOperationViewController>();
  editor->setSelectedDate(NSDate_Extension::dateFromNumber(today));
  mount(editor);
  EXPECT_EQ(editor->title(), KRMemoryOperationViewController::kModifyTitle);
  EXPECT_FALSE(editor->deleteButton()->isHidden());
  EXPECT_EQ(editor->alertTextLabel()->text(), QStringLiteral("每月重复"));
  // A stored text over the limit shows no negative remainder.
  EXPECT_EQ(editor->textCountLabel()->text(), QStringLiteral("0"));
  EXPECT_FALSE(editor->dateLabel()->isUserInteractionEnabled());
  EXPECT_TRUE(editor->accessView2()->isHidden());
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

// The day wheel asks about a day's anniversary only once it rests on that day: turning past one asks nothing, and
// the date row always names the day the wheel rests on.
TEST_F(MemoryScreensTest, TheDateWheelAsksAboutADaysAnniversaryOnlyWhereItComesToRest) {
  const int today = NSDate_Extension::dateToDateNumber(fnd::Date(korrintest::kFixedNow));
  store(favorite(7, dateText(today + 2), 53, QStringLiteral("在一起")));
  auto editor = std::make_shared<KRMemoryOperationViewController>();
  mount(editor);
  ASSERT_EQ(editor->title(), KRMemoryOperationViewController::kAddTitle);
  driver().tap(editor->dateLabel());
  advance(1);
  window()->layoutIfNeeded();
  const auto& wheels = editor->datePicker()->pickerView();
  ASSERT_TRUE(wheels->window());
  const ui::Rect dayWheel = wheels->rectForComponent(2);
  const ui::Point onDay = wheels->convertPointToView(dayWheel.center(), nullptr);
  const auto rowText = [](int day) {
    return fnd::DateFormatter(QStringLiteral("yyyy.MM.dd")).stringFromDate(NSDate_Extension::dateFromNumber(day));
  };
  const auto shownDay = [&] { return NSDate_Extension::dateToDateNumber(editor->datePicker()->date()); };
  auto& input = ui::TouchDelivery::forWindow(window());

  // The mouse wheel turns a day a notch, each notch within the last one's glide: over the anniversary and on.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(input.scrollWheel(onDay, {0, ui::WheelTarget::kNotch}));
    advance(0.1);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "notch " << i;
  }
  advance(1);
  ASSERT_EQ(shownDay(), today + 3);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  EXPECT_EQ(editor->dateLabel()->text(), rowText(today + 3));

  // A flick from there runs on past the day and asks nothing while it glides.
  driver().pan(onDay, {onDay.x, onDay.y + 120}, 0.08, 4);
  EXPECT_NE(editor->datePicker()->pickerView()->wheelShift(2), 0.0);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  EXPECT_EQ(editor->dateLabel()->text(), rowText(today + 3));
  advance(2);
  ASSERT_LT(shownDay(), today + 2);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  EXPECT_EQ(editor->dateLabel()->text(), rowText(shownDay()));

  // Brought to rest on the anniversary's day, the wheel asks, and looking at it moves the date row there.
  const int from = shownDay();
  for (int i = 0; i < today + 2 - from; ++i) {
    ASSERT_TRUE(input.scrollWheel(onDay, {0, ui::WheelTarget::kNotch}));
    advance(0.05);
  }
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  advance(1);
  ASSERT_EQ(shownDay(), today + 2);
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
  EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(),
            QStringLiteral("\"在一起\"\n这一天已经是纪念日了,是否修改这一天的描述?"));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("瞧一瞧")));
  advance(1);
  EXPECT_EQ(editor->title(), KRMemoryOperationViewController::kModifyTitle);
  EXPECT_EQ(editor->dateLabel()->text(), rowText(today + 2));
  EXPECT_EQ(editor->textView()->text(), QStringLiteral("在一起"));
}

// Back from the editor, its keyboard (or the date wheel in its place) goes down while the screen slides off: the
// band it held shows the list underneath more and more, all of it before the slide ends, never in one jump at the
// end. Each frame drawn in part equals the same frame drawn whole.
TEST_F(MemoryScreensTest, TheEditorsKeyboardAndDateWheelGoDownAsItSlidesOff) {
  for (const bool wheel : {false, true}) {
    SCOPED_TRACE(wheel ? "the date wheel" : "the keyboard");
    auto under = std::make_shared<ui::ViewController>();
    (void)under->view();
    under->view()->setBackgroundColor(ui::Color::red());
    mount(under);
    const auto nav = std::static_pointer_cast<ui::NavigationController>(window()->rootViewController());
    auto editor = std::make_shared<KRMemoryOperationViewController>();
    nav->pushViewController(editor, true);
    advance(1);
    window()->layoutIfNeeded();
    ASSERT_TRUE(editor->textView()->isFirstResponder());
    if (wheel) {
      driver().tap(editor->dateLabel());
      advance(1);
      ASSERT_EQ(ui::Keyboard::shared().keyboardView(), editor->datePicker());
    }
    const ui::Rect band = ui::Keyboard::shared().frame();
    ASSERT_FALSE(band.isEmpty());
    (void)driver().screenshot();

    const bool checking = ui::FrameDamage::checking();
    ui::FrameDamage::setChecking(true);
    ui::FrameDamage::resetCheck();
    const auto& bar = nav->navigationBar();
    const ui::View::Ptr back = bar->leftViews().empty() ? bar->backButtonView() : bar->leftViews().front();
    ASSERT_TRUE(back);
    driver().tap(back);
    // The share of a column near the left edge of the band that shows the list, frame by frame.
    std::vector<double> shown;
    for (double t = 0; t < ui::NavigationController::kTransitionDuration + 0.3; t += 1.0 / 60) {
      const QImage frame = driver().screenshot();
      const double scale = frame.width() / window()->bounds().width();
      const int x = int(6 * scale);
      int red = 0;
      int all = 0;
      for (int y = int(std::ceil(band.minY() * scale)); y < int(band.maxY() * scale); ++y, ++all) {
        const QColor c = frame.pixelColor(x, y);
        red += c.red() > 220 && c.green() < 40 && c.blue() < 40 ? 1 : 0;
      }
      shown.push_back(double(red) / all);
      advance(1.0 / 60);
    }
    EXPECT_EQ(ui::FrameDamage::firstMismatch().toStdString(), "");
    ui::FrameDamage::setChecking(checking);
    ui::FrameDamage::resetCheck();
    EXPECT_EQ(nav->topViewController(), under);
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());

    const auto frames = std::size_t(ui::NavigationController::kTransitionDuration * 60);
    ASSERT_GT(shown.size(), frames);
    EXPECT_LT(shown[1], 1.0) << "gone in one frame";
    EXPECT_EQ(shown[frames - 1], 1.0) << "still over the list as the slide ends";
    const auto between = std::count_if(shown.begin(), shown.end(), [](double s) { return s > 0.05 && s < 0.95; });
    EXPECT_GE(between, 5) << "it moves";
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    window()->setRootViewController(nullptr);
    advance(1);
  }
}

// While the date wheel or the kind wheel takes the description's input, its caret is not drawn; a tap on the text
// brings the keyboard back and, half a second later, the blinking caret.
TEST_F(MemoryScreensTest, TheDescriptionsCaretHidesWhileAWheelTakesItsInput) {
  auto editor = std::make_shared<KRMemoryOperationViewController>();
  mount(editor);
  const auto& text = editor->textView();
  ASSERT_TRUE(text->isFirstResponder());
  // Blue caret pixels seen in two seconds of frames.
  const auto caretSeen = [&] {
    const ui::Rect at = text->convertRectToView(text->caretRect(), nullptr).insetBy(-2, -2);
    int blue = 0;
    for (int i = 0; i < 120; ++i) {
      const QImage frame = driver().screenshot();
      const double scale = frame.width() / window()->bounds().width();
      for (int y = int(at.minY() * scale); y < int(at.maxY() * scale); ++y) {
        for (int x = int(at.minX() * scale); x < int(at.maxX() * scale); ++x) {
          const QColor c = frame.pixelColor(x, y);
          blue += c.blue() > 200 && c.red() < 60 && c.green() > 90 && c.green() < 150 ? 1 : 0;
        }
      }
      advance(1.0 / 60);
    }
    return blue;
  };
  ASSERT_GT(caretSeen(), 0) << "the caret blinks over the keyboard";
  for (const auto& wheel : {editor->dateLabel(), editor->alertTextLabel()}) {
    driver().tap(wheel);
    advance(0.3);
    ASSERT_TRUE(text->isFirstResponder());
    ASSERT_NE(ui::Keyboard::shared().keyboardView(), nullptr);
    EXPECT_EQ(caretSeen(), 0) << "drawn under the wheel";
    driver().tap(text);
    advance(0.6);
    EXPECT_GT(caretSeen(), 0) << "back with the keyboard";
  }
}

TEST_F(MemoryScreensTest, SearchShowsPagesNoResultAndNothingForAnEmptyText) {
  for (int i = 1; i <= 12; ++i) store(note(i, dayStart(20000) + i, QStringLiteral("看海 %1").arg(i)));
  store(note(50, dayStart(20000) + 50, "it's 100% a_b"));
  auto search = std::make_shared<KRMemorySearchViewController>();
  mount(search);
  EXPECT_EQ(search->searchBar()->tintColor(), ui::Color::blue());
  auto& table = *search->tableView();
  const auto type = [&](const QString& text) {
    search->searchBar()->setText(text);
    search->textDidChange(*search->searchBar(), text);
    advance(0.1);
  };
  type(QStringLiteral("看海"));
  EXPECT_EQ(table.numberOfRowsInSection(0), 10);
  EXPECT_FALSE(search->reachToBottom());
  search->loadMoreData();
  EXPECT_EQ(table.numberOfRowsInSection(0), 12);
  EXPECT_TRUE(search->reachToBottom());
  type(QStringLiteral("100%"));
  EXPECT_EQ(search->resultArray().size(), 1u);
  type(QStringLiteral("a%b"));
  EXPECT_TRUE(search->resultArray().empty());
  EXPECT_EQ(table.numberOfRowsInSection(0), 1);  // "无结果"
  type(QString());
  EXPECT_EQ(table.numberOfRowsInSection(0), 0);
}

// Return only closes the keyboard: the text and its results stay, and a tap on the box takes the keyboard again.
TEST_F(MemoryScreensTest, ReturnInSearchClosesTheKeyboardAndKeepsTheResults) {
  for (int i = 1; i <= 3; ++i) store(note(i, dayStart(20000) + i, QStringLiteral("see the sea %1").arg(i)));
  auto search = std::make_shared<KRMemorySearchViewController>();
  mount(search);
  const auto& bar = search->searchBar();
  ASSERT_TRUE(bar->isFirstResponder());
  korrintest::KeyboardDriver keyboard(window());
  ASSERT_TRUE(keyboard.type(QStringLiteral("sea")));
  ASSERT_EQ(search->tableView()->numberOfRowsInSection(0), 3);
  ASSERT_TRUE(keyboard.pressReturn());
  advance(0.5);
  EXPECT_FALSE(bar->isFirstResponder());
  EXPECT_EQ(bar->text(), QStringLiteral("sea"));
  EXPECT_EQ(search->tableView()->numberOfRowsInSection(0), 3);
  driver().tap(bar->searchField());
  advance(0.5);
  EXPECT_TRUE(bar->isFirstResponder());
}

// The hint has its white shadow, the read-only field a clear button while editing and the confirm a bold title.
TEST_F(MemoryScreensTest, TheBirthdayEditorsHintFieldAndConfirm) {
  auto editor = KRBirthdayViewController::initWithMeOrOther(false);
  mount(editor);
  const std::function<ui::View::Ptr(const ui::View::Ptr&, const std::function<bool(const ui::View::Ptr&)>&)> find =
      [&](const ui::View::Ptr& root, const std::function<bool(const ui::View::Ptr&)>& is) -> ui::View::Ptr {
    if (is(root)) return root;
    for (const auto& sub : root->subviews()) {
      if (auto found = find(sub, is)) return found;
    }
    return nullptr;
  };
  const auto hint = std::dynamic_pointer_cast<ui::Label>(find(editor->view(), [](const ui::View::Ptr& v) {
    const auto l = std::dynamic_pointer_cast<ui::Label>(v);
    return l && l->text().startsWith(QStringLiteral("设置了对方生日"));
  }));
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->shadowColor(), std::optional<ui::Color>(ui::Color::white()));
  EXPECT_EQ(hint->shadowOffset(), ui::Size(0, 1));
  EXPECT_EQ(hint->backgroundColor(), ui::Color::clear());
  const auto confirm = std::dynamic_pointer_cast<ui::Button>(find(editor->view(), [](const ui::View::Ptr& v) {
    const auto b = std::dynamic_pointer_cast<ui::Button>(v);
    return b && b->titleForState(ui::ControlStateNormal) == QStringLiteral("确认");
  }));
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->titleLabel()->font(), ui::Font::boldSystemFontOfSize(20));
  EXPECT_EQ(confirm->tintColor(), ui::Color::white());
  const auto& field = editor->lovedateField();
  EXPECT_EQ(field->clearButtonMode(), ui::TextFieldViewMode::WhileEditing);
  EXPECT_EQ(field->font(), ui::Font::systemFontOfSize(17));
  EXPECT_EQ(field->backgroundColor(), ui::Color::clear());
  EXPECT_FALSE(field->isEnabled());
}

TEST_F(MemoryScreensTest, PullingTheAnniversaryDayReadsItAgain) {
  const int day = 20000;
  store(favorite(3, dateText(day), 53, "在一起"));
  store(note(1, dayStart(day) + 100, "第一条"));
  auto detail = std::make_shared<KRFavorityDetailViewController>(NSDate_Extension::dateFromNumber(day));
  mount(detail);
  const auto& source = *detail->tableView()->oneDayDataSource();
  ASSERT_TRUE(runUntil([&] { return source.oneDayMemory().content.size() == 1; }));
  const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*detail->tableView());
  ASSERT_TRUE(pull);
  ASSERT_TRUE(runUntil([&] { return !pull->isRefreshing(); }));

  // Written behind the screen's back (no notice): only the pull shows it.
  store(note(2, dayStart(day) + 200, "第二条"));
  driver().pan({187, 200}, {187, 480}, 0.6, 20);
  ASSERT_TRUE(waitUntil([&] { return source.oneDayMemory().content.size() == 2 && !pull->isRefreshing(); }));
  EXPECT_EQ(source.oneDayMemory().content.front().id, 2);
  EXPECT_EQ(detail->tableView()->numberOfRowsInSection(0), 3);
}

}  // namespace
