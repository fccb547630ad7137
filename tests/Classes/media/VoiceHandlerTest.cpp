/*
 * Drives the voice handler through recording, conversion and playback, and checks what its
 * callbacks, the audio session, the microphone, the proximity sensor and the test output recorded.
 * Clip time is moved by hand with advance, while drainMainQueue delivers queued answers such as
 * the microphone permission, so a test has to drain after starting a recording before it can
 * expect isRecording. Where a conversion finishes in its own time, runUntil waits for it. Playback
 * tests go through play, which gathers the callbacks of one playback in a shared record. The
 * session and the microphone are shared objects, so a failure is armed just before the call that
 * should meet it.
 */
#include "tests/Classes/media/VoiceTestFixture.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Media/AudioPlayer.h"
#include "Platform/Media/MediaSupport.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "tests/Platform/Media/AudioTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <functional>
#include <limits>
#include <vector>

namespace {

using media::AudioCategory;
using media::AudioSession;
using voice_test::Played;
using voice_test::Recorded;

class VoiceHandlerTest : public voice_test::VoiceTestCase {
 protected:
  // What one playAudio call reported: how it ended, the position given with each progress tick,
  // and how often the before-start callback ran. A done.calls of zero means the end was not
  // announced.
  struct Playback {
    Played done;
    std::vector<float> ticks;
    int before = 0;
  };

  // Starts a playback and returns the record its callbacks fill in. Each lambda holds its own
  // shared_ptr to the record, so a late callback still has somewhere valid to write even when the
  // caller has let go of it. A source that cannot start has already reported by the time this
  // returns, and the failure cases count on that.
  std::shared_ptr<Playback> play(const KRAudioHandler::Source& source) {
    auto p = std::make_shared<Playback>();
    handler()->playAudio(
        source, [p] { ++p->before; },
        [p](const QString& url, bool early, const std::optional<fnd::Error>& error) {
          ++p->done.calls;
          p->done.url = url;
          p->done.endedEarly = early;
          p->done.error = error;
        },
        [p](float seconds) { p->ticks.push_back(seconds); });
    return p;
  }

