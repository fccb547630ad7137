/*
 * Checks the chat's message bubbles, their cells and the string rows against fixed expected
 * numbers, events and pixels. A row model goes into a cell, the cell gets its row height and the
 * model, and joins the host view; the tests then read frames and hidden flags, tap through the
 * driver and read the router events that reach the host, or take a screenshot and probe its
 * colours. Exact widths hold because the fixture installs fixed text metrics. The main screen's
 * size, the window and the host's event list are shared within a test, so order matters wherever a
 * test resizes the screen or indexes events.
 */
#include "tests/Classes/chat/ChatViewsFixture.h"

#include "Classes/chat/KRChatTextCell.h"
#include "Classes/chat/rows/KRChatAudioBubbleView.h"
#include "Classes/chat/rows/KRChatDatingBubbleView.h"
#include "Platform/UI/Views/TextFit.h"
#include "Classes/chat/rows/KRChatExpressionBubbleView.h"
#include "Classes/chat/rows/KRChatImageBubbleView.h"
#include "Classes/chat/rows/KRChatLocationBubbleView.h"
#include "Classes/chat/rows/KRChatTextBubbleView.h"
#include "Classes/chat/rows/KRChatVideoBubbleView.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/services/Tools.h"
#include "Platform/Foundation/Console.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using korrintest::chatviews::ChatViewsTestCase;

// Cells made by cellFor join the fixture's host, so a tap's router event climbs to host->events,
// and the host's width decides where the right-hand side of a row lies.
class KRChatBubblesTest : public ChatViewsTestCase {
 protected:
  // A bound, laid-out cell of the host's width at y.
  KRChatViewCell::Ptr cellFor(const std::shared_ptr<MessageModel>& m, double y = 0) {
    // The identifier is derived from the same model that the cell is created for, so side and kind
    // agree from the start. The layout pass comes last, after frame, model and superview are set,
    // so that callers can read subview frames at once.
    auto cell = KRChatViewCell::create(*m, KRChatViewBaseCell::cellIdentifierForMessageModel(*m));
    cell->setFrame({0, y, host->bounds().width(), KRChatViewCell::heightForRowAtIndexPath(*m)});
    cell->setMessageModel(m);
    host->addSubview(cell);
    cell->layoutIfNeeded();
    return cell;
  }
  // A null target view means window coordinates, which is what the driver's tapAt is given
  // throughout these tests.
  static ui::Point windowPoint(const ui::View::Ptr& view, const ui::Point& p) {
    return view->convertPointToView(p, nullptr);
  }
};

// Measures bare bubbles, without cells, at two screen widths and ties each size to the static
// height functions that give a row its height. If the two disagreed, a bubble would be cut or
// leave a gap in its row.
TEST_F(KRChatBubblesTest, EveryKindSizesItselfAsItsRowHeightAsksAtBothWidths) {
  struct Case {
    const char* name;
    std::shared_ptr<MessageModel> model;
    double width320;
    double width375;
    double height;
  };
  // The expected picture sizes fit a longer side of 120 points, plus 27.5 across and 20 down. So
  // 400 x 300 becomes 120 x 90 and the bubble 147.5 x 110, while 300 x 400 gives 117.5 x 140. A
  // size with a zero side is expected to measure like a square.
  auto picture = [](double w, double h) {
    auto m = model(2, true);
    m->setSize({w, h});
    return m;
  };
  // The expected width starts at 82 up to 3 seconds, grows by 55/7 a second to 137 at 10 seconds,
  // then by 0.7 a second to 172 at 60, and stays there: 11 seconds give 137.7, and 61 give the
  // same as 60.
  auto voice = [](int seconds) {
    auto m = model(5, false);
    m->setTime(seconds);
    return m;
  };
  // A single character is still expected to give 122.5, so the address has a least width; 24
  // characters give their own 120 plus the same 27.5 that pictures have.
  auto place = [](const QString& address) {
    auto m = model(4, false);
    m->setAddress(address);
    return m;
  };
  // A 4:3 video is expected to follow the picture rule: 640 x 480 becomes 120 x 90, hence 147.5 x
  // 110.
  auto video = model(3, false);
  video->setSize({640, 480});
  // Text adds 33.5 to its measured width. One character is 7.5 wide but counts as 20, giving 53.5.
  // At 320 the wrap width is 160, which holds 21 characters, 157.5 rounded up to 158; at 375 it is
  // 215, which holds 28, or 210. The invitation is the screen width less 92.5. A height of -1 is
  // not compared, since the number of lines changes with the width.
  const Case cases[] = {
      {"one character", text(QStringLiteral("a"), true), 53.5, 53.5, 40},
      // 7.5 points a character: 12 characters are 90 wide.
      {"short text", text(QStringLiteral("abcdefghijkl"), false), 90 + 33.5, 90 + 33.5, 40},
      // Wraps at the screen width less 160 (21 or 28 characters): never wider than the screen width less 126.5.
      {"long text", text(QString(60, u'x'), true), 158 + 33.5, 210 + 33.5, -1},
      {"landscape picture", picture(400, 300), 147.5, 147.5, 110},
      {"portrait picture", picture(300, 400), 117.5, 117.5, 140},
      {"square picture", picture(300, 300), 147.5, 147.5, 140},
      {"picture without a size", picture(0, 300), 147.5, 147.5, 140},
      {"video", video, 147.5, 147.5, 110},
      {"voice 3 s", voice(3), 82, 82, 40},
      {"voice 4 s", voice(4), 82 + 55.0 / 7, 82 + 55.0 / 7, 40},
      {"voice 10 s", voice(10), 137, 137, 40},
      {"voice 11 s", voice(11), 137.7, 137.7, 40},
      {"voice 60 s", voice(60), 172, 172, 40},
      {"voice 61 s", voice(61), 172, 172, 40},
      {"short address", place(QStringLiteral("家")), 122.5, 122.5, 115},
      // 10-point text is 5 a character: 24 characters are 120 wide.
      {"long address", place(QString(24, u'x')), 147.5, 147.5, 115},
      {"sticker", model(1, false, 1), 127.5, 127.5, 120},
      {"invitation", invitation(1, true), 227.5, 282.5, 210},
      {"local tip", model(1, false, 3), 0, 0, 0},
  };
  for (const double screenWidth : {320.0, 375.0}) {
    // Bubbles take their limits from the main screen and not from a superview, as they have none
    // here. The models in the table are built once and measured at both widths, so a size must not
    // stick to the model.
    ui::Screen::mainScreen().configure({screenWidth, 667}, 2);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(screenWidth)));
      auto bubble = KRChatViewCell::bubbleViewForMessageModel(*c.model);
      ASSERT_NE(bubble, nullptr);
      bubble->setModel(c.model);
      // The empty size offers no room at all, so the result must come from the model and the
      // screen alone.
      const ui::Size size = bubble->sizeThatFits({});
      EXPECT_NEAR(size.width, screenWidth == 320 ? c.width320 : c.width375, 1e-9);
      if (c.height >= 0) {
        EXPECT_NEAR(size.height, c.height, 1e-9);
      }
      // The local tip measures zero and its class-level height is left out of this comparison; the
      // relation between that height and the row height is still checked below.
      if (c.model->customType() != 3) {
        EXPECT_DOUBLE_EQ(KRChatViewCell::bubbleViewHeightForMessageModel(*c.model), size.height);
      }
      // The bubble height is rounded down before the 20 points of margin are added, so rows have
      // whole heights: 45.6 becomes 45 and the row 65.
      EXPECT_DOUBLE_EQ(KRChatViewCell::heightForRowAtIndexPath(*c.model),
                       std::floor(KRChatViewCell::bubbleViewHeightForMessageModel(*c.model)) + 20);
    }
  }
  // A type with no bubble gives null, yet its row must still have a height: 60, the same as a row
  // with a 40-point bubble. A caller has to allow for the null view.
  auto odd = model(9, true);
  EXPECT_EQ(KRChatViewCell::bubbleViewForMessageModel(*odd), nullptr);
  EXPECT_DOUBLE_EQ(KRChatViewCell::heightForRowAtIndexPath(*odd), 60);
  EXPECT_DOUBLE_EQ(KRChatViewCell::heightForRowAtIndexPath(*picture(375, 80)), 65);  // a 45.6 bubble
}

