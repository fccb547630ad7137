/*
 * Puts text inputs, a button, a dashed line and a font helper through simulated taps, keys and
 * time, then checks their state and the pixels they draw. The fixture supplies a white window and
 * converts points to screenshot pixels, so colour probes use the same units as the frames. An
 * input has to be in the window and tapped for focus before keys are typed into it.
 */
#include "tests/support/KeyboardDriver.h"
#include "tests/support/UIDriver.h"

#include "Classes/shell/helpers/UIFont+Extension.h"
#include "Classes/shell/widgets/ExtendedHitButton.h"
#include "Classes/shell/widgets/KRDashLineView.h"
#include "Classes/shell/widgets/KREmailAutocompleteTextField.h"
#include "Classes/shell/widgets/KRTextField.h"
#include "Classes/shell/widgets/KRTextView.h"

#include "Platform/UI/Text/Font.h"

#include <QColor>
#include <QImage>
#include <QStringList>

namespace {

using korrintest::KeyboardDriver;
using korrintest::UITestCase;

// Vetoes a change that would make the text longer than maxLength, and logs the full text after
// each change that went through.
class ChangeLog : public ui::TextViewDelegate {
 public:
  QStringList log;
  int maxLength = 100;
  bool shouldChangeTextInRange(ui::TextView& tv, const fnd::Range& range, const QString& text) override {
    // Measures the text as it would be after the edit: at "abc" with a limit of 3, typing one more
    // gives 3 - 0 + 1 = 4 and is refused, while a backspace gives 3 - 1 + 0 = 2 and passes.
    return tv.text().size() - range.length + text.size() <= maxLength;
  }
  void textViewDidChange(ui::TextView& tv) override { log << tv.text(); }
};

// Accepts exact greys only, with both bounds included. The placeholder test types in red, so its
// own text cannot pass for the grey label.
bool greyish(QRgb c, int lo, int hi) {
  return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= lo && qRed(c) <= hi;
}

// Whether any pixel of the rectangle (in pixels of the screenshot) passes the test.
bool anyPixel(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test) {
  // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=.
  // The area must lie within the image, as pixel() has no valid result outside it.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (test(image.pixel(x, y))) {
        return true;
      }
    }
  }
  return false;
}

class KRTextInputsTest : public UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    window()->setBackgroundColor(ui::Color::white());
  }
  QImage shot() { return driver().screenshot().convertToFormat(QImage::Format_RGB32); }
  [[nodiscard]] int px(double points) const { return int(points * scale()); }
  // Pixels per point, measured by rendering the window, so each px() call costs a render.
  [[nodiscard]] double scale() const { return double(window()->renderImage().width()) / window()->bounds().width(); }
};

