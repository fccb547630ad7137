#include "Platform/Foundation/Calendar.h"
#include "Platform/UI/Views/AnimatedImageView.h"
#include "Platform/UI/Views/BlurredImageView.h"
#include "Platform/UI/Widgets/CircularProgressView.h"
#include "Platform/UI/Input/DatePicker.h"
#include "Platform/UI/Input/DateTimeWheelPicker.h"
#include "Platform/UI/Input/EditMenu.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Input/PickerView.h"
#include "Platform/UI/Widgets/ProgressStrip.h"
#include "Platform/UI/Widgets/RadialProgressView.h"
#include "Platform/UI/Lists/SearchBar.h"
#include "Platform/UI/Widgets/SpotlightOverlay.h"
#include "Platform/UI/Widgets/WebProgressBar.h"
#include "Platform/UI/Views/Window.h"

#include "tests/support/TestCase.h"

#include <QStringList>
#include <QTemporaryDir>

using namespace ui;

namespace {

QByteArray twoFrameGif() {
  const unsigned char bytes[] = {'G',  'I', 'F',  '8',  '9', 'a', 1,  0,    1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0x21,
                                 0xF9, 4,   0,    10,   0,   0,   0,  0x2C, 0, 0, 0,    0, 1, 0,    1, 0, 0, 2, 2, 0x44,
                                 0x01, 0,   0x21, 0xF9, 4,   0,   20, 0,    0, 0, 0x2C, 0, 0, 0,    0, 1, 0, 1, 0, 0,
                                 2,    2,   0x4C, 0x01, 0,   0x3B};
  return {reinterpret_cast<const char*>(bytes), int(sizeof(bytes))};
}

class WidgetsTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    Keyboard::shared().reset();
    EditMenu::sharedMenuController().reset();
    window = std::make_shared<Window>(Rect(0, 0, 375, 667));
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    ProgressStrip::hide();
    Keyboard::shared().reset();
    EditMenu::sharedMenuController().reset();
    TestCase::TearDown();
  }
  TextMetrics::Scope metrics_{std::make_shared<FixedTextMetrics>()};
  std::shared_ptr<Window> window;
};

TEST_F(WidgetsTest, ProgressRingsCountAndClamp) {
  auto theme = RadialProgressViewTheme::standardTheme();
  theme.thickness = 10;
  theme.sliceDividerHidden = true;
  theme.completedColor = Color::red();
  theme.labelShadowColor.reset();
  auto ring = std::make_shared<RadialProgressView>(Rect(0, 0, 50, 50), theme);
  ring->setTotal(100);
  ring->setCounter(37);
  EXPECT_EQ(ring->label()->text(), "37");
  EXPECT_DOUBLE_EQ(ring->progress(), 0.37);
  ring->setCounter(250);
  EXPECT_EQ(ring->counter(), 100);
  // Full: the ring is red at its top.
  window->addSubview(ring);
  ring->label()->setHidden(true);
  const QImage image = window->renderImage(1);
  const QColor top = image.pixelColor(25, 3);
  EXPECT_GT(top.red(), 200);
  EXPECT_LT(top.green(), 60);

  auto circle = std::make_shared<CircularProgressView>(Rect(0, 0, 40, 40));
  circle->setProgress(1.7);
  EXPECT_EQ(circle->progress(), 1);
  circle->setProgress(-1);
  EXPECT_EQ(circle->progress(), 0);
}