// Here the host is resized and the main screen is left alone, because a cell places its head and
// bubble by its own width.
TEST_F(KRChatBubblesTest, CellsPutHeadAndBubbleOnTheAuthorsSideAndTheStatusLeftOfOwnBubbles) {
  for (const double screenWidth : {320.0, 375.0}) {
    SCOPED_TRACE(screenWidth);
    host->setFrame({0, 0, screenWidth, 667});
    auto mine = text(QStringLiteral("hello"), true);
    auto theirs = text(QStringLiteral("hello"), false);
    auto own = cellFor(mine);
    auto partner = cellFor(theirs, 100);
    // The head is 40 wide with a margin of 10, so at 320 it starts at 270, and the bubble ends
    // exactly there, with no gap between them.
    EXPECT_EQ(own->headImageView()->frame(), ui::Rect(screenWidth - 50, 10, 40, 40));
    EXPECT_EQ(own->bubbleView()->frame().maxX(), screenWidth - 50);
    EXPECT_EQ(own->bubbleView()->frame().minY(), 10);
    EXPECT_EQ(partner->headImageView()->frame(), ui::Rect(10, 10, 40, 40));
    EXPECT_EQ(partner->bubbleView()->frame().minX(), 50);
    // Only own messages have a sending state, so a partner's cell has no status views at all; code
    // that reaches for them must expect null.
    EXPECT_EQ(partner->activityView(), nullptr);
    EXPECT_EQ(partner->retryButton(), nullptr);
    // The label starts after the arrow on the partner's side.
    const auto& ownLabel = std::static_pointer_cast<KRChatTextBubbleView>(own->bubbleView())->emojiLabel();
    const auto& partnerLabel = std::static_pointer_cast<KRChatTextBubbleView>(partner->bubbleView())->emojiLabel();
    // "hello" is 5 x 7.5 = 37.5, rounded up to 38. Own bubbles keep 13 before the label and 20.5
    // after it, the partner's the reverse, the difference being the 7.5 of the arrow. Both add up
    // to the 71.5 of the bubble.
    EXPECT_EQ(ownLabel->frame(), ui::Rect(13, 10, 38, 20));
    EXPECT_EQ(partnerLabel->frame(), ui::Rect(20.5, 10, 38, 20));
    // The next width puts its cells at the same places, so these have to go first.
    own->removeFromSuperview();
    partner->removeFromSuperview();
  }

  struct Case {
    int status;
    bool statusHidden;
    bool retryHidden;
    bool spinning;
  };
  // Status 1 shows the spinner, 2 hides the whole status view, and 3 stops the spinner and shows
  // the retry button.
  for (const Case& c : {Case{1, false, true, true}, Case{2, true, true, false}, Case{3, false, false, false}}) {
    SCOPED_TRACE(c.status);
    auto m = text(QStringLiteral("hi"), true);
    m->setStatus(c.status);
    auto cell = cellFor(m);
    EXPECT_EQ(cell->activityView()->isHidden(), c.statusHidden);
    EXPECT_EQ(cell->activtiy()->isAnimating(), c.spinning);
    // With status 2 the container is hidden, so the button's own flag makes no difference to what
    // is seen and is left unchecked.
    if (c.status != 2) {
      EXPECT_EQ(cell->retryButton()->isHidden(), c.retryHidden);
    }
    const ui::Rect bubble = cell->bubbleView()->frame();
    // The status view is 20 square, with a gap of 5 to the bubble, and centred on the bubble's
    // height rather than the row's.
    EXPECT_EQ(cell->activityView()->frame(), ui::Rect(bubble.minX() - 25, bubble.midY() - 10, 20, 20));
    cell->removeFromSuperview();
  }
}

