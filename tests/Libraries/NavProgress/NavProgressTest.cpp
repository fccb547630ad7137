/*
 * Runs the progress line, the dimming masks and the temporary title of a navigation controller on
 * the test clock and checks them at chosen moments. A test calls the NP functions on the shared
 * controller, finds the views they made by tag, moves time on with advance and compares what is
 * shown. An animated view's model holds its end value from the start, so progress is read from the
 * animator's presentation values. Title state sits in the standard user defaults and the default
 * tint comes from a global provider, so both outlive a single call.
 */
#include "Libraries/NavProgress/UINavigationController+NavProgress.h"

#include "tests/support/UIDriver.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Animation/Animator.h"

#include <QColor>

#include <thread>

namespace {

using namespace ui;
namespace NP = UINavigationController_NavProgress;

// Three colours for three tint sources, so a line's colour tells where it came from: kRed is
// passed in by the caller, kBlue is the bar's own tint and kSkin is the provider's. kBlue also
// serves as a second passed colour that must be ignored.
const Color kRed = Color::fromRGBA255(255, 0, 0);
const Color kBlue = Color::fromRGBA255(0, 0, 255);
const Color kSkin = Color::fromRGBA255(0, 160, 0);

// A navigation controller filling the 375 × 667 test window: its bar at (0, 20, 375, 44), a white screen
// titled "Notes" under it.
class NavProgressTest : public korrintest::UITestCase {
 protected:
  // The base set-up runs first because the window comes from it. Layout is forced at the end so
  // that the bar has its frame before a test measures anything against it.
  void SetUp() override {
    UITestCase::SetUp();
    screen = std::make_shared<ViewController>();
    screen->setTitle(QStringLiteral("Notes"));
    screen->view()->setBackgroundColor(Color::white());
    nav = NavigationController::withRootViewController(screen);
    nav->navigationBar()->setTintColor(kBlue);
    window()->setRootViewController(nav);
    window()->layoutIfNeeded();
    NP::setDefaultTintColorProvider([] { return kSkin; });
  }
  void TearDown() override {
    // The provider is global, so it is cleared here or kSkin would carry over into later tests.
    NP::setDefaultTintColorProvider({});
    UITestCase::TearDown();
  }

  [[nodiscard]] std::vector<View::Ptr> tagged(const View& parent, int tag) const {
    std::vector<View::Ptr> found;
    for (const auto& v : parent.subviews()) {
      if (v->tag() == tag) {
        found.push_back(v);
      }
    }
    return found;
  }
  // Takes the last match, the frontmost one if there were several, and null when the bar holds no
  // line. Tests use that null as proof that the line was removed.
  [[nodiscard]] View::Ptr line() const {
    auto lines = tagged(*nav->navigationBar(), NP::kProgressLineTag);
    return lines.empty() ? nullptr : lines.back();
  }
  // Counts large and small masks together: 2 is one complete pair, 0 is full removal, and more
  // than 2 would mean a pair was stacked on another.
  [[nodiscard]] std::size_t maskCount() const {
    return tagged(*nav->view(), NP::kMaskTag).size() + tagged(*nav->view(), NP::kMiniMaskTag).size();
  }
  // Reads the width at the current moment of the animation. The view's own frame already has the
  // final width and would say nothing about progress.
  static double shownWidth(const View& v) {
    return std::get<Rect>(Animator::shared().presentationValue(*v.layer(), LayerProperty::Bounds)).width();
  }
  static double shownAlpha(const View& v) {
    return std::get<double>(Animator::shared().presentationValue(*v.layer(), LayerProperty::Opacity));
  }
  static std::shared_ptr<fnd::UserDefaults> defaults() { return fnd::UserDefaults::standardUserDefaults(); }

  std::shared_ptr<ViewController> screen;
  std::shared_ptr<NavigationController> nav;
};

TEST_F(NavProgressTest, TimedLineGrowsEasedInAlongTheBarsBottomEdgeThenFadesAway) {
  NP::showNavProgressWithDuration(*nav, 2, kRed);
  auto l = line();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->backgroundColor(), kRed);
  EXPECT_EQ(l->frame(), Rect(0, 42, 375, 2)) << "the model takes the end at once";
  EXPECT_NEAR(shownWidth(*l), 0, 1e-9);

