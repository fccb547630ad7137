// The chat client's voice: recording from the scripted microphone into AMR on the virtual clock, playback into
// the scripted output, the route, the proximity sensor and interruptions.

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMDeviceManager.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/SystemSound.h"
#include "Platform/Media/AudioFile.h"
#include "Platform/Media/AudioOutput.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Media/Microphone.h"
#include "tests/support/TestCase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using clients::IMDeviceManager;
using clients::IMErrorCode;

// One object takes both delegate roles and logs what it is told, so a test can check how often a
// call came and, for the sensor, in which order the values arrived.
struct Heard final : clients::IMClientDelegate, clients::IMDeviceManagerDelegate {
  int interruptions = 0;
  QList<bool> proximity;
  void didInterruptionRecordAudio() override { ++interruptions; }
  void proximitySensorChanged(bool close) override { proximity.append(close); }
};

// Runs the manager against a scripted output and a generated 440 Hz tone. Time moves when a test
// calls advance(), and runUntil() waits for a completion or delegate call that may come later.
class IMDeviceManagerTest : public korrintest::TestCase {
 protected:
  // The base set-up runs first, and the output and the microphone source are in place before the
  // client that uses them is created.
  void SetUp() override {
    TestCase::SetUp();
    output_ = std::make_shared<media::ScriptedAudioOutput>();
    media::AudioOutput::setCurrent(output_);
    media::Microphone::shared().setSource(media::Microphone::tone(440, 0.5));
    client_ = clients::IMClient::create();
    manager_ = client_->deviceManager();
    client_->addDelegate(heard_);
    manager_->addDelegate(heard_);
  }
  // The manager and the client are released before the scripted output is taken away, and the base
  // class is torn down last, in the reverse of SetUp.
  void TearDown() override {
    manager_.reset();
    client_.reset();
    media::AudioOutput::setCurrent(nullptr);
    TestCase::TearDown();
  }

  // Turns the asynchronous start into a plain call. An empty result means recording began. If the
  // completion never came the result would be empty too, so the expectation on done is what tells
  // the two apart.
  std::optional<fnd::Error> start() {
    bool done = false;
    std::optional<fnd::Error> error;
    manager_->asyncStartRecordingAudio([&](const auto& e) {
      error = e;
      done = true;
    });
    EXPECT_TRUE(runUntil([&] { return done; }));
    return error;
  }

  // Waits for the completion in the same way as start() and hands back both of its arguments: a
  // voice on success, or a null voice with an error when the recording is refused.
  std::pair<std::shared_ptr<clients::IMVoiceMessageBody>, std::optional<fnd::Error>> stop() {
    bool done = false;
    std::pair<std::shared_ptr<clients::IMVoiceMessageBody>, std::optional<fnd::Error>> result;
    manager_->asyncStopRecordingAudio([&](const auto& voice, const auto& error) {
      result = {voice, error};
      done = true;
    });
    EXPECT_TRUE(runUntil([&] { return done; }));
    return result;
  }

  // Uses EXPECT because ASSERT macros cannot return from a function that yields a value. A failed
  // recording therefore still returns, and callers that look into the voice check it for null
  // first.
  std::shared_ptr<clients::IMVoiceMessageBody> record(double seconds) {
    EXPECT_FALSE(start().has_value());
    advance(seconds);
    auto [voice, error] = stop();
    EXPECT_FALSE(error.has_value());
    return voice;
  }

  // Lists plain files only. A directory that does not exist gives an empty list as well, so the
  // check holds whether or not anything ever created it.
  static QStringList outgoingFiles() {
    return QDir(fnd::Sandbox::libraryPath() + QStringLiteral("/IMAttachments/outgoing")).entryList(QDir::Files);
  }

  std::shared_ptr<media::ScriptedAudioOutput> output_;
  std::shared_ptr<clients::IMClient> client_;
  std::shared_ptr<IMDeviceManager> manager_;
  std::shared_ptr<Heard> heard_ = std::make_shared<Heard>();
};

TEST_F(IMDeviceManagerTest, RecordsAnAmrVoiceWithItsLengthAndALevelThatFollowsTheMicrophone) {
  EXPECT_EQ(manager_->peekRecorderVoiceMeter(), 0.0);
  ASSERT_FALSE(start().has_value());
  EXPECT_TRUE(manager_->isRecordingAudio());
  advance(0.5);
  // The source is swapped for silence while the recording runs. Falling back to 0.0 afterwards
  // shows that the meter follows the current input and does not hold its earlier peak.
  EXPECT_GT(manager_->peekRecorderVoiceMeter(), 0.5);
  media::Microphone::shared().setSource(media::Microphone::silence());
  advance(2.0);
  EXPECT_EQ(manager_->peekRecorderVoiceMeter(), 0.0);
  const auto [voice, error] = stop();
  ASSERT_FALSE(error.has_value());
  ASSERT_NE(voice, nullptr);
  EXPECT_FALSE(manager_->isRecordingAudio());
  EXPECT_EQ(voice->duration(), 2);  // 2.5 s, cut to whole seconds
  EXPECT_EQ(voice->displayName(), QFileInfo(voice->localPath()).fileName());
  const auto info = media::AudioFile::probe(voice->localPath());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->codec, QStringLiteral("amr_nb"));
  EXPECT_EQ(info->sampleRate, media::AudioFile::kAmrSampleRate);
  // The file keeps the fraction that duration() drops: 2.5 s of sound against a reported 2. The
  // tolerance leaves room for the codec's 20 ms frames.
  EXPECT_NEAR(info->duration, 2.5, 0.05);
  // Read after the stop, so the category set for recording is expected to stay in force once
  // recording ends.
  EXPECT_EQ(media::AudioSession::shared().category(), media::AudioCategory::PlayAndRecord);
}

