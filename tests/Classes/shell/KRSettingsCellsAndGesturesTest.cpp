/*
 * Checks small pieces of the settings interface: colours built from hex texts and numbers, a
 * footer label that grows with its text, a table row with a switch, and a pan recogniser that
 * settles its direction on the first move. The colour tests call plain functions, while the rest
 * run on a UI test case whose window holds the views and whose driver sends the touches. Time
 * moves on only when a test advances it, which matters for the pan because its direction comes
 * from velocity. The expected values are fixed numbers or measurements taken with the label's own
 * font.
 */
#include "tests/support/UIDriver.h"

#include "Classes/shell/helpers/UIColor+Helper.h"
#include "Classes/shell/widgets/KRDirectionPanGestureRecognizer.h"
#include "Classes/shell/widgets/KRTableViewCellFooter.h"
#include "Classes/shell/widgets/KRTableViewCellSwitch.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Views/Screen.h"

#include <QColor>

#include <cmath>

namespace {

// Rounding matters here: a component stored as 93/255 may come back a hair under 93 after the
// multiplication, and a plain cast would make it 92.
int byte(double component) { return static_cast<int>(std::lround(component * 255)); }

// ---- colour helpers

TEST(UIColorHelperTest, HexTextsOfSixCharactersOnly) {
  struct Case {
    QString text;
    bool made;
    int r, g, b;
  };
  // Length alone decides whether a colour is made, so "#5DD2FF" fails with its seven characters
  // while "zz1234" passes. Reading stops at the first character that is not a hex digit: "12zzzz"
  // yields the number 0x12, which lands in blue, and "zz1234" yields 0, which is black.
  const Case cases[] = {
      {"5DD2FF", true, 93, 210, 255}, {"5dd2ff", true, 93, 210, 255},
      {"#5DD2FF", false, 0, 0, 0},    {"5DD2F", false, 0, 0, 0},
      {"", false, 0, 0, 0},           {"zz1234", true, 0, 0, 0},
      {"12zzzz", true, 0, 0, 0x12},   {"B5B4B4", true, 181, 180, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const auto color = UIColor_Helper::colorWithHex(c.text);
    ASSERT_EQ(color.has_value(), c.made);
    if (!c.made) continue;
    EXPECT_EQ(byte(color->redComponent()), c.r);
    EXPECT_EQ(byte(color->greenComponent()), c.g);
    EXPECT_EQ(byte(color->blueComponent()), c.b);
    EXPECT_EQ(color->alpha(), 1.0);
  }
}

TEST(UIColorHelperTest, NumbersIgnoreHighBitsAndAlphaKeepsTheComponents) {
  // Only the low 24 bits count: the leading 0xAB is dropped, not read as alpha.
  EXPECT_EQ(UIColor_Helper::colorWithNumber(0xAB5DD2FFu), UIColor_Helper::colorWithNumber(0x5DD2FF));
  const ui::Color c = UIColor_Helper::colorWithNumber(0x5DD2FF);
  EXPECT_EQ(byte(c.redComponent()), 93);
  EXPECT_EQ(byte(c.blueComponent()), 255);
  const ui::Color faded = UIColor_Helper::colorWithAlpha(c, 0.7);
  // Compared exactly rather than through byte(), so even a small rounding change in a component
  // would show.
  EXPECT_EQ(faded.redComponent(), c.redComponent());
  EXPECT_EQ(faded.greenComponent(), c.greenComponent());
  EXPECT_EQ(faded.blueComponent(), c.blueComponent());
  EXPECT_DOUBLE_EQ(faded.alpha(), 0.7);
}

// ---- settings footer

class KRTableViewCellFooterTest : public korrintest::UITestCase {};

TEST_F(KRTableViewCellFooterTest, GrowsALineForEachFullLabelWidth) {
  const auto footerView = KRTableViewCellFooter::create();
  KRTableViewCellFooter& footer = *footerView;
  const auto& label = footer.textLabel();
  ASSERT_EQ(label->superview(), footerView);
  EXPECT_EQ(label->frame(), ui::Rect(10, 5, ui::Screen::mainScreen().bounds().size.width - 20, 20));
  EXPECT_EQ(label->numberOfLines(), 2);
  EXPECT_EQ(label->textAlignment(), ui::TextAlignment::Center);
  EXPECT_EQ(label->font().pointSize(), 12);
  EXPECT_EQ(label->textColor(), ui::Color::fromHex(0xB5B4B4));
  EXPECT_EQ(label->shadowColor(), ui::Color::white());
  EXPECT_EQ(label->shadowOffset(), ui::Size(0, 1));

  footer.setText("Short note");
  EXPECT_EQ(label->text(), "Short note");
  EXPECT_EQ(label->frame().size.height, 20);
  EXPECT_EQ(footer.currentTextSize(), ui::StringDrawing::sizeWithFont("Short note", label->font()));

  // A text exactly as wide as the label already takes the second line; twice as wide a third.
  const QString text = "Notifications arrive even when the app is closed";
  // Rounding down keeps a label of this width no wider than the text, and one point more makes it
  // strictly wider, so the loop tests both sides of the limit whatever the font measures.
  const double width = std::floor(ui::StringDrawing::sizeWithFont(text, label->font()).width);
  ASSERT_GT(width, 0);
  // The heights follow 20 * (full label widths in the text + 1): one full width gives 40, none
  // gives 20, two give 60.
  for (const auto& [labelWidth, height] : {std::pair{width, 40.0}, {width + 1, 20.0}, {width / 2, 60.0}}) {
    // The width must be set before setText, which sizes the label by it. Going back to height 20
    // keeps one round's growth out of the next.
    label->setFrame({10, 5, labelWidth, 20});
    footer.setText(text);
    EXPECT_EQ(label->frame(), ui::Rect(10, 5, labelWidth, height)) << labelWidth;
  }
}

// ---- settings row with a switch

class KRTableViewCellSwitchTest : public korrintest::UITestCase {};

// setOpen writes both the flag and the switch, but a tap changes the switch alone. The two
// therefore differ after a tap until the owner calls setOpen again.
TEST_F(KRTableViewCellSwitchTest, OpenIsTheOwnersFlagNotTheSwitch) {
  auto cell = KRTableViewCellSwitch::create(ui::TableViewCellStyle::Default, "switch");
  cell->setFrame({0, 100, 375, 44});
  window()->addSubview(cell);
  cell->layoutIfNeeded();
  const auto& toggle = cell->internalSwitch();
  EXPECT_EQ(cell->accessoryView(), toggle);
  EXPECT_EQ(toggle->frame().size, ui::Size(51, 31));
  EXPECT_FALSE(cell->open());

  cell->setOpen(true);
  EXPECT_TRUE(cell->open());
  EXPECT_TRUE(toggle->isOn());

  // The user's tap moves the switch only.
  driver().tap(toggle);
  EXPECT_FALSE(toggle->isOn());
  EXPECT_TRUE(cell->open());

  cell->setOpen(false);
  EXPECT_FALSE(cell->open());
  EXPECT_FALSE(toggle->isOn());
}

TEST_F(KRTableViewCellSwitchTest, ScreenshotShowsTheSwitchAtTheRowsEnd) {
  auto on = KRTableViewCellSwitch::create();
  auto off = KRTableViewCellSwitch::create();
  on->setFrame({0, 100, 375, 44});
  off->setFrame({0, 160, 375, 44});
  on->setBackgroundColor(ui::Color::white());
  off->setBackgroundColor(ui::Color::white());
  window()->addSubview(on);
  window()->addSubview(off);
  on->setOpen(true);
  off->setOpen(false);
  korrintest::TestCase::advance(1);

  const QImage shot = driver().screenshot(tempPath("switch-cells.png"));
  // Reads the pixel dx points from the switch's left edge, at half of its 31-point height. The
  // factor 2 turns points into pixels of the screenshot.
  auto probe = [&](const std::shared_ptr<ui::Switch>& s, double dx) {
    const ui::Rect f = s->convertRectToView(s->bounds(), nullptr);
    return shot.pixelColor(static_cast<int>((f.origin.x + dx) * 2), static_cast<int>((f.origin.y + 15.5) * 2));
  };
  // The open switch is filled with its green left of the thumb; the closed one is not.
  const QColor green = probe(on->internalSwitch(), 8);
  EXPECT_NEAR(green.red(), 76, 6);
  EXPECT_NEAR(green.green(), 217, 6);
  EXPECT_NEAR(green.blue(), 100, 6);
  // At 40 of 51 points the probe is clear of the thumb, which rests on the left when off. The
  // green fill has red near 76 and blue near 100, so it would fail both limits.
  const QColor plain = probe(off->internalSwitch(), 40);
  EXPECT_GT(plain.red(), 200);
  EXPECT_GT(plain.blue(), 200);
  // The switch sits in the right half of the row.
  EXPECT_GT(on->internalSwitch()->convertRectToView(on->internalSwitch()->bounds(), nullptr).origin.x, 375 / 2.0);
}

// ---- direction pan

class KRDirectionPanGestureRecognizerTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    korrintest::UITestCase::SetUp();
    area_ = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 667});
    window()->addSubview(area_);
    pan_ = std::make_shared<KRDirectionPanGestureRecognizer>();
    area_->addGestureRecognizer(pan_);
  }
  // The offset counts from the start of the drag, not from the previous move. The clock advances
  // first so that the move has a velocity: 30 points in 0.05 s is 600 points per second.
  void moveBy(const ui::Point& from, double dx, double dy) {
    fnd::RunLoop::main().advance(0.05);
    driver().touchMove({from.x + dx, from.y + dy});
  }

  ui::View::Ptr area_;
  std::shared_ptr<KRDirectionPanGestureRecognizer> pan_;
};