  advance(1);
  // One of two seconds has passed. Easing in starts slowly, so at half the time the line is still
  // short of half the bar, 187.5 points.
  EXPECT_NEAR(shownWidth(*l), 375 * LayerAnimation::ease(AnimationCurve::EaseIn, 0.5), 0.01);
  EXPECT_LT(shownWidth(*l), 375 / 2.0);

  // Now at 2.05 s: the growth ended at 2 s and the half-second fade has begun. The checks at 2.25
  // s find the line partly transparent but still in the bar, and at 2.55 s it is gone.
  advance(1.05);
  EXPECT_EQ(shownWidth(*l), 375);
  EXPECT_EQ(l->superview(), nav->navigationBar());
  advance(0.2);
  EXPECT_GT(shownAlpha(*l), 0);
  EXPECT_LT(shownAlpha(*l), 1);
  EXPECT_EQ(l->superview(), nav->navigationBar());
  advance(0.3);
  EXPECT_FALSE(line());
  EXPECT_FALSE(l->superview());
}

TEST_F(NavProgressTest, PlainShowLastsThreeSecondsInTheProgramsTint) {
  NP::showNavProgress(*nav);
  auto l = line();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->backgroundColor(), kSkin);
  // 2.9 s and then 3.05 s lie on either side of the three-second end, and 3.55 s is past the fade.
  advance(2.9);
  EXPECT_LT(shownWidth(*l), 375);
  advance(0.15);
  EXPECT_EQ(shownWidth(*l), 375);
  advance(0.5);
  EXPECT_FALSE(line());

  // Without a program tint the bar's own serves.
  NP::setDefaultTintColorProvider({});
  NP::showNavProgress(*nav);
  EXPECT_EQ(line()->backgroundColor(), kBlue);
}

TEST_F(NavProgressTest, PercentageIsClampedMovesLinearlyInATenthAndFinishesAtAHundred) {
  struct Case {
    double percentage;
    double width;
    bool finishes;
  };
  // 150 is cut to 100 and so also finishes the line, while -5 is cut to 0 and leaves an empty line
  // in place.
  for (const Case& c : {Case{50, 187.5, false}, Case{150, 375, true}, Case{-5, 0, false}, Case{100, 375, true}}) {
    SCOPED_TRACE(c.percentage);
    NP::setNavProgressPercentage(*nav, c.percentage, kRed);
    auto l = line();
    ASSERT_TRUE(l);
    // Half of the 0.1 s move. Linear motion gives exactly half the target width, 93.75 points for
    // 50 %, which an eased curve would not guarantee for other moments.
    advance(0.05);
    EXPECT_NEAR(shownWidth(*l), c.width / 2, 0.01);
    advance(0.06);
    EXPECT_EQ(shownWidth(*l), c.width);
    advance(0.5);
    EXPECT_EQ(line() == nullptr, c.finishes);
    // Start the next case from an empty line.
    if (auto left = line()) {
      left->removeFromSuperview();
    }
  }
}

TEST_F(NavProgressTest, LaterCallsReuseTheLineAndItsFirstColour) {
  NP::setNavProgressPercentage(*nav, 20, kRed);
  auto first = line();
  advance(0.2);
  NP::setNavProgressPercentage(*nav, 60, kBlue);
  // Passes no colour at all; neither this call nor the blue one before it may recolour the line.
  NP::setNavProgressPercentage(*nav, 70);
  EXPECT_EQ(line(), first);
  EXPECT_EQ(tagged(*nav->navigationBar(), NP::kProgressLineTag).size(), 1u);
  EXPECT_EQ(first->backgroundColor(), kRed);
  advance(0.11);
  // The move to 60 was overtaken by the one to 70 before any time passed, so the line rests at 375
  // * 0.7 = 262.5.
  EXPECT_EQ(shownWidth(*first), 375 * 0.7);

  NP::showNavProgressWithDuration(*nav, 2, kBlue);
  EXPECT_EQ(line(), first);
  EXPECT_EQ(first->backgroundColor(), kRed);
}

