#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Input/TextView.h"
#include "Platform/UI/Views/Window.h"

#include "tests/support/TestCase.h"

#include <QRectF>
#include <QStringList>

#include <functional>
#include <vector>

using namespace ui;

namespace {

class FieldLog : public TextFieldDelegate {
 public:
  QStringList log;
  bool refuseDigits = false;
  bool textFieldShouldBeginEditing(TextField&) override {
    log << "shouldBegin";
    return true;
  }
  void textFieldDidBeginEditing(TextField&) override { log << "didBegin"; }
  void textFieldDidEndEditing(TextField&) override { log << "didEnd"; }
  bool shouldChangeCharactersInRange(TextField&, const fnd::Range& r, const QString& s) override {
    log << QString("change %1,%2 '%3'").arg(r.location).arg(r.length).arg(s);
    return !(refuseDigits && !s.isEmpty() && s[0].isDigit());
  }
  bool textFieldShouldReturn(TextField&) override {
    log << "return";
    return true;
  }
  bool textFieldShouldClear(TextField&) override {
    log << "clear";
    return true;
  }
};

class ViewLog : public TextViewDelegate {
 public:
  QStringList log;
  bool sendOnReturn = false;
  bool shouldChangeTextInRange(TextView&, const fnd::Range& r, const QString& s) override {
    log << QString("change %1,%2 '%3'").arg(r.location).arg(r.length).arg(s);
    if (sendOnReturn && s == "\n") {
      log << "send";
      return false;
    }
    return true;
  }
  void textViewDidChange(TextView& tv) override { log << "didChange " + tv.text(); }
};

class TextInputTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    Keyboard::shared().reset();
    Screen::mainScreen().reset();
    window = std::make_shared<Window>(Rect(0, 0, 375, 667));
    window->makeKeyAndVisible();
    auto& center = fnd::NotificationCenter::defaultCenter();
    for (const QString& name : {KeyboardWillShowNotification, KeyboardDidShowNotification, KeyboardWillHideNotification,
                                KeyboardDidHideNotification}) {
      center.addObserver(name, [this](const fnd::Notification& n) {
        const QRectF end = n.userInfo().value(KeyboardFrameEndUserInfoKey).toRectF();
        const QRectF begin = n.userInfo().value(KeyboardFrameBeginUserInfoKey).toRectF();
        notes << QString("%1 %2->%3 %4")
                     .arg(n.name().mid(10).chopped(12))
                     .arg(begin.y())
                     .arg(end.y())
                     .arg(n.userInfo().value(KeyboardAnimationDurationUserInfoKey).toDouble());
      });
    }
  }
  void TearDown() override {
    Keyboard::shared().reset();
    TestCase::TearDown();
  }
  TextMetrics::Scope metrics_{std::make_shared<FixedTextMetrics>()};
  std::shared_ptr<Window> window;
  QStringList notes;
};

TEST_F(TextInputTest, KeyboardNotificationsCarryTheirFramesAndStayUpAcrossFields) {
  auto a = std::make_shared<TextField>(Rect(10, 100, 200, 30));
  auto b = std::make_shared<TextField>(Rect(10, 140, 200, 30));
  window->addSubview(a);
  window->addSubview(b);
  ASSERT_TRUE(a->becomeFirstResponder());
  EXPECT_EQ(notes, QStringList({"WillShow 667->451 0.25"}));
  advance(0.25);
  EXPECT_EQ(notes.last(), "DidShow 667->451 0.25");
  EXPECT_EQ(Keyboard::shared().frame(), Rect(0, 451, 375, 216));

  // Another field takes the focus: no hide, only a will-show for the same place.
  notes.clear();
  ASSERT_TRUE(b->becomeFirstResponder());
  EXPECT_FALSE(a->isEditing());
  EXPECT_EQ(notes, QStringList({"WillShow 451->451 0.25"}));

  // The Chinese input method adds its candidate bar.
  Keyboard::shared().setInputLanguage("zh-Hans");
  notes.clear();
  ASSERT_TRUE(a->becomeFirstResponder());
  EXPECT_EQ(notes, QStringList({"WillShow 415->415 0.25"}));
  advance(0.3);

  notes.clear();
  ASSERT_TRUE(a->resignFirstResponder());
  EXPECT_EQ(notes, QStringList({"WillHide 415->667 0.25"}));
  advance(0.25);
  EXPECT_EQ(notes.last(), "DidHide 415->667 0.25");
  EXPECT_FALSE(Keyboard::shared().isVisible());

  // A will-hide posted by a screen itself has no frames and changes nothing here.
  notes.clear();
  fnd::NotificationCenter::defaultCenter().postNotificationName(KeyboardWillHideNotification);
  EXPECT_EQ(notes, QStringList({"WillHide 0->0 0"}));
  EXPECT_FALSE(Keyboard::shared().isVisible());
}

