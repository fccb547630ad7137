#include "tests/support/UIDriver.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/LayerAnimation.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Gestures/TouchDelivery.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Input/PickerView.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/ActivityIndicatorView.h"
#include "Platform/UI/Views/FrameDamage.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Widgets/ProgressHUD.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <utility>
#include <numbers>
#include <vector>

// A frame drawn in part over the last one shows, pixel for pixel, what the same frame drawn whole shows, through
// every kind of movement; and it draws only about what moved.

namespace {

using korrintest::UITestCase;

constexpr double kFrame = 1.0 / 60;

ui::View::Ptr coloured(const ui::Rect& frame, const ui::Color& colour) {
  auto view = std::make_shared<ui::View>(frame);
  view->setBackgroundColor(colour);
  return view;
}

// Twenty rows of one wheel.
class Rows final : public ui::PickerViewDataSource, public ui::PickerViewDelegate {
 public:
  int numberOfComponentsInPickerView(ui::PickerView&) override { return 1; }
  int numberOfRowsInComponent(ui::PickerView&, int) override { return 20; }
  QString titleForRow(ui::PickerView&, int row, int) override { return QStringLiteral("第%1行").arg(row); }
};

// A drawing that reads a number of its own: it says so when the number changes.
class Dial final : public ui::View {
 public:
  using View::View;
  int value = 0;
  void drawRect(const ui::Rect& rect) override {
    auto* ctx = ui::DrawingContext::current();
    ctx->setFillColor(ui::Color::colorWithWhite(0.1 * (value % 10), 1));
    ctx->fillRect({rect.origin, {rect.width() * 0.3 + value % 7, rect.height()}});
  }
};

class PartialFrameTest : public UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    checking_ = ui::FrameDamage::checking();
    ui::FrameDamage::setChecking(true);
    ui::FrameDamage::resetCheck();
    content_ = coloured(window()->bounds(), ui::Color::white());
    window()->addSubview(content_);
    // A screen with what partial frames must get right around the things that move: text, a rounded card with a
    // shadow, a masked picture and a clipping box.
    auto title = std::make_shared<ui::Label>(ui::Rect(16, 30, 300, 24));
    title->setText(QStringLiteral("我们的纪念日"));
    content_->addSubview(title);
    auto card = coloured({20, 70, 160, 90}, ui::Color::fromRGBA255(250, 230, 240));
    card->layer()->setCornerRadius(8);
    card->layer()->setShadowOpacity(0.5);
    card->layer()->setShadowRadius(4);
    card->layer()->setShadowOffset({0, 3});
    content_->addSubview(card);
    auto masked = std::make_shared<ui::ImageView>(ui::Image::imageWithColor(ui::Color::blue(), {60, 60}));
    masked->setFrame({220, 80, 60, 60});
    masked->addMaskWithImage(ui::Image::imageWithColor(ui::Color(0, 0, 0, 0.5), {10, 10})
                                 ->resizableImageWithCapInsets({4, 4, 4, 4}, ui::ImageResizingMode::Stretch));
    content_->addSubview(masked);
    box_ = coloured({20, 200, 300, 120}, ui::Color::fromRGBA255(230, 240, 255));
    box_->setClipsToBounds(true);
    content_->addSubview(box_);
    frames(0.2);
    shown_ = content_->subviews().size();
    ui::FrameDamage::resetCheck();
  }
  // Takes away what a case added and lets the screen settle.
  void clear() {
    while (content_->subviews().size() > shown_) content_->subviews().back()->removeFromSuperview();
    for (const auto& v : std::vector(box_->subviews())) v->removeFromSuperview();
    ui::ProgressHUD::dismiss();
    (void)frames(1);
  }
  void TearDown() override {
    ui::FrameDamage::setChecking(checking_);
    ui::FrameDamage::resetCheck();
    UITestCase::TearDown();
  }

  struct Seen {
    int partial = 0;
    int whole = 0;
    // The largest share of the window one frame drew in part.
    double largest = 0;
  };
  // Frames at the display's beat for `seconds` of the clock, each drawn in part checked against the same frame whole.
  // The first frame (what the movement added to the screen) does not count towards the largest part.
  Seen frames(double seconds) {
    Seen seen;
    const double total = double(window()->bounds().width() * window()->bounds().height() * 4);
    bool first = true;
    for (double t = 0; t < seconds; t += kFrame) {
      advance(kFrame);
      QCoreApplication::processEvents();
      (void)window()->renderImage();
      if (ui::FrameDamage::lastWasWhole()) {
        ++seen.whole;
      } else if (!ui::FrameDamage::lastDrawn().isEmpty()) {
        ++seen.partial;
        const QRect drawn = ui::FrameDamage::lastDrawn().boundingRect();
        if (!std::exchange(first, false)) seen.largest = std::max(seen.largest, drawn.width() * drawn.height() / total);
      }
    }
    return seen;
  }

  std::shared_ptr<ui::View> content_;
  // A wheel of rows across the bottom of the screen.
  void addWheel() {
    static const auto rows = std::make_shared<Rows>();
    auto picker = std::make_shared<ui::PickerView>(ui::Rect(0, 451, 375, 216));
    picker->setDataSource(rows);
    picker->setDelegate(rows);
    content_->addSubview(picker);
  }
  std::shared_ptr<ui::View> box_;
  std::size_t shown_ = 0;
  bool checking_ = false;
};

