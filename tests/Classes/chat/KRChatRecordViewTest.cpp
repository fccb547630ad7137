/*
 * Builds saved chats from JSON bodies, hands them to a KRChatRecordView and checks what it draws:
 * how many bubbles, on which side, and whether the rows fill the height the feed card reserves for
 * them. Each test sets the note, adds the view to the host and then gives it a frame, since
 * drawing waits for a width. The note comes from savedChat, while bubbles and heads split the
 * view's direct subviews into message bubbles and the rest.
 */
#include "tests/Classes/chat/ChatViewsFixture.h"

#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/chat/KRChatRecordView.h"
#include "Classes/chat/rows/KRChatAudioBubbleView.h"
#include "Classes/chat/rows/KRChatBaseBubbleView.h"
#include "Classes/chat/rows/KRChatLocationBubbleView.h"
#include "Platform/UI/Views/TextFit.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRLayoutManager.h"

#include <gtest/gtest.h>

namespace {

using korrintest::chatviews::ChatViewsTestCase;

class KRChatRecordViewTest : public ChatViewsTestCase {
 protected:
  // A saved chat written by `owner`: messages alternate between the user (501) and the partner (502).
  static std::shared_ptr<KRRestNote> savedChat(int owner, const std::vector<QJsonObject>& bodies) {
    // The position in `bodies` decides the writer: 0, 2, 4 are from 501 to 502, and 1, 3 the other
    // way. `owner` touches only the note, so the same messages can be tried from both sides.
    auto note = std::make_shared<KRRestNote>();
    note->setResource_type(6);
    note->setOwner_user_id(owner);
    std::vector<std::shared_ptr<KRRestResource>> messages;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      const bool fromUser = i % 2 == 0;
      messages.push_back(std::make_shared<KRRestChatMessage>(
          QJsonObject{{"msgid", QString::number(i)}, {"from", fromUser ? "501" : "502"}, {"to", fromUser ? "502" : "501"},
                      {"body", bodies[i]}}));
    }
    note->setResource(messages);
    return note;
  }
  // Keeps the order of the subviews, so index i is read as row i by the tests.
  static std::vector<std::shared_ptr<KRChatBaseBubbleView>> bubbles(const ui::View& view) {
    std::vector<std::shared_ptr<KRChatBaseBubbleView>> out;
    for (const auto& sub : view.subviews()) {
      if (auto b = std::dynamic_pointer_cast<KRChatBaseBubbleView>(sub)) out.push_back(b);
    }
    return out;
  }
  // Counts every direct subview that is not a bubble, so a further kind of view beside the bubbles
  // would raise the number too.
  static std::size_t heads(const ui::View& view) {
    std::size_t n = 0;
    for (const auto& sub : view.subviews()) n += std::dynamic_pointer_cast<KRChatBaseBubbleView>(sub) ? 0 : 1;
    return n;
  }
};

TEST_F(KRChatRecordViewTest, FirstFiveMessagesOnTheOwnersSideDrawnOnce) {
  const QJsonObject voice{{"type", 5}, {"length", 3}};
  for (const int owner : {501, 502}) {
    SCOPED_TRACE(owner);
    // Seven messages are two more than the preview draws, so the limit of five shows.
    auto note = savedChat(owner, std::vector<QJsonObject>(7, voice));
    auto preview = KRChatRecordView::create();
    preview->setNote(note);
    host->addSubview(preview);
    // The note is there but the width is zero: nothing may be drawn yet.
    preview->setFrame({10, 0, 0, 300});
    EXPECT_FALSE(preview->isDrawed());
    EXPECT_TRUE(preview->subviews().empty());
    preview->setFrame({10, 0, 335, 300});
    ASSERT_TRUE(preview->isDrawed());
    const auto drawn = bubbles(*preview);
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(heads(*preview), 5u);
    // The owner's messages (even rows for the user, odd ones for the partner) end 50 points from the right.
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      // With owner 502, row 1 gives false == false, so the owner wrote it; row 0 gives true ==
      // false, so he did not.
      const bool ownerWrote = (i % 2 == 0) == (owner == 501);
      EXPECT_EQ(drawn[i]->frame().minY(), 10 + 60.0 * i);
      if (ownerWrote) {
        EXPECT_EQ(drawn[i]->frame().maxX(), 335 - 50);
      } else {
        EXPECT_EQ(drawn[i]->frame().minX(), 50);
      }
      EXPECT_TRUE(drawn[i]->model()->isShowInFeed());
    }
    // A move at the same size must not draw again; a second pass would leave ten bubbles.
    preview->setFrame({10, 20, 335, 300});
    EXPECT_EQ(bubbles(*preview).size(), 5u);
    preview->removeFromSuperview();
  }
}

TEST_F(KRChatRecordViewTest, RowsFillWhatTheCardReservesAndAPlaceShowsItsAddress) {
  const std::vector<QJsonObject> bodies{
      {{"type", 1}, {"msg", "hello"}},
      {{"type", 4}, {"addr", "湖边"}},
      {{"type", 6}, {"ex_package", "../.."}, {"ex_name", "x"}},
      {{"type", 2}, {"width", 400}, {"heigth", 300}},
  };
  auto note = savedChat(501, bodies);
  note->setType(20);
  note->setEvent_happen_datetime(1699990000);
  const auto card = KRLayoutManager::shareManager()->layoutWithNewFeedModel(KRRestFeed::initWithNote(*note));
  // Stays negative when the card has no slot for the chat, so the check below stops the test
  // before a frame is made from it.
  double reserved = -1;
  for (const auto& item : card->items()) {
    if (auto slot = std::dynamic_pointer_cast<KRDrawItemImage>(item); slot && slot->type() == KRDrawItemImageTypeChatRecord) {
      reserved = slot->rect().height();
    }
  }
  ASSERT_GT(reserved, 0);
  auto preview = KRChatRecordView::create();
  preview->setNote(note);
  host->addSubview(preview);
  preview->setFrame({10, 0, 335, reserved});
  // A place shows its bubble with the address on the map picture, as in the chat.
  ASSERT_EQ(bubbles(*preview).size(), 4u);
  EXPECT_EQ(heads(*preview), 4u);
  const auto place = std::dynamic_pointer_cast<KRChatLocationBubbleView>(bubbles(*preview)[1]);
  ASSERT_NE(place, nullptr);
  place->layoutIfNeeded();
  EXPECT_EQ(place->addressLabel()->text(), QStringLiteral("湖边"));
  EXPECT_GT(place->frame().width(), 0);
  EXPECT_TRUE(ui::TextFit::check(*preview).empty()) << ui::TextFit::describe(ui::TextFit::check(*preview)).toStdString();
  const auto last = bubbles(*preview).back();
  // The card's layout and the preview work out their heights apart; they agree when exactly 10
  // points remain under the last bubble.
  EXPECT_DOUBLE_EQ(last->frame().maxY() + 10, reserved);
}

}  // namespace
