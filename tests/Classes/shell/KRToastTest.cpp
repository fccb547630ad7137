#include "tests/support/UIDriver.h"

#include "Classes/shell/helpers/KRToast.h"

#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Widgets/ProgressHUD.h"

#include <QColor>

#include <cmath>
#include <functional>
#include <thread>

namespace {

using Kind = KRToast::Kind;

class KRToastTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    KRToast::clearHistory();
    // A control under the whole screen counts the taps that get past the display.
    behind = std::make_shared<ui::Control>(window()->bounds());
    behind->setBackgroundColor(ui::Color::white());
    behind->addTarget([this](ui::Control&) { ++tapsBehind; }, ui::ControlEventTouchUpInside);
    window()->addSubview(behind);
  }
  void TearDown() override {
    KRToast::clearHistory();
    UITestCase::TearDown();
  }

  // Where the display draws, in window points: its box, and the mark's 37-point square at the box's top.
  static ui::Rect box() { return ui::ProgressHUD::shared()->hudView()->frame(); }
  static ui::Rect mark() { return {box().midX() - 18.5, box().minY() + 28, 37, 37}; }
  static QColor at(const QImage& shot, double x, double y) {
    return shot.pixelColor(static_cast<int>(std::lround(x * 2)), static_cast<int>(std::lround(y * 2)));
  }
  static bool isWhite(const QColor& c) { return c.red() > 230 && c.green() > 230 && c.blue() > 230; }
  static bool isDark(const QColor& c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }

  std::shared_ptr<ui::Control> behind;
  int tapsBehind = 0;
};

TEST_F(KRToastTest, EachKindShowsInTheWindowAndOnlyStatusAndProgressBlockTouches) {
  struct Case {
    const char* name;
    std::function<void()> show;
    Kind kind;
    QString text;
    float progress;
    bool blocks;
    // Seconds until it hides by itself; 0 for never.
    double hidesAfter;
  };
  const Case cases[] = {
      {"status", [] { KRToast::showStatusWithString("正在加载"); }, Kind::Status, "正在加载", 0, true, 0},
      {"progress", [] { KRToast::showProgress(0.4f, "上传中"); }, Kind::Progress, "上传中", 0.4f, true, 0},
      // 0.08 s a character plus 1.5 s.
      {"success", [] { KRToast::showSuccessWithString("保存成功"); }, Kind::Success, "保存成功", 0, false, 1.82},
      {"error", [] { KRToast::showErrorWithString("网络错误,请重试"); }, Kind::Error, "网络错误,请重试", 0, false,
       2.14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KRToast::clearHistory();
    tapsBehind = 0;
    c.show();
    const auto shown = KRToast::current();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->kind, c.kind);
    EXPECT_EQ(shown->text, c.text);
    EXPECT_FLOAT_EQ(shown->progress, c.progress);
    const auto hud = ui::ProgressHUD::shared();
    EXPECT_EQ(hud->superview(), window());
    EXPECT_EQ(hud->status(), c.text);
    EXPECT_NEAR(box().midX(), 187.5, 0.5);
    EXPECT_NEAR(box().midY(), 333.5, 0.5);

    // Away from the box, a finger reaches the screen only past a self-hiding message.
    driver().tapAt({30, 600});
    EXPECT_EQ(tapsBehind, c.blocks ? 0 : 1);

    if (c.hidesAfter == 0) {
      advance(600);
      EXPECT_TRUE(KRToast::current());
      KRToast::dismiss();
    } else {
      advance(c.hidesAfter - 0.1);  // the tap took 0.05 s
      EXPECT_TRUE(KRToast::current());
      advance(0.1);
    }
    EXPECT_FALSE(KRToast::current());
    EXPECT_EQ(hud->superview(), nullptr);
    ASSERT_EQ(KRToast::history().size(), 1);
    EXPECT_EQ(KRToast::history().front().kind, c.kind);
    EXPECT_EQ(KRToast::history().front().text, c.text);
  }
  KRToast::dismiss();  // nothing shown: nothing happens
  EXPECT_FALSE(KRToast::current());
}

TEST_F(KRToastTest, ALaterToastReplacesTheShownOneAndOutlivesItsTiming) {
  KRToast::showSuccessWithString("已保存");  // hides after 1.74 s
  advance(0.5);
  KRToast::showStatusWithString("正在同步");
  advance(5);
  ASSERT_TRUE(KRToast::current());
  EXPECT_EQ(KRToast::current()->kind, Kind::Status);
  EXPECT_EQ(KRToast::current()->text, "正在同步");

  // A message over a status restarts the timing from its own start.
  KRToast::showErrorWithString("同步失败");  // 1.82 s
  advance(1.5);
  KRToast::showErrorWithString("同步失败");
  advance(1.5);
  EXPECT_TRUE(KRToast::current());
  advance(0.4);
  EXPECT_FALSE(KRToast::current());

  KRToast::showProgress(1.7f, "上传中");
  EXPECT_FLOAT_EQ(KRToast::current()->progress, 1.0f);
  KRToast::showProgress(-0.5f, "上传中");
  EXPECT_FLOAT_EQ(KRToast::current()->progress, 0.0f);

  QList<Kind> kinds;
  for (const auto& shown : KRToast::history()) {
    kinds << shown.kind;
  }
  EXPECT_EQ(kinds,
            (QList<Kind>{Kind::Success, Kind::Status, Kind::Error, Kind::Error, Kind::Progress, Kind::Progress}));
}

