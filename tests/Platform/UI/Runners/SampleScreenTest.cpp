/*
 * Renders the sample screen offscreen and probes single pixels to check where the bar, card and
 * button lie, then taps the button and follows the card's colour through its animation. The probes
 * of the resting screen must come before the tap, since the tap starts changing the colour at the
 * same card pixel.
 */
#include "tests/support/UIDriver.h"

#include "tools/ui-sample/SampleScreen.h"

#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Runners/DesktopRunner.h"

#include <QColor>
#include <QFileInfo>

namespace {

using korrintest::UITestCase;

// Compares red, green and blue one by one and ignores alpha. With the default tolerance a channel
// may be off by 3 steps of 255 but not by 4, which leaves room for rounding in the renderer.
bool near(const QColor& got, const ui::Color& want, int tolerance = 3) {
  const QColor w = want.toQColor();
  return std::abs(got.red() - w.red()) <= tolerance && std::abs(got.green() - w.green()) <= tolerance &&
         std::abs(got.blue() - w.blue()) <= tolerance;
}

class SampleScreenTest : public UITestCase {};

TEST_F(SampleScreenTest, RendersTheBarTheCardAndTheButtonWhereTheyBelong) {
  window()->setRootViewController(uisample::makeSampleScreen());
  const QString path = tempPath("sample.png");
  const QImage shot = driver().screenshot(path);
  ASSERT_TRUE(QFileInfo::exists(path));
  ASSERT_EQ(shot.size(), QSize(750, 1334)) << "375 x 667 points at scale 2";
  // Probes in pixels (points × 2), away from any text.
  EXPECT_TRUE(near(shot.pixelColor(20, 10), uisample::barColor())) << "the bar's colour reaches under the status bar";
  EXPECT_TRUE(near(shot.pixelColor(200, 100), uisample::barColor()));
  EXPECT_TRUE(near(shot.pixelColor(60, 200), uisample::cardColor()));
  EXPECT_TRUE(near(shot.pixelColor(700, 380), uisample::cardColor()));
  EXPECT_TRUE(near(shot.pixelColor(230, 570), uisample::buttonColor()));
  EXPECT_TRUE(near(shot.pixelColor(20, 900), ui::Color::white()));
  EXPECT_TRUE(near(shot.pixelColor(44, 172), ui::Color::white())) << "the card's corner is rounded";
  if (const char* keep = std::getenv("KORRIN_KEEP_SAMPLE_PNG")) {
    shot.save(QString::fromLocal8Bit(keep));
  }

  // The button toggles the card's colour in a 0.3 s animation: half way it is between the two.
  auto button = driver().findView([](const ui::View& v) { return v.tag() == uisample::kButtonTag; });
  ASSERT_NE(button, nullptr);
  driver().tap(button);
  advance(0.15 - 0.05);
  const QColor mid = driver().screenshot().pixelColor(60, 200);
  EXPECT_FALSE(near(mid, uisample::cardColor()));
  EXPECT_FALSE(near(mid, uisample::barColor()));
  // Together with the 0.1 s above this makes 0.4 s, past the 0.3 s animation, so the card must
  // have settled on the bar's colour.
  advance(0.3);
  EXPECT_TRUE(near(driver().screenshot().pixelColor(60, 200), uisample::barColor()));

  ui::OffscreenRunner runner(window());
  EXPECT_TRUE(runner.saveScreenshot(tempPath("runner.png")));
  EXPECT_FALSE(ui::DesktopRunner::displayAvailable()) << "tests run offscreen";
}

}  // namespace
