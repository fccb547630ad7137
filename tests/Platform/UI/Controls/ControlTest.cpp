#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Views/ActivityIndicatorView.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Controls/PageControl.h"
#include "Platform/UI/Widgets/ProgressView.h"
#include "Platform/UI/Controls/SegmentedControl.h"
#include "Platform/UI/Controls/Switch.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

const char* eventName(unsigned e) {
  switch (e) {
    case ControlEventTouchDown:
      return "down";
    case ControlEventTouchDownRepeat:
      return "repeat";
    case ControlEventTouchDragInside:
      return "dragIn";
    case ControlEventTouchDragOutside:
      return "dragOut";
    case ControlEventTouchDragEnter:
      return "enter";
    case ControlEventTouchDragExit:
      return "exit";
    case ControlEventTouchUpInside:
      return "upIn";
    case ControlEventTouchUpOutside:
      return "upOut";
    case ControlEventTouchCancel:
      return "cancel";
    case ControlEventValueChanged:
      return "changed";
    default:
      return "?";
  }
}

// Records every event as "name" with "+h" while the control is highlighted at that moment.
struct Recorder {
  std::vector<std::string> log;
  void attach(Control& c) {
    for (unsigned bit = 1; bit != 0 && bit <= ControlEventValueChanged; bit <<= 1) {
      c.addTarget(
          [this, bit](Control& sender) {
            log.push_back(std::string(eventName(bit)) + (sender.isHighlighted() ? "+h" : ""));
          },
          bit);
    }
  }
  std::vector<std::string> take() { return std::exchange(log, {}); }
};

using Log = std::vector<std::string>;

class MetricsFixture : public ::testing::Test {
 protected:
  TextMetrics::Scope metrics_{std::make_shared<FixedTextMetrics>()};
};

}  // namespace

TEST(Control, TrackingStateAndEventTransitions) {
  auto c = std::make_shared<Control>(Rect{0, 0, 100, 40});
  Recorder r;
  r.attach(*c);
  EXPECT_TRUE(c->beginTracking({10, 10}));
  EXPECT_EQ(r.take(), (Log{"down+h"}));
  c->continueTracking({50, 20});
  EXPECT_EQ(r.take(), (Log{"dragIn+h"}));
  c->continueTracking({150, 20});  // within the slop: still inside
  EXPECT_EQ(r.take(), (Log{"dragIn+h"}));
  c->continueTracking({200, 20});
  EXPECT_EQ(r.take(), (Log{"exit", "dragOut"}));
  EXPECT_FALSE(c->isTouchInside());
  c->continueTracking({60, 20});
  EXPECT_EQ(r.take(), (Log{"enter+h", "dragIn+h"}));
  c->endTracking({60, 20});
  EXPECT_EQ(r.take(), (Log{"upIn"}));
  EXPECT_FALSE(c->isHighlighted());

  c->beginTracking({10, 10}, 2);
  EXPECT_EQ(r.take(), (Log{"down+h", "repeat+h"}));
  c->endTracking({10, 300});
  EXPECT_EQ(r.take(), (Log{"upOut"}));
  c->beginTracking({10, 10});
  c->cancelTracking();
  EXPECT_EQ(r.take(), (Log{"down+h", "cancel"}));
  c->endTracking({10, 10});  // nothing to end
  EXPECT_TRUE(r.take().empty());

  c->setEnabled(false);
  EXPECT_FALSE(c->beginTracking({10, 10}));
  EXPECT_TRUE(r.take().empty());
}

TEST(Control, StateBitsAndExtendedHitArea) {
  auto c = std::make_shared<Control>(Rect{50, 50, 20, 20});
  EXPECT_EQ(c->state(), ControlStateNormal);
  c->setHighlighted(true);
  c->setSelected(true);
  EXPECT_EQ(c->state(), ControlStateHighlighted | ControlStateSelected);
  c->setEnabled(false);
  EXPECT_EQ(c->state(), 7u);
  EXPECT_FALSE(c->pointInside({-5, 10}, nullptr));
  c->setHitTestEdgeInsets({-10, -10, -10, -10});
  EXPECT_TRUE(c->pointInside({-5, 10}, nullptr));
  auto window = std::make_shared<Window>(Rect{0, 0, 200, 200});
  window->addSubview(c);
  EXPECT_EQ(window->hitTest({45, 45}, nullptr), c);
}