TEST_F(IMDeviceManagerTest, RecordingRefusalsLeaveNoFile) {
  // Too short: the error the chat screen words as "too short", and nothing left behind.
  ASSERT_FALSE(start().has_value());
  // Stops 0.2 s short of the limit, written relative to the constant so that the case stays too
  // short if the limit changes.
  advance(IMDeviceManager::kMinimumRecordingSeconds - 0.2);
  auto [voice, error] = stop();
  EXPECT_EQ(voice, nullptr);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->domain, clients::IMClient::kErrorDomain);
  EXPECT_EQ(error->code, static_cast<int>(IMErrorCode::RecordingTooShort));
  EXPECT_TRUE(outgoingFiles().isEmpty());

  // Nothing to stop; a second start while one runs; a cancelled recording.
  EXPECT_EQ(stop().second->code, static_cast<int>(IMErrorCode::RecordingFailed));
  ASSERT_FALSE(start().has_value());
  EXPECT_EQ(start()->code, static_cast<int>(IMErrorCode::RecordingFailed));
  // Two seconds is long enough for a voice to be kept, as record(2) in other tests relies on, so
  // the empty directory below is due to the cancel and not to the length.
  advance(2);
  // Cancelling takes no completion, and its effects are checked at once, without waiting:
  // recording is off, the file is gone and the microphone is released.
  manager_->asyncCancelRecordingAudio();
  EXPECT_FALSE(manager_->isRecordingAudio());
  EXPECT_TRUE(outgoingFiles().isEmpty());
  EXPECT_FALSE(media::Microphone::shared().isInUse());

  // No permission, no microphone.
  media::AudioSession::shared().setRecordPermission(media::RecordPermission::Denied);
  EXPECT_EQ(start()->code, static_cast<int>(IMErrorCode::RecordingFailed));
  // Permission is given back so that the next refusal can only come from the missing microphone.
  media::AudioSession::shared().setRecordPermission(media::RecordPermission::Granted);
  media::Microphone::shared().setAvailable(false);
  EXPECT_EQ(start()->code, static_cast<int>(IMErrorCode::RecordingFailed));
  EXPECT_FALSE(manager_->isRecordingAudio());
}

TEST_F(IMDeviceManagerTest, AnInterruptedRecordingIsCancelledAndTheChatReceiversHearIt) {
  ASSERT_FALSE(start().has_value());
  advance(2);
  media::AudioSession::shared().beginInterruption();
  // The interruption reaches the delegate possibly later than the call that begins it, hence the
  // wait. The count must be exactly one.
  ASSERT_TRUE(runUntil([&] { return heard_->interruptions == 1; }));
  EXPECT_FALSE(manager_->isRecordingAudio());
  EXPECT_TRUE(outgoingFiles().isEmpty());
  // The interruption already ended the recording, so a later stop finds nothing and fails like a
  // stop without a start.
  EXPECT_EQ(stop().second->code, static_cast<int>(IMErrorCode::RecordingFailed));
}

TEST_F(IMDeviceManagerTest, PlaysAVoiceToItsEndOnTheChosenRoute) {
  const auto voice = record(2);
  ASSERT_NE(voice, nullptr);
  struct Case {
    const char* name;
    clients::IMAudioOutputDevice device;
    media::AudioRoute route;
  };
  const Case cases[] = {
      {"loudspeaker (the default)", clients::IMAudioOutputDevice::Speaker, media::AudioRoute::Speaker},
      {"held to the ear", clients::IMAudioOutputDevice::Receiver, media::AudioRoute::Earpiece},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the log so that entry 0 below belongs to this case and not to the previous route.
    output_->clear();
    manager_->switchAudioOutputDevice(c.device);
    // The outer optional tells whether the completion ran, the inner one whether it carried an
    // error. A clean finish is an outer value holding an empty inner one.
    std::optional<std::optional<fnd::Error>> finished;
    manager_->asyncPlayAudio(voice, [&](const auto& error) { finished = error; });
    EXPECT_TRUE(manager_->isPlayingAudio());
    advance(1);
    EXPECT_FALSE(finished.has_value());
    // 1 + 1.1 = 2.1 s, just past the end of the 2 s voice; at 1 s the completion must not have run
    // yet.
    advance(1.1);
    ASSERT_TRUE(runUntil([&] { return finished.has_value(); }));
    EXPECT_FALSE(finished->has_value());
    EXPECT_FALSE(manager_->isPlayingAudio());
    ASSERT_EQ(output_->played().size(), 1);
    EXPECT_EQ(output_->played()[0].route, c.route);
    EXPECT_TRUE(output_->played()[0].completed);
    EXPECT_NEAR(output_->played()[0].duration(), 2.0, 0.05);
  }
}