// A cell is reused for models with the same identifier, so side and kind must both be part of it.
// Type 1 is split further by the custom type: an unknown one such as 7 falls back to plain text,
// while an unknown type such as 6 leaves the bare prefix.
TEST_F(KRChatBubblesTest, ReuseIdentifiersCarrySideAndKind) {
  struct Case {
    int type;
    int custom;
    const char* kind;
  };
  for (const Case& c : {Case{1, 0, "Text"}, Case{1, 1, "Expression"}, Case{1, 2, "Date"}, Case{1, 3, "System"},
                        Case{1, 7, "Text"}, Case{2, 0, "Image"}, Case{3, 0, "Video"}, Case{4, 0, "Location"},
                        Case{5, 0, "Audio"}, Case{6, 0, ""}}) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(KRChatViewBaseCell::cellIdentifierForMessageModel(*model(c.type, true, c.custom)),
              QStringLiteral("MessageCellSender") + QString::fromLatin1(c.kind));
    EXPECT_EQ(KRChatViewBaseCell::cellIdentifierForMessageModel(*model(c.type, false, c.custom)),
              QStringLiteral("MessageCellReceiver") + QString::fromLatin1(c.kind));
  }
}

TEST_F(KRChatBubblesTest, TapsRaiseTheirKindsEventsWithTheModel) {
  // Capturing starts before the first tap, so that the lines examined further down include what
  // the tap on the link logs.
  captureConsole();
  auto link = text(QStringLiteral("see http://a.example/x now"), false);
  auto linkCell = cellFor(link, 0);
  const auto& label = std::static_pointer_cast<KRChatTextBubbleView>(linkCell->bubbleView())->emojiLabel();
  ASSERT_EQ(label->links().size(), 1u);
  // The link starts at the fifth character, 7.5 points each; the line is centred in the label.
  driver().tapAt(windowPoint(label, {4 * 7.5 + 20, label->bounds().height() / 2}));
  ASSERT_EQ(host->names(), std::vector<std::string>{"TextURLTapEventName"});
  EXPECT_EQ(host->events[0].second.value(QStringLiteral("url")).toString(), QStringLiteral("http://a.example/x"));
  // Compares pointers, not contents: the event must carry the very model that the cell was bound
  // to.
  EXPECT_EQ(routerMessageOf(host->events[0].second), link);
  // Three points in is still the first character, before the link, so the tap counts as one on the
  // bubble.
  driver().tapAt(windowPoint(label, {3, label->bounds().height() / 2}));
  EXPECT_EQ(host->names().back(), "ChatCellBubbleTapEventName");
  // What the partner wrote stays out of the log: the console hears of a link tapped, not of its text.
  for (const QString& line : consoleLines()) EXPECT_FALSE(line.contains(QStringLiteral("a.example")));
  EXPECT_TRUE(consoleLines().join(QLatin1Char('\n')).contains(QStringLiteral("点击了链接")));
  // The second half indexes events from zero, so the link's two events must be gone.
  host->events.clear();

  auto picture = model(2, true);
  picture->setSize({400, 300});
  auto video = model(3, false);
  video->setSize({400, 300});
  auto voice = model(5, false);
  voice->setTime(5);
  auto place = model(4, false);
  auto failed = text(QStringLiteral("retry me"), true);
  failed->setStatus(3);
  // The offsets follow the row heights so that no tap can hit a neighbour: the picture's row is
  // 110 + 20 = 130 high and runs from 60 to 190, the video's ends at 320, the voice's at 380, and
  // the place's 135 at 515, before the failed text at 520.
  auto pictureCell = cellFor(picture, 60);
  auto videoCell = cellFor(video, 190);
  auto voiceCell = cellFor(voice, 320);
  auto placeCell = cellFor(place, 380);
  auto failedCell = cellFor(failed, 520);
  const auto& videoBubble = std::static_pointer_cast<KRChatVideoBubbleView>(videoCell->bubbleView());
  driver().tap(pictureCell->bubbleView());
  // A point near the corner hits the picture and misses the play button, which is tapped next. The
  // two raise different events with the same model, which is why the video stands twice in the
  // expected list.
  driver().tapAt(windowPoint(videoBubble, {20, 20}));
  driver().tap(videoBubble->videoPlayButton());
  driver().tap(voiceCell->bubbleView());
  driver().tap(placeCell->bubbleView());
  driver().tap(failedCell->retryButton());
  driver().tap(voiceCell->headImageView());
  // The picture's tap is its viewer's (even without an address on the store); the video's picture raises the
  // picture event.
  EXPECT_EQ(host->names(),
            (std::vector<std::string>{"ImageBubbleTapEventName", "ChatCellVideoTapEventName", "AudioBubbleTapEventName",
                                      "LocationBubbleTapEventName", "ResendButtonTapEventName",
                                      "ChatHeadImageTapEventName"}));
  const std::shared_ptr<MessageModel> expected[] = {video, video, voice, place};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(routerMessageOf(host->events[i].second), expected[i]);
  // Resending hands over the cell itself under its own key, where the other events checked here
  // carry the message model.
  EXPECT_EQ(host->events[4].second.value(kShouldResendCell).value<KRChatViewCell::Ptr>(), failedCell);
  EXPECT_EQ(routerMessageOf(host->events[5].second), voice);
}

