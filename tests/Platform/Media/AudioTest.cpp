/*
 * Runs the recorder, converter, player, audio session and proximity sensor against a simulated
 * microphone, a recording output and a virtual clock. Time moves only when a test calls advance,
 * so durations, progress ticks and interruptions can be checked closely without waiting. The
 * session is shared state: its category, activation, permission and interruptions decide whether
 * recording or playback may start and which route is used. Recordings go through files, which are
 * probed and decoded afterwards to compare pitch and length. The converter is the exception to the
 * clock, since its result is awaited on the run loop.
 */
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Media/AacConverter.h"
#include "Platform/Media/AudioPlayer.h"
#include "Platform/Media/AudioRecorder.h"
#include "tests/Platform/Media/AudioTestSupport.h"

#include <QDir>
#include <QFile>

namespace {

using korrintest::audio::AudioTestCase;
using korrintest::audio::dominantFrequency;
using korrintest::audio::tone;
using media::AudioCategory;
using media::AudioSession;

class AudioTest : public AudioTestCase {
 protected:
  // Records `seconds` of the microphone in 0.05 s steps of the virtual clock, reading the meters at each.
  static void recordFor(media::AudioRecorder& recorder, double seconds) {
    // Rounding matters, since a quotient that falls just below a whole number would otherwise lose
    // a step: 3.5 s is 70 steps.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.05)); ++i) {
      advance(0.05);
      recorder.updateMeters();
    }
  }
  // Returns the path for direct use in a player. The check is not fatal, because ASSERT cannot be
  // used in a function with a return value.
  static QString writeTone(const QString& name, double seconds) {
    const auto written = media::AudioFile::write(tmp(name), tone(440, seconds, 8000), {});
    EXPECT_TRUE(written);
    return tmp(name);
  }
};

// The notes' voice: the recorder's 4 kHz mono AAC (in a file at the nearest AAC rate), converted on its own
// thread into the .m4a that is stored and played.
TEST_F(AudioTest, ToneRecordedAndConvertedComesBackWithItsFrequency) {
  // Comes before record, which is refused unless the session's category allows recording.
  startRecordingSession();
  media::Microphone::shared().setSource(media::Microphone::tone(440, 0.5));
  fnd::Error error;
  const auto recorder = media::AudioRecorder::create(tmp("audiotempfile"), {media::AudioFileFormat::AacM4a, 4000, 1});
  ASSERT_TRUE(recorder);
  recorder->setMeteringEnabled(true);
  ASSERT_TRUE(recorder->record(&error)) << text(error);
  recordFor(*recorder, 3.5);
  EXPECT_NEAR(recorder->currentTime(), 3.5, 1e-5);
  // A sine of amplitude 0.5: RMS -9.03 dB, peak -6.02 dB.
  EXPECT_NEAR(recorder->averagePower(), -9.03, 0.1);
  EXPECT_NEAR(recorder->peakPower(), -6.02, 0.1);
  EXPECT_GT(recorder->level(), 0.8f);
  const auto raw = recorder->stop(&error);
  ASSERT_TRUE(raw) << text(error);
  // The asked 4000 Hz is not an AAC rate, so the file gets the nearest one.
  EXPECT_EQ(raw->sampleRate, 7350);
  EXPECT_NEAR(raw->duration, 3.5, 1e-4);

  // Reads the recorder's file, so it may start only after stop has finished that file.
  const auto converter = media::AacConverter::create(tmp("audiotempfile"), tmp("converted.m4a"));
  std::optional<media::AudioEncodeResult> converted;
  converter->onSuccess = [&](const media::AudioEncodeResult& r) { converted = r; };
  converter->onFailure = [&](const fnd::Error& e) { ADD_FAILURE() << text(e); };
  converter->start();
  // Fatal, because the converted file is probed next and would not be complete before the success
  // handler has run.
  ASSERT_TRUE(runUntil([&] { return converted.has_value(); }));
  const auto info = media::AudioFile::probe(tmp("converted.m4a"), &error);
  ASSERT_TRUE(info) << text(error);
  EXPECT_EQ(info->codec, QStringLiteral("aac"));
  EXPECT_EQ(info->sampleRate, 7350);
  EXPECT_EQ(info->channels, 1);
  EXPECT_NEAR(info->duration, 3.5, 0.01);
  // The cast drops the fraction, so 3.5 s counts as 3 and is not rounded to 4.
  EXPECT_EQ(static_cast<long long>(info->duration), 3);  // the whole seconds the clients report
  const auto pcm = media::AudioFile::decode(tmp("converted.m4a"), &error);
  ASSERT_TRUE(pcm) << text(error);
  EXPECT_NEAR(dominantFrequency(*pcm), 440, 1);
}