TEST_F(NavProgressTest, ProgressTakingOverATimedLineKeepsItUntilItsOwnEnd) {
  NP::showNavProgressWithDuration(*nav, 3, kRed);
  auto l = line();
  advance(1);
  NP::setNavProgressPercentage(*nav, 40);
  // Four seconds after the start, beyond the 3.5 s at which the timed run would have grown and
  // faded out.
  advance(3);
  ASSERT_EQ(line(), l) << "the cut-short growth must not end the line";
  EXPECT_EQ(l->alpha(), 1);
  EXPECT_EQ(shownWidth(*l), 150);
  NP::setNavProgressPercentage(*nav, 100);
  // Enough for the 0.1 s move to 100 and the 0.5 s fade.
  advance(0.7);
  EXPECT_FALSE(line());
}

TEST_F(NavProgressTest, MaskDimsAroundTheBarWhileTheLineRunsInTheBarsTint) {
  EXPECT_EQ(screen->view()->tintColor(), View::defaultTintColor());
  NP::showNavProgressWithMaskAndDuration(*nav, 1);
  auto l = line();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->backgroundColor(), kBlue);
  EXPECT_EQ(nav->view()->tintAdjustmentMode(), TintAdjustmentMode::Dimmed);
  EXPECT_EQ(screen->view()->tintAdjustmentMode(), TintAdjustmentMode::Dimmed) << "inherited";
  const Color dimmed = screen->view()->tintColor();
  // Equal red, green and blue mean that the dimmed tint has lost its hue and is a grey.
  EXPECT_EQ(dimmed.redComponent(), dimmed.greenComponent());
  EXPECT_EQ(dimmed.greenComponent(), dimmed.blueComponent());

  auto mask = tagged(*nav->view(), NP::kMaskTag);
  auto mini = tagged(*nav->view(), NP::kMiniMaskTag);
  ASSERT_EQ(mask.size(), 1u);
  ASSERT_EQ(mini.size(), 1u);
  // The large mask starts under the bar at 20 + 44 = 64 and takes the remaining 603 points. The
  // small one stops at 63, so the lower point of the line stays uncovered.
  EXPECT_EQ(mask[0]->frame(), Rect(0, 64, 375, 603));
  EXPECT_EQ(mini[0]->frame(), Rect(0, 0, 375, 63));
  EXPECT_EQ(NP::getSGMaskFrame(*nav), mask[0]->frame());
  EXPECT_EQ(NP::getSGMiniMaskFrame(*nav), mini[0]->frame());
  EXPECT_EQ(mask[0]->backgroundColor(), Color::colorWithWhite(0, 0.4));
  EXPECT_NEAR(shownAlpha(*mask[0]), 0, 1e-9);
  advance(0.1);
  EXPECT_NEAR(shownAlpha(*mini[0]), 0.5, 0.01);
  advance(0.11);
  EXPECT_EQ(shownAlpha(*mask[0]), 1);

  // The line ends at 1 s and fades until 1.5 s; then the masks fade for 0.3 s.
  advance(1.35);
  // 0.1 + 0.11 + 1.35 = 1.56 s: the line is gone but the masks are still fading, and the tint
  // stays dimmed until they are removed.
  EXPECT_FALSE(line());
  EXPECT_EQ(maskCount(), 2u);
  EXPECT_EQ(nav->view()->tintAdjustmentMode(), TintAdjustmentMode::Dimmed);
  advance(0.3);
  EXPECT_EQ(maskCount(), 0u);
  EXPECT_EQ(nav->view()->tintAdjustmentMode(), TintAdjustmentMode::Normal);
  EXPECT_EQ(screen->view()->tintColor(), View::defaultTintColor());
}

TEST_F(NavProgressTest, MaskedPercentagesShareOneMaskAndCleanUpAtAHundred) {
  NP::setNavProgressMaskWithPercentage(*nav, 30);
  advance(0.05);
  // Comes while the first pair is still fading in, and must reuse it instead of adding a second.
  NP::setNavProgressMaskWithPercentage(*nav, 60);
  EXPECT_EQ(maskCount(), 2u);
  EXPECT_EQ(line()->backgroundColor(), kBlue);
  advance(1);
  NP::setNavProgressMaskWithPercentage(*nav, 100);
  advance(1);
  EXPECT_FALSE(line());
  EXPECT_EQ(maskCount(), 0u);
  EXPECT_EQ(nav->view()->tintAdjustmentMode(), TintAdjustmentMode::Normal);
}