TEST(Control, TargetsLiveOnlyAsLongAsTheirOwners) {
  auto c = std::make_shared<Control>(Rect{0, 0, 10, 10});
  int calls = 0;
  auto owner = std::make_shared<int>(0);
  c->addTarget(
      std::weak_ptr<const void>(owner), [&](Control&) { ++calls; }, ControlEventTouchUpInside);
  c->addTarget([&](Control&) { calls += 10; }, ControlEventTouchUpInside | ControlEventValueChanged);
  c->sendActionsForControlEvents(ControlEventTouchUpInside);
  EXPECT_EQ(calls, 11);
  EXPECT_EQ(c->allControlEvents(), ControlEventTouchUpInside | ControlEventValueChanged);
  owner.reset();
  c->sendActionsForControlEvents(ControlEventTouchUpInside);
  EXPECT_EQ(calls, 21);
  auto other = std::make_shared<int>(0);
  c->addTarget(
      std::weak_ptr<const void>(other), [&](Control&) { calls += 100; }, ControlEventValueChanged);
  c->removeTarget(other.get(), ControlEventValueChanged);
  c->sendActionsForControlEvents(ControlEventValueChanged);
  EXPECT_EQ(calls, 31);
  // An action may remove every target while they are being sent.
  c->addTarget([&](Control& sender) { sender.removeTarget(nullptr, ControlEventAllEvents); }, ControlEventTouchDown);
  c->sendActionsForControlEvents(ControlEventTouchDown | ControlEventTouchUpInside);
  EXPECT_EQ(c->allControlEvents(), 0u);
}

TEST_F(MetricsFixture, ButtonPerStateValuesAndLayout) {
  auto b = Button::buttonWithType(ButtonType::Custom);
  b->setFrame({0, 0, 100, 40});
  b->setTitle(QStringLiteral("ab"), ControlStateNormal);
  b->setTitle(QStringLiteral("pressed"), ControlStateHighlighted);
  b->setTitleColor(Color::red(), ControlStateSelected);
  EXPECT_EQ(b->currentTitle(), QStringLiteral("ab"));
  EXPECT_EQ(b->currentTitleColor(), Color::white());
  b->setHighlighted(true);
  EXPECT_EQ(b->currentTitle(), QStringLiteral("pressed"));
  EXPECT_EQ(b->titleLabel()->text(), QStringLiteral("pressed"));
  b->setSelected(true);  // highlighted + selected has no value of its own: normal
  EXPECT_EQ(b->currentTitle(), QStringLiteral("ab"));
  EXPECT_EQ(b->currentTitleColor(), Color::white());
  b->setHighlighted(false);
  EXPECT_EQ(b->currentTitleColor(), Color::red());
  b->setSelected(false);

  b->setImage(Image::imageWithColor(Color::blue(), {20, 20}), ControlStateNormal);
  b->titleLabel()->setFont(Font::systemFontOfSize(15));  // "ab": 15 × 15
  b->layoutIfNeeded();
  EXPECT_EQ(b->imageView()->frame(), (Rect{32.5, 10, 20, 20}));
  EXPECT_EQ(b->titleLabel()->frame(), (Rect{52.5, 12.5, 15, 15}));
  // Title left of the image, by the usual pair of insets.
  b->setTitleEdgeInsets({0, -20, 0, 20});
  b->setImageEdgeInsets({0, 15, 0, -15});
  b->setContentEdgeInsets({0, 10, 0, 0});
  b->layoutIfNeeded();
  EXPECT_EQ(b->titleLabel()->frame(), (Rect{37.5 + 20 - 20, 12.5, 15, 15}));
  EXPECT_EQ(b->imageView()->frame(), (Rect{37.5 + 15, 10, 20, 20}));
  b->setContentHorizontalAlignment(ControlContentHorizontalAlignment::Left);
  b->setTitleEdgeInsets({});
  b->setImageEdgeInsets({});
  b->layoutIfNeeded();
  EXPECT_EQ(b->imageView()->frame().origin.x, 10);
  EXPECT_EQ(b->sizeThatFits({}), (Size{45, 20}));
  // A pressed image without its own highlighted version is shown darker.
  b->setHighlighted(true);
  ASSERT_NE(b->imageView()->image(), nullptr);
  EXPECT_LT(b->imageView()->image()->cgImage().pixelColor(5, 5).blue(), 200);

  // An image larger than the button shows shrunk to fit it, its shape kept, as a picture in a 30-pt bar item.
  auto small = Button::buttonWithType(ButtonType::Custom);
  small->setFrame({0, 0, 30, 30});
  small->setImage(Image::imageWithColor(Color::blue(), {300, 150}), ControlStateNormal);
  small->layoutIfNeeded();
  EXPECT_EQ(small->imageView()->frame(), (Rect{0, 7.5, 30, 15}));
  EXPECT_EQ(small->sizeThatFits({}), (Size{300, 150}));
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  window->setBackgroundColor(Color::white());
  small->setFrame({35, 35, 30, 30});
  window->addSubview(small);
  const QImage shot = window->renderImage(1);
  EXPECT_EQ(shot.pixelColor(50, 50), QColor(Qt::blue));   // inside the button
  EXPECT_EQ(shot.pixelColor(50, 30), QColor(Qt::white));  // above it: nothing spills
  EXPECT_EQ(shot.pixelColor(20, 50), QColor(Qt::white));
}