TEST_F(AudioTest, ChatVoiceRecordsAmrAndKeepsTheTone) {
  startRecordingSession();
  media::Microphone::shared().setSource(media::Microphone::tone(440));
  // The last value is the shortest recording accepted, in seconds; 2.0 s is well above it.
  const auto recorder = media::AudioRecorder::create(tmp("voice.amr"), {media::AudioFileFormat::AmrNb, 8000, 1, 0, 1.0});
  ASSERT_TRUE(recorder->record());
  advance(2.0);
  fnd::Error error;
  ASSERT_TRUE(recorder->stop(&error)) << text(error);
  const auto info = media::AudioFile::probe(tmp("voice.amr"), &error);
  ASSERT_TRUE(info) << text(error);
  EXPECT_EQ(info->codec, QStringLiteral("amr_nb"));
  EXPECT_EQ(info->sampleRate, 8000);
  // 2.0 s is exactly 100 frames of 20 ms, so no padding is added and the duration can be compared
  // without a tolerance.
  EXPECT_DOUBLE_EQ(info->duration, 2.0);
  const auto pcm = media::AudioFile::decode(tmp("voice.amr"), &error);
  ASSERT_TRUE(pcm) << text(error);
  EXPECT_NEAR(dominantFrequency(*pcm), 440, 1);
}

// The chat's voice needs at least a second: shorter ends in the client's code 1031 and leaves no file.
TEST_F(AudioTest, RecordingShorterThanTheMinimumIsTooShort) {
  startRecordingSession();
  // The limit is inclusive: 0.95 s fails and exactly 1.0 s passes.
  for (const auto& [seconds, tooShort] : {std::pair{0.95, true}, std::pair{1.0, false}}) {
    SCOPED_TRACE(seconds);
    const auto recorder = media::AudioRecorder::create(tmp("short.amr"), {media::AudioFileFormat::AmrNb, 8000, 1, 0, 1.0});
    ASSERT_TRUE(recorder->record());
    advance(seconds);
    fnd::Error error;
    const auto result = recorder->stop(&error);
    EXPECT_EQ(!result, tooShort);
    EXPECT_EQ(QFile::exists(tmp("short.amr")), !tooShort);
    if (tooShort) {
      EXPECT_EQ(error.domain, media::kErrorDomain);
      EXPECT_EQ(error.code, 1031);
    }
    // Both passes use the same path, so the file is removed to keep the existence check about its
    // own recording.
    QFile::remove(tmp("short.amr"));
  }
}

