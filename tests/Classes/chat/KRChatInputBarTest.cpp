// The chat screen's writing bar as a person uses it: the edit menu's commands on a text holding an emoticon.

#include "tests/Classes/chat/ChatScreenFixture.h"
#include "tests/support/EditMenuSteps.h"

#include <utility>
#include <vector>

namespace {

using namespace chat_screen_test;

class KRChatInputBarTest : public ChatScreenFixture {
 protected:
  // The chat open with its input tapped into, ready for keys.
  UIExpandingTextView::Ptr focusedInput() {
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one. Callers therefore check the result and the focus again with
    // ASSERT.
    EXPECT_NE(openChat(), nullptr);
    const auto& text = chat_->inputToolbar()->textView();
    driver().tap(text);
    advance(0.5);
    EXPECT_TRUE(text->isFirstResponder());
    return text;
  }
};

TEST_F(KRChatInputBarTest, CutAfterAnEmoticonTakesTheSelectionToTheClipboardAndPastesBack) {
  const auto text = focusedInput();
  ASSERT_TRUE(text && text->isFirstResponder());
  korrintest::expectCutAfterAnEmoticonAndPasteBack(driver(), *text->internalTextView());
  chat_->inputToolbar()->resignFirstResponder();
  advance(0.5);
}

TEST_F(KRChatInputBarTest, AKeyThatMovesTheCaretOrTypesTakesTheEditMenuAway) {
  const auto text = focusedInput();
  ASSERT_TRUE(text && text->isFirstResponder());
  auto& box = *text->internalTextView();
  box.setText(QStringLiteral("AB"));
  box.layoutIfNeeded();
  auto& menu = ui::EditMenu::sharedMenuController();
  const std::vector<std::pair<int, QString>> keys{
      {Qt::Key_Left, {}}, {Qt::Key_Right, {}}, {Qt::Key_X, QStringLiteral("x")}, {Qt::Key_Backspace, {}}};
  // The box is not refilled between passes, so each key acts on the text the previous one left.
  // The menu must be opened anew every time, since the key before has closed it.
  for (const auto& [key, typed] : keys) {
    // A fatal failure inside a helper ends only that helper; this wrapper stops the test as well.
    ASSERT_NO_FATAL_FAILURE(korrintest::holdAtTextEnd(driver(), box));
    ASSERT_TRUE(menu.isMenuVisible()) << key;
    EXPECT_TRUE(box.handleKey(key, typed, Qt::NoModifier));
    EXPECT_FALSE(menu.isMenuVisible()) << key << ": its commands would act on a selection that is gone";
  }
  chat_->inputToolbar()->resignFirstResponder();
  advance(0.5);
}

}  // namespace