TEST_F(WidgetsTest, ProgressStripAndWebBarFollowTheirFigures) {
  ProgressStrip::showWithMessage("正在发布");
  ProgressStrip::setProgress(0);
  auto strip = ProgressStrip::shared();
  EXPECT_EQ(strip->superview(), window);
  EXPECT_EQ(strip->progress(), 0.1);
  EXPECT_EQ(strip->barFrame().width(), 37.5);
  ProgressStrip::setProgress(0.5);
  EXPECT_EQ(strip->barFrame().width(), 187.5);
  EXPECT_EQ(strip->message(), "正在发布");
  ProgressStrip::hide();
  EXPECT_FALSE(ProgressStrip::isShown());

  auto bar = std::make_shared<WebProgressBar>(Rect(0, 64, 375, 10));
  EXPECT_EQ(bar->frame().height(), 2);
  bar->setProgress(0.3, true);
  EXPECT_EQ(bar->barView()->frame().width(), 375 * 0.3);
  bar->setProgress(1, true);
  EXPECT_EQ(bar->barView()->alpha(), 1);
  advance(0.5);
  EXPECT_EQ(bar->barView()->alpha(), 0);
  // A new load right after the end is not faded by the old end.
  bar->setProgress(1, true);
  advance(0.2);
  bar->setProgress(0.1, true);
  advance(1);
  EXPECT_EQ(bar->barView()->alpha(), 1);
}

TEST_F(WidgetsTest, SpotlightDimsAllButTheViewAndLeavesAtTheNextTouch) {
  auto target = std::make_shared<View>(Rect(100, 200, 40, 40));
  window->addSubview(target);
  int dismissed = 0;
  auto overlay = SpotlightOverlay::showForView(target, 5, true, [&] { ++dismissed; });
  EXPECT_EQ(overlay->spotRect(), Rect(95, 195, 50, 50));
  const QImage image = window->renderImage(1);
  EXPECT_LT(image.pixelColor(10, 10).value(), 120);  // dimmed
  EXPECT_EQ(window->hitTest({300, 600}, nullptr), overlay);
  drainMainQueue();
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(overlay->superview(), nullptr);
}

TEST_F(WidgetsTest, BlurredAndAnimatedImages) {
  QImage sharp(20, 20, QImage::Format_ARGB32_Premultiplied);
  sharp.fill(Qt::black);
  for (int y = 0; y < 20; ++y) {
    for (int x = 10; x < 20; ++x) {
      sharp.setPixelColor(x, y, Qt::white);
    }
  }
  auto view = std::make_shared<BlurredImageView>(Rect(0, 0, 20, 20), 6);
  view->setOriginalImage(Image::make(sharp));
  const QImage blurred = view->image()->cgImage();
  EXPECT_GT(qGray(blurred.pixel(9, 10)), 40);  // light spilled over the edge
  EXPECT_LT(qGray(blurred.pixel(10, 10)), 220);
  EXPECT_EQ(qGray(blurred.pixel(0, 10)), 0);  // far from the edge stays dark

  QTemporaryDir dir;
  const QString path = dir.filePath("s.gif");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(twoFrameGif());
  file.close();
  auto gif = std::make_shared<AnimatedImageView>(Rect(0, 0, 10, 10));
  ASSERT_TRUE(gif->setAnimatedImageWithContentsOfFile(path));
  EXPECT_EQ(gif->frameCount(), 2u);
  EXPECT_TRUE(gif->isAnimating());
  const auto first = AnimatedImageView::firstFrameOfFile(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->cgImage().pixelColor(0, 0).red(), 255);
  EXPECT_EQ(gif->image(), gif->firstFrame());
  EXPECT_FALSE(gif->setAnimatedImageWithContentsOfFile(dir.filePath("missing.gif")));
}

class Fruits : public PickerViewDataSource, public PickerViewDelegate {
 public:
  QStringList picked;
  int numberOfComponentsInPickerView(PickerView&) override { return 2; }
  int numberOfRowsInComponent(PickerView&, int c) override { return c == 0 ? 3 : 5; }
  QString titleForRow(PickerView&, int row, int c) override { return QString("%1-%2").arg(c).arg(row); }
  void didSelectRow(PickerView&, int row, int c) override { picked << QString("%1-%2").arg(c).arg(row); }
};