TEST_F(AudioTest, RecordingNeedsARecordingSessionAFreeMicrophoneAndPermission) {
  auto& session = AudioSession::shared();
  const auto first = media::AudioRecorder::create(tmp("a.m4a"), {});
  fnd::Error error;
  // An active session is not enough, as the Playback category does not allow recording.
  session.setCategory(AudioCategory::Playback);
  session.setActive(true);
  EXPECT_FALSE(first->record(&error));
  EXPECT_EQ(error.code, media::kErrorNotPermitted);

  session.setCategory(AudioCategory::PlayAndRecord);
  ASSERT_TRUE(first->record());
  const auto second = media::AudioRecorder::create(tmp("b.m4a"), {});
  // One recorder holds the microphone at a time. Cancelling the first frees it, and the second can
  // then start without being created again.
  EXPECT_FALSE(second->record(&error));
  EXPECT_EQ(error.code, media::kErrorBusy);
  first->cancel();
  EXPECT_TRUE(second->record());
  // Released before the permission is withdrawn, so a busy microphone cannot be the reason for the
  // last refusal.
  second->cancel();

  session.setPermissionAnswer(false);
  std::optional<bool> granted;
  session.requestRecordPermission([&](bool answer) { granted = answer; });
  // Tests that the optional is still empty, not that the answer is false. That is why the answer
  // itself is compared with false after the queue has run.
  EXPECT_FALSE(granted);  // answered on the main run loop
  drainMainQueue();
  EXPECT_EQ(granted, false);
  EXPECT_FALSE(second->record(&error));
}

TEST_F(AudioTest, InterruptionPausesTheRecordingAndTellsTheRecorder) {
  startRecordingSession();
  const auto recorder = media::AudioRecorder::create(tmp("a.m4a"), {});
  int interruptions = 0;
  recorder->onInterrupted = [&] { ++interruptions; };
  ASSERT_TRUE(recorder->record());
  advance(1.0);
  AudioSession::shared().beginInterruption();
  // The handler has already run when beginInterruption returns, without any turn of the run loop.
  EXPECT_EQ(interruptions, 1);
  EXPECT_FALSE(recorder->isRecording());
  // Time that passes during the interruption is not recorded, so the position stays at 1.0 s.
  advance(5.0);
  EXPECT_NEAR(recorder->currentTime(), 1.0, 1e-6);
  fnd::Error error;
  // The session cannot be activated until the interruption ends, and it must be activated again
  // before recording goes on.
  EXPECT_FALSE(AudioSession::shared().setActive(true, &error));
  AudioSession::shared().endInterruption();
  ASSERT_TRUE(AudioSession::shared().setActive(true));
  // Recording again continues the same file: 1.0 s before the interruption and 0.5 s after it make
  // 1.5 s.
  ASSERT_TRUE(recorder->record());
  advance(0.5);
  const auto result = recorder->stop(&error);
  ASSERT_TRUE(result) << text(error);
  EXPECT_NEAR(result->duration, 1.5, 1e-4);
}

TEST_F(AudioTest, MicrophoneHearsAWavFileThenSilence) {
  ASSERT_TRUE(media::AudioFile::write(tmp("speech.wav"), tone(660, 1.0, 22050), {media::AudioFileFormat::Wav}));
  fnd::Error error;
  const auto source = media::Microphone::file(tmp("speech.wav"), &error);
  ASSERT_TRUE(source) << text(error);
  media::Microphone::shared().setSource(source);
  startRecordingSession();
  const auto recorder = media::AudioRecorder::create(tmp("a.m4a"), {media::AudioFileFormat::AacM4a, 16000, 1});
  recorder->setMeteringEnabled(true);
  ASSERT_TRUE(recorder->record());
  // Exactly the length of the file, so the next second holds nothing but the silence after its
  // end.
  advance(1.0);
  recorder->updateMeters();
  EXPECT_GT(recorder->averagePower(), -12.0f);
  advance(1.0);
  recorder->updateMeters();
  // Compared exactly, because digital silence is reported as the fixed floor and as level 0, not
  // as some very low value.
  EXPECT_EQ(recorder->averagePower(), media::AudioRecorder::kSilenceDecibels);
  EXPECT_EQ(recorder->level(), 0.0f);
  ASSERT_TRUE(recorder->stop(&error)) << text(error);
  auto pcm = media::AudioFile::decode(tmp("a.m4a"), &error);
  ASSERT_TRUE(pcm) << text(error);
  // The recording is mono and 2 s long, so half of its samples is the first second; the silent
  // half is left out of the frequency measurement.
  pcm->samples.resize(pcm->samples.size() / 2);  // the sounding first second
  EXPECT_NEAR(dominantFrequency(*pcm), 660, 1);
  EXPECT_FALSE(media::Microphone::file(tmp("missing.wav"), &error));
}

