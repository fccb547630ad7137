#pragma once

// Voice recording and playback through the one voice handler: a key window, a 440 Hz tone as the
// microphone's sound, the scripted audio output that records what was played, and the handler and toasts
// put back before and after each test.
#include "Classes/media/audio/KRAudioHandler.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Media/AudioFile.h"
#include "Platform/Media/AudioOutput.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Media/Microphone.h"
#include "tests/support/UIDriver.h"

#include <QImage>
#include <QStringList>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

namespace voice_test {

struct Recorded {
  int calls = 0;
  QString path;
  qint64 seconds = -1;
  std::optional<fnd::Error> error;
};

struct Played {
  int calls = 0;
  QString url;
  bool endedEarly = false;
  std::optional<fnd::Error> error;
};

class VoiceTestCase : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    handler()->resetForTests();
    media::Microphone::shared().setSource(media::Microphone::tone(kToneHz, 0.5));
    output_ = std::make_shared<media::ScriptedAudioOutput>();
    media::AudioOutput::setCurrent(output_);
    KRToast::clearHistory();
  }

  void TearDown() override {
    handler()->resetForTests();
    media::AudioOutput::setCurrent(nullptr);
    KRToast::clearHistory();
    UITestCase::TearDown();
  }

  static std::shared_ptr<KRAudioHandler> handler() { return KRAudioHandler::sharedInstance(); }
  static QString tmp(const QString& name) { return fnd::Sandbox::temporaryPath() + QLatin1Char('/') + name; }

  // A mono tone written as AAC in .m4a (at 8 kHz, which the encoder keeps), `seconds` long.
  static QString writeClip(const QString& name, double seconds, double frequency = kToneHz) {
    media::AudioPcm pcm{8000, 1, {}};
    const auto frames = static_cast<long long>(std::llround(seconds * pcm.sampleRate));
    for (long long i = 0; i < frames; ++i) {
      pcm.samples.push_back(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / pcm.sampleRate)));
    }
    EXPECT_TRUE(media::AudioFile::write(tmp(name), pcm, {}));
    return tmp(name);
  }

  // Records `seconds` of the microphone through the handler and waits for the converted result.
  std::shared_ptr<Recorded> recordThroughHandler(double seconds) {
    auto out = std::make_shared<Recorded>();
    handler()->startRecordingWithComplete([out](const QString& path, qint64 s, const std::optional<fnd::Error>& e) {
      ++out->calls;
      out->path = path;
      out->seconds = s;
      out->error = e;
    });
    drainMainQueue();  // the permission answer starts the recorder
    advance(seconds);
    handler()->stopRecording();
    EXPECT_TRUE(runUntil([&] { return out->calls > 0; }, 20));
    return out;
  }

  static QStringList toastTexts() {
    QStringList texts;
    for (const auto& shown : KRToast::history()) {
      texts.append(shown.text);
    }
    return texts;
  }

  // A screenshot pixel at a point of the window (the screen's scale is 2).
  static QColor at(const QImage& shot, const ui::Point& p) {
    return shot.pixelColor(static_cast<int>(std::floor(p.x * 2)), static_cast<int>(std::floor(p.y * 2)));
  }
  static bool near(const QColor& got, const ui::Color& want, int tolerance = 6) {
    const QColor w = want.toQColor();
    return std::abs(got.red() - w.red()) <= tolerance && std::abs(got.green() - w.green()) <= tolerance &&
           std::abs(got.blue() - w.blue()) <= tolerance;
  }

  static constexpr double kToneHz = 440;
  std::shared_ptr<media::ScriptedAudioOutput> output_;
};

}  // namespace voice_test