  // A file that cannot be opened gives an empty array, so the caller's comparison fails instead of
  // reading from a closed file.
  static QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

// The voice file: AAC in an M4A file, mono, the tone still in it, its length in whole seconds truncated.
TEST_F(VoiceHandlerTest, RecordingBecomesTheConvertedM4aWithTruncatedWholeSeconds) {
  // Rounding would turn 2.9 into 3 and 4.6 into 5, so these two tell truncation from rounding. The
  // exact 3.0 shows that a full last second is not lost.
  struct Case {
    double seconds;
    qint64 whole;
  };
  for (const Case c : {Case{2.9, 2}, Case{3.0, 3}, Case{4.6, 4}}) {
    SCOPED_TRACE(c.seconds);
    const auto result = recordThroughHandler(c.seconds);
    ASSERT_EQ(result->calls, 1);
    ASSERT_FALSE(result->error) << result->error->localizedDescription().toStdString();
    EXPECT_EQ(result->path, tmp("converted.m4a"));
    EXPECT_EQ(result->seconds, c.whole);
    EXPECT_EQ(KRAudioHandler::convertedPath(), QUrl::fromLocalFile(tmp("converted.m4a")));
    EXPECT_EQ(handler()->recordedPath(), QUrl::fromLocalFile(tmp("audiotempfile")));
    // The raw recording is still there after the report, next to the converted file.
    EXPECT_TRUE(QFileInfo(tmp("audiotempfile")).isFile());

    // An MP4 family file opens with a four-byte box size, so the box type and the major brand are
    // the eight bytes from offset 4. The brand is padded to four characters, hence the trailing
    // space.
    EXPECT_EQ(bytesOf(result->path).mid(4, 8), QByteArray("ftypM4A "));
    fnd::Error error;
    const auto info = media::AudioFile::probe(result->path, &error);
    ASSERT_TRUE(info) << error.localizedDescription().toStdString();
    EXPECT_EQ(info->codec, QStringLiteral("aac"));
    EXPECT_EQ(info->channels, 1);
    // The file keeps its fraction of a second: the first case is about 2.9 s long here although
    // the callback said 2.
    EXPECT_NEAR(info->duration, c.seconds, 0.01);
    const auto pcm = media::AudioFile::decode(result->path, &error);
    ASSERT_TRUE(pcm) << error.localizedDescription().toStdString();
    EXPECT_NEAR(korrintest::audio::dominantFrequency(*pcm), kToneHz, 1);
  }
  EXPECT_EQ(AudioSession::shared().categoryHistory().front(), AudioCategory::Record);
  EXPECT_FALSE(media::Microphone::shared().isInUse());
}

TEST_F(VoiceHandlerTest, StopWithoutARecordingAndCancelNeverReport) {
  handler()->stopRecording();
  EXPECT_FALSE(handler()->isRecording());

  int calls = 0;
  // Both recordings below share this counter, so the wait at the end notices a report from either
  // of them.
  const auto count = [&calls](const QString&, qint64, const std::optional<fnd::Error>&) { ++calls; };
  handler()->startRecordingWithComplete(count);
  drainMainQueue();
  ASSERT_TRUE(handler()->isRecording());
  advance(3.5);
  handler()->cancelRecording();
  EXPECT_FALSE(media::Microphone::shared().isInUse());

  // Cancelled before the permission answer came: the recorder never starts.
  handler()->startRecordingWithComplete(count);
  handler()->cancelRecording();
  drainMainQueue();
  EXPECT_FALSE(handler()->isRecording());
  EXPECT_FALSE(media::Microphone::shared().isInUse());
  handler()->stopRecording();

  // False is the wanted answer: the counter did not move for 0.3 s, which leaves room for a report
  // that comes late. The absent file shows that neither cancelled recording was converted.
  EXPECT_FALSE(runUntil([&] { return calls > 0; }, 0.3));
  EXPECT_FALSE(QFile::exists(tmp("converted.m4a")));
}

TEST_F(VoiceHandlerTest, RecordingFailuresReportTheirErrorAndNoFile) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString domain;
    long long code;
    bool alert;
  };
  // The two session cases put this code in and expect KRAudioErrorDomain with code 0 out, so the
  // session's own error must not reach the caller of a recording.
  const fnd::Error busy = media::makeError(561017449, QStringLiteral("session busy"));
  const std::vector<Case> cases = {
      {"category refused", [&] { AudioSession::shared().failNext(AudioSession::Step::SetCategory, busy); },
       KRAudioErrorDomain, 0, false},
      {"activation refused", [&] { AudioSession::shared().failNext(AudioSession::Step::SetActive, busy); },
       KRAudioErrorDomain, 0, false},
      {"microphone refused", [] { AudioSession::shared().setPermissionAnswer(false); }, KRAudioErrorDomain, 0, true},
      // The platform's own reason passes through unchanged.
      {"no microphone", [] { media::Microphone::shared().setAvailable(false); }, media::kErrorDomain,
       media::kErrorBusy, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before arranged. The microphone is a separate shared object and has to
    // be made available again by itself.
    AudioSession::shared().resetForTests();
    media::Microphone::shared().setAvailable(true);
    c.arrange();
    Recorded out;
    handler()->startRecordingWithComplete([&out](const QString& path, qint64 s, const std::optional<fnd::Error>& e) {
      ++out.calls;
      out.path = path;
      out.seconds = s;
      out.error = e;
    });
    drainMainQueue();
    ASSERT_EQ(out.calls, 1);
    EXPECT_TRUE(out.path.isEmpty());
    EXPECT_EQ(out.seconds, 0);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->domain, c.domain);
    EXPECT_EQ(out.error->code, c.code);
    // Reads as an implication: an error in KRAudioErrorDomain must have an empty userInfo, while a
    // platform error may carry details.
    EXPECT_TRUE(c.domain != KRAudioErrorDomain || out.error->userInfo.isEmpty());
    EXPECT_FALSE(handler()->isRecording());
    const auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), c.alert ? 1u : 0u);
    if (c.alert) {
      EXPECT_TRUE(alerts.front()->title().isEmpty());
      EXPECT_EQ(alerts.front()->message(), QStringLiteral("云笺集没有使用麦克风的权限"));
      ASSERT_EQ(alerts.front()->numberOfButtons(), 1);
      EXPECT_EQ(alerts.front()->buttonTitleAtIndex(0), QStringLiteral("确定"));
      // The alert has to go before the next pass, which counts the visible alerts again and
      // expects none.
      EXPECT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
    }
  }
  EXPECT_FALSE(QFile::exists(tmp("converted.m4a")));
}