// The keys slide up from below the screen and back down in the time the notifications give; focused again on
// its way down, the keyboard comes back up from where it is.
TEST_F(TextInputTest, TheKeyboardSlidesUpFromBelowAndBackDown) {
  auto field = std::make_shared<TextField>(Rect(10, 100, 200, 30));
  window->addSubview(field);
  const auto shownTop = [] {
    const auto keys = Keyboard::shared().keyboardView();
    const Point centre = std::get<Point>(Animator::shared().presentationValue(*keys->layer(), LayerProperty::Position));
    return centre.y - keys->frame().height() / 2;
  };
  ASSERT_TRUE(field->becomeFirstResponder());
  const auto keys = Keyboard::shared().keyboardView();
  EXPECT_EQ(keys->superview(), window);
  EXPECT_EQ(keys->frame(), Rect(0, 451, 375, 216));
  EXPECT_NEAR(shownTop(), 667, 0.5);
  advance(0.125);
  EXPECT_GT(shownTop(), 470);
  EXPECT_LT(shownTop(), 650);
  advance(0.13);
  EXPECT_DOUBLE_EQ(shownTop(), 451);

  ASSERT_TRUE(field->resignFirstResponder());
  EXPECT_NEAR(shownTop(), 451, 0.5);
  advance(0.1);
  const double goingDown = shownTop();
  EXPECT_GT(goingDown, 460);
  EXPECT_LT(goingDown, 660);
  EXPECT_EQ(keys->superview(), window);

  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_NEAR(shownTop(), goingDown, 0.5) << "no jump";
  advance(0.26);
  EXPECT_DOUBLE_EQ(shownTop(), 451);
  EXPECT_EQ(keys->superview(), window);

  ASSERT_TRUE(field->resignFirstResponder());
  advance(0.26);
  EXPECT_EQ(keys->superview(), nullptr) << "out of the window once out of sight";
}

TEST_F(TextInputTest, CustomInputViewReplacesTheKeyboardAndIsSwappedInPlace) {
  auto tv = std::make_shared<TextView>(Rect(0, 400, 375, 40));
  window->addSubview(tv);
  ASSERT_TRUE(tv->becomeFirstResponder());
  advance(0.3);
  auto panel = std::make_shared<View>(Rect(0, 0, 375, 216));
  tv->setInputView(panel);
  notes.clear();
  tv->reloadInputViews();
  EXPECT_EQ(panel->superview(), window);
  EXPECT_EQ(panel->frame(), Rect(0, 451, 375, 216));
  EXPECT_EQ(notes, QStringList({"WillShow 451->451 0.25"}));
  auto tall = std::make_shared<View>(Rect(0, 0, 375, 260));
  tv->setInputView(tall);
  tv->reloadInputViews();
  EXPECT_EQ(panel->superview(), nullptr);
  EXPECT_EQ(Keyboard::shared().frame(), Rect(0, 407, 375, 260));
  tv->setInputView(nullptr);
  tv->reloadInputViews();
  EXPECT_EQ(Keyboard::shared().height(), 216);
}

