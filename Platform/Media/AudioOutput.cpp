/*
 * Holds the one output that players write to, and implements the scripted output, which stores
 * sound instead of playing it. A play is an index into played_: begin() appends an entry and
 * returns its position, and write() and end() find the entry by it, so numbers given out before
 * clear() no longer stand for their plays.
 */
#include "Platform/Media/AudioOutput.h"

#include <algorithm>

namespace media {
namespace {

std::shared_ptr<AudioOutput>& slot() {
  static std::shared_ptr<AudioOutput> output = std::make_shared<ScriptedAudioOutput>();
  return output;
}

}  // namespace

std::shared_ptr<AudioOutput> AudioOutput::current() { return slot(); }

void AudioOutput::setCurrent(std::shared_ptr<AudioOutput> output) {
  slot() = output ? std::move(output) : std::make_shared<ScriptedAudioOutput>();
}

int ScriptedAudioOutput::begin(const QString& source, int sampleRate, int channels, AudioRoute route) {
  Played entry;
  entry.source = source;
  entry.sampleRate = sampleRate;
  entry.channels = channels;
  entry.route = route;
  played_.append(std::move(entry));
  return static_cast<int>(played_.size()) - 1;
}

void ScriptedAudioOutput::write(int play, const float* samples, long long frames) {
  // An ended play takes no more sound, so its samples stay as end() found them.
  if (play < 0 || play >= played_.size() || played_[play].ended) {
    return;
  }
  auto& entry = played_[play];
  // frames counts per channel: 100 stereo frames append 200 floats.
  entry.samples.insert(entry.samples.end(), samples, samples + frames * entry.channels);
}

void ScriptedAudioOutput::end(int play, bool completed) {
  if (play >= 0 && play < played_.size() && !played_[play].ended) {
    played_[play].ended = true;
    played_[play].completed = completed;
  }
}

int ScriptedAudioOutput::playingCount() const {
  return static_cast<int>(std::count_if(played_.begin(), played_.end(), [](const Played& p) { return !p.ended; }));
}

}  // namespace media
