#include "tests/Libraries/calendar-picker/CalendarFixture.h"

#include "Libraries/calendar-picker/KRCalendarPickerDefaultDaysProvider.h"
#include "Libraries/calendar-picker/KRCalendarPickerDefaultStyleProvider.h"
#include "Libraries/calendar-picker/KRCalendarPickerDefaultWeekdaysProvider.h"
#include "Libraries/calendar-picker/KRCalendarViewPool.h"
#include "Libraries/calendar-picker/UIMyButton.h"

#include "tests/support/UIDriver.h"

#include <memory>

using namespace caltest;

namespace {

class CalendarProvidersTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    installSkin();
  }
  void TearDown() override {
    KRCalendarSkin::setProviders({}, {});
    UITestCase::TearDown();
  }

  // Both providers on one owner in the locale's calendar.
  void use(const char* locale) {
    cal = calendarOf(locale);
    days->setCalendar(cal);
    days->setDateOwner(owner);
    week->setCalendar(cal);
    week->setDateOwner(owner);
  }
  [[nodiscard]] QString cell(const KRCalendarPickerDateProviderProtocol& p, int i, int j) const {
    return text(cal, p.dateForRowAndColumn(i, j));
  }

  fnd::Calendar cal = fnd::Calendar::current();
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
  std::shared_ptr<KRCalendarPickerDefaultDaysProvider> days = std::make_shared<KRCalendarPickerDefaultDaysProvider>();
  std::shared_ptr<KRCalendarPickerDefaultWeekdaysProvider> week =
      std::make_shared<KRCalendarPickerDefaultWeekdaysProvider>();
};