TEST_F(WidgetsTest, PickersSelectByCodeQuietlyAndByHandWithACallback) {
  auto fruits = std::make_shared<Fruits>();
  auto picker = std::make_shared<PickerView>(Rect(0, 0, 320, 0));
  picker->setDataSource(fruits);
  picker->setDelegate(fruits);
  EXPECT_EQ(picker->frame().height(), 216);
  EXPECT_EQ(picker->numberOfComponents(), 2);
  picker->selectRow(9, 0, false);
  EXPECT_EQ(picker->selectedRowInComponent(0), 2);
  picker->spinToRow(4, 1);
  picker->spinToRow(4, 1);
  EXPECT_EQ(fruits->picked, QStringList({"1-4"}));
  EXPECT_EQ(picker->rectForComponent(1), Rect(160, 0, 160, 216));

  // Date picker: value changed only by hand, kept within its limits.
  auto dates = std::make_shared<DatePicker>(Rect(0, 0, 320, 0));
  dates->setDatePickerMode(DatePickerMode::Date);
  const fnd::Date now = fnd::Date::now();
  dates->setMinimumDate(now.dateByAddingTimeInterval(-86400));
  dates->setMaximumDate(now);
  int changes = 0;
  dates->addTarget([&](Control&) { ++changes; }, ControlEventValueChanged);
  dates->setDate(now.dateByAddingTimeInterval(-10 * 86400));
  EXPECT_EQ(dates->date(), now.dateByAddingTimeInterval(-86400));
  EXPECT_EQ(changes, 0);
  dates->spinToDate(now.dateByAddingTimeInterval(5000));
  EXPECT_EQ(dates->date(), now);
  EXPECT_EQ(changes, 1);
  dates->layoutIfNeeded();
  const auto c = fnd::Calendar::current().components(now);
  EXPECT_EQ(dates->pickerView()->selectedRowInComponent(1), c.month - 1);
}

class WheelLog : public DateTimeWheelPickerDelegate {
 public:
  QStringList texts;
  void didChangeDate(DateTimeWheelPicker&, const QString& y, const QString& mo, const QString& d, const QString& h,
                     const QString& mi, const QString& w) override {
    texts << y + mo + d + h + mi + " " + w;
  }
};

TEST_F(WidgetsTest, DateTimeWheelReportsZeroPaddedTextsWithinItsLimits) {
  // The fixed clock is 2023-11-15 06:13:20 in Shanghai.
  auto wheel = std::make_shared<DateTimeWheelPicker>(Rect(0, 0, 320, 216), 0);
  auto log = std::make_shared<WheelLog>();
  wheel->setDelegate(log);
  wheel->setEarliestDate(fnd::Date(0));
  wheel->setLatestDate(fnd::Date::now());
  wheel->layoutIfNeeded();
  EXPECT_EQ(wheel->pickerView()->numberOfRowsInComponent(0), 2023 - 1970 + 1);
  wheel->spinComponentToRow(1, 0);   // January
  wheel->spinComponentToRow(4, 5);   // minute 05
  wheel->spinComponentToRow(1, 11);  // December 2023 is later than now: held at the latest date
  EXPECT_EQ(log->texts, QStringList({"202301150613 星期日", "202301150605 星期日", "202311150613 星期三"}));
  wheel->scrollToDate(fnd::Date(86400 * 31));
  EXPECT_EQ(wheel->pickerView()->selectedRowInComponent(0), 0);
  EXPECT_EQ(wheel->pickerView()->selectedRowInComponent(1), 1);
  EXPECT_EQ(log->texts.size(), 3);
}

// A cell that can be first responder, as the chat's bubbles are.
class Bubble : public View {
 public:
  using View::View;
  bool canBecomeFirstResponder() const override { return true; }
};

