#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

// The emoticon manager: built-in emoticons, sticker packages and the Unicode emoji list of the emoticon
// keyboard. One per process.
class KREmotionManager final {
 public:
  [[nodiscard]] static std::shared_ptr<KREmotionManager> shareManager();

  // Every emoji the keyboard offers, in keyboard order; filled on first call.
  [[nodiscard]] static QStringList allEmoji();
  // The text of one code point.
  [[nodiscard]] static QString emojiWithCode(char32_t code);
  // The four blocks allEmoji is made of, each a new list in code-point order.
  [[nodiscard]] static QStringList allEmoticons();
  [[nodiscard]] static QStringList allMapSymbols();
  [[nodiscard]] static QStringList allPictographs();
  [[nodiscard]] static QStringList allTransport();

  [[nodiscard]] QStringList emojiEmotions() const;

  KREmotionManager() = default;
  KREmotionManager(const KREmotionManager&) = delete;
  KREmotionManager& operator=(const KREmotionManager&) = delete;

 private:
  mutable QMutex mutex_;
  QStringList emojiEmotions_;
};