TEST_F(NavProgressTest, TemporaryTitleIsKeptOnceAndRestored) {
  NP::changeNavProgressWithTitle(*nav, QStringLiteral("上传中"));
  EXPECT_EQ(screen->title(), "上传中");
  EXPECT_EQ(screen->navigationItem()->title(), "上传中");
  EXPECT_TRUE(defaults()->boolForKey(NP::kTitleChangedKey));
  EXPECT_EQ(defaults()->stringForKey(NP::kOldTitleKey), "Notes");

  NP::changeNavProgressWithTitle(*nav, QStringLiteral("second"));
  // The second change is ignored while a replaced title is pending. Otherwise the first temporary
  // title would be saved as the old one and "Notes" would be lost.
  EXPECT_EQ(screen->title(), "上传中");
  EXPECT_EQ(defaults()->stringForKey(NP::kOldTitleKey), "Notes");

  NP::resetTitle(*nav);
  EXPECT_EQ(screen->title(), "Notes");
  EXPECT_FALSE(defaults()->boolForKey(NP::kTitleChangedKey));
  EXPECT_EQ(defaults()->stringForKey(NP::kOldTitleKey), "");

  // Nothing replaced: resetting leaves the title alone.
  screen->setTitle(QStringLiteral("Mine"));
  NP::resetTitle(*nav);
  EXPECT_EQ(screen->title(), "Mine");

  // An untitled screen gets its empty title back.
  screen->setTitle(QString());
  NP::changeNavProgressWithTitle(*nav, QStringLiteral("temporary"));
  NP::resetTitle(*nav);
  EXPECT_EQ(screen->title(), "");
}

TEST_F(NavProgressTest, TitledOperationsRestoreTheTitleWhenTheLineEnds) {
  NP::showNavProgressWithDuration(*nav, 1, kRed, QStringLiteral("保存中"));
  EXPECT_EQ(screen->title(), "保存中");
  advance(1.6);
  EXPECT_EQ(screen->title(), "Notes");

  // At 100 % the whole run takes 0.1 s of movement, 0.5 s of line fade and 0.3 s of mask fade, so
  // one second covers the clean-up.
  NP::setNavProgressMaskWithPercentage(*nav, 100, QStringLiteral("发送中"));
  EXPECT_EQ(screen->title(), "发送中");
  EXPECT_EQ(maskCount(), 2u);
  advance(1);
  EXPECT_EQ(screen->title(), "Notes");
  EXPECT_EQ(maskCount(), 0u);
}

TEST_F(NavProgressTest, FinishWithoutALineStillRemovesMasksAndRestoresTheTitle) {
  // Masks, dimming and title are put in place by hand, with no line, to show that finishing does
  // not depend on one being there.
  NP::setupNavProgressMask(*nav);
  nav->view()->setTintAdjustmentMode(TintAdjustmentMode::Dimmed);
  NP::changeNavProgressWithTitle(*nav, QStringLiteral("上传中"));
  NP::finishNavProgress(*nav);
  auto l = line();
  ASSERT_TRUE(l) << "an empty line is made to fade";
  EXPECT_EQ(l->frame(), Rect(0, 42, 0, 2));
  EXPECT_EQ(l->backgroundColor(), kSkin);
  advance(0.55);
  EXPECT_FALSE(line());
  EXPECT_EQ(screen->title(), "Notes");
  advance(0.3);
  EXPECT_EQ(maskCount(), 0u);
  EXPECT_EQ(nav->view()->tintAdjustmentMode(), TintAdjustmentMode::Normal);
}