TEST_F(IMDeviceManagerTest, ANewPlaybackOrAStopEndsThePreviousWithoutItsCompletion) {
  const auto first = record(2);
  const auto second = record(3);
  int firstEnded = 0;
  std::optional<std::optional<fnd::Error>> secondEnded;
  manager_->asyncPlayAudio(first, [&](const auto&) { ++firstEnded; });
  advance(0.5);
  manager_->asyncPlayAudio(second, [&](const auto& error) { secondEnded = error; });
  // Passes the end of the 3 s second voice and also the moment the first would have ended, 1.5 s
  // after it was replaced. A late completion of the first would show up in firstEnded.
  advance(3.1);
  ASSERT_TRUE(runUntil([&] { return secondEnded.has_value(); }));
  EXPECT_FALSE(secondEnded->has_value());
  EXPECT_EQ(firstEnded, 0);
  ASSERT_EQ(output_->played().size(), 2);
  // A playback that is cut short stays in the output's log, marked as not completed.
  EXPECT_FALSE(output_->played()[0].completed);

  manager_->asyncPlayAudio(first, [&](const auto&) { ++firstEnded; });
  advance(0.5);
  manager_->stopPlayingAudio();
  // Only 1.5 s of the voice were left, so 3 s is ample for a completion that wrongly survived the
  // stop to arrive.
  advance(3);
  EXPECT_EQ(firstEnded, 0);
  EXPECT_FALSE(manager_->isPlayingAudio());
}

TEST_F(IMDeviceManagerTest, AVoiceThatIsMissingOrNotSoundIsRefused) {
  const QString garbage = fnd::Sandbox::temporaryPath() + QStringLiteral("/garbage.amr");
  QFile file(garbage);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Starts with the genuine AMR file header, so a check of the header alone would accept it; the
  // refusal has to come from the content behind it.
  file.write("#!AMR\n\xff\xff\xff\xff not audio at all");
  file.close();
  const auto at = [](const QString& path) {
    auto voice = std::make_shared<clients::IMVoiceMessageBody>();
    voice->setLocalPath(path);
    return voice;
  };
  // In order: no voice at all, an empty path, a file that does not exist, a directory in place of
  // a file, and the broken file written above.
  const std::shared_ptr<clients::IMVoiceMessageBody> voices[] = {nullptr, at(QString()),
                                                                 at(fnd::Sandbox::temporaryPath() + "/none.amr"),
                                                                 at(fnd::Sandbox::temporaryPath()), at(garbage)};
  for (const auto& voice : voices) {
    std::optional<std::optional<fnd::Error>> finished;
    manager_->asyncPlayAudio(voice, [&](const auto& error) { finished = error; });
    ASSERT_TRUE(runUntil([&] { return finished.has_value(); }));
    ASSERT_TRUE(finished->has_value());
    EXPECT_EQ((*finished)->code, static_cast<int>(IMErrorCode::PlaybackFailed));
    EXPECT_FALSE(manager_->isPlayingAudio());
  }
  // Checked once after the loop: none of the refused voices may have reached the output.
  EXPECT_TRUE(output_->played().isEmpty());
}

TEST_F(IMDeviceManagerTest, ProximityReachesTheReceiversOnlyWhileEnabled) {
  fnd::Device::setProximityNear(true);
  advance(0.1);
  EXPECT_TRUE(heard_->proximity.isEmpty());
  EXPECT_FALSE(manager_->isCloseToUser());

  manager_->enableProximitySensor();
  EXPECT_TRUE(fnd::Device::isProximityMonitoringEnabled());
  // The sensor was left near above, so it goes far first; both calls are then real changes, and
  // two reports are expected.
  fnd::Device::setProximityNear(false);
  fnd::Device::setProximityNear(true);
  ASSERT_TRUE(runUntil([&] { return heard_->proximity.size() == 2; }));
  EXPECT_EQ(heard_->proximity, (QList<bool>{false, true}));
  EXPECT_TRUE(manager_->isCloseToUser());

  manager_->disableProximitySensor();
  EXPECT_FALSE(fnd::Device::isProximityMonitoringEnabled());
  fnd::Device::setProximityNear(false);
  // Gives a stray report time to arrive before the count is checked to be still 2.
  advance(0.1);
  EXPECT_EQ(heard_->proximity.size(), 2);

  manager_->playVibration();
  EXPECT_EQ(fnd::SystemSound::playedSounds(), (QList<int>{fnd::SystemSound::kVibrate}));
}

}  // namespace
