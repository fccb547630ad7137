#include "tests/support/UIDriver.h"

#include "Classes/shell/widgets/KRNavTipsView.h"
#include "Classes/shell/widgets/KRTipsButton.h"

#include "Platform/UI/Drawing/Image.h"

#include <QColor>

#include <cmath>
#include <limits>

namespace {

QColor at(const QImage& shot, double x, double y) {
  return shot.pixelColor(static_cast<int>(std::floor(x * 2)), static_cast<int>(std::floor(y * 2)));
}

bool near(const QColor& got, int r, int g, int b) {
  return std::abs(got.red() - r) <= 3 && std::abs(got.green() - g) <= 3 && std::abs(got.blue() - b) <= 3;
}

// ---- the badge button

class KRTipsButtonTest : public korrintest::UITestCase {};

TEST_F(KRTipsButtonTest, TheBadgeFollowsTheTipText) {
  auto button = KRTipsButton::buttonWithType(ui::ButtonType::Custom);
  button->setFrame({100, 100, 30, 30});
  window()->addSubview(button);
  const auto& badge = button->tipsLabel();
  ASSERT_EQ(badge->superview(), button);
  EXPECT_TRUE(badge->isHidden());
  EXPECT_TRUE(badge->text().isEmpty());
  EXPECT_EQ(badge->textColor(), ui::Color::white());
  EXPECT_EQ(badge->font().pointSize(), 12);
  EXPECT_TRUE(badge->clipsToBounds());

  struct Case {
    QString tip;
    bool shown;
    ui::Size size;
    double radius;
    QString text;
  };
  const Case cases[] = {
      {"7", true, {14, 14}, 7, "7"}, {"123", true, {20, 14}, 7, "123"}, {"99+", true, {20, 14}, 7, "99+"},
      {"-1", true, {10, 10}, 5, ""}, {" -12", true, {10, 10}, 5, ""},   {"0", false, {}, 0, ""},
      {"", false, {}, 0, ""},        {QString(), false, {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip.toStdString());
    button->setTip("5");  // whatever showed before
    button->setTip(c.tip);
    button->layoutIfNeeded();
    EXPECT_EQ(!badge->isHidden(), c.shown);
    EXPECT_EQ(badge->text(), c.text);
    if (c.shown) {
      EXPECT_EQ(badge->frame().size, c.size);
      EXPECT_EQ(badge->layer()->cornerRadius(), c.radius);
      // Centred 8 right of and 10 above the button's centre.
      EXPECT_EQ(badge->center(), ui::Point(23, 5));
    }
  }

  // It keeps its place when the button changes size.
  button->setTip("3");
  button->setFrame({100, 100, 44, 40});
  button->layoutIfNeeded();
  EXPECT_EQ(badge->center(), ui::Point(30, 10));
  button->clear();
  EXPECT_TRUE(badge->isHidden());
  EXPECT_TRUE(badge->text().isEmpty());
}

TEST_F(KRTipsButtonTest, ScreenshotOfAPillAndADotAboveTheButtonsImage) {
  auto canvas = std::make_shared<ui::View>(window()->bounds());
  canvas->setBackgroundColor(ui::Color::white());
  window()->addSubview(canvas);
  const auto green = ui::Image::imageWithColor(ui::Color::green(), {30, 30});
  auto pill = KRTipsButton::buttonWithType(ui::ButtonType::Custom);
  pill->setFrame({100, 100, 30, 30});
  pill->setImage(green, ui::ControlStateNormal);
  pill->tipsLabel()->setBackgroundColor(ui::Color::red());  // the owner colours the badge
  pill->setTip("7");
  auto dot = KRTipsButton::buttonWithType(ui::ButtonType::Custom);
  dot->setFrame({200, 100, 30, 30});
  dot->tipsLabel()->setBackgroundColor(ui::Color::blue());
  dot->setDot();
  canvas->addSubview(pill);
  canvas->addSubview(dot);

  const QImage shot = driver().screenshot(tempPath("tips-button.png"));
  // The pill spans x 116 to 130 and y -2 to 12 of the button; its lower left part lies over the image.
  EXPECT_TRUE(near(at(shot, 120, 108), 255, 0, 0)) << "the badge covers the image";
  EXPECT_TRUE(near(at(shot, 110, 120), 0, 255, 0)) << "the image elsewhere";
  EXPECT_TRUE(near(at(shot, 116.1, 98.1), 255, 255, 255)) << "the rounded corner is cut";
  EXPECT_TRUE(near(at(shot, 131, 105), 255, 255, 255)) << "nothing past the pill";
  // The dot: 10 by 10 around (223, 105).
  EXPECT_TRUE(near(at(shot, 223, 105), 0, 0, 255));
  EXPECT_TRUE(near(at(shot, 218.2, 100.2), 255, 255, 255)) << "round";
  EXPECT_TRUE(near(at(shot, 223, 111), 255, 255, 255)) << "10 high";
}

// ---- the tips strip

class KRNavTipsViewTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    host = std::make_shared<ui::View>(window()->bounds());
    host->setBackgroundColor(ui::Color::white());
    window()->addSubview(host);
    strip = KRNavTipsView::shareInstance();
  }
  void TearDown() override {
    KRNavTipsView::dismiss();
    advance(1);
    UITestCase::TearDown();
  }

