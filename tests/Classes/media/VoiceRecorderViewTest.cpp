/*
 * Works the recording panel with simulated touches and checks its state, label, icon, rings and
 * clear button along with the events its delegate receives. makePanel places the panel in the
 * window, attaches the event log and drains the queue so that the permission answer decides
 * between the buttons and the notice; a refusal therefore has to be arranged beforehand. From
 * there the panel goes from empty through recording to recorded, and between recorded and playing,
 * while the shared voice handler does the audio work. The ring animation is also tested by itself,
 * and one test reads pixels from a screenshot.
 */
#include "tests/Classes/media/VoiceTestFixture.h"

#include "Classes/media/audio/KRAudioView.h"
#include "Classes/media/audio/KRWaveAnimationView.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Views/Label.h"

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <variant>

namespace {

using voice_test::VoiceTestCase;

// Turns the delegate calls into an ordered list of strings. Comparing the whole list catches an
// extra, a missing and a swapped call alike.
class Events final : public KRAudioViewDelegate {
 public:
  QStringList log;
  void beginRecordWithError(KRAudioView&, const std::optional<fnd::Error>& e) override { add("beginRecord", e); }
  void endRecordWithError(KRAudioView&, const std::optional<fnd::Error>& e) override { add("endRecord", e); }
  void beginPlayWithError(KRAudioView&, const std::optional<fnd::Error>& e) override { add("beginPlay", e); }
  void endPlayWithError(KRAudioView&, const std::optional<fnd::Error>& e) override { add("endPlay", e); }
  void deleteAudioWithError(KRAudioView&, const std::optional<fnd::Error>& e) override { add("deleteAudio", e); }

 private:
  // The + binds tighter than <<, so the name and its suffix become one entry: "beginRecord"
  // without an error, "endRecord KRAudioErrorDomain/0" with one.
  void add(const char* name, const std::optional<fnd::Error>& e) {
    log << QString::fromLatin1(name) + (e ? QStringLiteral(" %1/%2").arg(e->domain).arg(e->code) : QString());
  }
};

// A key the skin does not have gives the clear colour, so the check compares against that instead
// of throwing.
ui::Color skinColor(const char* key) {
  return KRSkinManager::shareInstance()->colorWithKey(QString::fromLatin1(key)).value_or(ui::Color::clear());
}

// Compares the cgImage of both images. A key without an image, or a view showing none, gives
// false.
bool shows(const std::shared_ptr<ui::ImageView>& view, const char* key) {
  const auto want = KRSkinManager::shareInstance()->imageWithKey(QString::fromLatin1(key));
  return want && view->image() && view->image()->cgImage() == want->cgImage();
}

class VoiceRecorderViewTest : public VoiceTestCase {
 protected:
  // The composer's place for the panel: the full width, 216 points at the bottom.
  static constexpr double kTop = 667 - 216;

  // The fixture keeps hold of the panel and the log, so the returned reference stays valid through
  // the test. The delegate is set before the queue is drained, so an event sent during the drain
  // would be logged too.
  KRAudioView& makePanel() {
    panel_ = KRAudioView::initWithFrame({0, kTop, 375, 216});
    events_ = std::make_shared<Events>();
    panel_->setDelegate(events_);
    window()->addSubview(panel_);
    drainMainQueue();  // the permission answer
    return *panel_;
  }
  // Touches use window coordinates, so the panel's top is added: 667 - 216 = 451, and 451 + 108 =
  // 559 is halfway down the panel.
  static ui::Point buttonCentre() { return {187.5, kTop + 108}; }
  // Works out to x = 336.5 and y = 639.5, near the panel's lower right corner.
  static ui::Point clearCentre() { return {375 - 52 + 13.5, kTop + 216 - 41 + 13.5}; }
  // Holds the record button for `seconds`, then lifts the finger on it and waits for the panel to settle.
  void holdToRecord(double seconds) {
    driver().touchDown(buttonCentre());
    advance(seconds);
    driver().touchUp(buttonCentre());
    // Any state but recording ends the wait, so a failed recording gets through as well and the
    // caller must check which state came out. ASSERT_TRUE leaves only this helper; the calling
    // test goes on.
    ASSERT_TRUE(runUntil([this] { return panel_->state() != KRAudioViewStateRecording; }, 20));
  }
  // The panel has no wave view while it is idle, so the pointer is tested before it is used. The
  // rings also have to sit inside the button and not merely somewhere in the panel.
  [[nodiscard]] bool ringsShown() const {
    return panel_->waveView() && panel_->waveView()->superview() == panel_->audioButton() &&
           !panel_->waveView()->rings().empty();
  }