// A conversion still running when the next recording starts never reports into that recording.
TEST_F(VoiceHandlerTest, AnEarlierConversionNeverReachesTheNextRecording) {
  // The two recordings differ in length, 3.5 s giving 3 and 5.2 s giving 5, so the number alone
  // tells whose report arrived.
  std::vector<qint64> reported;
  const auto record = [&reported](const QString&, qint64 s, const std::optional<fnd::Error>& e) {
    EXPECT_FALSE(e);
    reported.push_back(s);
  };
  handler()->startRecordingWithComplete(record);
  drainMainQueue();
  advance(3.5);
  handler()->stopRecording();
  // Its file is written; its report waits on the main loop, which has not turned.
  for (int i = 0; i < 2000 && !QFile::exists(tmp("converted.m4a")); ++i) {
    // Plain sleeping, for at most 2000 * 5 ms = 10 s, keeps the main loop still. Waiting with
    // runUntil would turn the loop and deliver the very report that has to be pending when the
    // next recording starts.
    QThread::msleep(5);
  }
  ASSERT_TRUE(QFile::exists(tmp("converted.m4a")));

  handler()->startRecordingWithComplete(record);
  // This drain starts the second recording and also gives the first one's pending report its
  // chance to run.
  drainMainQueue();
  advance(5.2);
  handler()->stopRecording();
  ASSERT_TRUE(runUntil([&] { return !reported.empty(); }, 20));
  // The first report is in, so this waits a little longer for a second one that must not come.
  EXPECT_FALSE(runUntil([&] { return reported.size() > 1; }, 0.3));
  EXPECT_EQ(reported, std::vector<qint64>{5});
}

TEST_F(VoiceHandlerTest, PlaybackTicksEveryTwentiethCompletesAtTheEndAndThenRests) {
  const QString path = writeClip("clip.m4a", 1.0);
  const auto p = play(QUrl::fromLocalFile(path));
  EXPECT_EQ(p->before, 1);
  EXPECT_TRUE(handler()->isPlaying());
  EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Playback);
  EXPECT_TRUE(AudioSession::shared().isActive());
  EXPECT_TRUE(fnd::Device::isProximityMonitoringEnabled());
  ASSERT_TRUE(handler()->player());
  // The encoded clip need not be exactly 1.0 s long, so the steps below use the player's own
  // figure.
  const double duration = handler()->player()->duration();

  advance(0.5);
  // A tick each 0.05 s gives 0.5 / 0.05 = 10 ticks, the first after one full interval and not at
  // zero.
  ASSERT_EQ(p->ticks.size(), 10u);
  EXPECT_NEAR(p->ticks.front(), 0.05, 1e-4);
  EXPECT_NEAR(p->ticks.back(), 0.5, 1e-4);
  EXPECT_EQ(p->done.calls, 0);

  // Half a second has already passed, so this lands 0.01 s beyond the end: for a 1.0 s clip it
  // advances 0.51.
  advance(duration - 0.5 + 0.01);
  ASSERT_EQ(p->done.calls, 1);
  EXPECT_EQ(p->done.url, QUrl::fromLocalFile(path).toString());
  EXPECT_FALSE(p->done.endedEarly);
  EXPECT_FALSE(p->done.error);
  EXPECT_FALSE(handler()->isPlaying());
  EXPECT_FALSE(fnd::Device::isProximityMonitoringEnabled());

  // The end reports the player's position once (back at the start), and then nothing wakes for the clip; a stop
  // changes nothing.
  EXPECT_EQ(p->ticks.back(), 0.0f);
  const std::size_t ticksAtEnd = p->ticks.size();
  // Infinity means the main loop has no timer left. A progress timer still running after the end
  // would show a finite time here.
  EXPECT_EQ(fnd::RunLoop::main().nextDueTime(), std::numeric_limits<double>::infinity());
  handler()->stopPlayAudio();
  advance(5);
  EXPECT_EQ(p->done.calls, 1);
  EXPECT_EQ(p->ticks.size(), ticksAtEnd);

  ASSERT_EQ(output_->played().size(), 1);
  EXPECT_TRUE(output_->played().front().completed);
  EXPECT_NEAR(output_->played().front().duration(), duration, 1e-3);
}