TEST_F(CalendarProvidersTest, MonthGridStartsOnTheLocalesFirstWeekday) {
  struct Case {
    const char* locale;
    int firstWeekday;
    int y, m, d;
    int rows;
    QString first, last;
    QString column0, column6;
  };
  const std::vector<Case> cases = {
      // 1 June 2014 is a Sunday: no leading days.
      {"en_US", 1, 2014, 6, 15, 5, "2014-06-01 10:30:00", "2014-07-05 10:30:00", "Sun", "Sat"},
      // 1 August 2014 is a Friday: four leading days; 31 August closes row 4.
      {"en_GB", 2, 2014, 8, 31, 5, "2014-07-28 10:30:00", "2014-08-31 10:30:00", "Mon", "Sun"},
      // 1 May 2015 is a Friday: six leading days, never a negative remainder.
      {"ar_EG", 7, 2015, 5, 31, 6, "2015-04-25 10:30:00", "2015-06-05 10:30:00", "", ""},
      // Leap February: 2016 has 29 days over five rows, 2015 fits exactly four.
      {"en_US", 1, 2016, 2, 29, 5, "2016-01-31 10:30:00", "2016-03-05 10:30:00", "Sun", "Sat"},
      {"en_US", 1, 2015, 2, 10, 4, "2015-02-01 10:30:00", "2015-02-28 10:30:00", "Sun", "Sat"},
      // Across the year's end.
      {"en_GB", 2, 2014, 12, 31, 5, "2014-12-01 10:30:00", "2015-01-04 10:30:00", "Mon", "Sun"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2-%3").arg(c.locale).arg(c.y).arg(c.m).toStdString());
    use(c.locale);
    ASSERT_EQ(cal.firstWeekday(), c.firstWeekday);
    owner->highlighted = at(cal, c.y, c.m, c.d, 10, 30);
    EXPECT_EQ(days->rowsCount(), c.rows);
    EXPECT_EQ(cell(*days, 0, 0), c.first);
    EXPECT_EQ(cell(*days, c.rows - 1, 6), c.last);
    if (!c.column0.isEmpty()) {
      EXPECT_EQ(days->columnName(0), c.column0);
      EXPECT_EQ(days->columnName(6), c.column6);
    }
  }
  // The highlighted 31 August lies in the last cell of row 4 in a Monday-first grid.
  use("en_GB");
  owner->highlighted = at(cal, 2014, 8, 31, 10, 30);
  EXPECT_EQ(cell(*days, 4, 6), "2014-08-31 10:30:00");
  EXPECT_EQ(days->weekOfMonth(), 5);
  // West of UTC and across the start of daylight time the cells stay on their local dates and wall time.
  fnd::TimeZone::setCurrent(QStringLiteral("America/Los_Angeles"));
  use("en_US");
  owner->highlighted = at(cal, 2014, 3, 15, 23, 30);
  EXPECT_EQ(cell(*days, 0, 0), "2014-02-23 23:30:00");
  EXPECT_EQ(cell(*days, 2, 0), "2014-03-09 23:30:00");
  EXPECT_EQ(days->labelForRowAndColumn(2, 0), "9");
  EXPECT_EQ(text(cal, *days->mainDateBegin()), "2014-03-01 00:00:00");
  // Sunday-first zh_CN names its columns 周日 ... 周六.
  use("zh_CN");
  EXPECT_EQ(days->columnName((8 - cal.firstWeekday()) % 7), "周日");
}

TEST_F(CalendarProvidersTest, PeriodsTitlesAndMovesOfBothProviders) {
  use("en_US");
  owner->highlighted = at(cal, 2014, 6, 15, 10, 30);
  EXPECT_EQ(text(cal, *days->mainDateBegin()), "2014-06-01 00:00:00");
  EXPECT_EQ(text(cal, *days->mainDateEnd()), "2014-06-30 10:30:00");
  EXPECT_EQ(days->titleText(), "2014.06");

  // Month moves cross the year and pin the day to the shorter month.
  struct Move {
    int y, m, d;
    QString prev, next;
  };
  for (const Move& mv : {Move{2015, 1, 31, "2014-12-31 10:30:00", "2015-02-28 10:30:00"},
                         Move{2014, 12, 15, "2014-11-15 10:30:00", "2015-01-15 10:30:00"},
                         Move{2016, 1, 31, "2015-12-31 10:30:00", "2016-02-29 10:30:00"}}) {
    owner->highlighted = at(cal, mv.y, mv.m, mv.d, 10, 30);
    EXPECT_EQ(text(cal, days->dateForPrevAnimation()), mv.prev);
    EXPECT_EQ(text(cal, days->dateForNextAnimation()), mv.next);
  }

  // The week of Wednesday 18 June 2014 at 10:00.
  struct WeekCase {
    const char* locale;
    QString first, last, begin, end;
  };
  for (const WeekCase& c : {WeekCase{"en_US", "2014-06-15 10:00:00", "2014-06-21 10:00:00", "2014-06-15 00:00:00",
                                     "2014-06-21 23:59:59"},
                            // The period follows the row in a Monday-first locale.
                            WeekCase{"en_GB", "2014-06-16 10:00:00", "2014-06-22 10:00:00", "2014-06-16 00:00:00",
                                     "2014-06-22 23:59:59"}}) {
    SCOPED_TRACE(c.locale);
    use(c.locale);
    owner->highlighted = at(cal, 2014, 6, 18, 10, 0);
    EXPECT_EQ(week->rowsCount(), 1);
    EXPECT_EQ(cell(*week, 0, 0), c.first);
    EXPECT_EQ(cell(*week, 0, 6), c.last);
    EXPECT_EQ(text(cal, *week->mainDateBegin()), c.begin);
    EXPECT_EQ(text(cal, *week->mainDateEnd()), c.end);
    EXPECT_EQ(week->titleText(), "2014.06");
  }
  use("en_US");
  owner->highlighted = at(cal, 2014, 12, 30, 10, 0);
  EXPECT_EQ(text(cal, week->dateForNextAnimation()), "2015-01-06 10:00:00");
  EXPECT_EQ(text(cal, week->dateForPrevAnimation()), "2014-12-23 10:00:00");

  // Zoom codes: week w of the month gives 100 − w out of the row and 100 + w into it.
  for (const auto& [d, code] : std::vector<std::pair<int, int>>{{1, 99}, {30, 94}}) {
    owner->highlighted = at(cal, 2014, 3, d, 10, 0);  // 1 March 2014 is a Saturday: March spans six rows
    EXPECT_EQ(week->animationForZoomOutToProvider(days.get()), code) << d;
    EXPECT_EQ(days->animationForZoomInToProvider(week.get()), 200 - code) << d;
  }
  EXPECT_EQ(days->animationForZoomInToProvider(nullptr), 0);
}

TEST_F(CalendarProvidersTest, ControlStatesOfDays) {
  use("en_US");
  owner->highlighted = at(cal, 2014, 6, 15, 10, 30);
  owner->selected = at(cal, 2014, 6, 20, 8, 0);
  const std::vector<std::pair<fnd::Date, unsigned>> cases = {
      {at(cal, 2014, 5, 31), 2},       // another month
      {at(cal, 2014, 6, 15, 23), 1},   // the highlighted day
      {at(cal, 2014, 6, 20), 4},       // today
      {at(cal, 2014, 6, 3), 0},        // an ordinary day
      {at(cal, 2013, 6, 15), 1},       // H's month and day in another year
  };
  for (const auto& [date, state] : cases) EXPECT_EQ(days->controlStateForDate(date), state) << text(cal, date).toStdString();
  owner->selected = owner->highlighted;
  EXPECT_EQ(week->controlStateForDate(at(cal, 2014, 6, 15)), 5u);
  EXPECT_EQ(days->labelForDate(at(cal, 2014, 6, 5)), "5");
}

TEST_F(CalendarProvidersTest, PoolHandsOutFreeViewsFromWhereItLastFoundOne) {
  KRCalendarViewPool pool;
  int made = 0;
  const auto make = [&] {
    ++made;
    return std::make_shared<ui::View>();
  };
  std::vector<ui::View::Ptr> views;
  for (int i = 0; i < 3; ++i) views.push_back(pool.giveExistingOrCreateNewWith(make));
  // The same free view comes back while nothing holds it.
  EXPECT_EQ(made, 1);
  pool.setBeginIndex(2);
  auto parent = std::make_shared<ui::View>();
  auto first = pool.giveExistingOrCreateNewWith(make);
  parent->addSubview(first);
  // All in superviews: the pool grows, and the start of the search stays.
  const auto grown = pool.giveExistingOrCreateNewWith(make);
  EXPECT_EQ(made, 2);
  EXPECT_NE(grown, first);
  parent->addSubview(grown);
  (void)pool.giveExistingOrCreateNewWith(make);
  parent->addSubview(pool.objects().back());
  ASSERT_EQ(pool.objects().size(), 3u);
  // Three free views, search from 2: index 2 is taken and the next search starts one further.
  for (const auto& v : pool.objects()) v->removeFromSuperview();
  pool.setBeginIndex(2);
  EXPECT_EQ(pool.giveExistingOrCreateNewWith(make), pool.objects()[2]);
  EXPECT_EQ(pool.beginIndex(), 1);
  // Views freed by their superview's release are reused.
  for (const auto& v : pool.objects()) parent->addSubview(v);
  parent.reset();
  const int before = made;
  (void)pool.giveExistingOrCreateNewWith(make);
  EXPECT_EQ(made, before);
  pool.clear();
  EXPECT_TRUE(pool.objects().empty());
  EXPECT_EQ(pool.beginIndex(), 1);
}

TEST_F(CalendarProvidersTest, StyleProviderDressesTilesByTypeAndEmptiesItsPoolOnAColourChange) {
  KRCalendarPickerDefaultStyleProvider style;
  auto picker = KRCalendarPicker::create(ui::Rect(0, 0, 320, 0));
  struct Case {
    int type;
    unsigned state;
    ui::Color color;
  };
  for (const Case& c : {Case{KRCalendarTileOrdinary, 0, ui::Color::fromHex(0x616161)},
                        Case{KRCalendarTileOrdinary, 1, ui::Color::fromHex(0x616161)},
                        Case{KRCalendarTileWeekend, 2, ui::Color::fromHex(0xC4C4C4)},
                        Case{KRCalendarTileToday, 0, kMainText},
                        Case{KRCalendarTileToday, 2, ui::Color::fromHex(0xFF725F)},
                        Case{KRCalendarTileToday, 7, ui::Color::fromHex(0xFF725F)}}) {
    auto tile = std::dynamic_pointer_cast<UIMyButton>(style.calendarPickerTile(*picker, 2, c.type, "9"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->titleColorForState(c.state), c.color) << c.type << " " << c.state;
    EXPECT_EQ(tile->isToday(), c.type == KRCalendarTileToday);
    EXPECT_EQ(tile->titleForState(0), "9");
  }
  // Only the state-0 dot colour is stored.
  auto tile = std::static_pointer_cast<UIMyButton>(style.calendarPickerTile(*picker, 2, 1, "3"));
  EXPECT_EQ(tile->dotsColorForState(2), ui::Color::fromHex(0xC4C4C4));
  style.calendarPickerPostUpdateForCellView(*picker, *tile, 0, 3, 1, 2);
  EXPECT_EQ(tile->numberOfDots(), 3);
  EXPECT_EQ(tile->markType(), 1);
  style.calendarPickerPostUpdateForCellView(*picker, *tile, 0, 5, 4, 3);
  EXPECT_EQ(tile->numberOfDots(), 3) << "no provider state 3: nothing changes";

  auto parent = std::make_shared<ui::View>();
  parent->addSubview(tile);
  EXPECT_EQ(style.controlsPool().objects().size(), 1u);
  style.setTextColor(ui::Color::red());
  EXPECT_EQ(style.textColor(), ui::Color::fromHex(0x616161));
  EXPECT_EQ(style.controlsPool().objects().size(), 1u);
  UIMyButton::stateSizeImageDict()[0];
  style.setNormalTextColor(ui::Color::blue());
  EXPECT_TRUE(style.controlsPool().objects().empty());
  EXPECT_TRUE(UIMyButton::stateSizeImageDict().empty());
  EXPECT_NE(style.calendarPickerTile(*picker, 2, 1, "1"), tile);
}

TEST_F(CalendarProvidersTest, TileDrawsTheBirthdayPictureOrItsNumberAndOnePictureUnderIt) {
  struct Case {
    int mark, dots;
    bool today;
    bool birthday;     // the picture in the middle
    ui::Color under;   // at the picture's place near the bottom
  };
  const ui::Color none = ui::Color::white();
  const std::vector<Case> cases = {
      {5, 0, false, true, kMark}, {4, 3, false, true, kDot}, {1, 3, false, false, kMark},
      {0, 2, false, false, kDot}, {0, 0, false, false, none}, {4, 0, true, true, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark * 100 + c.dots * 10 + c.today);
    auto holder = std::make_shared<ui::View>(ui::Rect(0, 0, 54, 54));
    holder->setBackgroundColor(ui::Color::white());
    auto tile = std::make_shared<UIMyButton>();
    tile->setFrame(ui::Rect(0, 0, 54, 54));
    tile->setTitle(QStringLiteral("8"), 0);
    tile->setTitleColor(ui::Color::black(), 0);
    tile->setToday(c.today);
    tile->setNumberOfDotsAndMarkType(c.dots, c.mark);
    tile->layoutSubviews();
    holder->addSubview(tile);
    const QImage shot = holder->snapshotImage(1)->cgImage();
    EXPECT_EQ(QColor(shot.pixel(27, 27)) == kBirthday.toQColor(), c.birthday);
    EXPECT_EQ(QColor(shot.pixel(27, 45)), c.under.toQColor());
  }
}

TEST_F(CalendarProvidersTest, TileRedrawsOnlyWhenWhatItShowsChanges) {
  auto tile = std::make_shared<UIMyButton>();
  tile->setFrame(ui::Rect(0, 0, 40, 40));
  tile->setTitleColor(ui::Color::black(), 0);
  tile->setTitleColor(ui::Color::red(), 2);
  tile->setTitleColor(ui::Color::blue(), 7);
  // Highlighted alone has no colour of its own: the normal one is used.
  tile->setHighlighted(true);
  EXPECT_EQ(tile->titleColorForState(tile->state()), ui::Color::black());
  tile->setTitle(QStringLiteral("12"), 0);
  const auto render = [&] { (void)tile->snapshotImage(1); };
  render();
  const long long drawn = UIMyButton::drawCount();
  tile->setNumberOfDotsAndMarkType(0, 0);
  tile->setHighlighted(true);
  tile->setTitleColor(ui::Color::green(), 4);
  render();
  EXPECT_EQ(UIMyButton::drawCount(), drawn);
  tile->setNumberOfDotsAndMarkType(1, 0);
  render();
  EXPECT_EQ(UIMyButton::drawCount(), drawn + 1);
  // One background per state and size, shared by all tiles; without a picture the tile is clear.
  EXPECT_EQ(tile->backgroundColor(), ui::Color::clear());
  const auto picture = ui::Image::imageWithColor(ui::Color::red(), {4, 4});
  auto twin = std::make_shared<UIMyButton>();
  twin->setFrame(ui::Rect(0, 0, 40, 40));
  twin->setBackgroundImage(picture, 1);
  tile->setBackgroundImage(picture, 1);
  twin->setHighlighted(true);
  tile->layoutSubviews();
  ASSERT_TRUE(twin->backgroundColor()->isPattern());
  EXPECT_EQ(twin->backgroundColor()->patternImage(), tile->backgroundColor()->patternImage());
  EXPECT_EQ(UIMyButton::stateSizeImageDict().at(1).size(), 1u);
}

}  // namespace