TEST(Switch, TouchEndingInsideFlipsAndReportsBeforeUpInside) {
  auto s = std::make_shared<Switch>(Rect{0, 0, 10, 10});
  EXPECT_EQ(s->frame().size, (Size{51, 31}));
  Recorder r;
  r.attach(*s);
  s->beginTracking({10, 10});
  s->endTracking({10, 10});
  EXPECT_TRUE(s->isOn());
  EXPECT_EQ(r.take(), (Log{"down+h", "changed", "upIn"}));
  s->beginTracking({10, 10});
  s->endTracking({10, 500});
  EXPECT_TRUE(s->isOn());
  EXPECT_EQ(r.take(), (Log{"down+h", "upOut"}));
  s->setOn(false);
  EXPECT_TRUE(r.take().empty());  // setting in code sends nothing
}

TEST(SegmentedControl, SelectionFollowsTheTouchEnd) {
  auto seg = std::make_shared<SegmentedControl>(QStringList{"a", "b", "c"});
  seg->setFrame({0, 0, 300, 29});
  Recorder r;
  r.attach(*seg);
  EXPECT_EQ(seg->selectedSegmentIndex(), SegmentedControl::kNoSegment);
  seg->beginTracking({250, 10});
  seg->endTracking({250, 10});
  EXPECT_EQ(seg->selectedSegmentIndex(), 2);
  EXPECT_EQ(r.take(), (Log{"down+h", "changed", "upIn"}));
  seg->beginTracking({250, 10});
  seg->endTracking({250, 10});
  EXPECT_EQ(r.take(), (Log{"down+h", "upIn"}));
  seg->setEnabled(false, 0);
  seg->beginTracking({50, 10});
  seg->endTracking({50, 10});
  EXPECT_EQ(seg->selectedSegmentIndex(), 2);
  seg->removeSegmentAtIndex(0);
  EXPECT_EQ(seg->selectedSegmentIndex(), 1);
  seg->insertSegmentWithTitle(QStringLiteral("z"), 0);
  EXPECT_EQ(seg->selectedSegmentIndex(), 2);
  EXPECT_EQ(seg->titleForSegmentAtIndex(0), QStringLiteral("z"));
  seg->setSelectedSegmentIndex(7);
  EXPECT_EQ(seg->selectedSegmentIndex(), SegmentedControl::kNoSegment);
  seg->setMomentary(true);
  int seen = -2;
  seg->addTarget([&](Control& c) { seen = static_cast<SegmentedControl&>(c).selectedSegmentIndex(); },
                 ControlEventValueChanged);
  seg->beginTracking({150, 10});
  seg->endTracking({150, 10});
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(seg->selectedSegmentIndex(), SegmentedControl::kNoSegment);
}