// Runs one invitation per row of the table, checking which buttons and status line show and that
// the fields clear the wave picture and the footer. It then taps the buttons of one open
// invitation from each side.
TEST_F(KRChatBubblesTest, InvitationButtonsFollowSideAndStatus) {
  // At a screen width of 320 the bubble is 227.5 wide, 220 of content and 7.5 of arrow; the frames
  // below rest on that.
  ui::Screen::mainScreen().configure({320, 568}, 2);
  host->setFrame({0, 0, 320, 568});
  struct Case {
    int status;
    bool own;
    bool modify;
    bool accept;
    const char* refuse;  // empty: hidden
    const char* status_text;
    bool greyWaves;
    const char* late;  // the partner's answer that came after the user's 取消
  };
  // Buttons show only while the status is 1, and accept only for the partner. Status 9 stands for
  // an unknown value: it gets the text of an expired invitation but keeps the normal colours.
  const Case cases[] = {
      {1, true, true, false, "取消", "", false, ""},
      {1, false, true, true, "拒绝", "", false, ""},
      {2, false, false, false, "", "愉快地达成一致!", false, ""},
      {3, true, false, false, "", "好伤心~未达成一致", true, ""},
      {4, false, false, false, "", "该约会邀请已经失效", true, ""},
      {5, false, false, false, "", "该约会邀请已经失效", true, ""},
      {9, false, false, false, "", "该约会邀请已经失效", false, ""},
      {5, true, false, false, "", "你已取消，Ta 的接受未生效", true, "accept"},
      {5, true, false, false, "", "你已取消，Ta 的拒绝未生效", true, "refuse"},
      {5, false, false, false, "", "你已取消，Ta 的修改未生效", true, "modify"},
      // Only a withdrawn invitation tells of a late answer.
      {4, true, false, false, "", "该约会邀请已经失效", true, "accept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + (c.own ? " own " : " partner's ") + c.late);
    auto m = invitation(c.status, c.own);
    // Set only where the table names an answer, so the other rows test a model whose late answer
    // was left alone.
    if (*c.late) m->dating()->setLateAnswer(QJsonValue(QString::fromUtf8(c.late)));
    auto cell = cellFor(m);
    EXPECT_EQ(cell->frame().height(), 230);
    auto bubble = std::static_pointer_cast<KRChatDatingBubbleView>(cell->bubbleView());
    bubble->layoutIfNeeded();
    EXPECT_EQ(bubble->frame().size, ui::Size(227.5, 210));
    EXPECT_EQ(bubble->modifyButton()->isHidden(), !c.modify);
    EXPECT_EQ(bubble->acceptButton()->isHidden(), !c.accept);
    EXPECT_EQ(bubble->refuseButton()->isHidden(), QString::fromUtf8(c.refuse).isEmpty());
    if (!bubble->refuseButton()->isHidden()) {
      EXPECT_EQ(bubble->refuseButton()->titleForState(ui::ControlStateNormal), QString::fromUtf8(c.refuse));
    }
    EXPECT_EQ(bubble->statusLabel()->isHidden(), QString::fromUtf8(c.status_text).isEmpty());
    if (!bubble->statusLabel()->isHidden()) {
      EXPECT_EQ(bubble->statusLabel()->text(), QString::fromUtf8(c.status_text));
    }
    const bool greyText = c.status >= 3 && c.status <= 5;
    EXPECT_EQ(bubble->contentView()->placeLabel()->textColor(), greyText ? ui::Color::lightGray() : ui::Color::black());
    EXPECT_EQ(bubble->contentView()->placeLabel()->text(), QStringLiteral("湖边的小咖啡馆"));
    // The title band takes the top 40 of the bubble's 210, which leaves 170 for the fields. The
    // partner's content starts after the 7.5-point arrow, the user's own at the left edge.
    EXPECT_EQ(bubble->contentView()->frame(), ui::Rect(c.own ? 0 : 7.5, 40, 220, 170));
    // Every field clear of the wave picture: its coloured rows (the scallops' lowest point included) end above
    // the theme's glyphs, and the fields end above the buttons.
    const QImage waves = bubble->bgImageView()->snapshotImage(1)->cgImage();
    int wavesEnd = 0;
    for (int y = 0; y < waves.height(); ++y) {
      // The scan leaves out 20 columns at each side and counts pixels that are mostly opaque and
      // not near white. wavesEnd ends up as the row just after the lowest such pixel.
      for (int x = 20; x < waves.width() - 20; ++x) {
        const QColor pixel = waves.pixelColor(x, y);
        if (pixel.alpha() > 128 && pixel.lightness() < 240) wavesEnd = y + 1;
      }
    }
    // Without this check a scan that found nothing would leave wavesEnd at 0, and the comparison
    // below would pass for no reason. The waves have to reach below the 40-point band.
    ASSERT_GT(wavesEnd, 40);
    const auto& theme = bubble->contentView()->themeLabel();
    // Measures the drawn glyphs, not the label's frame, which may have empty space above the text.
    EXPECT_GE(theme->convertRectToView(theme->textInkBounds(), bubble.get()).minY(), wavesEnd);
    const auto cuts = ui::TextFit::check(*cell);
    EXPECT_TRUE(cuts.empty()) << ui::TextFit::describe(cuts).toStdString();
    EXPECT_LE(bubble->contentView()->contentLabel()->frame().maxY(),
              170 - KRChatDatingBubbleContentView::kFooterHeight);
    cell->removeFromSuperview();
  }

  // The buttons through touches: the inviter cancels, the partner refuses or accepts, both may change it.
  auto mine = cellFor(invitation(1, true), 0);
  // An invitation's row is 230 high, so the second cell at 240 lies clear of the first.
  auto theirs = cellFor(invitation(1, false), 240);
  auto ownBubble = std::static_pointer_cast<KRChatDatingBubbleView>(mine->bubbleView());
  auto partnerBubble = std::static_pointer_cast<KRChatDatingBubbleView>(theirs->bubbleView());
  // The buttons start at (220 - 80) / 2 = 70 within the content, and the partner's accept button
  // stands 50 further right, at 120.
  EXPECT_EQ(ownBubble->refuseButton()->frame().minX(), (220 - 80) / 2.0);
  EXPECT_EQ(partnerBubble->acceptButton()->frame().minX(), (220 - 80) / 2.0 + 50);
  // The refuse button serves both sides: it sends "cancel" from the user's own invitation and
  // "refuse" from the partner's. All four taps raise one event name, and the action key tells them
  // apart.
  driver().tap(ownBubble->refuseButton());
  driver().tap(ownBubble->modifyButton());
  driver().tap(partnerBubble->refuseButton());
  driver().tap(partnerBubble->acceptButton());
  QStringList actions;
  for (const auto& [name, info] : host->events) {
    EXPECT_EQ(name.toStdString(), kRouterEventDatingBubbleTapEventName.toStdString());
    actions << info.value(KRChatDatingBubbleView::kActionKey).toString();
  }
  EXPECT_EQ(actions, (QStringList{"cancel", "modify", "refuse", "accept"}));
  EXPECT_EQ(routerMessageOf(host->events[0].second), ownBubble->model());
}

// Uses bubbles without cells and binds the model again after each change, since that is the step
// by which the bubble takes over a new delivery, playing or played state.
TEST_F(KRChatBubblesTest, VoiceShowsLengthOnceDeliveredAndTheUnplayedMark) {
  auto own = model(5, true);
  own->setTime(7);
  auto ownBubble = KRChatAudioBubbleView::create();
  ownBubble->setModel(own);
  EXPECT_TRUE(ownBubble->timeLabel()->isHidden());
  EXPECT_TRUE(ownBubble->readMarkView()->isHidden());
  // The length of an own voice shows only after delivery; until then the label was hidden above.
  own->message()->setDeliveryState(clients::IMDeliveryState::Delivered);
  own->setIsPlaying(true);
  ownBubble->setModel(own);
  EXPECT_FALSE(ownBubble->timeLabel()->isHidden());
  EXPECT_EQ(ownBubble->timeLabel()->text(), QStringLiteral("7''"));
  EXPECT_TRUE(ownBubble->animationImageView()->isAnimating());

  auto theirs = model(5, false);
  theirs->setTime(2);
  auto bubble = KRChatAudioBubbleView::create();
  bubble->setModel(theirs);
  // No cell sizes this bubble, so the test does so itself before it reads any frames.
  bubble->sizeToFit();
  bubble->layoutIfNeeded();
  EXPECT_FALSE(bubble->readMarkView()->isHidden());
  EXPECT_FALSE(bubble->animationImageView()->isAnimating());
  // Two seconds are under the 3-second start of the growth, so the bubble is 82 wide. The length
  // follows after a gap of 6, and the unplayed mark comes right after its 15 points, 3 above the
  // bubble's top.
  EXPECT_EQ(bubble->timeLabel()->frame().minX(), 82 + 6);
  EXPECT_EQ(bubble->readMarkView()->frame().origin, ui::Point(82 + 6 + 15, -3));
  theirs->setIsPlayed(true);
  bubble->setModel(theirs);
  EXPECT_TRUE(bubble->readMarkView()->isHidden());
}

// Covers both sources of a sticker: a file found by package and name under the expression folder,
// and an address whose scheme and host decide whether it may be fetched.
TEST_F(KRChatBubblesTest, StickersReadOnlyPlainNamesAndFetchOnlyFromConfiguredHosts) {
  // A real sticker in the folder, and a file one level up that a climbing name would reach.
  const QString folder = QDir(Tools::expressionPath()).filePath(QStringLiteral("pack1"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // The bytes are PNG although the file names end in .gif, so the image that the first case
  // expects cannot depend on the extension.
  const auto gif = ui::Image::imageWithColor(ui::Color::red(), {8, 8})->pngData();
  for (const QString& path : {QDir(folder).filePath(QStringLiteral("smile.gif")),
                              QDir(Tools::expressionPath()).filePath(QStringLiteral("secret.gif"))}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gif);
  }
  struct Case {
    // Package and name are JSON values and may hold something other than a string; the number 3
    // and the null in the table must give no path.
    QJsonValue package;
    QJsonValue name;
    bool read;
  };
  // The explicit length of 11 keeps the zero character and the x after it in the name; without it
  // the string would end at "smile.gif" and be the valid case again.
  const Case cases[] = {
      {QStringLiteral("pack1"), QStringLiteral("smile.gif"), true},
      {QStringLiteral("pack1"), QStringLiteral("../secret.gif"), false},
      {QStringLiteral(".."), QStringLiteral("secret.gif"), false},
      {QStringLiteral("pack1/.."), QStringLiteral("secret.gif"), false},
      {QStringLiteral("pack1"), QStringLiteral("..\\secret.gif"), false},
      {QStringLiteral("pack1"), QString::fromUtf8("smile.gif\0x", 11), false},
      {QStringLiteral("pack1"), QStringLiteral(""), false},
      {QJsonValue(3), QStringLiteral("smile.gif"), false},
      {QStringLiteral("pack1"), QJsonValue(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package.toString().toStdString() + " / " + c.name.toString().toStdString());
    auto m = model(1, false, 1);
    auto expression = std::make_shared<ExpressionModel>();
    expression->setPackage(c.package);
    expression->setName(c.name);
    m->setExpression(expression);
    // The path function and the bubble are checked separately, so a bubble that loaded a file by
    // some other route would show up here.
    EXPECT_EQ(!KRChatExpressionBubbleView::stickerPathForModel(*m).isEmpty(), c.read);
    auto bubble = KRChatExpressionBubbleView::create();
    bubble->setModel(m);
    // Shown from the file, or the placeholder (no address to fetch).
    EXPECT_EQ(bubble->imageView()->animatedImage() != nullptr, c.read);
  }

  // The host is read from the app's configuration, so the test keeps pace with a change of the
  // configured store.
  const QString store = KRAppConfiguration::value(QStringLiteral("cloud_store"), QStringLiteral("download_hosts"))
                            .toObject()
                            .value(QStringLiteral("yunjianji"))
                            .toString();
  ASSERT_FALSE(store.isEmpty());
  struct Address {
    QString url;
    bool fetched;
  };
  // The host must match as a whole: upper case is accepted, but a longer name that merely begins
  // with the store's is not. Only http and https count, even on the right host.
  for (const Address& a : {Address{"http://" + store + "/sticker/a.gif", true},
                           Address{"https://" + store.toUpper() + "/a.gif", true},
                           Address{"http://evil.example/a.gif", false},
                           Address{"http://" + store + ".evil.example/a.gif", false},
                           Address{"file:///etc/passwd", false}, Address{"ftp://" + store + "/a.gif", false},
                           Address{"", false}}) {
    SCOPED_TRACE(a.url.toStdString());
    auto m = model(1, false, 1);
    auto expression = std::make_shared<ExpressionModel>();
    expression->setUrl(a.url);
    m->setExpression(expression);
    EXPECT_EQ(KRChatExpressionBubbleView::stickerURLForModel(*m).has_value(), a.fetched);
  }
}

// A "#time#" prefix is removed from the text shown and moves the label 7 points below the middle;
// other text stays centred. The time row is 35 high, so its label's centre lies at 17.5 + 7 =
// 24.5.
TEST_F(KRChatBubblesTest, StringRowsHideTheTimePrefixAndSitBelowTheMiddle) {
  for (const auto& [text, shown, dy] : {std::tuple{QStringLiteral("#time#12:30"), QStringLiteral("12:30"), 7.0},
                                        std::tuple{QStringLiteral("欢迎"), QStringLiteral("欢迎"), 0.0}}) {
    auto cell = KRChatTextCell::create();
    cell->setFrame({0, 0, 375, KRChatTextCell::heightForText(text)});
    cell->setText(text);
    host->addSubview(cell);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->contentLabel()->text(), shown);
    EXPECT_DOUBLE_EQ(cell->contentLabel()->center().y, cell->bounds().height() / 2 + dy);
    // The background follows the label, with 7 points to spare on each side, so both have to move
    // together.
    EXPECT_EQ(cell->labelBGView()->center(), cell->contentLabel()->center());
    EXPECT_EQ(cell->labelBGView()->frame().width(), cell->contentLabel()->frame().width() + 14);
  }
  // 13-point text is 13 high with fixed metrics.
  EXPECT_DOUBLE_EQ(KRChatTextCell::heightForText(QStringLiteral("#time#12:30")), 13 + 22);
}

TEST_F(KRChatBubblesTest, EditModeSlidesTheCheckImageInOnce) {
  auto cell = cellFor(text(QStringLiteral("hi"), false));
  // The check image is made on first entering edit mode, so it is null for a cell that was never
  // edited.
  EXPECT_EQ(cell->checkImageView(), nullptr);
  cell->setEditing(true, false);
  const auto check = cell->checkImageView();
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->center(), ui::Point(20.5, cell->frame().height() / 2));
  EXPECT_EQ(check->alpha(), 1);
  cell->setChecked(true);
  // Entering edit mode a second time must keep the same image view and the check already set,
  // rather than add another or start afresh.
  cell->setEditing(true, true);
  EXPECT_EQ(cell->checkImageView(), check);
  EXPECT_TRUE(cell->isChecked());
  // The partner's head and bubble step right of the check; the user's row keeps its right edge.
  const auto inCell = [&](const KRChatViewCell::Ptr& c, const ui::View::Ptr& v) {
    return v->convertRectToView(v->bounds(), c.get());
  };
  EXPECT_GE(inCell(cell, cell->headImageView()).minX(), check->frame().maxX());
  EXPECT_GE(inCell(cell, cell->bubbleView()).minX(), check->frame().maxX());
  auto own = cellFor(text(QStringLiteral("mine"), true), 100);
  // Recorded before editing starts, so that the comparison is with the row's resting place.
  const double ownRight = inCell(own, own->headImageView()).maxX();
  own->setEditing(true, false);
  EXPECT_EQ(inCell(own, own->headImageView()).maxX(), ownRight);
  // Leaving edit mode clears the check, fades the image and moves it off the left edge, and the
  // head returns to its margin. A reused cell therefore starts unchecked.
  cell->setEditing(false, false);
  EXPECT_FALSE(cell->isChecked());
  EXPECT_EQ(check->alpha(), 0);
  EXPECT_LT(check->center().x, 0);
  EXPECT_EQ(inCell(cell, cell->headImageView()).minX(), KRChatViewBaseCell::kHeadMargin);
}

}  // namespace