// Each movement over the screen: the frames are drawn in part, every one of them equal to the whole frame, and none
// draws much more than what moves.
TEST_F(PartialFrameTest, EveryMovementDrawnInPartEqualsTheWholeFrame) {
  struct Case {
    const char* what;
    std::function<void()> start;
    double seconds;
    // The largest share of the window a frame of it may draw.
    double share;
  };
  const std::vector<Case> cases = {
      {"a slide",
       [this] {
         auto v = coloured({0, 360, 40, 40}, ui::Color::red());
         content_->addSubview(v);
         ui::ViewAnimation::animateWithDuration(0.5, [v] { v->setCenter({330, 380}); });
       },
       0.7, 0.05},
      {"a slide off the window and back",
       [this] {
         auto v = coloured({300, 420, 60, 30}, ui::Color::green());
         content_->addSubview(v);
         ui::ViewAnimation::animateWithDuration(
             0.3, [v] { v->setCenter({420, 435}); },
             [v](bool) { ui::ViewAnimation::animateWithDuration(0.3, [v] { v->setCenter({200, 435}); }); });
       },
       0.8, 0.05},
      {"a fade",
       [this] {
         auto label = std::make_shared<ui::Label>(ui::Rect(40, 470, 200, 30));
         label->setText(QStringLiteral("已保存"));
         label->setBackgroundColor(ui::Color(0, 0, 0, 0.6));
         label->setTextColor(ui::Color::white());
         content_->addSubview(label);
         label->layer()->addAnimation(ui::LayerAnimation::fade(0.3), QStringLiteral("fade"));
         ui::ViewAnimation::animateWithDuration(0.3, 0.3, 0, [label] { label->setAlpha(0); });
       },
       0.8, 0.05},
      {"a turn with a shadow",
       [this] {
         auto v = coloured({260, 360, 50, 50}, ui::Color::blue());
         v->layer()->setShadowOpacity(0.8);
         v->layer()->setShadowRadius(6);
         content_->addSubview(v);
         auto spin = ui::LayerAnimation::animationWithKeyPath(QStringLiteral("transform.rotation.z"));
         spin->setFromValue(0.0);
         spin->setToValue(std::numbers::pi);
         spin->setDuration(0.5);
         v->layer()->addAnimation(spin, QStringLiteral("spin"));
       },
       0.6, 0.06},
      {"a scroll",
       [this] {
         auto scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 340, 375, 150));
         scroll->setContentSize({375, 2000});
         for (int i = 0; i < 40; ++i) {
           scroll->addSubview(coloured({10, 50.0 * i, 355, 40}, ui::Color::colorWithWhite(0.02 * i, 1)));
         }
         content_->addSubview(scroll);
         scroll->setContentOffset({0, 600}, true);
       },
       0.6, 0.25},
      {"a scroll by a finger",
       [this] {
         auto scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 340, 375, 150));
         scroll->setContentSize({375, 2000});
         for (int i = 0; i < 40; ++i) {
           auto row = std::make_shared<ui::Label>(ui::Rect(10, 50.0 * i, 355, 40));
           row->setText(QStringLiteral("第%1条").arg(i));
           scroll->addSubview(row);
         }
         content_->addSubview(scroll);
         driver().swipe({180, 480}, {180, 360}, 0.1);
       },
       1.5, 0.25},
      {"a wheel",
       [this] {
         addWheel();
         ui::TouchDelivery::forWindow(window()).scrollWheel({100, 559}, {0, 3 * 40.0});
       },
       0.8, 0.35},
      {"a wheel turned by a finger",
       [this] {
         addWheel();
         driver().swipe({100, 620}, {100, 480}, 0.1);
       },
       2.0, 0.35},
      {"a toast",
       [] {
         ui::ProgressHUD::showSuccessWithStatus(QStringLiteral("保存成功"));
         ui::ViewAnimation::animateWithDuration(0.3, [] { ui::ProgressHUD::shared()->hudView()->setAlpha(0.5); });
       },
       2.5, 0.1},
      {"a spinner",
       [this] {
         auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
         spinner->setCenter({300, 40});
         content_->addSubview(spinner);
         spinner->startAnimating();
       },
       0.5, 0.01},
      {"a drawing marked for display",
       [this] {
         auto dial = std::make_shared<Dial>(ui::Rect(30, 30, 200, 40));
         box_->addSubview(dial);
         for (int i = 1; i <= 5; ++i) {
           fnd::RunLoop::main().schedule(fnd::Clock::now() + 0.05 * i, [dial, i] {
             dial->value = i;
             dial->setNeedsDisplay();
           });
         }
       },
       0.4, 0.05},
      {"views added, raised and removed",
       [this] {
         auto a = coloured({40, 10, 80, 80}, ui::Color::red());
         auto b = coloured({80, 30, 80, 80}, ui::Color::green());
         box_->addSubview(a);
         box_->addSubview(b);
         fnd::RunLoop::main().schedule(fnd::Clock::now() + 0.05, [this, a] { box_->bringSubviewToFront(a); });
         fnd::RunLoop::main().schedule(fnd::Clock::now() + 0.1, [b] { b->removeFromSuperview(); });
         fnd::RunLoop::main().schedule(fnd::Clock::now() + 0.15, [a] { a->setHidden(true); });
         fnd::RunLoop::main().schedule(fnd::Clock::now() + 0.2, [this] { box_->setBounds({0, 30, 300, 120}); });
       },
       0.3, 0.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui::FrameDamage::resetCheck();
    c.start();
    const Seen seen = frames(c.seconds);
    EXPECT_EQ(ui::FrameDamage::firstMismatch().toStdString(), "");
    EXPECT_GT(seen.partial, 3) << "drawn in part";
    EXPECT_EQ(seen.whole, 0);
    EXPECT_LE(seen.largest, c.share) << "a frame drew more than what moved";
    EXPECT_EQ(ui::FrameDamage::checkedFrames(), seen.partial);
    clear();
  }
}