TEST(PageControl, TapsStepOnePageTowardsTheTouch) {
  auto pc = std::make_shared<PageControl>(Rect{0, 0, 200, 37});
  pc->setNumberOfPages(5);
  pc->setCurrentPage(2);
  EXPECT_EQ(PageControl::sizeForNumberOfPages(5), (Size{71, 37}));
  Recorder r;
  r.attach(*pc);
  pc->beginTracking({190, 10});
  pc->endTracking({190, 10});
  EXPECT_EQ(pc->currentPage(), 3);
  pc->beginTracking({5, 10});
  pc->endTracking({5, 10});
  EXPECT_EQ(pc->currentPage(), 2);
  EXPECT_EQ(r.take(), (Log{"down+h", "changed", "upIn", "down+h", "changed", "upIn"}));
  pc->setCurrentPage(99);
  EXPECT_EQ(pc->currentPage(), 4);
  pc->setNumberOfPages(2);
  EXPECT_EQ(pc->currentPage(), 1);
}

TEST_F(MetricsFixture, LabelMeasuresWrapsAndShrinks) {
  auto label = std::make_shared<Label>(Rect{0, 0, 50, 40});
  label->setFont(Font::systemFontOfSize(10));
  label->setText(QStringLiteral("aaa bbb ccc"));
  EXPECT_FALSE(label->isUserInteractionEnabled());
  EXPECT_EQ(label->sizeThatFits({50, 0}), (Size{55, 10}));  // one line: unwrapped
  label->setNumberOfLines(0);
  EXPECT_EQ(label->sizeThatFits({40, 0}), (Size{35, 20}));
  label->setNumberOfLines(2);
  label->setText(QStringLiteral("aaa bbb ccc ddd eee fff"));
  EXPECT_EQ(label->sizeThatFits({40, 0}), (Size{40, 20}));
  // Lines that the height cannot hold are left out, the last shown one ending in an ellipsis.
  label->setNumberOfLines(0);
  label->setFrame({0, 0, 40, 25});
  const TextLayout shown = label->currentLayout();
  ASSERT_EQ(shown.lines().size(), 2u);
  EXPECT_EQ(shown.lineText(1), QStringLiteral("ccc ddd\u2026"));
  label->sizeToFit();
  EXPECT_EQ(label->frame().size, (Size{35, 30}));  // wrapped at its own width

  auto fit = std::make_shared<Label>(Rect{0, 0, 50, 20});
  fit->setFont(Font::systemFontOfSize(10));
  fit->setText(QStringLiteral("abcdefghijklmnopqrst"));  // 100 wide at 10 points
  fit->setAdjustsFontSizeToFitWidth(true);
  EXPECT_DOUBLE_EQ(fit->fittedFont().pointSize(), 5);
  fit->setMinimumScaleFactor(0.8);
  EXPECT_DOUBLE_EQ(fit->fittedFont().pointSize(), 8);
  fit->setText(QStringLiteral("abc"));
  EXPECT_DOUBLE_EQ(fit->fittedFont().pointSize(), 10);
}

TEST_F(MetricsFixture, LabelRedrawsOnlyWhenItsTextChanges) {
  struct Counting final : Label {
    using Label::Label;
    void drawRect(const Rect& rect) override {
      ++draws;
      Label::drawRect(rect);
    }
    int draws = 0;
  };
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 40});
  window->setBackgroundColor(Color::white());
  auto label = std::make_shared<Counting>(Rect{0, 0, 100, 40});
  window->addSubview(label);
  const QString text = QStringLiteral("第 1 行 · Row");
  label->setText(text);
  const QImage first = window->renderImage(2);
  label->setText(text);
  EXPECT_EQ(window->renderImage(2), first);
  EXPECT_EQ(label->draws, 1);
  label->setText(QStringLiteral("other"));
  (void)window->renderImage(2);
  label->setText(text);
  EXPECT_EQ(window->renderImage(2), first);
  EXPECT_EQ(label->draws, 3);
  // The same characters set as plain text after attributed text drop the attributes.
  label->setAttributedText(AttributedString(text, TextAttributes(std::nullopt, Color::red())));
  (void)window->renderImage(2);
  label->setText(text);
  EXPECT_FALSE(label->attributedText().has_value());
  EXPECT_EQ(window->renderImage(2), first);
  EXPECT_EQ(label->draws, 5);
}

