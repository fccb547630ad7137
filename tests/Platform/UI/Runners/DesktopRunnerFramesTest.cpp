#include "tests/support/UIDriver.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/ApplicationDelegate.h"
#include "Platform/Foundation/Heap.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/LayerAnimation.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Input/PickerView.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Runners/DesktopRunner.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/ActivityIndicatorView.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

// The desktop window draws a frame when something in it changed, within one frame of the change, and every frame
// while something moves on the screen; with nothing changing it draws nothing.

namespace {

using korrintest::UITestCase;

class QuietDelegate final : public fnd::ApplicationDelegate {};

class PaintCounter final : public QObject {
 public:
  int count = 0;
  // What the paints covered of the desktop window since it was last cleared.
  QRect area;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++count;
      area |= static_cast<QPaintEvent*>(event)->rect();
    }
    return QObject::eventFilter(watched, event);
  }
};

// Counts its drawings.
class DrawnView final : public ui::View {
 public:
  using View::View;
  int drawn = 0;
  void drawRect(const ui::Rect&) override { ++drawn; }
};

// Counts its drawings.
class DrawnField final : public ui::TextField {
 public:
  using TextField::TextField;
  int drawn = 0;
  void drawRect(const ui::Rect& rect) override {
    ++drawn;
    TextField::drawRect(rect);
  }
};

// Sets its look again at every layout pass, as list cells do.
class RestatingCell final : public ui::TableViewCell {
 public:
  RestatingCell() : TableViewCell(ui::TableViewCellStyle::Value1, QStringLiteral("cell")) {}
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    ui::EdgeInsets insets = separatorInset();
    insets.left = 56;
    setSeparatorInset(insets);
    setIndentationWidth(12);
    textLabel()->setFont(ui::Font::systemFontOfSize(15));
    textLabel()->setTextColor(ui::Color::black());
    textLabel()->setNumberOfLines(1);
    textLabel()->setTextAlignment(ui::TextAlignment::Left);
  }
};

// Twenty rows of one wheel.
class Rows final : public ui::PickerViewDataSource, public ui::PickerViewDelegate {
 public:
  int numberOfComponentsInPickerView(ui::PickerView&) override { return 1; }
  int numberOfRowsInComponent(ui::PickerView&, int) override { return 20; }
  QString titleForRow(ui::PickerView&, int row, int) override { return QString::number(row); }
};

constexpr double kFrame = 1.0 / 60;

double residentMegabytes() {
  long pages = 0;
  long resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

class DesktopRunnerFramesTest : public UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    ASSERT_TRUE(fnd::Application::sharedApplication()->launch(delegate_));
    content_ = std::make_shared<ui::View>(window()->bounds());
    content_->setBackgroundColor(ui::Color::white());
    window()->addSubview(content_);
    runner_ = std::make_unique<ui::DesktopRunner>(window());
    runner_->widget()->installEventFilter(&paints_);
    runner_->show();
    // The first frames: the window's exposure and whatever its showing set off.
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([this] { return paints_.count > 0; }, 10));
    (void)framesOver(0.5);
  }
  void TearDown() override {
    runner_.reset();
    UITestCase::TearDown();
  }

  // Frames drawn over `seconds` of the clock, turned a display frame at a time as the desktop's loop would.
  int framesOver(double seconds) {
    const int before = paints_.count;
    const long steps = std::lround(seconds / kFrame);
    for (long i = 0; i < steps; ++i) {
      advance(kFrame);
      QCoreApplication::processEvents();
    }
    return paints_.count - before;
  }

  // The pixel the desktop shows at a window point.
  QColor shownAt(const ui::Point& p) const {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(runner_->widget()->winId()).toImage();
    return shot.pixelColor(int(p.x), int(p.y));
  }

  std::shared_ptr<QuietDelegate> delegate_ = std::make_shared<QuietDelegate>();
  std::shared_ptr<ui::View> content_;
  std::unique_ptr<ui::DesktopRunner> runner_;
  PaintCounter paints_;
};

