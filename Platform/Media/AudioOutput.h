#pragma once

#include "Platform/Media/AudioSession.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace media {

// Where players send their sound. The default output is scripted: it plays nothing and keeps what it was
// given, so tests hear what was played, where and how much. (Playing through the machine's sound device would
// be another output; this build has none, since Qt Multimedia is not part of it.) Main thread only.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // A play's number, for its writes and its end: plays may overlap.
  virtual int begin(const QString& source, int sampleRate, int channels, AudioRoute route) = 0;
  // Interleaved samples, in playing order.
  virtual void write(int play, const float* samples, long long frames) = 0;
  virtual void end(int play, bool completed) = 0;

  [[nodiscard]] static std::shared_ptr<AudioOutput> current();
  // nullptr puts the scripted output back.
  static void setCurrent(std::shared_ptr<AudioOutput> output);
};

class ScriptedAudioOutput final : public AudioOutput {
 public:
  struct Played {
    QString source;
    int sampleRate = 0;
    int channels = 0;
    AudioRoute route = AudioRoute::Speaker;
    std::vector<float> samples;
    bool completed = false;  // played to its end
    bool ended = false;

    [[nodiscard]] double duration() const {
      return sampleRate > 0 && channels > 0 ? static_cast<double>(samples.size()) / channels / sampleRate : 0.0;
    }
  };

  int begin(const QString& source, int sampleRate, int channels, AudioRoute route) override;
  void write(int play, const float* samples, long long frames) override;
  void end(int play, bool completed) override;

  [[nodiscard]] const QList<Played>& played() const { return played_; }
  // How many plays have begun and not ended.
  [[nodiscard]] int playingCount() const;
  void clear() { played_.clear(); }

 private:
  QList<Played> played_;
};

}  // namespace media