TEST_F(TextInputTest, FieldEditingAsksTheDelegateAndKeepsClustersWhole) {
  auto field = std::make_shared<TextField>(Rect(0, 0, 200, 30));
  auto log = std::make_shared<FieldLog>();
  field->setDelegate(log);
  window->addSubview(field);
  QStringList changes;
  field->addTarget([&](Control&) { changes << field->text(); }, ControlEventEditingChanged);
  ASSERT_TRUE(field->becomeFirstResponder());
  field->insertText("你好");
  field->insertText("👍🏽");  // a skin-tone emoji: four UTF-16 units, one cluster
  field->insertText("🇨🇳");        // a flag: one cluster
  EXPECT_EQ(field->text(), "你好👍🏽🇨🇳");
  field->deleteBackward();
  EXPECT_EQ(field->text(), "你好👍🏽");
  field->setSelectedRange({3, 0});  // inside the emoji: snapped back to its start
  EXPECT_EQ(field->selectedRange(), fnd::Range({2, 0}));
  field->moveCaret(1);
  field->deleteBackward();
  EXPECT_EQ(field->text(), "你好");
  EXPECT_EQ(log->log, QStringList({"shouldBegin", "didBegin", "change 0,0 '你好'", "change 2,0 '👍🏽'",
                                   "change 6,0 '🇨🇳'", "change 6,4 ''", "change 2,4 ''"}));
  EXPECT_EQ(changes.size(), 5);

  // A refused change leaves the text alone.
  log->refuseDigits = true;
  field->insertText("1");
  EXPECT_EQ(field->text(), "你好");

  // Marked text of an input method, then committed.
  field->setMarkedText("n");
  field->setMarkedText("ni");
  EXPECT_EQ(field->text(), "你好ni");
  EXPECT_EQ(field->markedTextRange(), fnd::Range({2, 2}));
  field->insertText("你");
  EXPECT_EQ(field->text(), "你好你");
  EXPECT_FALSE(field->markedTextRange());

  // Return, the clear button and keys from the desktop runner.
  log->log.clear();
  field->setClearButtonMode(TextFieldViewMode::WhileEditing);
  EXPECT_TRUE(field->isClearButtonShown());
  EXPECT_TRUE(field->handleKey(Qt::Key_Return, "\r"));
  field->tapClearButton();
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(field->handleKey(Qt::Key_A, "a"));
  EXPECT_TRUE(field->handleKey(Qt::Key_Backspace, ""));
  EXPECT_EQ(log->log, QStringList({"return", "clear", "change 0,0 'a'", "change 0,1 ''"}));
  field->resignFirstResponder();
  EXPECT_EQ(log->log.last(), "didEnd");
}

TEST_F(TextInputTest, FieldGeometryPlaceholderSecureAndLeftView) {
  auto field = std::make_shared<TextField>(Rect(0, 0, 200, 30));
  field->setFont(Font::systemFontOfSize(10));
  field->setLeftView(std::make_shared<View>(Rect(0, 0, 12, 12)));
  field->setLeftViewMode(TextFieldViewMode::Always);
  field->setPlaceholder("邮箱");
  field->setPlaceholderColor(Color::red());
  field->layoutIfNeeded();
  EXPECT_EQ(field->leftView()->frame(), Rect(0, 9, 12, 12));
  EXPECT_EQ(field->textRectForBounds(field->bounds()), Rect(12, 0, 188, 30));
  field->setText("ab👍🏽");
  field->setSecureTextEntry(true);
  EXPECT_EQ(field->displayText(), QString(3, QChar(0x2022)));
  field->setSecureTextEntry(false);
  EXPECT_EQ(field->caretRect(), Rect(12 + 15, 10, 2, 10));  // three clusters of 5 points
  // The placeholder shows in its colour when the field is empty.
  field->setText("");
  window->addSubview(field);
  const QImage image = window->renderImage(1);
  bool red = false;
  for (int x = 12; x < 40 && !red; ++x) {
    for (int y = 8; y < 22 && !red; ++y) {
      const QColor c = image.pixelColor(x, y);
      red = c.red() > 200 && c.green() < 80;
    }
  }
  EXPECT_TRUE(red);
}