// A screen that does not change draws nothing for ten seconds, whatever waits hidden on it: a spinner turning
// behind a hidden view, a view rotating for ever while hidden, a text field nobody edits.
TEST_F(DesktopRunnerFramesTest, AScreenThatDoesNotChangeDrawsNoFrame) {
  auto label = std::make_shared<DrawnView>(ui::Rect(20, 40, 200, 30));
  label->setBackgroundColor(ui::Color::lightGray());
  content_->addSubview(label);
  auto field = std::make_shared<ui::TextField>(ui::Rect(20, 100, 200, 30));
  content_->addSubview(field);
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
  spinner->startAnimating();
  auto cover = std::make_shared<ui::View>(ui::Rect(0, 200, 100, 100));
  cover->addSubview(spinner);
  cover->setHidden(true);
  content_->addSubview(cover);
  auto turning = std::make_shared<ui::View>(ui::Rect(200, 200, 40, 40));
  turning->setAlpha(0);
  content_->addSubview(turning);
  auto spin = ui::LayerAnimation::animationWithKeyPath(QStringLiteral("transform.rotation.z"));
  spin->setFromValue(0.0);
  spin->setToValue(2 * std::numbers::pi);
  spin->setDuration(1);
  spin->setRepeatCount(ui::LayerAnimation::forever());
  turning->layer()->addAnimation(spin, QStringLiteral("spin"));
  EXPECT_GE(framesOver(0.5), 1) << "the new views show";

  EXPECT_EQ(framesOver(10), 0);
  EXPECT_EQ(label->drawn, 1);
}