  KRAudioView::Ptr panel_;
  std::shared_ptr<Events> events_;
};

TEST_F(VoiceRecorderViewTest, HoldToRecordThenTapToPlayAndTapAgainToStop) {
  auto& panel = makePanel();
  const auto& button = panel.audioButton();
  EXPECT_EQ(panel.state(), KRAudioViewStateEmpty);
  EXPECT_EQ(button->stateLabel()->text(), QStringLiteral("按住录音"));
  EXPECT_TRUE(shows(button->stateImageView(), "kCreateAudioMicIcon"));
  EXPECT_FALSE(panel.clearButton()->isEnabled());

  driver().touchDown(buttonCentre());
  // The handler begins only after its queued permission answer, so without this the recording
  // check below would come too early.
  drainMainQueue();
  EXPECT_EQ(panel.state(), KRAudioViewStateRecording);
  EXPECT_TRUE(handler()->isRecording());
  EXPECT_TRUE(button->stateLabel()->isHidden());
  EXPECT_TRUE(shows(button->stateImageView(), "kCreateAudioMicSelectedIcon"));
  EXPECT_TRUE(ringsShown());
  EXPECT_FALSE(panel.clearButton()->isEnabled());
  // Rings start at 0, 1, 2 and 3 s, which makes four, and the same 3.5 s are shown as 3 whole
  // seconds after the recording.
  advance(3.5);
  EXPECT_EQ(panel.waveView()->rings().size(), 4u);  // one at once, then one a second
  driver().touchUp(buttonCentre());
  // The panel counts as recorded only when the conversion has reported, some time after the finger
  // is lifted.
  ASSERT_TRUE(runUntil([&] { return panel.state() == KRAudioViewStateRecorded; }, 20));

  EXPECT_EQ(events_->log, (QStringList{"beginRecord", "endRecord"}));
  EXPECT_EQ(panel.audioPath(), tmp("converted.m4a"));
  EXPECT_EQ(panel.audioDuration(), 3);
  EXPECT_EQ(button->stateLabel()->text(), QStringLiteral("3''"));
  EXPECT_FALSE(button->stateLabel()->isHidden());
  EXPECT_TRUE(shows(button->stateImageView(), "kCreateAudioPlayIcon"));
  EXPECT_TRUE(panel.clearButton()->isEnabled());
  EXPECT_FALSE(panel.waveView());

  // A touch on a recorded clip never records; lifting it plays the clip.
  driver().touchDown(buttonCentre());
  drainMainQueue();
  EXPECT_FALSE(handler()->isRecording());
  driver().touchUp(buttonCentre());
  EXPECT_EQ(panel.state(), KRAudioViewStatePlaying);
  EXPECT_TRUE(handler()->isPlaying());
  EXPECT_TRUE(button->isSelected());
  EXPECT_TRUE(shows(button->stateImageView(), "kCreateAudioStopSelectedIcon"));
  EXPECT_EQ(button->stateLabel()->textColor(), skinColor("kBoyColor"));
  EXPECT_TRUE(ringsShown());
  // The clip cannot be cleared while it is playing.
  EXPECT_FALSE(panel.clearButton()->isEnabled());

  advance(1.0);
  driver().tap(button);
  EXPECT_EQ(panel.state(), KRAudioViewStateRecorded);
  EXPECT_FALSE(handler()->isPlaying());
  EXPECT_FALSE(button->isSelected());
  // Stopping by hand logs a plain endPlay, the same entry as a natural end. Only the output's
  // completed flag, checked below, tells the two apart.
  EXPECT_EQ(events_->log, (QStringList{"beginRecord", "endRecord", "beginPlay", "endPlay"}));

  // Played to its end, the clip is kept.
  driver().tap(button);
  // Longer than the 3.5 s that were recorded, so the clip runs out by itself.
  advance(4.0);
  EXPECT_EQ(panel.state(), KRAudioViewStateRecorded);
  EXPECT_EQ(events_->log, (QStringList{"beginRecord", "endRecord", "beginPlay", "endPlay", "beginPlay", "endPlay"}));
  ASSERT_EQ(output_->played().size(), 2);
  EXPECT_FALSE(output_->played()[0].completed);
  EXPECT_TRUE(output_->played()[1].completed);
  EXPECT_EQ(panel.audioPath(), tmp("converted.m4a"));
}

TEST_F(VoiceRecorderViewTest, ShortOrFailedRecordingsLeaveAnEmptyPanel) {
  struct Case {
    const char* name;
    double seconds;
    std::function<void()> arrange;
    QStringList toasts;
  };
  // Both cases log the same error but differ in the toast. A length of 2.9 s truncates to 2 and is
  // refused as too short, with a message, while 3.5 s, counted as 3, is kept in the test above. A
  // refused session shows no toast.
  const std::vector<Case> cases = {
      {"2.9 s is two whole seconds", 2.9, {}, {"声音太短"}},
      {"session refused", 5.0,
       [] {
         media::AudioSession::shared().failNext(media::AudioSession::Step::SetActive,
                                                media::makeError(1, QStringLiteral("busy")));
       },
       {}},
  };
  auto& panel = makePanel();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One panel goes through both cases, so the log and the toasts are emptied first. The second
    // pass also shows that a rejected recording leaves the panel able to start another.
    events_->log.clear();
    KRToast::clearHistory();
    if (c.arrange) {
      c.arrange();
    }
    holdToRecord(c.seconds);
    EXPECT_EQ(panel.state(), KRAudioViewStateEmpty);
    EXPECT_TRUE(panel.audioPath().isEmpty());
    EXPECT_EQ(panel.audioDuration(), 0);
    EXPECT_EQ(events_->log, (QStringList{"beginRecord", "endRecord KRAudioErrorDomain/0"}));
    EXPECT_EQ(toastTexts(), c.toasts);
    EXPECT_FALSE(panel.waveView());
    EXPECT_EQ(panel.audioButton()->stateLabel()->text(), QStringLiteral("按住录音"));
  }
}

