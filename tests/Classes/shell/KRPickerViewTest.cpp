#include "Classes/shell/widgets/KRPickerView.h"

#include "tests/support/CivilDates.h"
#include "tests/support/UIDriver.h"

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DateFormatter.h"

#include <vector>

using namespace ui;

namespace {

// A screen that owns the sheet: it hears the bar buttons and feeds the plain picker three rows.
class Owner final : public KRPickerViewTarget, public PickerViewDataSource, public PickerViewDelegate {
 public:
  void donePicker(Button& sender) override { calls.push_back({"done", &sender}); }
  void cancelPicker(Button& sender) override { calls.push_back({"cancel", &sender}); }
  int numberOfComponentsInPickerView(PickerView&) override { return 1; }
  int numberOfRowsInComponent(PickerView&, int) override { return 3; }
  std::vector<std::pair<QString, Button*>> calls;
};

class KRPickerViewTest : public korrintest::UITestCase {
 protected:
  KRPickerView::Ptr sheet(int style) {
    auto s = KRPickerView::initWithFrame(Rect(0, 431, 375, 236), owner, style);
    window()->addSubview(s);
    advance(0.1);
    return s;
  }

  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

TEST_F(KRPickerViewTest, WheelValueIsEmptyUntilMovedThenFollowsTheWheel) {
  const fnd::Date now(fnd::Clock::now());
  auto s = sheet(KRPickerView::StyleDateTime);
  EXPECT_EQ(s->titleLabel()->text(), fnd::DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm")).stringFromDate(now));
  EXPECT_EQ(s->pickerView()->frame(), Rect(0, 30, 375, 212));
  auto wheel = s->dateTimePicker();
  ASSERT_TRUE(wheel);
  EXPECT_EQ(wheel->earliestDate(), fnd::Date(0));
  EXPECT_EQ(wheel->latestDate(), now);
  EXPECT_FALSE(s->pickerViewDateVaule());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(s->pickerValue()));

  std::vector<std::pair<std::optional<fnd::Date>, std::optional<fnd::Date>>> seen;
  s->setDateObserver([&](const auto& old, const auto& now2) { seen.push_back({old, now2}); });
  s->setValue(korrintest::localTime(2001, 5, 31, 8, 30));
  wheel->spinComponentToRow(1, 5);  // June has no 31st: the wheel holds the 30th
  const fnd::Date june30 = korrintest::localTime(2001, 6, 30, 8, 30);
  EXPECT_EQ(s->pickerViewDateVaule(), june30);
  ASSERT_TRUE(std::holds_alternative<fnd::Date>(s->pickerValue()));
  EXPECT_EQ(std::get<fnd::Date>(s->pickerValue()), june30);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].first);
  EXPECT_EQ(seen[1].first, korrintest::localTime(2001, 5, 31, 8, 30));
  EXPECT_EQ(seen[1].second, june30);
  EXPECT_EQ(s->titleLabel()->text(), fnd::DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm")).stringFromDate(now))
      << "the title keeps the time of creation";
}

TEST_F(KRPickerViewTest, BarButtonsReachTheTargetAndThePlainPickerAsksIt) {
  auto s = sheet(KRPickerView::StylePlain);
  driver().tap(s->confirmButton());
  driver().tap(s->cancelButton());
  ASSERT_EQ(owner->calls.size(), 2u);
  EXPECT_EQ(owner->calls[0], std::make_pair(QString("done"), s->confirmButton().get()));
  EXPECT_EQ(owner->calls[1], std::make_pair(QString("cancel"), s->cancelButton().get()));
  EXPECT_EQ(s->confirmButton()->titleForState(ControlStateNormal), "确认");
  EXPECT_EQ(s->cancelButton()->titleForState(ControlStateNormal), "取消");

  auto picker = std::dynamic_pointer_cast<PickerView>(s->pickerView());
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->numberOfRowsInComponent(0), 3);
  picker->spinToRow(2, 0);
  ASSERT_TRUE(std::holds_alternative<int>(s->pickerValue()));
  EXPECT_EQ(std::get<int>(s->pickerValue()), 2);

  // An unknown style builds the bar only and has no value.
  auto bare = sheet(5);
  EXPECT_FALSE(bare->pickerView());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(bare->pickerValue()));

  // A target gone before the tap is not called.
  owner.reset();
  driver().tap(s->confirmButton());
}

TEST_F(KRPickerViewTest, ScreenshotShowsSkinColouredBarAndRedConfirm) {
  window()->setBackgroundColor(Color::white());
  sheet(KRPickerView::StyleDateTime);
  const QImage shot = driver().screenshot();
  const auto px = [&](double x, double y) { return shot.pixelColor(int(x * 2), int(y * 2)); };
  EXPECT_EQ(px(4, 431 + 15), QColor(0xF2, 0xF2, 0xF2));           // the bar, kMainBackgroundColor
  EXPECT_EQ(px(375 - 160 + 4, 431 + 6), QColor(0xF5, 0x57, 0x4B));  // confirm, kRedButtonColor
  EXPECT_EQ(px(4, 420), QColor(Qt::white));                          // above the sheet
}

// The sheet's wheels turn under a finger: a drag on the minute wheel and a tap on a row of the plain picker
// reach the value the screen reads at confirm.
TEST_F(KRPickerViewTest, AFingerTurnsTheSheetsWheels) {
  auto s = sheet(KRPickerView::StyleDateTime);
  s->setValue(korrintest::localTime(2001, 5, 31, 8, 30));
  window()->layoutIfNeeded();
  // The wheel's band is in the middle of the 212 points under the bar; the minute is the last of five wheels.
  const double band = 431 + 30 + 106;
  driver().pan({337, band}, {337, band - 96}, 1.0, 20, false);
  advance(0.2);
  driver().touchUp({337, band - 96});
  EXPECT_EQ(s->pickerViewDateVaule(), korrintest::localTime(2001, 5, 31, 8, 33));

  auto plain = sheet(KRPickerView::StylePlain);
  window()->layoutIfNeeded();
  advance(1);
  driver().tapAt({187, band + 32});
  advance(0.3);  // the row glides into the band first
  ASSERT_TRUE(std::holds_alternative<int>(plain->pickerValue()));
  EXPECT_EQ(std::get<int>(plain->pickerValue()), 1);
}

}  // namespace