TEST_F(TextInputTest, TextViewReturnGrowsScrollsAndCanBeTakenAsSend) {
  auto tv = std::make_shared<TextView>(Rect(0, 0, 100, 40));
  tv->setFont(Font::systemFontOfSize(10));
  auto log = std::make_shared<ViewLog>();
  tv->setDelegate(log);
  window->addSubview(tv);
  tv->setEnablesReturnKeyAutomatically(true);
  ASSERT_TRUE(tv->becomeFirstResponder());
  EXPECT_FALSE(Keyboard::shared().isReturnKeyEnabled());
  tv->returnKeyPressed();
  EXPECT_TRUE(log->log.isEmpty());
  tv->insertText("abc");
  EXPECT_TRUE(Keyboard::shared().isReturnKeyEnabled());
  EXPECT_EQ(tv->contentSize().height, 8 + 10 + 8);
  tv->returnKeyPressed();
  tv->insertText("d");
  tv->returnKeyPressed();
  tv->insertText("e");
  EXPECT_EQ(tv->text(), "abc\nd\ne");
  EXPECT_EQ(tv->contentSize().height, 8 + 30 + 8);
  EXPECT_EQ(tv->caretRect(), Rect(5 + 5, 8 + 20, 2, 10));
  // The caret's line is scrolled into view.
  EXPECT_GT(tv->contentOffset().y, 0);
  EXPECT_GE(tv->contentOffset().y + 40, tv->caretRect().maxY());

  log->log.clear();
  log->sendOnReturn = true;
  tv->returnKeyPressed();
  EXPECT_EQ(log->log, QStringList({"change 7,0 '\n'", "send"}));
  EXPECT_EQ(tv->text(), "abc\nd\ne");

  // Deleting across the emoji and the CJK keeps clusters whole.
  tv->setText("字👨‍👩‍👧");
  tv->deleteBackward();
  EXPECT_EQ(tv->text(), "字");
  tv->deleteBackward();
  tv->deleteBackward();
  EXPECT_EQ(tv->text(), "");
}

TEST(TextInputBufferTest, RangesAreSnappedToClusters) {
  TextInputBuffer buffer;
  buffer.setText("a👍🏽b");
  struct Case {
    fnd::Range in, out;
  };
  for (const auto& c : {Case{{2, 0}, {1, 0}}, Case{{2, 2}, {1, 4}}, Case{{0, 99}, {0, 6}}, Case{{-3, 1}, {0, 0}},
                        Case{{5, 1}, {5, 1}}}) {
    buffer.setSelectedRange(c.in);
    EXPECT_EQ(buffer.selectedRange(), c.out) << c.in.location << "," << c.in.length;
  }
  buffer.setSelectedRange({6, 0});
  buffer.moveLeft();
  buffer.moveLeft();
  EXPECT_EQ(buffer.selectedRange(), fnd::Range({1, 0}));
}

}  // namespace

#include "tests/support/KeyboardDriver.h"

namespace {

TEST_F(TextInputTest, TheDriverTypesIntoTheFirstResponderWithAnInputMethod) {
  korrintest::KeyboardDriver keys(window);
  EXPECT_FALSE(keys.type("a"));
  auto tv = std::make_shared<TextView>(Rect(0, 0, 200, 100));
  window->addSubview(tv);
  ASSERT_TRUE(tv->becomeFirstResponder());
  EXPECT_TRUE(keys.typeWithInputMethod("nihao", "你好"));
  EXPECT_TRUE(keys.type("👍🏽!"));
  EXPECT_TRUE(keys.backspace(2));
  EXPECT_TRUE(keys.pressReturn());
  EXPECT_EQ(tv->text(), "你好\n");
  EXPECT_FALSE(tv->markedTextRange());
}

}  // namespace

namespace {

TEST_F(TextInputTest, DraggingAListDismissesTheKeyboardWhenAskedTo) {
  auto list = std::make_shared<ScrollView>(Rect(0, 0, 375, 400));
  list->setContentSize({375, 2000});
  auto field = std::make_shared<TextField>(Rect(0, 420, 375, 30));
  window->addSubview(list);
  window->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  list->flick({0, -30}, {0, 0});
  EXPECT_TRUE(field->isFirstResponder());  // the default keeps it
  list->setKeyboardDismissMode(ScrollViewKeyboardDismissMode::OnDrag);
  notes.clear();
  list->flick({0, -30}, {0, 0});
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(notes, QStringList({"WillHide 451->667 0.25"}));
}

}  // namespace