// Each kind of change shows in the next frame, once, and the screen is still again after it.
TEST_F(DesktopRunnerFramesTest, AChangeShowsWithinOneFrame) {
  // Each shows something: a change to what shows nothing changes no pixel and sends the desktop nothing.
  auto drawn = std::make_shared<DrawnView>(ui::Rect(20, 40, 100, 40));
  drawn->setBackgroundColor(ui::Color::lightGray());
  auto box = std::make_shared<ui::View>(ui::Rect(20, 100, 60, 60));
  box->setBackgroundColor(ui::Color::black());
  auto laid = std::make_shared<ui::View>(ui::Rect(0, 300, 100, 100));
  content_->addSubview(drawn);
  content_->addSubview(box);
  content_->addSubview(laid);
  ASSERT_GE(framesOver(0.5), 1);
  struct Case {
    const char* what;
    std::function<void()> change;
    // Frames sent to the desktop: none for a change that leaves every pixel as it was.
    int frames = 1;
  };
  const std::vector<Case> cases = {
      {"marked for display", [&] { drawn->setNeedsDisplay(); }},
      {"marked for layout, which moves nothing", [&] { laid->setNeedsLayout(); }, 0},
      {"a new colour", [&] { box->setBackgroundColor(ui::Color::red()); }},
      {"moved", [&] { box->setCenter({100, 130}); }},
      {"hidden", [&] { drawn->setHidden(true); }},
      {"shown", [&] { drawn->setHidden(false); }},
      {"a subview added",
       [&] {
         auto sub = std::make_shared<ui::View>(ui::Rect(0, 0, 10, 10));
         sub->setBackgroundColor(ui::Color::blue());
         laid->addSubview(sub);
       }},
      {"brought to the front", [&] { content_->bringSubviewToFront(drawn); }},
      {"a subview removed", [&] { laid->subviews().front()->removeFromSuperview(); }},
      {"corners rounded", [&] { box->layer()->setCornerRadius(8); }},
      {"a sublayer added",
       [&] {
         auto dot = ui::Layer::layer();
         dot->setFrame({4, 4, 8, 8});
         dot->setBackgroundColor(ui::Color::white());
         box->layer()->addSublayer(dot);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int drawings = drawn->drawn;
    c.change();
    EXPECT_EQ(framesOver(kFrame), c.frames);
    EXPECT_EQ(framesOver(1), 0);
    if (std::string_view(c.what) == "marked for display") {
      EXPECT_EQ(drawn->drawn, drawings + 1);
    }
  }
  EXPECT_EQ(shownAt({100, 130}), QColor(Qt::red)) << "what the desktop shows is the last change";
  EXPECT_EQ(shownAt({30, 110}), QColor(Qt::white));
}

// A frame drawn at the phone's scale 2 shows at the window's pixels as the mean of each four (within the unit a
// filter's rounding moves): a line one frame pixel wide is half its colour and half what lies beside it, in every
// channel, after a change in part too.
TEST_F(DesktopRunnerFramesTest, TheWindowShowsEachPixelAsTheMeanOfTheFourDrawn) {
  const auto near = [](const QColor& shown, const QColor& mean) {
    return std::abs(shown.red() - mean.red()) <= 1 && std::abs(shown.green() - mean.green()) <= 1 &&
           std::abs(shown.blue() - mean.blue()) <= 1;
  };
  ASSERT_EQ(ui::Screen::mainScreen().scale(), 2);
  ASSERT_EQ(runner_->widget()->width(), int(window()->bounds().width())) << "a window at zoom 1";
  auto white = std::make_shared<ui::View>(ui::Rect(40, 40, 40, 40));
  white->setBackgroundColor(ui::Color::white());
  auto black = std::make_shared<ui::View>(ui::Rect(120, 40, 40, 40));
  black->setBackgroundColor(ui::Color::black());
  auto red = std::make_shared<ui::View>(ui::Rect(20, 0, 0.5, 40));
  red->setBackgroundColor(ui::Color::red());
  auto green = std::make_shared<ui::View>(ui::Rect(20, 0, 0.5, 40));
  green->setBackgroundColor(ui::Color::green());
  white->addSubview(red);
  black->addSubview(green);
  content_->addSubview(white);
  content_->addSubview(black);
  ASSERT_GE(framesOver(0.5), 1);
  EXPECT_PRED2(near, shownAt({60, 60}), QColor(255, 128, 128));
  EXPECT_PRED2(near, shownAt({140, 60}), QColor(0, 128, 0));
  EXPECT_EQ(shownAt({61, 60}), QColor(Qt::white));
  // Moved by one point, drawn in part: the old place is whole colour again, the new one mixed.
  red->setFrame({21, 0, 0.5, 40});
  ASSERT_EQ(framesOver(kFrame), 1);
  EXPECT_EQ(shownAt({60, 60}), QColor(Qt::white));
  EXPECT_PRED2(near, shownAt({61, 60}), QColor(255, 128, 128));
}

// Setting what is already there is no change.
TEST_F(DesktopRunnerFramesTest, SettingTheSameValuesDrawsNothing) {
  auto box = std::make_shared<ui::View>(ui::Rect(20, 100, 60, 60));
  box->setBackgroundColor(ui::Color::black());
  content_->addSubview(box);
  ASSERT_GE(framesOver(0.5), 1);
  box->setFrame(box->frame());
  box->setBackgroundColor(ui::Color::black());
  box->setAlpha(1);
  box->setHidden(false);
  EXPECT_EQ(framesOver(1), 0);

  // Nor when a view restates its look in each layout pass: the pass marks nothing, so no further pass or frame.
  auto cell = std::make_shared<RestatingCell>();
  cell->setFrame({0, 300, 375, 44});
  cell->textLabel()->setText(QStringLiteral("发现"));
  content_->addSubview(cell);
  ASSERT_GE(framesOver(0.5), 1);
  EXPECT_EQ(cell->separatorInset().left, 56);
  EXPECT_EQ(framesOver(1), 0);
}

// What moves on the screen draws a frame at each of the display's beats while it moves, and nothing after.
TEST_F(DesktopRunnerFramesTest, WhatMovesDrawsEveryFrameUntilItStops) {
  auto box = std::make_shared<ui::View>(ui::Rect(0, 100, 40, 40));
  box->setBackgroundColor(ui::Color::black());
  content_->addSubview(box);
  auto scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 200, 375, 300));
  scroll->setContentSize({375, 5000});
  for (int i = 0; i < 100; ++i) {
    auto row = std::make_shared<ui::View>(ui::Rect(0, 50.0 * i, 375, 40));
    row->setBackgroundColor(ui::Color::lightGray());
    scroll->addSubview(row);
  }
  content_->addSubview(scroll);
  ASSERT_GE(framesOver(0.5), 1);

  // Half a second of a view sliding: thirty beats (the clock's rounding may put one on the far side of the end).
  ui::ViewAnimation::animateWithDuration(0.5, [&] { box->setCenter({300, 120}); });
  const int sliding = framesOver(0.5);
  EXPECT_GE(sliding, 29);
  EXPECT_LE(sliding, 31);
  (void)framesOver(kFrame);
  EXPECT_EQ(framesOver(1), 0);

  // A scroll to an offset animates for a while; every frame of it is drawn.
  scroll->setContentOffset({0, 1000}, true);
  int frames = 0;
  int beats = 0;
  while (scroll->contentOffset().y < 1000 && beats < 600) {
    frames += framesOver(kFrame);
    ++beats;
  }
  EXPECT_GE(frames, beats - 1);
  EXPECT_GT(beats, 5);
  (void)framesOver(kFrame);
  EXPECT_EQ(framesOver(1), 0);

  // A spinner on the screen turns twelve steps a second: a frame for each step, not sixty.
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
  content_->addSubview(spinner);
  spinner->startAnimating();
  (void)framesOver(kFrame);
  const int turning = framesOver(2);
  EXPECT_GE(turning, 23);
  EXPECT_LE(turning, 25);
  spinner->stopAnimating();
  (void)framesOver(kFrame);
  EXPECT_EQ(framesOver(1), 0);

  // A picker's wheel turned a notch glides to its row over a quarter of a second, a frame each beat.
  const auto rows = std::make_shared<Rows>();
  auto picker = std::make_shared<ui::PickerView>(ui::Rect(0, 451, 375, 216));
  picker->setDataSource(rows);
  picker->setDelegate(rows);
  content_->addSubview(picker);
  (void)framesOver(0.5);
  ASSERT_TRUE(ui::DesktopRunner::sendWheel(window(), {100, 559}, QPoint(0, -120), {}));
  const int gliding = framesOver(0.25);
  EXPECT_GE(gliding, 14);
  EXPECT_LE(gliding, 16);
  (void)framesOver(2 * kFrame);
  EXPECT_EQ(picker->wheelShift(0), 0);
  EXPECT_EQ(framesOver(1), 0);
}