// A held error is read whole: what is asked while it shows (a toast, a dismissal) waits for its end, and only the
// last ask then counts, as each would have replaced the one before.
TEST_F(KRToastTest, AHeldErrorStaysForItsTimeAndTheLastAskFollowsIt) {
  const QString kept = "发送失败,存入草稿箱";
  const double held = ui::ProgressHUD::displayDurationForString(kept);
  KRToast::showHeldErrorWithString(kept);
  KRToast::showErrorWithString("连接不到服务器");
  KRToast::dismiss();
  KRToast::showErrorWithString("阿笺有点忙,请稍后再试");
  advance(held - 0.1);
  ASSERT_TRUE(KRToast::current());
  EXPECT_EQ(KRToast::current()->text, "发送失败,存入草稿箱");
  advance(0.2);
  ASSERT_TRUE(KRToast::current());
  EXPECT_EQ(KRToast::current()->text, "阿笺有点忙,请稍后再试");
  QStringList texts;
  for (const auto& shown : KRToast::history()) texts << shown.text;
  EXPECT_EQ(texts, (QStringList{"发送失败,存入草稿箱", "阿笺有点忙,请稍后再试"}));

  // Once it has had its time, toasts replace one another again.
  KRToast::showErrorWithString("同步失败");
  EXPECT_EQ(KRToast::current()->text, "同步失败");
}

TEST_F(KRToastTest, AToastAskedForOnAnotherThreadShowsFromTheMainThread) {
  std::thread([] {
    KRToast::showErrorWithString("上传失败");
    KRToast::showStatusWithString("重试中");
  }).join();
  EXPECT_FALSE(KRToast::current());
  drainMainQueue();
  ASSERT_TRUE(KRToast::current());
  EXPECT_EQ(KRToast::current()->text, "重试中");
  EXPECT_EQ(ui::ProgressHUD::shared()->superview(), window());
  std::thread([] { KRToast::dismiss(); }).join();
  drainMainQueue();
  EXPECT_FALSE(KRToast::current());
  EXPECT_EQ(KRToast::history().size(), 2);
}

TEST_F(KRToastTest, ScreenshotsOfEachKind) {
  // The mark's square in its own points: a tick runs low through the left half, a cross through the centre,
  // a ring of radius 14.5 starts at the top.
  struct Case {
    const char* name;
    std::function<void()> show;
    std::vector<std::pair<ui::Point, bool>> markProbes;  // point in the mark, white?
  };
  const double r = 14.5;
  const Case cases[] = {
      {"success",
       [] { KRToast::showSuccessWithString("成功"); },
       {{{9.1, 23.6}, true}, {{18.5, 18.5}, false}, {{6, 6}, false}}},
      {"error",
       [] { KRToast::showErrorWithString("失败"); },
       {{{18.5, 18.5}, true}, {{8, 8}, true}, {{29, 8}, true}, {{18.5, 6}, false}}},
      {"progress",
       [] { KRToast::showProgress(0.25f, "上传中"); },
       {{{18.5, 18.5 - r}, true},
        {{18.5 + r * std::sqrt(0.5), 18.5 - r * std::sqrt(0.5)}, true},
        {{18.5, 18.5 + r}, false},
        {{18.5 - r, 18.5}, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.show();
    const QImage shot = driver().screenshot(tempPath(QString("toast-%1.png").arg(c.name)));
    EXPECT_TRUE(isWhite(at(shot, 10, 10))) << "the mask does not dim";
    EXPECT_TRUE(isDark(at(shot, box().minX() + 6, box().midY()))) << "the box";
    for (const auto& [p, white] : c.markProbes) {
      const QColor got = at(shot, mark().minX() + p.x, mark().minY() + p.y);
      EXPECT_EQ(isWhite(got), white) << p.x << "," << p.y;
      if (!white) {
        EXPECT_TRUE(isDark(got)) << p.x << "," << p.y;
      }
    }
  }

  // Status: a spinner where the mark would be, no mark.
  KRToast::showStatusWithString("正在加载");
  const QImage shot = driver().screenshot(tempPath("toast-status.png"));
  int light = 0;
  for (double y = mark().minY(); y < mark().maxY(); y += 0.5) {
    for (double x = mark().minX(); x < mark().maxX(); x += 0.5) {
      light += at(shot, x, y).lightness() > 150;
    }
  }
  EXPECT_GT(light, 40);
  EXPECT_TRUE(isWhite(at(shot, 10, 10)));
}

}  // namespace