TEST_F(VoiceHandlerTest, StopTellsTheCallerWhileANewOrEmptyPlaybackDoesNot) {
  const QString first = writeClip("first.m4a", 2.0);
  const auto a = play(QString(first));
  advance(0.3);

  // Bytes in memory: a playback of its own, which replaces the first without telling it.
  QFile file(writeClip("second.m4a", 2.0));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto b = play(file.readAll());
  // Taken once the second clip has started, so any later growth would be a tick of the replaced
  // playback. In the 0.3 s that follow, only the second clip ticks, 0.3 / 0.05 = 6 times.
  const std::size_t ticksOfA = a->ticks.size();
  advance(0.3);
  EXPECT_EQ(a->done.calls, 0);
  EXPECT_EQ(a->ticks.size(), ticksOfA);
  EXPECT_EQ(b->ticks.size(), 6u);

  handler()->stopPlayAudio();
  ASSERT_EQ(b->done.calls, 1);
  // A stop is told apart by its values: no url, endedEarly set and no error. A natural end has the
  // url and endedEarly false, and a failure has an error.
  EXPECT_TRUE(b->done.url.isEmpty());
  EXPECT_TRUE(b->done.endedEarly);
  EXPECT_FALSE(b->done.error);
  EXPECT_FALSE(handler()->isPlaying());
  advance(0.3);
  EXPECT_EQ(b->ticks.size(), 6u);

  // No source: the playback in progress ends unannounced and nothing starts.
  const auto c = play(QString(first));
  advance(0.2);
  handler()->playAudio(KRAudioHandler::Source{});
  EXPECT_FALSE(handler()->isPlaying());
  // The clip is 2 s long and had played 0.2 s, so 3 s would carry it past its end if it were still
  // running. Its tick count stays at 0.2 / 0.05 = 4.
  advance(3.0);
  EXPECT_EQ(c->done.calls, 0);
  EXPECT_EQ(c->ticks.size(), 4u);
  EXPECT_EQ(output_->playingCount(), 0);
  // One entry for each playback that started; the call without a source adds none.
  ASSERT_EQ(output_->played().size(), 3);
  for (const auto& played : output_->played()) {
    EXPECT_FALSE(played.completed);
  }
}