// The caret of the field being edited blinks: a frame at each turn of it, two a second.
TEST_F(DesktopRunnerFramesTest, TheCaretOfTheEditedFieldBlinksAFrameAtEachTurn) {
  auto field = std::make_shared<ui::TextField>(ui::Rect(20, 100, 200, 30));
  field->setText(QStringLiteral("看电影"));
  content_->addSubview(field);
  ASSERT_GE(framesOver(0.5), 1);
  ASSERT_TRUE(field->becomeFirstResponder());
  (void)framesOver(0.5);
  const int blinking = framesOver(3);
  EXPECT_GE(blinking, 6);
  EXPECT_LE(blinking, 7);
  ASSERT_TRUE(field->resignFirstResponder());
  (void)framesOver(0.5);
  EXPECT_EQ(framesOver(3), 0);
}

// A blink draws the caret's place again and nothing more: the field's text is not laid out and drawn again, and the
// desktop is sent only the few pixels around the caret, which show it in its shown half and not in its hidden one.
TEST_F(DesktopRunnerFramesTest, ABlinkDrawsOnlyTheCaretsPlace) {
  auto field = std::make_shared<DrawnField>(ui::Rect(20, 100, 200, 30));
  field->setText(QStringLiteral("一起去看电影"));
  field->setBackgroundColor(ui::Color::white());
  content_->addSubview(field);
  ASSERT_GE(framesOver(0.5), 1);
  ASSERT_TRUE(field->becomeFirstResponder());
  (void)framesOver(0.5);
  const int drawn = field->drawn;
  const ui::Rect caret = field->convertRectToView(field->caretRect(), nullptr);
  paints_.area = QRect();
  const int blinking = framesOver(3);
  EXPECT_GE(blinking, 6);
  EXPECT_EQ(field->drawn, drawn) << "a blink leaves the text as it was drawn";
  const QRect around = QRectF(caret.toQt()).toAlignedRect().adjusted(-2, -2, 2, 2);
  EXPECT_TRUE(around.contains(paints_.area)) << "painted " << paints_.area.x() << "," << paints_.area.y() << " "
                                             << paints_.area.width() << "x" << paints_.area.height();

  const ui::Point middle = caret.center();
  for (int flip = 0; flip < 2; ++flip) {
    const bool shown = field->isCaretVisible();
    int beats = 0;
    while (field->isCaretVisible() == shown && beats++ < 60) (void)framesOver(kFrame);
    (void)framesOver(kFrame);
    const QColor pixel = shownAt(middle);
    EXPECT_EQ(pixel.red() < 100 && pixel.blue() > 200, field->isCaretVisible()) << pixel.name().toStdString();
  }
}

// What was freed while the phone was used goes back to the system once the screen settles: two seconds after the
// last frame that drew much of the window, not at each frame, and not kept back by a caret that goes on blinking.
TEST_F(DesktopRunnerFramesTest, FreedMemoryGoesBackOnceTheScreenSettles) {
  if (!fnd::heap::kSystemAllocator) GTEST_SKIP() << "a sanitizer's allocator keeps memory its own way";
  // Blocks freed between kept ones: free to the allocator, still resident, and never at the heap's top, which
  // the allocator would hand back by itself.
  constexpr std::size_t kBlock = std::size_t{100} << 10;
  std::vector<void*> blocks(480);
  for (void*& block : blocks) {
    block = std::malloc(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBlock);
  }
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    std::free(blocks[i]);
    blocks[i] = nullptr;
  }
  auto field = std::make_shared<ui::TextField>(ui::Rect(20, 100, 200, 30));
  content_->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  const double held = residentMegabytes();
  content_->setBackgroundColor(ui::Color::red());
  ASSERT_GE(framesOver(1.5), 1);
  EXPECT_GT(residentMegabytes(), held - 8) << "given back before the screen settled";
  EXPECT_GE(framesOver(1), 1) << "the caret blinks on";
  EXPECT_LT(residentMegabytes(), held - 16) << "kept after the screen settled";
  for (void* block : blocks) std::free(block);
}

}  // namespace