namespace {

class KRChatBubblesShotTest : public korrintest::chatviews::ChatViewsTestCase {};

// The screenshot's colour at a point of a view, as 0xRRGGBB.
unsigned colourAt(const QImage& shot, const ui::View::Ptr& view, double x, double y) {
  // The point is given in the view's coordinates, converted to the window's and then scaled to
  // pixels: a 750-pixel shot of a 375-point window has a scale of 2, so window point (6, 20) is
  // read at pixel (12, 40). The mask drops the alpha byte.
  const ui::Point p = view->convertPointToView({x, y}, nullptr);
  const double scale = double(shot.width()) / view->window()->bounds().width();
  return shot.pixelColor(int(p.x * scale), int(p.y * scale)).rgb() & 0xFFFFFF;
}

TEST_F(KRChatBubblesShotTest, EveryBubbleFamilyDrawsOnItsSide) {
  auto mine = text(QStringLiteral("hello"), true);
  auto theirs = text(QStringLiteral("hi there"), false);
  auto picture = model(2, true);
  picture->setSize({400, 300});
  picture->setImage(ui::Image::imageWithColor(ui::Color::fromHex(0xE02020), {400, 300}));
  auto voice = model(5, false);
  voice->setTime(4);
  auto invite = invitation(1, true);
  auto sticker = model(1, false, 1);
  auto place = model(4, false);
  place->setAddress(QStringLiteral("湖边"));
  // Every family in one column: a taller phone.
  window()->setFrame({0, 0, 375, 840});
  host->setFrame(window()->bounds());
  // The rows are stacked at their own heights, 60 + 60 + 130 + 60 + 230 + 140 + 135 = 815, which
  // fits the 840-point window; a row outside it could not be probed.
  double y = 0;
  std::vector<KRChatViewCell::Ptr> cells;
  for (const auto& m : {mine, theirs, picture, voice, invite, sticker, place}) {
    auto cell = KRChatViewCell::create(*m, KRChatViewBaseCell::cellIdentifierForMessageModel(*m));
    const double h = KRChatViewCell::heightForRowAtIndexPath(*m);
    cell->setFrame({0, y, 375, h});
    cell->setMessageModel(m);
    host->addSubview(cell);
    cells.push_back(cell);
    y += h;
  }
  advance(0.5);
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("chat_bubbles.png")));
  ASSERT_FALSE(shot.isNull());
  const auto bubble = [&](std::size_t i) { return cells[i]->bubbleView(); };
  const auto h = [&](std::size_t i) { return bubble(i)->bounds().height(); };
  const auto w = [&](std::size_t i) { return bubble(i)->bounds().width(); };
  // The cell field is an index into the order of the loop above, and x and y are points in that
  // cell's bubble. Adding a model anywhere but at the end shifts the indices.
  struct Probe {
    const char* name;
    std::size_t cell;
    double x;
    double y;
    unsigned colour;
  };
  const Probe probes[] = {
      {"own text in the boy's colour", 0, 6, h(0) / 2, 0x5DD2FF},
      {"own text's arrow", 0, w(0) - 3, 12, 0x5DD2FF},
      {"partner's text in white", 1, w(1) - 6, h(1) / 2, 0xFFFFFF},
      {"partner's arrow on the left", 1, 3, 12, 0xFFFFFF},
      {"picture inside the outline", 2, w(2) / 2, h(2) / 2, 0xE02020},
      {"picture cut by the outline", 2, w(2) - 1, h(2) - 1, 0xF2F2F2},
      {"partner's voice bubble", 3, w(3) - 10, h(3) / 2, 0xFFFFFF},
      {"invitation title band", 4, 12, 20, 0x5DD2FF},
      {"invitation fields on white", 4, 5, 150, 0xFFFFFF},
      {"sticker placeholder without bubble", 5, 20, 12, 0xEEEEEE},
      {"sticker has no bubble picture", 5, 3, 60, 0xF2F2F2},
      {"location preview", 6, 20, 12, 0xD6E6C8},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(colourAt(shot, bubble(p.cell), p.x, p.y), p.colour);
  }
  // The place's white name stands on the map's darkened lower edge, at a contrast that reads (3:1 at least),
  // over the map's ground and over its roads.
  const auto luminance = [](unsigned rgb) {
    // This is the relative luminance of WCAG: each channel is made linear before it is weighted,
    // so a plain average of the colours would not do.
    const auto channel = [](unsigned c) {
      const double s = c / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
  };
  const auto& preview = static_cast<KRChatLocationBubbleView&>(*bubble(6)).locationImageView();
  const ui::Rect name = static_cast<KRChatLocationBubbleView&>(*bubble(6)).addressLabel()->frame();
  for (const double x : {preview->bounds().width() - 4, preview->bounds().width() / 2}) {
    SCOPED_TRACE(x);
    const unsigned under = colourAt(shot, preview, x, name.maxY() + 2);
    // White has luminance 1, so its contrast is 1.05 / (L + 0.05), and 3:1 requires L to be at
    // most 0.3.
    EXPECT_GE(1.05 / (luminance(under) + 0.05), 3.0) << std::hex << under;
  }
}