TEST_F(KRTextInputsTest, TextViewPlaceholderFollowsTypingAndDeleting) {
  auto tv = std::make_shared<KRTextView>(ui::Rect(10, 100, 200, 80));
  tv->setFont(ui::Font::systemFontOfSize(14));
  tv->setTextColor(ui::Color::red());
  auto delegate = std::make_shared<ChangeLog>();
  delegate->maxLength = 3;
  tv->setDelegate(delegate);
  window()->addSubview(tv);
  EXPECT_EQ(tv->placeholder(), "");
  EXPECT_EQ(tv->placeholderColor(), ui::Color::lightGray());

  tv->addSubview(std::make_shared<ui::View>(ui::Rect(0, 0, 1, 1)));
  tv->setPlaceholder("说点什么吧");
  const auto label = tv->placeHolderLabel();
  EXPECT_EQ(tv->subviews().front(), label) << "behind the other subviews";
  EXPECT_EQ(label->text(), "说点什么吧");
  EXPECT_EQ(label->alpha(), 1);
  EXPECT_EQ(label->numberOfLines(), 0);
  EXPECT_EQ(label->font(), ui::Font::systemFontOfSize(14));
  tv->layoutIfNeeded();
  EXPECT_EQ(label->frame().origin, ui::Point(5, 8));
  EXPECT_GT(label->frame().height(), 0);
  EXPECT_LE(label->frame().width(), 190);

  const QRect labelPixels(px(15), px(108), px(label->frame().width()), px(label->frame().height()));
  EXPECT_TRUE(anyPixel(shot(), labelPixels, [](QRgb c) { return greyish(c, 140, 220); })) << "placeholder shows";

  driver().tap(tv);
  ASSERT_TRUE(tv->isFirstResponder());
  KeyboardDriver keys(window());
  ASSERT_TRUE(keys.type("ab"));
  EXPECT_EQ(label->alpha(), 0);
  EXPECT_FALSE(anyPixel(shot(), labelPixels, [](QRgb c) { return greyish(c, 140, 220); })) << "placeholder hidden";
  // The delegate still hears every change and may refuse one: past its limit of three nothing is taken.
  ASSERT_TRUE(keys.type("cd"));
  // "c" brings the length to 3 and passes; "d" would make it 4 and is dropped, so the log gains no
  // fourth entry.
  EXPECT_EQ(tv->text(), "abc");
  EXPECT_EQ(delegate->log, (QStringList{"a", "ab", "abc"}));
  keys.backspace(3);
  EXPECT_EQ(tv->text(), "");
  EXPECT_EQ(label->alpha(), 1);

  tv->setText("x");
  EXPECT_EQ(label->alpha(), 0);
  tv->setText("");
  EXPECT_EQ(label->alpha(), 1);
}

TEST_F(KRTextInputsTest, TextViewWithoutPlaceholderNeverShowsTheLabel) {
  auto tv = std::make_shared<KRTextView>(ui::Rect(0, 100, 200, 80));
  window()->addSubview(tv);
  tv->setPlaceholder("");
  tv->layoutIfNeeded();
  driver().tap(tv);
  KeyboardDriver keys(window());
  // With an empty placeholder the label stays transparent even when the text is empty: after
  // deleting, after setting "" and after a direct textChanged() call.
  for (const auto& step : std::vector<std::function<void()>>{[&] { keys.type("a"); }, [&] { keys.backspace(); },
                                                             [&] { tv->setText(""); }, [&] { tv->textChanged(); }}) {
    step();
    EXPECT_EQ(tv->placeHolderLabel()->alpha(), 0);
  }
}

TEST_F(KRTextInputsTest, HiddenCaretRefusesTheEditMenuUntilHalfASecondAfterClearing) {
  auto tv = std::make_shared<KRTextView>(ui::Rect(0, 100, 200, 80));
  window()->addSubview(tv);
  tv->setText("hello");
  ASSERT_TRUE(tv->canPerformAction(ui::EditAction::SelectAll, nullptr));

  tv->setCaretViewHidden(true);
  EXPECT_TRUE(tv->caretViewHidden());
  for (ui::EditAction a : {ui::EditAction::Select, ui::EditAction::SelectAll, ui::EditAction::Paste}) {
    EXPECT_FALSE(tv->canPerformAction(a, nullptr));
  }
  tv->setCaretViewHidden(false);
  EXPECT_TRUE(tv->caretViewHidden()) << "clearing waits";
  // The two steps stop at 0.49 and 0.51 seconds, on either side of the half-second delay.
  advance(0.49);
  EXPECT_TRUE(tv->caretViewHidden());
  advance(0.02);
  EXPECT_FALSE(tv->caretViewHidden());
  EXPECT_TRUE(tv->canPerformAction(ui::EditAction::SelectAll, nullptr));

  // The last word wins: a set within the half second cancels the pending clear.
  tv->setCaretViewHidden(false);
  // The set comes at 0.3 seconds, and the full second that follows runs well past the 0.5 at which
  // the pending clear was due.
  advance(0.3);
  tv->setCaretViewHidden(true);
  advance(1);
  EXPECT_TRUE(tv->caretViewHidden());
  tv->setCaretViewHidden(false);
  advance(0.51);
  EXPECT_FALSE(tv->caretViewHidden());

  // A view that is gone when the delay ends is left alone.
  tv->setCaretViewHidden(true);
  // Leaves a clear pending, then drops the window's reference and the test's own. No expectation
  // follows the last advance: the test passes if the delay runs out without touching the released
  // view.
  tv->setCaretViewHidden(false);
  tv->removeFromSuperview();
  tv.reset();
  advance(1);
}