// The keyboard slides up under an edited field, its caret blinks, and it slides away: the slide is drawn in part
// (the keyboard's band), as is each blink.
TEST_F(PartialFrameTest, TheKeyboardAndTheCaretDrawnInPartEqualTheWholeFrame) {
  auto field = std::make_shared<ui::TextField>(ui::Rect(20, 340, 300, 36));
  field->setText(QStringLiteral("一起去看电影"));
  content_->addSubview(field);
  (void)frames(0.1);
  ASSERT_TRUE(field->becomeFirstResponder());
  Seen seen = frames(1.5);
  EXPECT_TRUE(ui::Keyboard::shared().isVisible());
  EXPECT_LE(seen.largest, 0.5);
  ASSERT_TRUE(field->resignFirstResponder());
  seen = frames(0.5);
  EXPECT_EQ(ui::FrameDamage::firstMismatch().toStdString(), "");
  EXPECT_GT(ui::FrameDamage::checkedFrames(), 3);
}

// "文字已复制" comes up over the feed: cards with round corners that clip a stretched pink band at their top, the
// list at offsets that put a card's top edge between two pixel rows under the toast. The frame drawn in part (the
// toast) equals the whole frame, also in the columns beside the toast that the part draws again.
TEST_F(PartialFrameTest, AToastOverARoundedCardDrawnInPartEqualsTheWholeFrame) {
  auto list = std::make_shared<ui::ScrollView>(ui::Rect(0, 64, 375, 540));
  list->setContentSize({375, 3000});
  content_->addSubview(list);
  for (int i = 0; i < 12; ++i) {
    auto card = coloured({10, 230.0 * i + 10, 355, 210}, ui::Color::white());
    card->layer()->setCornerRadius(5);
    card->setClipsToBounds(true);
    auto band = std::make_shared<ui::ImageView>(ui::Image::imageWithColor(ui::Color::fromRGBA255(255, 217, 228), {3, 3}));
    band->setFrame({0, 0, 355, 60.5});
    card->addSubview(band);
    list->addSubview(card);
  }
  (void)frames(0.2);
  int checked = 0;
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    list->setContentOffset({0, 1.37 * k + (k % 4) * 0.25});
    (void)frames(0.1);
    ui::FrameDamage::resetCheck();
    ui::ProgressHUD::showSuccessWithStatus(QStringLiteral("文字已复制"));
    (void)frames(0.1);
    EXPECT_EQ(ui::FrameDamage::firstMismatch().toStdString(), "");
    checked += ui::FrameDamage::checkedFrames();
    ui::ProgressHUD::dismiss();
    (void)frames(0.1);
  }
  EXPECT_GE(checked, 12) << "each toast came up in a frame drawn in part";
}