TEST_F(VoiceRecorderViewTest, ReleasingOutsideDiscardsOnlyARecordingInProgress) {
  auto& panel = makePanel();
  const ui::Point away{187.5, kTop - 150};
  driver().touchDown(buttonCentre());
  // Long enough to be kept, so the clip can only be lost because of where the finger is lifted.
  advance(3.5);
  driver().touchMove(away);
  driver().touchUp(away);
  EXPECT_EQ(panel.state(), KRAudioViewStateEmpty);
  EXPECT_FALSE(handler()->isRecording());
  EXPECT_FALSE(media::Microphone::shared().isInUse());
  // The log already holds beginRecord, so a second entry would be an end reported for a discarded
  // recording.
  EXPECT_FALSE(runUntil([&] { return events_->log.size() > 1; }, 0.3));
  EXPECT_EQ(events_->log, QStringList{"beginRecord"});

  // A recorded clip stays as it was, and so does a playing one.
  const QString clip = writeClip("kept.m4a", 4.0);
  panel.setAudioPath(clip, 4);
  for (const int state : {KRAudioViewStateRecorded, KRAudioViewStatePlaying}) {
    SCOPED_TRACE(state);
    // The second pass carries on with the clip of the first, and one tap takes it from recorded to
    // playing.
    if (state == KRAudioViewStatePlaying) {
      driver().tap(panel.audioButton());
    }
    ASSERT_EQ(panel.state(), state);
    driver().touchDown(buttonCentre());
    driver().touchMove(away);
    driver().touchUp(away);
    EXPECT_EQ(panel.state(), state);
    EXPECT_EQ(panel.audioPath(), clip);
    EXPECT_EQ(panel.audioDuration(), 4);
    EXPECT_FALSE(handler()->isRecording());
  }
  EXPECT_TRUE(handler()->isPlaying());
}

