// The chat screen's writing bar as a person uses it: the edit menu's commands on a text holding an emoticon.

#include "tests/Classes/chat/ChatScreenFixture.h"
#include "tests/support/EditMenuSteps.h"

namespace {

using namespace chat_screen_test;

class KRChatInputBarTest : public ChatScreenFixture {};

TEST_F(KRChatInputBarTest, CutAfterAnEmoticonTakesTheSelectionToTheClipboardAndPastesBack) {
  ASSERT_NE(openChat(), nullptr);
  const auto& text = chat_->inputToolbar()->textView();
  driver().tap(text);
  advance(0.5);
  ASSERT_TRUE(text->isFirstResponder());
  korrintest::expectCutAfterAnEmoticonAndPasteBack(driver(), *text->internalTextView());
  chat_->inputToolbar()->resignFirstResponder();
  advance(0.5);
}

}  // namespace
