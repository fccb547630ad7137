#include "Classes/notes/KREmotionManager.h"

#include <gtest/gtest.h>

namespace {

TEST(KREmotionManager, EmojiListIsTheKeyboardsBlocksInOrder) {
  EXPECT_EQ(KREmotionManager::shareManager(), KREmotionManager::shareManager());
  EXPECT_EQ(KREmotionManager::allEmoticons().size(), 76);
  EXPECT_EQ(KREmotionManager::allMapSymbols().size(), 33);
  EXPECT_EQ(KREmotionManager::allPictographs().size(), 533);
  EXPECT_EQ(KREmotionManager::allTransport().size(), 37);
  const QStringList all = KREmotionManager::allEmoji();
  ASSERT_EQ(all.size(), 679);
  EXPECT_EQ(all.first(), QStringLiteral("😀"));
  EXPECT_EQ(all.last(), QStringLiteral("🚤"));
  EXPECT_FALSE(all.contains(KREmotionManager::emojiWithCode(0x1F641)));
  EXPECT_FALSE(all.contains(KREmotionManager::emojiWithCode(0x1F43F)));
  EXPECT_EQ(KREmotionManager::emojiWithCode(0x1F44D), QStringLiteral("👍"));
  EXPECT_EQ(KREmotionManager::emojiWithCode(0x1F44D).toUtf8().size(), 4);
  EXPECT_EQ(KREmotionManager::shareManager()->emojiEmotions(), all);
}

}  // namespace
