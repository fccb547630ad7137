/*
 * Draws the picture found for an emoticon's name over the item's background; an empty or unknown
 * name leaves just the background.
 */
#include "Classes/layout/KRDrawItemEmotion.h"

#include "Classes/notes/helpers/KREmotionManager.h"
#include "Platform/UI/Drawing/DrawingContext.h"

void KRDrawItemEmotion::draw() const {
  fillBackground();
  auto* ctx = ui::DrawingContext::current();
  if (ctx == nullptr || emotionName_.isEmpty()) return;
  const auto image = KREmotionManager::shareManager()->getFaceImageFromEmotionName(emotionName_);
  if (image) ctx->drawImage(rect(), *image);
}
