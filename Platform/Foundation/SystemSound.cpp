#include "Platform/Foundation/SystemSound.h"

#include <mutex>

namespace fnd {
namespace {

std::mutex& soundsMutex() {
  static std::mutex m;
  return m;
}

QList<int>& played() {
  static QList<int> list;
  return list;
}

}  // namespace

void SystemSound::playSystemSound(int soundId) {
  std::lock_guard lock(soundsMutex());
  played().append(soundId);
}

QList<int> SystemSound::playedSounds() {
  std::lock_guard lock(soundsMutex());
  return played();
}

void SystemSound::resetForTests() {
  std::lock_guard lock(soundsMutex());
  played().clear();
}

}  // namespace fnd