TEST_F(AudioTest, PlaybackReportsProgressAndFinishesOnTheClock) {
  const QString path = writeTone("clip.m4a", 1.0);
  fnd::Error error;
  const auto player = media::AudioPlayer::fromFile(path, &error);
  ASSERT_TRUE(player) << text(error);
  const double duration = player->duration();
  EXPECT_NEAR(duration, 1.0, 1e-3);
  std::vector<double> ticks;
  std::vector<bool> finishes;
  // Ticks carry the playback position. The first comes after one interval and not at 0, so half a
  // second gives ten of them, from 0.05 to 0.5.
  player->setProgressHandler(0.05, [&](double t) { ticks.push_back(t); });
  player->onFinished = [&](bool ok) { finishes.push_back(ok); };
  ASSERT_TRUE(player->play());
  advance(0.5);
  ASSERT_EQ(ticks.size(), 10u);
  EXPECT_NEAR(ticks.front(), 0.05, 1e-6);
  EXPECT_NEAR(ticks.back(), 0.5, 1e-6);
  EXPECT_TRUE(finishes.empty());
  // Plays the rest of the clip and 0.2 s more, so the end is surely passed; the finish must still
  // be reported just once.
  advance(duration - 0.5 + 0.2);
  EXPECT_EQ(finishes, std::vector<bool>{true});
  EXPECT_FALSE(player->isPlaying());
  // Finishing puts the position back to the start.
  EXPECT_EQ(player->currentTime(), 0.0);
  // The output keeps a record of each playback with its source, route, length and whether it
  // reached the end.
  ASSERT_EQ(output_->played().size(), 1);
  const auto& played = output_->played().front();
  EXPECT_EQ(played.source, player->url());
  EXPECT_TRUE(played.source.startsWith(QStringLiteral("file://")));
  EXPECT_TRUE(played.completed);
  EXPECT_EQ(played.route, media::AudioRoute::Speaker);
  EXPECT_NEAR(played.duration(), duration, 1e-3);
}

TEST_F(AudioTest, StoppedOrInterruptedPlaybackDoesNotFinishAndPlaysOnlyWhatElapsed) {
  const auto player = media::AudioPlayer::fromFile(writeTone("clip.m4a", 2.0));
  ASSERT_TRUE(player);
  int finishes = 0;
  int interruptions = 0;
  player->onFinished = [&](bool) { ++finishes; };
  player->onInterrupted = [&] { ++interruptions; };
  // Without a speaker override this category plays through the earpiece, which the route check
  // below relies on.
  AudioSession::shared().setCategory(AudioCategory::PlayAndRecord);
  ASSERT_TRUE(player->play());
  advance(0.4);
  AudioSession::shared().beginInterruption();
  EXPECT_EQ(interruptions, 1);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_NEAR(player->currentTime(), 0.4, 1e-6);
  // Playback is refused during the interruption; once it has ended, play works without setting the
  // session active here.
  EXPECT_FALSE(player->play());
  AudioSession::shared().endInterruption();
  ASSERT_TRUE(player->play());
  advance(0.3);
  player->stop();
  // Long enough for the 2 s clip to have ended, so a finish that stop had not called off would
  // show up now.
  advance(5.0);
  EXPECT_EQ(finishes, 0);
  EXPECT_EQ(player->currentTime(), 0.0);
  // Playing again after the interruption opens a second playback in the output. The two hold only
  // what elapsed, 0.4 s and 0.3 s.
  ASSERT_EQ(output_->played().size(), 2);
  EXPECT_EQ(output_->played()[0].route, media::AudioRoute::Earpiece);
  EXPECT_NEAR(output_->played()[0].duration(), 0.4, 1e-3);
  EXPECT_NEAR(output_->played()[1].duration(), 0.3, 1e-3);
  EXPECT_FALSE(output_->played()[1].completed);
  EXPECT_EQ(output_->playingCount(), 0);
}

