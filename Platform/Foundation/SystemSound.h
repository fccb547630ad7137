#pragma once

#include <QList>

namespace fnd {

// System sounds and vibration. Nothing plays here; each request is recorded by its sound id.
class SystemSound final {
 public:
  static constexpr int kVibrate = 4095;

  static void playSystemSound(int soundId);
  static void vibrate() { playSystemSound(kVibrate); }
  [[nodiscard]] static QList<int> playedSounds();
  static void resetForTests();
};

}  // namespace fnd