TEST_F(WidgetsTest, EditMenuShowsForTheFirstResponderAndRunsACommand) {
  auto bubble = std::make_shared<Bubble>(Rect(20, 300, 200, 60));
  window->addSubview(bubble);
  auto& menu = EditMenu::sharedMenuController();
  QStringList ran;
  menu.setMenuItems({{"复制", [&] { ran << "copy"; }}, {"删除", [&] { ran << "delete"; }}});
  menu.setTargetRect({50, 0, 100, 60}, bubble);
  menu.setMenuVisible(true);
  EXPECT_FALSE(menu.isMenuVisible());  // not first responder yet
  ASSERT_TRUE(bubble->becomeFirstResponder());
  menu.setMenuVisible(true, true);
  EXPECT_TRUE(menu.isMenuVisible());
  EXPECT_EQ(menu.targetRectInWindow(), Rect(70, 300, 100, 60));
  const Rect f = menu.menuFrame();
  EXPECT_EQ(f.maxY(), 300 - 8);
  EXPECT_NEAR(f.midX(), 120, 1e-9);
  menu.performItemAtIndex(1);
  EXPECT_EQ(ran, QStringList({"delete"}));
  EXPECT_FALSE(menu.isMenuVisible());
  // No room above: below the target.
  menu.setTargetRect({0, 0, 10, 10}, bubble);
  bubble->setFrame({20, 0, 200, 60});
  menu.setMenuVisible(true);
  EXPECT_EQ(menu.menuFrame().minY(), 10 + 8);
}

class SearchLog : public SearchBarDelegate {
 public:
  QStringList log;
  void searchBarTextDidBeginEditing(SearchBar&) override { log << "begin"; }
  void textDidChange(SearchBar&, const QString& t) override { log << "text " + t; }
  void searchBarSearchButtonClicked(SearchBar& bar) override { log << "search " + bar.text(); }
  void searchBarCancelButtonClicked(SearchBar&) override { log << "cancel"; }
  void searchBarTextDidEndEditing(SearchBar&) override { log << "end"; }
};

TEST_F(WidgetsTest, SearchBarForwardsItsFieldsEvents) {
  auto bar = std::make_shared<SearchBar>(Rect(0, 0, 320, 10));
  EXPECT_EQ(bar->frame().height(), 44);
  auto log = std::make_shared<SearchLog>();
  bar->setDelegate(log);
  window->addSubview(bar);
  ASSERT_TRUE(bar->becomeFirstResponder());
  EXPECT_EQ(Keyboard::shared().isVisible(), true);
  EXPECT_FALSE(bar->searchField()->isReturnKeyEnabled());
  bar->searchField()->insertText("花");
  bar->searchField()->returnKeyPressed();
  bar->setShowsCancelButton(true);
  bar->layoutIfNeeded();
  EXPECT_FALSE(bar->cancelButton()->isHidden());
  EXPECT_EQ(bar->searchField()->frame().width(), 320 - 16 - 60);
  bar->tapCancelButton();
  bar->resignFirstResponder();
  EXPECT_EQ(log->log, QStringList({"begin", "text 花", "search 花", "cancel", "end"}));
}

}  // namespace

#include "Platform/UI/Controllers/Toolbar.h"

namespace {

TEST_F(WidgetsTest, ToolbarSpacesItemsAndPerformsTheirActions) {
  auto bar = std::make_shared<Toolbar>(Rect(0, 600, 375, 10));
  EXPECT_EQ(bar->frame().height(), 44);
  QStringList tapped;
  auto custom = std::make_shared<View>(Rect(0, 0, 40, 30));
  auto fixed = BarButtonItem::withSystemItem(BarButtonSystemItem::FixedSpace);
  fixed->setWidth(-10);
  auto done = BarButtonItem::withSystemItem(BarButtonSystemItem::Done, [&](BarButtonItem&) { tapped << "done"; });
  bar->setItems({fixed, BarButtonItem::withCustomView(custom),
                 BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace), done});
  window->addSubview(bar);
  bar->layoutIfNeeded();
  // The negative space pulls the custom view 10 points towards the edge (past the 8-point gap).
  EXPECT_EQ(custom->frame(), Rect(16 - 10 + 8, 7, 40, 30));
  const auto doneView = bar->viewForItem(3);
  ASSERT_TRUE(doneView);
  EXPECT_NEAR(doneView->frame().maxX(), 375 - 16, 1e-9);
  std::static_pointer_cast<Control>(doneView)->sendActionsForControlEvents(ControlEventTouchUpInside);
  EXPECT_EQ(tapped, QStringList({"done"}));
}

}  // namespace
