/*
 * Checks a chat input bar and the parts it opens: a growing text view, an emoticon page, a plus
 * panel and a hold-to-talk record view. Taps, drags and keyboard notifications go in; frames,
 * modes and the calls recorded by a delegate come out. The bar starts 46 points high at the bottom
 * of its host and rises by the height of whatever opens beneath it, and the height it reports is
 * the sum of the two. Movements take time, so the tests advance the clock before they read end
 * positions or tap something that has just moved.
 */
#include "tests/Classes/chat/ChatViewsFixture.h"

#include "Classes/notes/KREmotionView.h"
#include "Libraries/input-bar/KRPlusOperationView.h"
#include "Libraries/input-bar/KRRecordView.h"
#include "Libraries/input-bar/UIExpandingTextView.h"
#include "Libraries/input-bar/UIInputToolbar.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Input/Keyboard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using korrintest::chatviews::ChatViewsTestCase;

// Hears everything the bar reports, as short lines.
class Owner : public UIInputToolbarDelegate {
 public:
  // One list for the text-like reports, so a test can compare their order across different
  // callbacks, as in start, out, in, finish.
  std::vector<std::string> calls;
  // Kept apart from calls because a height is reported on many occasions. The value is the bar
  // plus what lies beneath it, for example 46 + 216 = 262 over the emoticon page.
  std::vector<double> heights;
  bool takesPlus = true;
  // A false answer stops more than typing: taps on the emoticon, plus and voice buttons then leave
  // the mode at none as well.
  bool mayBegin = true;
  bool inputToolbarShouldBeginEditing(UIInputToolbar&) override { return mayBegin; }
  void inputToolbarHeightForInputTool(UIInputToolbar&, double height) override { heights.push_back(height); }
  [[nodiscard]] bool takesPlusOperations() const override { return takesPlus; }
  void inputToolbarPlusOperationViewPressButtonWithKey(UIInputToolbar&, const QString& key) override {
    calls.push_back("plus " + key.toStdString());
  }
  void didSendText(const QString& text) override { calls.push_back("send " + text.toStdString()); }
  void didStartRecordingVoiceAction(KRRecordView&) override { calls.push_back("start"); }
  void didCancelRecordingVoiceAction(KRRecordView&) override { calls.push_back("cancel"); }
  void didFinishRecodingVoiceAction(KRRecordView&) override { calls.push_back("finish"); }
  void didDragOutsideAction(KRRecordView&) override { calls.push_back("out"); }
  void didDragInsideAction(KRRecordView&) override { calls.push_back("in"); }
};

// Notes the heights announced before a step and counts text changes, so a test can show that an
// action changed nothing.
class Growth : public UIExpandingTextViewDelegate {
 public:
  std::vector<double> willHeights;
  int changes = 0;
  void expandingTextViewWillChangeHeight(UIExpandingTextView&, double h) override { willHeights.push_back(h); }
  void expandingTextViewDidChange(UIExpandingTextView&) override { ++changes; }
};