TEST(ImageView, FrameAnimationFollowsTheClock) {
  fnd::Clock::useVirtual(1000);
  auto view = std::make_shared<ImageView>(Rect{0, 0, 10, 10});
  std::vector<Image::Ptr> frames;
  for (int i = 0; i < 4; ++i) {
    frames.push_back(Image::imageWithColor(Color(i / 4.0, 0, 0, 1)));
  }
  view->setImage(Image::imageWithColor(Color::white()));
  view->setAnimationImages(frames);
  view->setAnimationDuration(1);
  view->setAnimationRepeatCount(1);
  EXPECT_FALSE(view->isAnimating());
  view->startAnimating();
  EXPECT_EQ(view->layer()->contents(), frames[0]);
  fnd::Clock::advanceVirtual(0.3);
  EXPECT_EQ(view->currentAnimationFrameIndex(), 1u);
  view->willDraw();
  EXPECT_EQ(view->layer()->contents(), frames[1]);
  fnd::Clock::advanceVirtual(0.69);
  EXPECT_EQ(view->currentAnimationFrameIndex(), 3u);
  fnd::Clock::advanceVirtual(0.1);  // one run done
  EXPECT_FALSE(view->isAnimating());
  view->willDraw();
  EXPECT_EQ(view->layer()->contents(), view->image());
  view->setAnimationRepeatCount(0);
  view->startAnimating();
  fnd::Clock::advanceVirtual(10.5);
  EXPECT_TRUE(view->isAnimating());
  EXPECT_EQ(view->currentAnimationFrameIndex(), 2u);
  view->stopAnimating();
  EXPECT_EQ(view->layer()->contents(), view->image());
  fnd::Clock::useReal();
}

TEST(ActivityIndicatorView, ShowsOnlyWhileAnimatingAndStepsWithTheClock) {
  fnd::Clock::useVirtual(0);
  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::WhiteLarge);
  EXPECT_EQ(spinner->frame().size, (Size{37, 37}));
  EXPECT_TRUE(spinner->isHidden());
  spinner->startAnimating();
  EXPECT_FALSE(spinner->isHidden());
  fnd::Clock::advanceVirtual(0.5);
  EXPECT_EQ(spinner->currentStep(), 6);
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
  spinner->setHidesWhenStopped(false);
  EXPECT_FALSE(spinner->isHidden());
  fnd::Clock::useReal();
}

TEST(ProgressView, ClampsProgressAndDrawsTheFilledPart) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 10});
  auto bar = std::make_shared<ProgressView>();
  bar->setFrame({0, 4, 100, 2});
  bar->setProgress(1.7);
  EXPECT_EQ(bar->progress(), 1.0);
  bar->setProgress(0.25);
  window->addSubview(bar);
  const QImage img = window->renderImage(2);
  EXPECT_EQ(img.pixelColor(20, 10).blue(), 255);   // x 10: filled
  EXPECT_LT(img.pixelColor(100, 10).blue(), 200);  // x 50: track
}

TEST(TintColor, InheritedFromTheNearestViewThatSetsIt) {
  auto container = std::make_shared<View>(Rect{0, 0, 200, 100});
  auto button = Button::buttonWithType(ButtonType::System);
  button->setTitle(QStringLiteral("Done"), ControlStateNormal);
  auto bar = std::make_shared<ProgressView>();
  container->addSubview(button);
  container->addSubview(bar);
  EXPECT_EQ(button->currentTitleColor(), View::defaultTintColor());
  container->setTintColor(Color::red());
  EXPECT_EQ(button->currentTitleColor(), Color::red());
  EXPECT_EQ(button->titleLabel()->textColor(), Color::red());  // told of the change
  EXPECT_EQ(bar->progressTintColor(), Color::red());
  bar->setTintColor(Color::green());
  EXPECT_EQ(bar->progressTintColor(), Color::green());
  bar->setProgressTintColor(Color::blue());
  EXPECT_EQ(bar->progressTintColor(), Color::blue());
  button->setHighlighted(true);
  EXPECT_EQ(button->currentTitleColor(), Color::red().withAlphaComponent(0.2));
}