// A screen popped with its keyboard up: the screens slide and the keyboard goes down at once, each frame drawn
// in part equal to the frame drawn whole.
TEST_F(PartialFrameTest, APopWithTheKeyboardUpDrawnInPartEqualsTheWholeFrame) {
  auto below = std::make_shared<ui::ViewController>();
  (void)below->view();
  below->view()->setBackgroundColor(ui::Color::fromRGBA255(255, 240, 200));
  auto nav = ui::NavigationController::withRootViewController(below);
  nav->view()->setFrame({20, 60, 200, 150});
  content_->addSubview(nav->view());
  auto editing = std::make_shared<ui::ViewController>();
  (void)editing->view();
  editing->view()->setBackgroundColor(ui::Color::fromRGBA255(220, 240, 255));
  nav->pushViewController(editing, false);
  auto field = std::make_shared<ui::TextField>(ui::Rect(10, 70, 160, 30));
  field->setText(QStringLiteral("纪念日"));
  editing->view()->addSubview(field);
  (void)frames(0.2);
  ASSERT_TRUE(field->becomeFirstResponder());
  (void)frames(0.5);
  ui::FrameDamage::resetCheck();
  nav->popViewControllerAnimated(true);
  const Seen seen = frames(0.6);
  EXPECT_EQ(ui::FrameDamage::firstMismatch().toStdString(), "");
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
  EXPECT_GT(seen.partial, 10) << "drawn in part";
  EXPECT_EQ(ui::FrameDamage::checkedFrames(), seen.partial);
  nav->view()->removeFromSuperview();
}

// A push and a pop of screens with titles and buttons: the bar's items fade as the screens slide, each frame drawn
// in part equal to the frame drawn whole.
TEST_F(PartialFrameTest, APushAndAPopWithTheBarsItemsFadingDrawnInPartEqualTheWholeFrame) {
  const auto titled = [](const QString& title, const ui::Color& colour) {
    auto screen = std::make_shared<ui::ViewController>();
    screen->navigationItem()->setTitle(title);
    screen->navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withTitle(QStringLiteral("分享")));
    (void)screen->view();
    screen->view()->setBackgroundColor(colour);
    return screen;
  };
  auto nav = ui::NavigationController::withRootViewController(titled(QStringLiteral("纪念日"), ui::Color::white()));
  nav->view()->setFrame({20, 60, 300, 200});
  content_->addSubview(nav->view());
  (void)frames(0.2);
  ui::FrameDamage::resetCheck();
  nav->pushViewController(titled(QStringLiteral("一个长一些的标题"), ui::Color::fromRGBA255(220, 240, 255)), true);
  Seen seen = frames(0.5);
  (void)nav->popViewControllerAnimated(true);
  const Seen back = frames(0.5);
  EXPECT_EQ(ui::FrameDamage::firstMismatch().toStdString(), "");
  EXPECT_GT(seen.partial + back.partial, 20) << "drawn in part";
  EXPECT_EQ(ui::FrameDamage::checkedFrames(), seen.partial + back.partial);
  nav->view()->removeFromSuperview();
}

// Nothing that changes draws nothing; a change nobody can place draws the whole window.
TEST_F(PartialFrameTest, NothingChangedDrawsNothingAndAnUnplacedChangeDrawsTheWhole) {
  Seen seen = frames(0.3);
  EXPECT_EQ(seen.partial + seen.whole, 0);
  box_->setBackgroundColor(box_->backgroundColor());
  box_->setNeedsLayout();
  seen = frames(0.1);
  EXPECT_EQ(seen.partial + seen.whole, 0);
  ui::FrameDamage::markWhole();
  seen = frames(kFrame);
  EXPECT_EQ(seen.whole, 1);
}

}  // namespace