TEST_F(AudioTest, PlayerFromDataLeavesNoTemporaryFile) {
  QFile file(writeTone("clip.m4a", 0.5));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The file goes before the player is made, so the bytes in memory are all it has to play from.
  QFile::remove(file.fileName());
  const auto player = media::AudioPlayer::fromData(bytes);
  ASSERT_TRUE(player);
  // A player made from data has no file behind it and so no address to give.
  EXPECT_TRUE(player->url().isEmpty());
  EXPECT_NEAR(player->duration(), 0.5, 1e-3);
  EXPECT_TRUE(QDir(fnd::Sandbox::temporaryPath()).entryList(QDir::Files).isEmpty());
}

TEST_F(AudioTest, SessionRoutesPlayAndRecordToTheEarpieceAndScriptsFailures) {
  auto& session = AudioSession::shared();
  int routeChanges = 0;
  fnd::NotificationCenter::defaultCenter().addObserver(AudioSession::kRouteChangeNotification,
                                                       [&](const fnd::Notification&) { ++routeChanges; });
  EXPECT_EQ(session.route(), media::AudioRoute::Speaker);
  session.setCategory(AudioCategory::PlayAndRecord);
  EXPECT_EQ(session.route(), media::AudioRoute::Earpiece);
  session.overrideOutputToSpeaker(true);
  EXPECT_EQ(session.route(), media::AudioRoute::Speaker);
  session.overrideOutputToSpeaker(false);
  session.setCategory(AudioCategory::Playback);
  // One notification for each step that was taken: PlayAndRecord, override on, override off,
  // Playback.
  EXPECT_EQ(routeChanges, 4);

  // The scripted failure is used up by one call: the first attempt gets the error and the same
  // request then succeeds.
  session.failNext(AudioSession::Step::SetCategory, media::makeError(561017449, QStringLiteral("busy")));
  fnd::Error error;
  EXPECT_FALSE(session.setCategory(AudioCategory::Record, &error));
  EXPECT_EQ(error.code, 561017449);
  EXPECT_TRUE(session.setCategory(AudioCategory::Record));
  // The refused attempt leaves no trace, so Record appears once.
  EXPECT_EQ(session.categoryHistory(),
            (QList<AudioCategory>{AudioCategory::PlayAndRecord, AudioCategory::Playback, AudioCategory::Record}));
}

TEST_F(AudioTest, ProximityIsReportedOnlyWhileMonitored) {
  int changes = 0;
  fnd::NotificationCenter::defaultCenter().addObserver(fnd::Device::kProximityStateDidChangeNotification,
                                                       [&](const fnd::Notification&) { ++changes; });
  // Without monitoring, the sensor's change is neither visible in the state nor notified.
  fnd::Device::setProximityNear(true);
  EXPECT_FALSE(fnd::Device::proximityState());
  EXPECT_EQ(changes, 0);
  // Switching monitoring on reveals the nearness set before, and that counts as a change.
  fnd::Device::setProximityMonitoringEnabled(true);
  EXPECT_TRUE(fnd::Device::proximityState());
  EXPECT_EQ(changes, 1);
  fnd::Device::setProximityNear(false);
  // Setting the same state again sends nothing, so the count stays at 2.
  fnd::Device::setProximityNear(false);
  EXPECT_EQ(changes, 2);
  fnd::Device::setProximityNear(true);
  // Coming near is the third change. Switching off while near drops the state to false, which is
  // the fourth.
  fnd::Device::setProximityMonitoringEnabled(false);
  EXPECT_FALSE(fnd::Device::proximityState());
  EXPECT_EQ(changes, 4);
}

}  // namespace