// Bubbles keep what they drew from their pictures; a reused cell must show its new message, not the last one.
TEST_F(KRChatBubblesShotTest, AReusedBubbleDrawsItsNewPictureAndSize) {
  window()->setFrame({0, 0, 375, 400});
  host->setFrame(window()->bounds());
  auto red = model(2, true);
  red->setSize({400, 300});
  red->setImage(ui::Image::imageWithColor(ui::Color::fromHex(0xE02020), {400, 300}));
  auto green = model(2, true);
  green->setSize({300, 400});
  green->setImage(ui::Image::imageWithColor(ui::Color::fromHex(0x20C020), {300, 400}));
  const QString identifier = KRChatViewBaseCell::cellIdentifierForMessageModel(*red);
  // Both pictures must share an identifier, or a table would not hand the first one's cell to the
  // second.
  ASSERT_EQ(identifier, KRChatViewBaseCell::cellIdentifierForMessageModel(*green));
  auto cell = KRChatViewCell::create(*red, identifier);
  host->addSubview(cell);
  struct Step {
    const char* name;
    std::shared_ptr<MessageModel> model;
    unsigned colour;
  };
  for (const Step& step : {Step{"first", red, 0xE02020}, Step{"reused", green, 0x20C020}, Step{"back", red, 0xE02020}}) {
    SCOPED_TRACE(step.name);
    // The heights differ, 130 for the landscape picture and 160 for the portrait one, so the frame
    // has to change along with the model.
    cell->setFrame({0, 0, 375, KRChatViewCell::heightForRowAtIndexPath(*step.model)});
    cell->setMessageModel(step.model);
    advance(0.3);
    const QImage shot = driver().screenshot();
    const auto bubble = cell->bubbleView();
    const double w = bubble->bounds().width();
    const double h = bubble->bounds().height();
    EXPECT_EQ(colourAt(shot, bubble, w / 2, h / 2), step.colour);
    EXPECT_EQ(colourAt(shot, bubble, w - 1, h - 1), 0xF2F2F2u);
    // Three points above the lower edge catches an outline kept from before: the green bubble is
    // 140 high, so this probe lies at 137, below the end of the red one's 110.
    EXPECT_EQ(colourAt(shot, bubble, w / 2, h - 3), step.colour);
  }
}