  [[nodiscard]] bool onScreen() const { return strip->superview() == host; }

  ui::View::Ptr host;
  std::shared_ptr<KRNavTipsView> strip;
};

TEST_F(KRNavTipsViewTest, SlidesInUnderTheBarAndLeavesAfterItsDuration) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    int duration;
    bool tappable;
    // Seconds after the show at which the strip starts to leave.
    double leavesAt;
  };
  const Case cases[] = {
      {"plain", 2, false, 2.25},
      {"the chat's long hint", 100, false, 100.25},
      {"tappable, timed", 59, true, 59.25},
      {"tappable, staying", 60, true, kNever},
  };
  auto target = std::make_shared<int>(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KRNavTipsView::Action action;
    if (c.tappable) {
      action = [] {};
    }
    strip->showTipsWithTitle("有新动态啦！", c.duration, host, target, action);
    ASSERT_TRUE(onScreen());
    EXPECT_EQ(strip->type(), c.tappable ? KRNavTipsView::kTappable : KRNavTipsView::kPlainOrLeaving);
    EXPECT_EQ(strip->frame(), ui::Rect(0, 64, 375, 40));
    EXPECT_EQ(strip->titleLabel()->text(), "有新动态啦！");
    EXPECT_EQ(strip->titleLabel()->frame(), ui::Rect(0, 0, 375, 40));
    EXPECT_EQ(strip->backgroundView()->frame(), ui::Rect(0, 0, 375, 40));
    EXPECT_EQ(strip->accessoryView()->frame(), ui::Rect(345, 14.5, 7, 11));
    EXPECT_EQ(strip->accessoryView()->isHidden(), !c.tappable);
    EXPECT_EQ(strip->gesture()->isEnabled(), c.tappable);

    if (c.leavesAt == kNever) {
      advance(3600);
      EXPECT_TRUE(onScreen());
      EXPECT_EQ(strip->type(), KRNavTipsView::kTappable);
      EXPECT_EQ(strip->frame().minY(), 64);
      KRNavTipsView::dismiss();
      EXPECT_EQ(strip->type(), KRNavTipsView::kPlainOrLeaving);
      advance(0.25);
      EXPECT_FALSE(onScreen());
      continue;
    }
    advance(c.leavesAt - 0.01);
    EXPECT_EQ(strip->frame().minY(), 64);
    EXPECT_EQ(strip->type(), c.tappable ? KRNavTipsView::kTappable : KRNavTipsView::kPlainOrLeaving);
    advance(0.01);
    EXPECT_EQ(strip->type(), KRNavTipsView::kPlainOrLeaving);
    EXPECT_EQ(strip->frame(), ui::Rect(0, -84, 375, 40));
    EXPECT_TRUE(onScreen()) << "still sliding out";
    advance(0.25);
    EXPECT_FALSE(onScreen());
  }
}

TEST_F(KRNavTipsViewTest, ANewPlainTipReplacesAPlainOneButNeverATappableOne) {
  KRNavTipsView::showTipsWithTitle("第一条", host);
  advance(1.5);
  KRNavTipsView::showTipsWithTitle("第二条", host);
  EXPECT_EQ(strip->titleLabel()->text(), "第二条");
  advance(2.2);  // past the first one's time: its dismissal was cancelled
  EXPECT_EQ(strip->frame().minY(), 64);
  advance(0.05);
  EXPECT_EQ(strip->frame().minY(), -84);
  advance(0.25);
  EXPECT_FALSE(onScreen());

  int fetched = 0;
  auto owner = std::make_shared<int>(0);
  KRNavTipsView::showTipsWithTitle("有新动态啦！", host, owner, [&] { ++fetched; });
  EXPECT_EQ(strip->type(), KRNavTipsView::kTappable);
  advance(1);
  KRNavTipsView::showTipsWithTitle("勾选聊天对话", 100, host);
  KRNavTipsView::showTipsWithTitle("另一条", host, owner, [&] { fetched += 10; });
  EXPECT_EQ(strip->titleLabel()->text(), "有新动态啦！");
  EXPECT_EQ(strip->type(), KRNavTipsView::kTappable);
  advance(600);
  EXPECT_TRUE(onScreen());

  // Once it leaves, tips come again.
  KRNavTipsView::dismiss();
  KRNavTipsView::showTipsWithTitle("勾选聊天对话", 100, host);
  EXPECT_EQ(strip->titleLabel()->text(), "勾选聊天对话");
  EXPECT_EQ(fetched, 0);
}