class UIInputToolbarTest : public ChatViewsTestCase {
 protected:
  // Puts a bar along the host's bottom edge and lays it out at once, so its frames can be read
  // straight away. The size comes from the host, so a test that wants another screen width must
  // resize the host first. Bars made in one test share the same owner and its records.
  UIInputToolbar::Ptr makeBar() {
    const double h = host->bounds().height();
    auto bar = UIInputToolbar::create({0, h - 46, host->bounds().width(), 46});
    bar->setInputDelegate(owner);
    host->addSubview(bar);
    bar->layoutIfNeeded();
    return bar;
  }
  // Stands in for the system keyboard by posting its end frame. The top edge is counted from a
  // 667-point screen, so a height of 216 gives y = 451.
  static void keyboard(const QString& name, double height) {
    fnd::NotificationCenter::defaultCenter().postNotificationName(
        name, {}, {{ui::KeyboardFrameEndUserInfoKey, QRectF(0, 667 - height, 375, height)}});
  }
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

TEST_F(UIInputToolbarTest, GrowingTextViewStepsByWholeLinesBetweenItsLimits) {
  // 15-point lines 15 high, measured plus 16: one line 31, five lines 91.
  auto view = UIExpandingTextView::create({0, 0, 200, 46});
  auto growth = std::make_shared<Growth>();
  view->setDelegate(growth);
  // With animation off, the frame has its new height as soon as setText() returns, so the loop
  // below needs no clock steps.
  view->setAnimateHeightChange(false);
  host->addSubview(view);
  EXPECT_EQ(view->minimumHeight(), 31);
  EXPECT_EQ(view->maximumHeight(), 91);
  EXPECT_EQ(view->frame().height(), 31);
  struct Case {
    const char* text;
    double height;
    bool scrolls;
  };
  // The order matters, because each case starts from the height the one before it left. "one"
  // keeps the initial 31, while "x" comes down from 92 and ends at 31 + 1 = 32, although both are
  // a single line. Two lines measure 2 × 15 + 16 = 46 and become 47; five measure 91 and become
  // 92.
  const Case cases[] = {
      {"one", 31, false},                    // no step while on the first line
      {"a\nb", 47, false},                   // each step carries one point more
      {"a\n", 47, false},                    // a trailing newline is a line
      {"a\nb\nc\nd\ne", 92, true},            // five lines reach the maximum and scroll
      {"a\nb\nc\nd\ne\nf\ng", 92, true},      // more keep the height
      {"x", 32, false},                      // back on one line: the least height plus one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    view->setText(QString::fromUtf8(c.text));
    EXPECT_EQ(view->frame().height(), c.height);
    EXPECT_EQ(view->internalTextView()->isScrollEnabled(), c.scrolls);
    EXPECT_EQ(view->placeholderLabel()->alpha(), 0);
  }
  // Every step is announced first with its new height.
  ASSERT_FALSE(growth->willHeights.empty());
  // The first announcement is 47, not 31, because "one" needed no step.
  EXPECT_EQ(growth->willHeights.front(), 47);
  EXPECT_EQ(growth->willHeights.back(), 32);
  view->clearText();
  EXPECT_EQ(view->placeholderLabel()->alpha(), 1);
}

TEST_F(UIInputToolbarTest, OneDeleteTakesAWholeEmoticonTokenEndingAtTheCaret) {
  auto view = UIExpandingTextView::create({0, 0, 200, 46});
  auto growth = std::make_shared<Growth>();
  view->setDelegate(growth);
  struct Case {
    QString text;
    qsizetype caret;
    QString left;
  };
  // Codes with one or two characters between the slash and the closing bracket go whole. Those
  // with four or five lose just their last character, like plain text. In "hi[/ok]x" the code runs
  // from 2 to 7, so a caret set at 5 is nearer to 7 and the delete takes the code but leaves the
  // x. Caret 8 in the seven-character text lies past its end and still deletes the last character.
  const Case cases[] = {
      {QString::fromUtf8("hi[/微笑]"), 7, QStringLiteral("hi")},
      // A caret put inside a code lands at its nearer edge, so the code still goes whole.
      {QString::fromUtf8("hi[/微笑]"), 6, QStringLiteral("hi")},
      {QString::fromUtf8("hi[/微笑]x"), 6, QStringLiteral("hix")},
      {QStringLiteral("hi[/ok]"), 7, QStringLiteral("hi")},
      {QStringLiteral("hi[/ok]x"), 5, QStringLiteral("hix")},
      {QString::fromUtf8("[/一二三四]"), 8, QString::fromUtf8("[/一二三四")},
      {QStringLiteral("[/smile]"), 8, QStringLiteral("[/smile")},
      {QString::fromUtf8("[/哈][/哈]"), 4, QString::fromUtf8("[/哈]")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    view->setText(c.text);
    view->setSelectedRange({c.caret, 0});
    view->internalTextView()->deleteBackward();
    EXPECT_EQ(view->text(), c.left);
  }
  // With a selection, the selection goes and the code before it stays, by the key and by the emoticon page's.
  for (const bool page : {false, true}) {
    view->setText(QString::fromUtf8("A[/微笑]BC"));
    // The selection is "BC", and the code ends at 6, exactly where the selection starts. A delete
    // that looked for a code before the caret without first checking for a selection would remove
    // the wrong text.
    view->setSelectedRange({6, 2});
    if (page) {
      view->expandDeleteBackwardWithTextView(*view->internalTextView());
    } else {
      view->internalTextView()->deleteBackward();
    }
    EXPECT_EQ(view->text(), QString::fromUtf8("A[/微笑]")) << page;
  }
  view->clearText();
  // Counted after clearText(), so whatever clearing reports is not mistaken for a change made by
  // the delete on empty text.
  const int before = growth->changes;
  view->internalTextView()->deleteBackward();
  EXPECT_EQ(growth->changes, before);
  EXPECT_EQ(view->text(), QString());
}

TEST_F(UIInputToolbarTest, ItemsPlaceTheTextViewBetweenTheVisibleButtons) {
  struct Case {
    bool voice, emotion, plus;
    double x;
    double width;
  };
  for (const double screenWidth : {320.0, 375.0}) {
    // The screen and the host are resized before makeBar(), which takes the bar's width from the
    // host.
    ui::Screen::mainScreen().configure({screenWidth, 667}, 2);
    host->setFrame({0, 0, screenWidth, 667});
    // The widths follow from a 10-point margin on both sides and 36 points for each visible
    // button. All three give 20 + 3 × 36 = 128, two give 92, one gives 56 and none gives 20. Only
    // the voice button stands on the left, so it alone moves x from 10 to 46.
    for (const Case& c : {Case{true, true, true, 46, screenWidth - 128}, Case{false, true, false, 10, screenWidth - 56},
                          Case{false, true, true, 10, screenWidth - 92}, Case{false, false, false, 10, screenWidth - 20}}) {
      SCOPED_TRACE(std::to_string(screenWidth) + (c.voice ? " voice" : "") + (c.emotion ? " face" : "") +
                   (c.plus ? " plus" : ""));
      auto bar = makeBar();
      bar->setIsVoiceButtonVisible(c.voice);
      bar->setIsEmotionButtonVisible(c.emotion);
      bar->setIsPlusButtonVisible(c.plus);
      bar->layoutIfNeeded();
      EXPECT_EQ(bar->textView()->frame().minX(), c.x);
      EXPECT_EQ(bar->textView()->frame().width(), c.width);
      for (const auto& button : {bar->voiceButton(), bar->emotionButton(), bar->plusButton()}) {
        if (!button->isHidden()) EXPECT_EQ(button->frame().maxY(), 46 - 4);
      }
      // Taken off again so that the bars of earlier cases do not pile up on the host.
      bar->removeFromSuperview();
    }
  }
}

TEST_F(UIInputToolbarTest, PanelsKeyboardAndVoiceMoveTheBarAndReportItsHeight) {
  auto bar = makeBar();
  bar->setMoreButtonKeys({UIInputToolBarMorePictureKey, UIInputToolBarMoreCameraKey, UIInputToolBarMoreVideoKey,
                          UIInputToolBarMoreDateKey});
  const double bottom = bar->containerBottom();
  EXPECT_EQ(bottom, 667);

  // The keyboard comes up, then the emoticon page takes its place: its will-hide changes nothing.
  ASSERT_TRUE(bar->becomeFirstResponder());
  EXPECT_EQ(bar->mode(), UIInputToolbarModeKeyboard);
  ASSERT_FALSE(owner->heights.empty());
  // The simulated keyboard's height is worked out from the first report by taking off the bar's
  // own 46 points, so the test relies on no exact height, only on at least 216.
  const double keyboardHeight = owner->heights.front() - 46;
  EXPECT_GE(keyboardHeight, 216);
  EXPECT_EQ(bar->frame().minY(), bottom - keyboardHeight - 46);
  advance(0.3);
  driver().tap(bar->emotionButton());
  advance(0.3);
  EXPECT_FALSE(bar->textView()->isFirstResponder());
  EXPECT_EQ(bar->mode(), UIInputToolbarModeEmotion);
  EXPECT_TRUE(bar->emotionButton()->isSelected());
  ASSERT_NE(bar->customView(), nullptr);
  EXPECT_EQ(bar->customView()->superview(), host);
  EXPECT_EQ(bar->emotionView()->superview(), bar->customView());
  // The emoticon page is 216 high, so the bar's top is at 667 - 216 - 46 = 405, whatever height
  // the keyboard had before.
  EXPECT_EQ(bar->frame().minY(), bottom - 216 - 46);
  EXPECT_EQ(owner->heights.back(), 46 + 216);

  // Straight to the plus panel: four keys make it 200 high.
  driver().tap(bar->plusButton());
  advance(0.3);
  EXPECT_EQ(bar->mode(), UIInputToolbarModePlus);
  EXPECT_FALSE(bar->emotionButton()->isSelected());
  EXPECT_EQ(bar->frame().minY(), bottom - 200 - 46);
  EXPECT_EQ(bar->customView()->frame().minY(), bottom - 200);
  driver().tap(bar->plusViewItemWithKey(UIInputToolBarMoreDateKey));
  EXPECT_EQ(owner->calls, std::vector<std::string>{"plus UIInputToolBarMoreDateKey"});

  // Voice: typed text is put aside and comes back with the keyboard.
  bar->textView()->setText(QStringLiteral("a\nb"));
  // The second line makes the bar taller than 46. Voice mode then has to bring its lower edge back
  // to the bottom, as no panel is left beneath it.
  EXPECT_GT(bar->frame().height(), 46);
  driver().tap(bar->voiceButton());
  advance(0.3);
  EXPECT_EQ(bar->mode(), UIInputToolbarModeVoice);
  EXPECT_EQ(bar->textView()->text(), QString());
  EXPECT_FALSE(bar->voicePressBtn()->isHidden());
  EXPECT_EQ(bar->frame().maxY(), bottom);
  driver().tap(bar->voiceButton());
  advance(0.3);
  EXPECT_EQ(bar->mode(), UIInputToolbarModeKeyboard);
  EXPECT_TRUE(bar->textView()->isFirstResponder());
  EXPECT_EQ(bar->textView()->text(), QStringLiteral("a\nb"));
  EXPECT_EQ(bar->voicePressBtn()->superview(), nullptr);

  // Searched for in the whole list, because the text and voice steps after the plus panel may have
  // added reports of their own.
  EXPECT_NE(std::find(owner->heights.begin(), owner->heights.end(), 46 + 200), owner->heights.end());
}

TEST_F(UIInputToolbarTest, HeightsReportOncePerWholeChangeAndTheBarFollowsStepsOfTen) {
  auto bar = makeBar();
  // The second notification differs by less than a whole point, so it brings no second report. The
  // bar still keeps the exact value: the last expectation adds 216.4, not 216.
  keyboard(ui::KeyboardWillShowNotification, 216);
  keyboard(ui::KeyboardWillShowNotification, 216.4);
  EXPECT_EQ(owner->heights, std::vector<double>{46 + 216});
  owner->heights.clear();
  const double top = bar->frame().minY();
  const double textHeight = bar->textView()->frame().height();
  // Calls the delegate method directly, as the text view would before a step. Nine points more
  // leave the bar where it is; ten raise its top by 10 and make it 46 + 10 = 56 high.
  bar->expandingTextViewWillChangeHeight(*bar->textView(), textHeight + 9);
  EXPECT_EQ(bar->frame().minY(), top);
  bar->expandingTextViewWillChangeHeight(*bar->textView(), textHeight + 10);
  EXPECT_EQ(bar->frame().minY(), top - 10);
  EXPECT_EQ(bar->frame().height(), 56);
  EXPECT_EQ(owner->heights, std::vector<double>{56 + 216.4});
}

TEST_F(UIInputToolbarTest, ButtonsFreezeWhileTheOwnerSaysNoAndPlusNeedsAnOwnerThatTakesIt) {
  auto bar = makeBar();
  owner->mayBegin = false;
  driver().tap(bar->emotionButton());
  driver().tap(bar->plusButton());
  driver().tap(bar->voiceButton());
  EXPECT_EQ(bar->mode(), UIInputToolbarModeNone);
  owner->mayBegin = true;
  // The owner now allows editing but declines plus operations, so a tap on the camera item must
  // leave its record empty.
  owner->takesPlus = false;
  bar->setMoreButtonKeys({UIInputToolBarMoreCameraKey});
  driver().tap(bar->plusButton());
  advance(0.3);
  driver().tap(bar->plusViewItemWithKey(UIInputToolBarMoreCameraKey));
  EXPECT_TRUE(owner->calls.empty());
}

TEST_F(UIInputToolbarTest, HoldToTalkDrivesTheRecordViewAndTheOwner) {
  auto bar = makeBar();
  driver().tap(bar->voiceButton());
  advance(0.3);
  const auto& talk = bar->voicePressBtn();
  // Converted to window coordinates, which the driver's touches use. The outside point is 200
  // points higher, well clear of the button.
  const ui::Point inside = talk->convertPointToView(talk->bounds().center(), nullptr);
  const ui::Point outside{inside.x, inside.y - 200};
  driver().touchDown(inside);
  ASSERT_NE(bar->recordView(), nullptr);
  // A copy of the pointer, not a reference, so the view can still be examined after the release
  // has taken it off the host.
  const auto record = bar->recordView();
  host->addSubview(record);  // the owner shows it
  double level = 0.5;
  // The meter reads the variable by reference, so the test can change the level while the view is
  // running. A level of 0.5 shows picture 4.
  record->setMeter([&level] { return level; });
  EXPECT_TRUE(record->isMetering());
  advance(0.06);
  EXPECT_EQ(record->levelView()->image(), ui::Image::named(QStringLiteral("chat_bubble_volume_4")));
  driver().touchMove(outside);
  EXPECT_EQ(record->textLabel()->text(), KRRecordView::kOutsideHint);
  EXPECT_FALSE(record->cancelView()->isHidden());
  driver().touchMove(inside);
  EXPECT_EQ(record->textLabel()->text(), KRRecordView::kInsideHint);
  EXPECT_EQ(record->textLabel()->backgroundColor(), ui::Color::clear());
  driver().touchUp(inside);
  EXPECT_EQ(owner->calls, (std::vector<std::string>{"start", "out", "in", "finish"}));
  EXPECT_FALSE(record->isMetering());
  EXPECT_EQ(record->superview(), nullptr);
  // After the hold the level stays.
  level = 0.9;
  advance(0.2);
  EXPECT_EQ(record->levelView()->image(), ui::Image::named(QStringLiteral("chat_bubble_volume_4")));

  // A second hold that ends outside the button reports cancel where the first reported finish.
  driver().touchDown(inside);
  driver().touchMove(outside);
  driver().touchUp(outside);
  EXPECT_EQ(owner->calls.back(), "cancel");
}

TEST_F(UIInputToolbarTest, MeterLevelsPickTheirPicture) {
  struct Case {
    double level;
    int picture;
  };
  // The upper bound of a step belongs to it: 0.2 still gives picture 2, 0.4 gives 3 and 0.6 gives
  // 4, while 0.61 moves on to 5. Levels at or below zero give picture 1.
  for (const Case& c : {Case{-1, 1}, Case{0, 1}, Case{0.1, 2}, Case{0.2, 2}, Case{0.3, 3}, Case{0.4, 3}, Case{0.5, 4},
                        Case{0.6, 4}, Case{0.61, 5}, Case{1, 5}}) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(KRRecordView::levelImageName(c.level), QStringLiteral("chat_bubble_volume_%1").arg(c.picture));
  }
}

TEST_F(UIInputToolbarTest, PlusPanelRowsItemsAndTheNoticeToggle) {
  ui::Screen::mainScreen().configure({320, 568}, 2);
  auto panel = KRPlusOperationView::create();
  struct Case {
    QStringList keys;
    double height;
  };
  // The height is 20 plus 90 for each started row of three: no keys give 20, one gives 110, four
  // give 200.
  for (const Case& c : {Case{{}, 20}, Case{{UIInputToolBarMoreCameraKey}, 110},
                        Case{{UIInputToolBarMorePictureKey, UIInputToolBarMoreCameraKey, UIInputToolBarMoreVideoKey,
                              UIInputToolBarMoreDateKey},
                             200}}) {
    panel->setMoreButtonkeys(c.keys);
    EXPECT_EQ(panel->frame().height(), c.height);
    // The same panel is used for all the cases, so the count also shows that new keys replace the
    // old items instead of adding to them.
    EXPECT_EQ(panel->subviews().size(), std::size_t(c.keys.size()));
  }
  // Three 60-point items with gaps of 30 and side margins of 40 fill the 320-point width, which
  // puts the columns at 40, 130 and 220. The fourth key starts the second row at 10 + 90 = 100.
  EXPECT_EQ(panel->itemWithKey(UIInputToolBarMoreDateKey)->frame(), ui::Rect(40, 100, 60, 60));
  EXPECT_EQ(panel->itemWithKey(UIInputToolBarMoreCameraKey)->frame().minX(), 130);
  EXPECT_EQ(panel->itemWithKey(UIInputToolBarMoreVideoKey)->frame().minX(), 220);
  EXPECT_EQ(panel->itemWithKey(UIInputToolBarMoreNoticeKey), nullptr);

  auto bar = makeBar();
  bar->setMoreButtonKeys({UIInputToolBarMoreNoticeKey});
  driver().tap(bar->plusButton());
  const auto notice = bar->plusViewItemWithKey(UIInputToolBarMoreNoticeKey);
  // Lets the panel reach its place before the item is tapped.
  advance(0.3);
  driver().tap(notice);
  EXPECT_TRUE(notice->isSelected());
  driver().tap(notice);
  EXPECT_FALSE(notice->isSelected());
  // Both taps report the same line, so the owner is not told through this call whether the item is
  // now selected.
  EXPECT_EQ(owner->calls, std::vector<std::string>(2, "plus UIInputToolBarMoreNoticeKey"));
}

// The emoticon page is the application's emoticon keyboard (app/AppEnvironment), as in the program.
TEST_F(UIInputToolbarTest, EmoticonKeyboardInsertsTokensDeletesThemWholeAndSends) {
  // The key with the tag on the page shown (the middle of the keyboard's three page views).
  const auto key = [](const KREmotionView::Ptr& keyboard, int tag) -> std::shared_ptr<KREmotionButton> {
    // Keys without a superview are passed over, since a tap can only reach one that is in the view
    // tree.
    for (const auto& k : keyboard->pageViews()[1]->objects()) {
      if (k->superview() && k->tag() == tag) return k;
    }
    return nullptr;
  };
  auto bar = makeBar();
  // Set before the first tap on the emoticon button, so the keyboard already has its send button
  // when it opens.
  bar->setShowsEmotionSendButton(true);
  driver().tap(bar->emotionButton());
  advance(0.3);
  window()->layoutIfNeeded();  // a frame is drawn before the next touch
  const auto keyboard = std::dynamic_pointer_cast<KREmotionView>(bar->emotionView());
  ASSERT_NE(keyboard, nullptr);
  EXPECT_TRUE(keyboard->showSendButton());
  EXPECT_FALSE(keyboard->showEmotionMenu());
  const auto first = key(keyboard, 1);
  ASSERT_NE(first, nullptr);
  driver().tap(first);
  // Read back from the text rather than written out, so the test does not depend on which emoticon
  // comes first. Two tokens followed by one erase must leave exactly one.
  const QString token = bar->textView()->text();
  ASSERT_FALSE(token.isEmpty());
  driver().tap(first);
  EXPECT_EQ(bar->textView()->text(), token + token);
  const auto erase = key(keyboard, KREmotionInternalView::kDeleteTag);
  ASSERT_NE(erase, nullptr);
  driver().tap(erase);
  EXPECT_EQ(bar->textView()->text(), token);
  driver().tap(keyboard->sendButton());
  EXPECT_EQ(owner->calls, std::vector<std::string>{"send " + token.toStdString()});

  // A bar that asks for the package column and no send button gets the keyboard so.
  auto other = makeBar();
  other->setShowsEmotionMenu(true);
  driver().tap(other->emotionButton());
  advance(0.3);
  const auto otherKeyboard = std::dynamic_pointer_cast<KREmotionView>(other->emotionView());
  ASSERT_NE(otherKeyboard, nullptr);
  EXPECT_FALSE(otherKeyboard->showSendButton());
  EXPECT_TRUE(otherKeyboard->showEmotionMenu());
}

// The codes show as text and stay whole: a tap anywhere on one puts the caret at its nearer edge, the arrow keys
// step over it, a selection takes it whole, and what is typed never lands inside it.
TEST_F(UIInputToolbarTest, TapsArrowsAndSelectionsNeverSplitAnEmoticonCode) {
  auto bar = makeBar();
  const auto& inner = bar->textView()->internalTextView();
  const QString text = QString::fromUtf8("a[/微笑]b");  // the code runs from 1 to 6
  bar->textView()->setText(text);
  bar->layoutIfNeeded();
  ASSERT_TRUE(bar->becomeFirstResponder());
  // Taps along the line, through the window: every caret is outside the code.
  const ui::Rect box = inner->convertRectToView(inner->bounds(), nullptr);
  std::set<qsizetype> carets;
  // Steps of 3 points are meant to land on every part of the code, not just its ends. A second
  // passes before each tap, which keeps neighbouring taps apart in time.
  for (double x = box.minX() + 2; x < box.minX() + 120; x += 3) {
    fnd::RunLoop::main().advance(1);
    driver().tapAt({x, box.midY()});
    const qsizetype caret = inner->selectedRange().location;
    EXPECT_TRUE(caret <= 1 || caret >= 6) << "caret " << caret << " at x " << x;
    carets.insert(caret);
  }
  EXPECT_TRUE(carets.count(1) && carets.count(6)) << "both edges of the code are reachable";
  // The arrows step over it.
  inner->setSelectedRange({1, 0});
  // One move covers five positions, from 1 to 6, and the move back covers the same five.
  inner->moveCaret(1);
  EXPECT_EQ(inner->selectedRange(), (fnd::Range{6, 0}));
  inner->moveCaret(-1);
  EXPECT_EQ(inner->selectedRange(), (fnd::Range{1, 0}));
  // A selection reaching into it takes it whole; typing over it replaces it whole.
  inner->setSelectedRange({3, 4});
  EXPECT_EQ(inner->selectedRange(), (fnd::Range{1, 6}));
  inner->insertText(QStringLiteral("z"));
  EXPECT_EQ(bar->textView()->text(), QStringLiteral("az"));
}

TEST_F(UIInputToolbarTest, ReturnSendsTheTextAndKeepsTheNewlineOut) {
  auto bar = makeBar();
  ASSERT_TRUE(bar->becomeFirstResponder());
  bar->textView()->internalTextView()->insertText(QStringLiteral("hello"));
  // Return reports the text but does not clear it: "hello" stays in the bar, without a newline.
  bar->textView()->internalTextView()->returnKeyPressed();
  EXPECT_EQ(owner->calls, std::vector<std::string>{"send hello"});
  EXPECT_EQ(bar->textView()->text(), QStringLiteral("hello"));
}

}  // namespace