TEST_F(VoiceRecorderViewTest, AnExistingClipShowsItsLengthAndTheClearButtonDropsIt) {
  auto& panel = makePanel();
  driver().tap(panel.clearButton());  // disabled while empty
  EXPECT_TRUE(events_->log.isEmpty());

  const QString clip = writeClip("draft.m4a", 12.0);
  panel.setAudioPath(clip, 12);
  EXPECT_EQ(panel.state(), KRAudioViewStateRecorded);
  EXPECT_EQ(panel.audioButton()->stateLabel()->text(), QStringLiteral("12''"));
  EXPECT_TRUE(shows(panel.audioButton()->stateImageView(), "kCreateAudioPlayIcon"));
  ASSERT_TRUE(panel.clearButton()->isEnabled());

  // Tapped by position and not through the button object, so this also checks that the button
  // really lies there.
  driver().tapAt(clearCentre());
  EXPECT_EQ(events_->log, QStringList{"deleteAudio"});
  EXPECT_EQ(panel.state(), KRAudioViewStateEmpty);
  EXPECT_TRUE(panel.audioPath().isEmpty());
  EXPECT_EQ(panel.audioDuration(), 0);
  EXPECT_FALSE(panel.clearButton()->isEnabled());
  // Clearing makes the panel forget the clip but leaves the file on disk.
  EXPECT_TRUE(QFileInfo(clip).isFile());
}

TEST_F(VoiceRecorderViewTest, RingsSpreadFromBehindTheButtonOnceASecondUntilStopped) {
  auto host = std::make_shared<ui::View>(ui::Rect(100, 100, 137, 137));
  auto content = std::make_shared<ui::View>(host->bounds());
  host->addSubview(content);
  window()->addSubview(host);

  auto nothing = std::make_shared<KRWaveAnimationView>();
  // Without a view to go behind, the call must do nothing: no parent and no ring.
  nothing->waveAnimationBelowView(nullptr);
  EXPECT_FALSE(nothing->superview());
  EXPECT_TRUE(nothing->rings().empty());

  auto waves = std::make_shared<KRWaveAnimationView>();
  waves->waveAnimationBelowView(host);
  // The first subview is drawn at the back. The content was added earlier, so the waves must have
  // been inserted beneath it and not appended.
  ASSERT_EQ(host->subviews().front(), waves);
  EXPECT_EQ(waves->center(), ui::Point(68.5, 68.5));
  ASSERT_EQ(waves->rings().size(), 1u);
  const auto ring = waves->rings().front();
  // The ring is 2 points wider than the 137 point host on each side, 137 + 4 = 141, and is centred
  // on it at 137 / 2 = 68.5.
  EXPECT_EQ(ring->bounds().size, ui::Size(141, 141));
  EXPECT_EQ(ring->position(), ui::Point(68.5, 68.5));
  EXPECT_EQ(ring->shadowColor(), skinColor("kGenderColor"));
  EXPECT_EQ(ring->shadowOffset(), ui::Size(0, 0));
  EXPECT_EQ(ring->shadowOpacity(), 1.0);
  EXPECT_EQ(ring->shadowRadius(), 2.0);
  EXPECT_EQ(ring->circleColor(), skinColor("kBorderColor"));
  EXPECT_EQ(ring->parentView(), waves);
  const auto scale = ring->animationForKey(QStringLiteral("scale"));
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->keyPath(), QStringLiteral("transform.scale"));
  EXPECT_EQ(scale->duration(), 4.0);
  // If the animation were removed at its end, the ring would jump back to its original size and
  // opacity after 4 s.
  EXPECT_FALSE(scale->isRemovedOnCompletion());

  advance(2.0);
  EXPECT_EQ(waves->rings().size(), 3u);
  // This makes 4.5 s in total, past the first ring's 4 s animation. Rings started at 0, 1, 2, 3
  // and 4 s, and the finished one still counts, so five are expected.
  advance(2.5);
  // The first ring has grown by half and faded out, and stays so.
  const auto& animator = ui::Animator::shared();
  EXPECT_NEAR(std::get<double>(animator.presentationValue(*ring, ui::LayerProperty::Opacity)), 0.0, 1e-6);
  const auto transform = std::get<ui::AffineTransform>(animator.presentationValue(*ring, ui::LayerProperty::Transform));
  EXPECT_NEAR(transform.a, 1.5, 1e-6);
  EXPECT_EQ(waves->rings().size(), 5u);

  waves->waveAnimationStop();
  EXPECT_FALSE(waves->superview());
  // Three more seconds would have added three rings. Stopping ends new ones but leaves the
  // existing five in the list.
  advance(3.0);
  EXPECT_EQ(waves->rings().size(), 5u);
  waves.reset();
  // The test still holds this ring after its wave view is gone, so its parent link must come back
  // empty and not dangle.
  EXPECT_FALSE(ring->parentView());
}