// A voice bubble's picture is stretched to the length of the voice: whatever the width, the stretched middle meets
// the ends on whole pixels, so no column of the bubble stands out lighter (or darker) than its neighbours.
TEST_F(KRChatBubblesShotTest, VoiceBubblesOfEveryLengthDrawWithoutASeam) {
  window()->setFrame({0, 0, 375, 400});
  host->setFrame(window()->bounds());
  for (const bool own : {true, false}) {
    // Mixes whole and fractional widths: 3, 10 and 60 seconds give 82, 137 and 172, while 4
    // seconds give about 89.86 and 23 give 146.1.
    for (const int seconds : {3, 4, 5, 7, 10, 23, 60}) {
      SCOPED_TRACE(std::to_string(seconds) + (own ? " s, own" : " s, partner's"));
      auto voice = model(5, own);
      voice->setTime(seconds);
      voice->message()->setDeliveryState(clients::IMDeliveryState::Delivered);
      auto cell = KRChatViewCell::create(*voice, KRChatViewBaseCell::cellIdentifierForMessageModel(*voice));
      cell->setFrame({0, 100, 375, KRChatViewCell::heightForRowAtIndexPath(*voice)});
      cell->setMessageModel(voice);
      host->addSubview(cell);
      advance(0.3);
      const QImage shot = driver().screenshot();
      const auto bubble = cell->bubbleView();
      const double scale = double(shot.width()) / window()->bounds().width();
      // A row above the wave picture, across the bubble from just inside one end to just inside the other.
      const ui::Rect row = bubble->convertRectToView({10, 8, bubble->bounds().width() - 20, 1}, nullptr);
      const int y = int(row.minY() * scale);
      int worst = 0;
      int at = -1;
      // Starts and stops a little inside the row, so that both neighbours of each pixel still
      // belong to the bubble.
      for (int x = int(std::ceil(row.minX() * scale)) + 1; x < int(row.maxX() * scale) - 1; ++x) {
        const QColor l = shot.pixelColor(x - 1, y);
        const QColor c = shot.pixelColor(x, y);
        const QColor r = shot.pixelColor(x + 1, y);
        for (const auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
          // Half the distance of a pixel from the mean of its neighbours, doubled. An even
          // gradient gives 0, while a column of 210 between two of 200 gives |420 - 400| / 2 = 10,
          // well over the limit of 2.
          const int off = std::abs(2 * (c.*channel)() - (l.*channel)() - (r.*channel)()) / 2;
          if (off > worst) {
            worst = off;
            at = x;
          }
        }
      }
      EXPECT_LE(worst, 2) << "a column stands out at pixel " << at << " of " << row.minX() * scale << " to "
                          << row.maxX() * scale;
      // Each length is drawn in the same place, so an earlier, longer bubble left there would show
      // beside or under the next one.
      cell->removeFromSuperview();
    }
  }
}

}  // namespace