// The layout a text view keeps between a keystroke's sizing, caret and drawing follows every input it depends on.
TEST_F(TextInputTest, TextViewLayoutFollowsTextStyleWidthAndMetrics) {
  auto tv = std::make_shared<TextView>(Rect(0, 0, 110, 200));  // 100 points of text: 20 clusters at 10 points
  tv->setFont(Font::systemFontOfSize(10));
  window->addSubview(tv);
  const auto height = [&] { return tv->sizeThatFits({110, 0}).height; };
  tv->setText(QString(30, u'a'));
  EXPECT_EQ(height(), 8 + 20 + 8);
  EXPECT_EQ(tv->caretRect(), Rect(5 + 50, 8 + 10, 2, 10));

  tv->insertText(QString(15, u'b'));  // 45 clusters: three lines
  EXPECT_EQ(height(), 8 + 30 + 8);
  tv->setFont(Font::systemFontOfSize(20));  // 10 clusters a line, 20 high
  EXPECT_EQ(height(), 8 + 100 + 8);
  EXPECT_EQ(tv->sizeThatFits({60, 0}).height, 8 + 9 * 20 + 8);  // another width, then the first again
  EXPECT_EQ(height(), 8 + 100 + 8);
  tv->setTextContainerInset({8, 50, 8, 0});  // 50 points left: 5 clusters a line
  EXPECT_EQ(height(), 8 + 9 * 20 + 8);
  tv->setTextContainerInset({8, 0, 8, 0});
  tv->setSelectedRange({45, 0});
  EXPECT_EQ(tv->caretRect(), Rect(5 + 50, 8 + 80, 2, 20));
  tv->setTextAlignment(TextAlignment::Right);
  EXPECT_EQ(tv->caretRect(), Rect(5 + 100, 8 + 80, 2, 20));
  tv->setAttributedText(AttributedString("abc", Font::systemFontOfSize(10)));
  EXPECT_EQ(height(), 8 + 10 + 8);
  tv->setText("abc");  // the same characters without their attributes: the view's 20-point font
  EXPECT_EQ(height(), 8 + 20 + 8);
  {
    FixedTextMetrics::Spec tall;
    tall.lineHeightPerPoint = 2;
    TextMetrics::Scope scope(std::make_shared<FixedTextMetrics>(tall));
    EXPECT_EQ(height(), 8 + 40 + 8);
  }
  EXPECT_EQ(height(), 8 + 20 + 8);
}

// A text view paints again only the lines an edit changed; what it shows is what a view drawing the same text
// from nothing shows, after edits inside a long paragraph, line breaks, style changes and scrolling.
TEST_F(TextInputTest, TextViewRedrawAfterEditsMatchesADrawingMadeAnew) {
  const auto make = [&] {
    auto tv = std::make_shared<TextView>(Rect(0, 0, 200, 120));
    tv->setFont(Font::systemFontOfSize(10));
    window->addSubview(tv);
    return tv;
  };
  QString text;
  while (text.size() < 600) {
    text += QString::fromUtf8("今天一起去看海，晚上吃了火锅 and walked home. ");
  }
  const auto edited = make();
  edited->setText(text);
  (void)edited->snapshotImage(2);
  struct Step {
    const char* name;
    std::function<void(TextView&)> apply;
  };
  const std::vector<Step> steps{
      {"type in a line in view",
       [](TextView& v) {
         v.setSelectedRange({40, 0}), v.insertText("好");
       }},
      {"take it back", [](TextView& v) { v.deleteBackward(); }},
      {"a word that pushes the lines below",
       [](TextView& v) {
         v.setSelectedRange({5, 0}), v.insertText("wonderful ");
       }},
      {"a line break", [](TextView& v) { v.insertText("\n"); }},
      {"scrolled",
       [](TextView& v) {
         v.setContentOffset({0, 37});
       }},
      {"type while scrolled",
       [](TextView& v) {
         v.setSelectedRange({90, 0}), v.insertText("x");
       }},
      {"another colour", [](TextView& v) { v.setTextColor(Color::red()); }},
      {"the end deleted",
       [](TextView& v) {
         v.setSelectedRange({v.text().size(), 0}), v.deleteBackward();
       }},
      {"emptied", [](TextView& v) { v.setText(QString()); }},
      {"filled again", [&text](TextView& v) { v.setText(text.left(300)); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.apply(*edited);
    const auto fresh = make();
    fresh->setTextColor(edited->textColor());
    fresh->setText(edited->text());
    fresh->setContentOffset(edited->contentOffset());
    const QImage a = edited->snapshotImage(2)->cgImage();
    const QImage b = fresh->snapshotImage(2)->cgImage();
    ASSERT_EQ(a.size(), b.size());
    int differing = 0;
    int firstRow = -1;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        if (a.pixel(x, y) != b.pixel(x, y)) {
          firstRow = firstRow < 0 ? y : firstRow;
          ++differing;
        }
      }
    }
    EXPECT_EQ(differing, 0) << "first in row " << firstRow;
    fresh->removeFromSuperview();
  }
}