TEST_F(VoiceHandlerTest, UnplayableSourcesAndSessionFailuresEndEarlyWithAnError) {
  // Besides returning the bytes, this leaves good.m4a on disk for the two session cases, so it has
  // to run before the table is used. The truncated case keeps the first third of the bytes.
  const QByteArray good = [] {
    QFile f(writeClip("good.m4a", 1.0));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  const auto write = [](const QString& name, const QByteArray& bytes) {
    QFile f(tmp(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return tmp(name);
  };
  const fnd::Error busy = media::makeError(561017449, QStringLiteral("session busy"));
  struct Case {
    const char* name;
    KRAudioHandler::Source source;
    std::function<void()> arrange;
    long long code;  // 0: any error
  };
  const std::vector<Case> cases = {
      {"missing file", QString(tmp("missing.m4a")), {}, 0},
      {"not a sound", QString(write("noise.m4a", QByteArray(4096, 'x'))), {}, 0},
      {"truncated", QUrl::fromLocalFile(write("cut.m4a", good.left(good.size() / 3))), {}, 0},
      {"web address", QUrl(QStringLiteral("http://127.0.0.1:1/voice.m4a")), {}, 0},
      {"empty bytes", QByteArray(), {}, 0},
      {"category refused", QUrl::fromLocalFile(tmp("good.m4a")),
       [&] { AudioSession::shared().failNext(AudioSession::Step::SetCategory, busy); }, busy.code},
      {"activation refused", QUrl::fromLocalFile(tmp("good.m4a")),
       [&] { AudioSession::shared().failNext(AudioSession::Step::SetActive, busy); }, busy.code},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases with a bad source have no arrange step, and calling an empty std::function throws.
    if (c.arrange) {
      c.arrange();
    }
    const auto p = play(c.source);
    ASSERT_EQ(p->done.calls, 1);
    EXPECT_TRUE(p->done.url.isEmpty());
    EXPECT_TRUE(p->done.endedEarly);
    ASSERT_TRUE(p->done.error);
    // Playback hands on the session's code, whereas a recording replaces it with its own error.
    if (c.code != 0) {
      EXPECT_EQ(p->done.error->code, c.code);
    }
    // The before-start callback is kept for a playback that really begins, so a failure must not
    // trigger it.
    EXPECT_EQ(p->before, 0);
    EXPECT_FALSE(handler()->isPlaying());
    advance(0.2);
    EXPECT_TRUE(p->ticks.empty());
  }
  EXPECT_TRUE(output_->played().isEmpty());
}

TEST_F(VoiceHandlerTest, HoldingThePhoneToTheEarMovesPlaybackToTheEarpiece) {
  auto& session = AudioSession::shared();
  const auto p = play(QUrl::fromLocalFile(writeClip("clip.m4a", 2.0)));
  EXPECT_EQ(session.route(), media::AudioRoute::Speaker);
  fnd::Device::setProximityNear(true);
  // The route follows the category: PlayAndRecord goes to the earpiece and Playback to the
  // speaker, so both are checked on each change.
  EXPECT_EQ(session.category(), AudioCategory::PlayAndRecord);
  EXPECT_EQ(session.route(), media::AudioRoute::Earpiece);
  fnd::Device::setProximityNear(false);
  EXPECT_EQ(session.category(), AudioCategory::Playback);
  EXPECT_EQ(session.route(), media::AudioRoute::Speaker);

  // Longer than the 2 s clip, so the playback has ended by itself before the sensor is tried
  // again.
  advance(2.5);
  ASSERT_EQ(p->done.calls, 1);
  // Once the clip is over the sensor is off and the route stays.
  fnd::Device::setProximityNear(true);
  EXPECT_EQ(session.category(), AudioCategory::Playback);
}

TEST_F(VoiceHandlerTest, StartingARecordingEndsThePlaybackForGood) {
  const auto p = play(QUrl::fromLocalFile(writeClip("clip.m4a", 2.0)));
  advance(0.2);
  handler()->startRecordingWithComplete([](const QString&, qint64, const std::optional<fnd::Error>&) {});
  // The queue has not been drained yet, so the playback must end with the start call itself and
  // not wait for the permission answer.
  EXPECT_FALSE(handler()->isPlaying());
  EXPECT_FALSE(fnd::Device::isProximityMonitoringEnabled());
  EXPECT_EQ(output_->playingCount(), 0);
  const std::size_t ticks = p->ticks.size();
  advance(1.0);
  EXPECT_EQ(p->ticks.size(), ticks);
  // A stop normally reports to the caller, but this playback was already dropped without a word,
  // so nothing may be reported now.
  handler()->stopPlayAudio();
  EXPECT_EQ(p->done.calls, 0);
  // Ends the request made above, so that it does not run on past the test.
  handler()->cancelRecording();
}

TEST_F(VoiceHandlerTest, InterfaceSoundsPlayBesideTheVoice) {
  const auto p = play(QUrl::fromLocalFile(writeClip("voice.m4a", 1.0)));
  handler()->playAmbient(QUrl::fromLocalFile(writeClip("pullrefresh.aif", 0.3, 880)));
  // The interface sound changes the shared category while the voice is playing, and the voice must
  // carry on regardless.
  EXPECT_EQ(AudioSession::shared().category(), AudioCategory::Ambient);
  EXPECT_EQ(output_->playingCount(), 2);
  EXPECT_TRUE(handler()->isPlaying());
  handler()->playAmbient(QUrl::fromLocalFile(tmp("missing.aif")));  // ignored
  advance(1.2);
  EXPECT_EQ(p->done.calls, 1);
  EXPECT_FALSE(p->done.endedEarly);
  // Two entries and not three: the missing sound never reached the output.
  ASSERT_EQ(output_->played().size(), 2);
  EXPECT_TRUE(output_->played()[0].completed);
  EXPECT_TRUE(output_->played()[1].ended);
}

}  // namespace