TEST_F(KRTextInputsTest, TextFieldTextStartsTenPointsIn) {
  auto field = std::make_shared<KRTextField>(ui::Rect(0, 100, 200, 30));
  field->setFont(ui::Font::systemFontOfSize(14));
  field->setTextColor(ui::Color::red());
  window()->addSubview(field);
  // The second rectangle does not start at zero, which shows that the inset is added to the given
  // origin: (3, 4, 50, 20) becomes (13, 4, 30, 20).
  for (const ui::Rect& bounds : {field->bounds(), ui::Rect(3, 4, 50, 20)}) {
    const ui::Rect expected = ui::Rect(bounds.origin.x + 10, bounds.origin.y, bounds.width() - 20, bounds.height());
    EXPECT_EQ(field->textRectForBounds(bounds), expected);
    EXPECT_EQ(field->placeholderRectForBounds(bounds), expected);
    EXPECT_EQ(field->editingRectForBounds(bounds), expected);
  }
  driver().tap(field);
  KeyboardDriver keys(window());
  ASSERT_TRUE(keys.type("MMMM"));
  EXPECT_EQ(field->text(), "MMMM");
  field->resignFirstResponder();
  const QImage image = shot();
  auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 150; };
  // The field starts at x = 0, so screen x equals field x: this probe covers 0 to 10 points and
  // the next one 10 to 40.
  EXPECT_FALSE(anyPixel(image, QRect(0, px(100), px(10), px(30)), red)) << "nothing in the left margin";
  EXPECT_TRUE(anyPixel(image, QRect(px(10), px(100), px(30), px(30)), red)) << "the text right after it";
}

TEST_F(KRTextInputsTest, EmailFieldCompletesTheDomainAfterTheAtSign) {
  auto field = std::make_shared<KREmailAutocompleteTextField>(ui::Rect(0, 100, 300, 30));
  field->setFont(ui::Font::systemFontOfSize(14));
  window()->addSubview(field);
  driver().tap(field);
  KeyboardDriver keys(window());

  ASSERT_TRUE(keys.type("amy"));
  EXPECT_EQ(field->autocompleteString(), "");
  EXPECT_EQ(field->emailDomains().size(), 158);
  // Order matters, since the first domain that fits is the one offered: right after the at-sign
  // every domain fits, and qq.com, the head of the list, wins.
  EXPECT_EQ(field->emailDomains().mid(0, 2), (QStringList{"qq.com", "gmail.com"}));
  EXPECT_EQ(field->emailDomains().at(4), "hotmail.com");
  keys.type("@");
  EXPECT_EQ(field->autocompleteString(), "qq.com");
  // Drawn in grey after what was typed.
  const ui::Rect caret = field->caretRect();
  EXPECT_TRUE(anyPixel(shot(), QRect(px(caret.maxX() + 2), px(100), px(60), px(30)),
                       [](QRgb c) { return greyish(c, 100, 200); }));
  keys.type("g");
  EXPECT_EQ(field->autocompleteString(), "mail.com");
  keys.backspace();
  keys.type("G");
  EXPECT_EQ(field->autocompleteString(), "mail.com") << "case is ignored, the domain's own case is shown";
  keys.type("@");
  EXPECT_EQ(field->autocompleteString(), "") << "two at-signs";
  keys.backspace();
  keys.type("mail.cox");
  EXPECT_EQ(field->autocompleteString(), "");
  keys.backspace();
  keys.pressReturn();
  EXPECT_EQ(field->text(), "amy@Gmail.com");

  struct Case {
    QString text;
    bool ignoreCase;
    QString completion;
  };
  for (const Case& c : {Case{"x@", true, "qq.com"}, Case{"x@h", true, "otmail.com"}, Case{"x@hotmail.co.", true, "uk"},
                        Case{"x@YA", true, "hoo.com"}, Case{"x@YA", false, ""}, Case{"x@zzzz", true, ""},
                        Case{"@", true, "qq.com"}, Case{"x@y@z", true, ""}, Case{"abc", true, ""}}) {
    EXPECT_EQ(field->completionForPrefix(*field, c.text, c.ignoreCase), c.completion) << c.text.toStdString();
  }
}