TEST_F(KRDirectionPanGestureRecognizerTest, TheFirstMoveDecidesForTheWholeSequence) {
  struct Case {
    double dx, dy;
    int direction;
  };
  // The larger of the two distances picks the axis and its sign the direction; y grows downwards,
  // so -30 is up.
  const Case cases[] = {
      {30, 5, KRDirectionPanGestureRecognizer::kRight}, {-30, 5, KRDirectionPanGestureRecognizer::kLeft},
      {5, -30, KRDirectionPanGestureRecognizer::kUp},   {-5, 30, KRDirectionPanGestureRecognizer::kDown},
      {0, 30, KRDirectionPanGestureRecognizer::kDown},  {30, 0, KRDirectionPanGestureRecognizer::kRight}};
  const ui::Point start{180, 300};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    driver().touchDown(start);
    // True means that the direction is still to be decided: the first move clears it, and the end
    // of the touch sets it again.
    EXPECT_TRUE(pan_->firstRecognizer());
    moveBy(start, c.dx, c.dy);
    EXPECT_EQ(pan_->direction(), c.direction);
    EXPECT_FALSE(pan_->firstRecognizer());
    // Turning the other way later in the same drag changes nothing.
    moveBy(start, c.dx - 3 * c.dy, c.dy + 3 * c.dx);
    // In the first case the finger goes from (30, 5) to (15, 95) and then (-120, -20), mostly down
    // and then left, yet right stands.
    moveBy(start, -c.dx * 4, -c.dy * 4);
    EXPECT_EQ(pan_->direction(), c.direction);
    driver().touchUp({start.x - c.dx * 4, start.y - c.dy * 4});
    EXPECT_TRUE(pan_->firstRecognizer());
    fnd::RunLoop::main().drain();
  }

  // A cancelled sequence also lets the next one decide anew.
  driver().touchDown(start);
  moveBy(start, 40, 0);
  driver().touchCancel();
  EXPECT_TRUE(pan_->firstRecognizer());
  driver().touchDown(start);
  moveBy(start, 0, -40);
  EXPECT_EQ(pan_->direction(), KRDirectionPanGestureRecognizer::kUp);
  driver().touchUp({start.x, start.y - 40});
}