TEST_F(VoiceRecorderViewTest, ARefusedMicrophoneReplacesTheButtonsWithANotice) {
  // Has to come before makePanel, which already takes in the answer when it drains the queue.
  media::AudioSession::shared().setPermissionAnswer(false);
  auto& panel = makePanel();
  EXPECT_FALSE(panel.audioButton());
  EXPECT_FALSE(panel.clearButton());
  const auto& notice = panel.notAllowedView();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->superview().get(), &panel);
  EXPECT_EQ(notice->frame(), panel.bounds());
  ASSERT_EQ(notice->subviews().size(), 3u);
  const auto image = std::dynamic_pointer_cast<ui::ImageView>(notice->subviews()[0]);
  ASSERT_TRUE(image && image->image());
  EXPECT_EQ(image->center(), ui::Point(187.5, 108));
  const ui::Color grey = ui::Color::fromRGBA255(129, 136, 148);
  const QStringList texts{"阿笺没有权限访问您的麦克风T_T", "您可以在系统的[设置]-[隐私]-[麦克风]中开放权限"};
  for (int i = 0; i < 2; ++i) {
    // The image is subview 0, so text i is found at index i + 1.
    const auto label = std::dynamic_pointer_cast<ui::Label>(notice->subviews()[static_cast<std::size_t>(i) + 1]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), texts[i]);
    EXPECT_EQ(label->textColor(), grey);
    EXPECT_EQ(label->font().pointSize(), i == 0 ? 17 : 14);
    // The panel's middle is at 216 / 2 = 108, which puts the two lines at 93 and 123.
    EXPECT_EQ(label->center(), ui::Point(187.5, 108 + (i == 0 ? -15 : 15)));
  }
  // Touches where the button was start nothing.
  driver().touchDown(buttonCentre());
  // Gives a recording, had the touch asked for one, the chance to begin before the check.
  drainMainQueue();
  EXPECT_FALSE(handler()->isRecording());
  driver().touchUp(buttonCentre());
  EXPECT_TRUE(events_->log.isEmpty());
}

TEST_F(VoiceRecorderViewTest, ScreenshotOfAPlayingClip) {
  auto& panel = makePanel();
  panel.setAudioPath(writeClip("shot.m4a", 5.0), 5);
  driver().tap(panel.audioButton());
  ASSERT_EQ(panel.state(), KRAudioViewStatePlaying);
  advance(0.3);
  const QImage shot = driver().screenshot(tempPath("voice-panel.png"));
  const ui::Point c = buttonCentre();
  EXPECT_TRUE(near(at(shot, {10, kTop + 10}), skinColor("kMainBackgroundColor")));
  // While playing the button is a white disc in a gender-coloured rim, with the stop mark and the length.
  EXPECT_TRUE(near(at(shot, {c.x - 45, c.y}), ui::Color::white()));
  // The button is 137 points wide, so its edge is 68.5 from the centre and this point lies 3
  // points inside it, on the rim.
  EXPECT_TRUE(near(at(shot, {c.x - 65.5, c.y}), skinColor("kGenderColor"), 24));
  // Comes to 451 + 39.5 + 38 + 20.5 = 549, ten points above the button's centre, where the stop
  // mark is drawn.
  EXPECT_TRUE(near(at(shot, {c.x, kTop + (216 - 137) / 2.0 + 38 + 20.5}), skinColor("kGenderColor"), 12));
}

}  // namespace