namespace {

// Has no recording owner. The bar in this test gets no delegate, so the plus panel must also open
// without one.
class UIInputToolbarShotTest : public korrintest::chatviews::ChatViewsTestCase {};

TEST_F(UIInputToolbarShotTest, ThePlusPanelOpensUnderTheBar) {
  const double h = host->bounds().height();
  auto bar = UIInputToolbar::create({0, h - 46, host->bounds().width(), 46});
  host->addSubview(bar);
  bar->setMoreButtonKeys({UIInputToolBarMorePictureKey, UIInputToolBarMoreCameraKey});
  bar->layoutIfNeeded();
  driver().tap(bar->plusButton());
  // Waits until the panel has stopped moving, as the picture is taken at one instant and the
  // sample points assume its final place.
  advance(0.5);
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("input_bar_plus.png")));
  ASSERT_FALSE(shot.isNull());
  const double scale = double(shot.width()) / window()->bounds().width();
  // Takes a point in the view's own coordinates, converts it to the window and then to screenshot
  // pixels. The mask drops the alpha byte, so the result compares directly with a six-digit
  // colour.
  const auto colour = [&](const ui::View::Ptr& view, double x, double y) {
    const ui::Point p = view->convertPointToView({x, y}, nullptr);
    return shot.pixelColor(int(p.x * scale), int(p.y * scale)).rgb() & 0xFFFFFF;
  };
  // The bar's own picture, the text box inside it, the panel's ground and an item's white disc.
  EXPECT_EQ(colour(bar, 3, 23), 0xF7F7F7u);
  EXPECT_EQ(colour(bar->textView(), 15, 15), 0xFFFFFFu);
  EXPECT_EQ(colour(bar->customView(), 5, 100), 0xF2F2F2u);
  const auto item = bar->plusViewItemWithKey(UIInputToolBarMoreCameraKey);
  EXPECT_EQ(colour(item, 6, 30), 0xFFFFFFu);
  // Two keys fit in one row, so the panel is 20 + 90 = 110 high and the bar's lower edge rests on
  // top of it.
  EXPECT_EQ(bar->frame().maxY(), h - 110);
}

}  // namespace