TEST_F(KRTextInputsTest, ExtendedHitButtonTakesTouches35PointsBeyondItsEdges) {
  auto button = ExtendedHitButton::extendedHitButton();
  EXPECT_EQ(button->buttonType(), ui::ButtonType::Custom);
  button->setFrame({100, 200, 20, 20});
  window()->addSubview(button);
  int taps = 0;
  button->addTarget([&](ui::Control&) { ++taps; }, ui::ControlEventTouchUpInside);
  struct Case {
    ui::Point local;
    bool taken;
  };
  // Each 20-point side grows to the range from -35 to 55. The lower edge belongs to it and the
  // upper one does not, so 54.9 is taken and 55 is refused.
  for (const Case& c : {Case{{-35, -35}, true}, Case{{54.9, 54.9}, true}, Case{{10, 10}, true},
                        Case{{-35.1, 0}, false}, Case{{0, 55}, false}}) {
    EXPECT_EQ(button->pointInside(c.local, nullptr), c.taken) << c.local.x << "," << c.local.y;
    const int before = taps;
    driver().tapAt({100 + c.local.x, 200 + c.local.y});
    EXPECT_EQ(taps - before, c.taken ? 1 : 0) << c.local.x << "," << c.local.y;
  }
}

TEST_F(KRTextInputsTest, DashLineRunsAlongTheBottomInTheFlagColour) {
  auto line = std::make_shared<KRDashLineView>(ui::Rect(20, 300, 100, 10));
  EXPECT_EQ(line->backgroundColor(), ui::Color::clear());
  window()->addSubview(line);
  const QImage image = shot();
  // Stroked along y = 9: dashes over x 0–3, 5–8, ..., gaps over 3–5, 8–10, ...
  auto point = [&](double x, double y) { return image.pixel(px(20 + x), px(300 + y)); };
  const int lineRow = px(309) - 1;  // the pixel row just above y = 9 points, half covered by the line
  auto at = [&](double x) { return image.pixel(px(20 + x), lineRow); };
  // The pattern repeats every 5 points: 51 is 1 into its period, within the 3-point dash, and 54
  // is 4 into it, within the gap.
  for (double x : {1.0, 6.0, 51.0, 96.0}) {
    EXPECT_LT(qRed(at(x)), 0xF0) << "dash at " << x;
  }
  for (double x : {4.0, 9.0, 54.0}) {
    EXPECT_EQ(at(x), qRgb(255, 255, 255)) << "gap at " << x;
  }
  EXPECT_EQ(point(1, 5), qRgb(255, 255, 255)) << "nothing above the line";
  // The colour is the skin's flag grey (B5 B4 B4), blended with white by the half-covered row.
  const QRgb c = at(1);
  EXPECT_NEAR(qRed(c), (0xB5 + 0xFF) / 2, 3);
  EXPECT_NEAR(qGreen(c), (0xB4 + 0xFF) / 2, 3);
  EXPECT_EQ(qGreen(c), qBlue(c));
}

TEST_F(KRTextInputsTest, FontHeightAddsTheDescenderDepth) {
  const ui::Font font = ui::Font::systemFontOfSize(15);
  ASSERT_LT(font.descender(), 0);
  // descender() is negative, so its negation is added; the assertion above makes sure of that sign
  // first.
  EXPECT_FLOAT_EQ(UIFont_Extension::fontHeight(font), float(font.ascender() + -font.descender()));
  EXPECT_GT(UIFont_Extension::fontHeight(font), font.ascender());
}

}  // namespace