TEST_F(NavProgressTest, FinishDuringATimedLineCleansUpOnceAndLeavesTheNextRunAlone) {
  NP::showNavProgressWithMaskAndDuration(*nav, 3, QStringLiteral("first"));
  // Kept, as a caller of setupNavProgressSubview may keep the line it was handed.
  const auto first = line();
  advance(1);
  NP::finishNavProgress(*nav);
  // The line fade and the mask fade need 0.8 s together, so the first run is fully cleaned up 1.9
  // s after it began.
  advance(0.9);
  EXPECT_FALSE(line());
  EXPECT_EQ(maskCount(), 0u);
  EXPECT_EQ(screen->title(), "Notes");

  // A new run starts before the first line's growth would have ended (3 s).
  NP::setNavProgressMaskWithPercentage(*nav, 40, QStringLiteral("second"));
  advance(2);
  // At 3.9 s, past the first run's planned end and fade, a leftover completion would have restored
  // the title or removed the new masks.
  EXPECT_EQ(screen->title(), "second");
  EXPECT_EQ(maskCount(), 2u);
  ASSERT_TRUE(line());
  EXPECT_NE(line(), first);
  EXPECT_EQ(shownWidth(*line()), 150);
}

TEST_F(NavProgressTest, PercentageFromAnotherThreadMovesTheLineOnTheMainQueue) {
  std::thread([this] { NP::setNavProgressPercentage(*nav, 50, QStringLiteral("后台")); }).join();
  // The thread has been joined, so the call has returned, yet nothing changes until the main queue
  // runs.
  EXPECT_FALSE(line());
  EXPECT_EQ(screen->title(), "Notes");
  drainMainQueue();
  ASSERT_TRUE(line());
  EXPECT_EQ(screen->title(), "后台");
  advance(0.11);
  EXPECT_EQ(shownWidth(*line()), 187.5);

  // A controller gone before its turn comes is skipped.
  auto other = NavigationController::withRootViewController(std::make_shared<ViewController>());
  std::thread([&other] { NP::setNavProgressMaskWithPercentage(*other, 10); }).join();
  // Destroys the controller between the call and its queued work. There is no value to check: the
  // drain simply has to get through.
  other.reset();
  drainMainQueue();
}

TEST_F(NavProgressTest, ForgettingTheTemporaryTitleTouchesNoScreen) {
  NP::changeNavProgressWithTitle(*nav, QStringLiteral("上传中"));
  NP::forgetTemporaryTitle();
  EXPECT_FALSE(defaults()->boolForKey(NP::kTitleChangedKey));
  EXPECT_EQ(defaults()->stringForKey(NP::kOldTitleKey), "");
  EXPECT_EQ(screen->title(), "上传中");
  // A later title change works again.
  NP::changeNavProgressWithTitle(*nav, QStringLiteral("next"));
  // Had the changed flag survived, this title would have been ignored like any second change.
  EXPECT_EQ(screen->title(), "next");
}

TEST_F(NavProgressTest, ScreenshotShowsTheLineUnderTheDimmedBarAndTheDimmedScreen) {
  NP::setNavProgressMaskWithPercentage(*nav, 50);
  // Lets both the 0.1 s move and the 0.2 s mask fade-in finish before the picture is taken.
  advance(0.3);
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("navprogress.png")));
  // The picture has two pixels per point, so row 127 is y 63.5 and row 125 is y 62.5.
  ASSERT_EQ(shot.width(), 750);
  // The line's lower point (y 63...64) is below the small mask: the bar's tint at full strength, over half
  // the width; its upper point is dimmed with the bar.
  EXPECT_EQ(shot.pixelColor(100, 127), QColor(0, 0, 255));
  // Column 370 is x 185, just inside the half width of 187.5; column 380, checked below, is x 190,
  // just outside.
  EXPECT_EQ(shot.pixelColor(370, 127), QColor(0, 0, 255));
  const QColor upper = shot.pixelColor(100, 125);
  // A 40 % black cover leaves 60 % of the light: 255 * 0.6 = 153.
  EXPECT_NEAR(upper.blue(), 153, 2);
  EXPECT_EQ(upper.red(), 0);
  EXPECT_NE(shot.pixelColor(380, 127), QColor(0, 0, 255));
  // The white screen below the bar shows through the 40 % black mask.
  const QColor below = shot.pixelColor(375, 600);
  EXPECT_NEAR(below.red(), 153, 2);
  EXPECT_NEAR(below.green(), 153, 2);
  EXPECT_NEAR(below.blue(), 153, 2);
}

}  // namespace
