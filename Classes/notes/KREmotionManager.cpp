#include "Classes/notes/KREmotionManager.h"

#include <QMutexLocker>

#include <initializer_list>
#include <utility>

namespace {

using Range = std::pair<char32_t, char32_t>;  // inclusive

QStringList collect(std::initializer_list<Range> ranges, std::initializer_list<char32_t> skipped = {}) {
  QStringList out;
  for (const auto& [first, last] : ranges) {
    for (char32_t code = first; code <= last; ++code) {
      bool skip = false;
      for (const char32_t s : skipped) skip = skip || s == code;
      if (!skip) out.append(KREmotionManager::emojiWithCode(code));
    }
  }
  return out;
}

}  // namespace

std::shared_ptr<KREmotionManager> KREmotionManager::shareManager() {
  static const auto instance = std::make_shared<KREmotionManager>();
  return instance;
}

QString KREmotionManager::emojiWithCode(char32_t code) { return QString::fromUcs4(&code, 1); }

QStringList KREmotionManager::allEmoticons() { return collect({{0x1F600, 0x1F640}, {0x1F645, 0x1F64F}}); }

QStringList KREmotionManager::allMapSymbols() { return collect({{0x1F6A5, 0x1F6C5}}); }

QStringList KREmotionManager::allPictographs() {
  return collect({{0x1F300, 0x1F320},
                  {0x1F330, 0x1F335},
                  {0x1F337, 0x1F37C},
                  {0x1F380, 0x1F393},
                  {0x1F3A0, 0x1F3C4},
                  {0x1F3C6, 0x1F3CA},
                  {0x1F3E0, 0x1F3F0},
                  {0x1F400, 0x1F4FC},
                  {0x1F500, 0x1F53D},
                  {0x1F540, 0x1F543},
                  {0x1F550, 0x1F567},
                  {0x1F5FB, 0x1F5FF}},
                 {0x1F43F, 0x1F441, 0x1F4F8});
}

QStringList KREmotionManager::allTransport() { return collect({{0x1F680, 0x1F6A4}}); }

QStringList KREmotionManager::allEmoji() {
  const auto manager = shareManager();
  QMutexLocker lock(&manager->mutex_);
  if (manager->emojiEmotions_.isEmpty()) {
    manager->emojiEmotions_ << allEmoticons() << allMapSymbols() << allPictographs() << allTransport();
  }
  return manager->emojiEmotions_;
}

QStringList KREmotionManager::emojiEmotions() const {
  QMutexLocker lock(&mutex_);
  return emojiEmotions_;
}