TEST_F(KRDirectionPanGestureRecognizerTest, StillAndDiagonalFirstMoves) {
  const ui::Point start{100, 200};
  // A diagonal first move in a new recogniser fixes the undecided value.
  driver().touchDown(start);
  // With equal distances neither axis wins, so the direction is not written, but the first move is
  // still used up.
  moveBy(start, 20, 20);
  EXPECT_EQ(pan_->direction(), KRDirectionPanGestureRecognizer::kUndecided);
  EXPECT_FALSE(pan_->firstRecognizer());
  moveBy(start, 80, 20);
  EXPECT_EQ(pan_->direction(), KRDirectionPanGestureRecognizer::kUndecided);
  driver().touchUp({180, 220});

  // After a decided drag, a diagonal first move keeps the earlier direction.
  driver().touchDown(start);
  moveBy(start, 0, 30);
  ASSERT_EQ(pan_->direction(), KRDirectionPanGestureRecognizer::kDown);
  driver().touchUp({100, 230});
  driver().touchDown(start);
  // Ending a touch renews the decision without clearing the old direction, so direction() can
  // still hold the value of an earlier drag.
  moveBy(start, -20, -20);
  EXPECT_EQ(pan_->direction(), KRDirectionPanGestureRecognizer::kDown);
  driver().touchUp({80, 180});

  // A first move with no time passed has no velocity, which counts as up.
  driver().touchDown(start);
  // Calls the driver directly because moveBy would advance the clock; the move is purely sideways,
  // yet the result is up.
  driver().touchMove({130, 200});
  EXPECT_EQ(pan_->direction(), KRDirectionPanGestureRecognizer::kUp);
  driver().touchUp({130, 200});

  pan_->setTag(7);
  EXPECT_EQ(pan_->tag(), 7);
}

}  // namespace
