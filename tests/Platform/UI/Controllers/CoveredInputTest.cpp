// An alert or a sheet over a field being typed into: the field gives up its keyboard and caret while it shows,
// and gets them back when it is cancelled and nothing else took the focus; a button that acts leaves it down.
#include "tests/support/KeyboardDriver.h"
#include "tests/support/UIDriver.h"

#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Input/TextField.h"

#include <functional>

namespace {

// Puts two text fields in one window: the one being typed into, and a second that can take the
// focus away from it.
class CoveredInputTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    // The base set-up comes first because the lines below already use the window.
    UITestCase::SetUp();
    field = std::make_shared<ui::TextField>(ui::Rect{20, 100, 300, 30});
    other = std::make_shared<ui::TextField>(ui::Rect{20, 150, 300, 30});
    window()->addSubview(field);
    window()->addSubview(other);
  }
  std::shared_ptr<ui::TextField> field;
  std::shared_ptr<ui::TextField> other;
};

// Each case focuses the field, covers it, checks that keyboard, caret and typing are all off,
// presses one button, and then checks who has the focus.
TEST_F(CoveredInputTest, AnAlertOrSheetTakesTheKeyboardAndGivesItBackOnlyWhenCancelled) {
  struct Case {
    const char* name;
    bool sheet;
    QString press;
    // What the button does before the alert goes.
    bool focusesAnother;
    // True only where the cancel button was pressed and the handler moved the focus nowhere else.
    bool fieldFocusedAfter;
  };
  const Case cases[] = {
      {"alert, 取消", false, QStringLiteral("取消"), false, true},
      {"alert, 确定", false, QStringLiteral("确定"), false, false},
      {"sheet, 取消", true, QStringLiteral("取消"), false, true},
      {"sheet, 删除", true, QStringLiteral("删除"), false, false},
      {"alert, 取消 that put another field first", false, QStringLiteral("取消"), true, false},
  };
  korrintest::KeyboardDriver keys(window());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Lets the keyboard finish its animation, so every case covers a field with the keyboard fully
    // up.
    advance(ui::Keyboard::AnimationDuration);
    const std::function<void()> act = [&] {
      if (c.focusesAnother) other->becomeFirstResponder();
    };
    // One handler serves both kinds of cover; the overloads differ only in the type of their first
    // parameter, and both run the same action.
    struct Handler final : ui::AlertViewDelegate, ui::ActionSheetDelegate {
      std::function<void()> act;
      void clickedButtonAtIndex(ui::AlertView&, int) override { act(); }
      void clickedButtonAtIndex(ui::ActionSheet&, int) override { act(); }
    };
    const auto handler = std::make_shared<Handler>();
    handler->act = act;
    std::shared_ptr<ui::View> shown;
    if (c.sheet) {
      auto sheet = std::make_shared<ui::ActionSheet>(QString(), QStringLiteral("取消"), QStringLiteral("删除"),
                                                     QStringList{});
      sheet->setDelegate(std::static_pointer_cast<ui::ActionSheetDelegate>(handler));
      sheet->showInView(window());
      shown = sheet;
    } else {
      auto alert = std::make_shared<ui::AlertView>(QStringLiteral("注销"), QString(), QStringLiteral("取消"),
                                                   QStringList{QStringLiteral("确定")});
      alert->setDelegate(std::static_pointer_cast<ui::AlertViewDelegate>(handler));
      alert->show();
      shown = alert;
    }
    advance(ui::Keyboard::AnimationDuration);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(field->isCaretVisible());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    // Typing must find no receiver here; the empty text checked after the press confirms that the
    // letter did not reach the field later either.
    EXPECT_FALSE(keys.type(QStringLiteral("x"))) << "typed under the alert";

    ASSERT_TRUE(driver().tapAlertButton(c.press));
    advance(ui::Keyboard::AnimationDuration);
    EXPECT_FALSE(shown->superview());
    EXPECT_EQ(field->isFirstResponder(), c.fieldFocusedAfter);
    EXPECT_EQ(field->isCaretVisible(), c.fieldFocusedAfter);
    // The keyboard is up if either field has the focus. In the last case the first field stays
    // unfocused, yet the keyboard shows for the other one.
    EXPECT_EQ(ui::Keyboard::shared().isVisible(), c.fieldFocusedAfter || c.focusesAnother);
    EXPECT_EQ(field->text(), QString());
    // Drops whatever focus the case left, in either field, and lets the keyboard go down, so that
    // the next case does not inherit it.
    window()->endEditing();
    advance(ui::Keyboard::AnimationDuration);
  }
}

}  // namespace