TEST_F(KRNavTipsViewTest, AShowDuringASlideIsNotUndoneWhenThatSlideEnds) {
  // Shown again while sliding out: the end of the slide out must not take the new tip away.
  KRNavTipsView::showTipsWithTitle("一", 100, host);
  advance(1);
  KRNavTipsView::dismiss();
  advance(0.1);
  KRNavTipsView::showTipsWithTitle("二", 100, host);
  advance(1);
  EXPECT_TRUE(onScreen());
  EXPECT_EQ(strip->frame().minY(), 64);

  // Shown again while sliding in: the first tip's short time must not apply to the second.
  KRNavTipsView::showTipsWithTitle("三", 2, host);
  advance(0.1);
  KRNavTipsView::showTipsWithTitle("四", 100, host);
  advance(10);
  EXPECT_TRUE(onScreen());
  EXPECT_EQ(strip->frame().minY(), 64);
  EXPECT_EQ(strip->titleLabel()->text(), "四");
}

TEST_F(KRNavTipsViewTest, ATapRunsTheActionOnceWhileItsTargetLives) {
  int fetched = 0;
  auto owner = std::make_shared<int>(0);
  KRNavTipsView::showTipsWithTitle("有新动态啦！", host, owner, [&] { ++fetched; });
  advance(0.25);
  driver().tapAt({187, 84});
  EXPECT_EQ(fetched, 1);
  EXPECT_EQ(strip->type(), KRNavTipsView::kPlainOrLeaving);
  advance(0.25);
  EXPECT_FALSE(onScreen());
  driver().tapAt({187, 84});
  EXPECT_EQ(fetched, 1);

  // A plain tip takes no taps.
  KRNavTipsView::showTipsWithTitle("提示", 100, host);
  advance(0.25);
  driver().tapAt({187, 84});
  EXPECT_TRUE(onScreen());
  EXPECT_EQ(strip->frame().minY(), 64);
  KRNavTipsView::dismiss();
  advance(0.25);

  // The target went away: the tap does nothing and the tip stays.
  KRNavTipsView::showTipsWithTitle("有新动态啦！", host, owner, [&] { ++fetched; });
  advance(0.25);
  owner.reset();
  driver().tapAt({187, 84});
  EXPECT_EQ(fetched, 1);
  EXPECT_EQ(strip->type(), KRNavTipsView::kTappable);
  EXPECT_TRUE(onScreen());
}

TEST_F(KRNavTipsViewTest, ScreenshotsOfAPlainAndATappableTip) {
  // The default skin's reverse gender colour FFAEC5 at 0.7 over the white host.
  const auto strip70 = [](const QColor& c) { return near(c, 255, 198, 214); };
  // The arrow's middle: its image is 14 by 22 pixels, drawn at (345, 14.5) in the strip.
  const ui::Point arrow{345 + 5.5, 64 + 14.5 + 5.5};

  KRNavTipsView::showTipsWithTitle("提示", 100, host);
  advance(0.25);
  QImage shot = driver().screenshot(tempPath("tips-plain.png"));
  EXPECT_TRUE(strip70(at(shot, 5, 70)));
  EXPECT_TRUE(strip70(at(shot, 370, 103)));
  EXPECT_TRUE(strip70(at(shot, arrow.x, arrow.y))) << "no arrow";
  EXPECT_TRUE(near(at(shot, 5, 62), 255, 255, 255)) << "above the strip";
  EXPECT_TRUE(near(at(shot, 5, 105), 255, 255, 255)) << "below the strip";
  KRNavTipsView::dismiss();
  advance(0.25);

  auto owner = std::make_shared<int>(0);
  KRNavTipsView::showTipsWithTitle("有新动态啦！", host, owner, [] {});
  shot = driver().screenshot();
  EXPECT_TRUE(near(at(shot, 5, 70), 255, 255, 255)) << "still above the bar when it starts";
  advance(0.25);
  shot = driver().screenshot(tempPath("tips-tappable.png"));
  EXPECT_TRUE(strip70(at(shot, 5, 70)));
  EXPECT_TRUE(near(at(shot, arrow.x, arrow.y), 255, 255, 255)) << "the arrow";
}

}  // namespace
