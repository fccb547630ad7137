/*
 * Works out a chat row's height from its message model alone, picking the bubble height by type,
 * and for type 1 by custom type as well.
 */
#include "Classes/chat/KRChatViewCell.h"

#include "Classes/chat/KRChatTextBubbleView.h"

#include <cmath>

namespace {

// A landscape picture is fitted to a width of 120: 200 x 100 gives 60 + 20 = 80. Square, upright
// and unknown sizes take 140.
double imageBubbleHeight(const ui::Size& size) {
  if (size.width <= 0 || size.height <= 0) return 140;
  if (size.width > size.height) return 120 * size.height / size.width + 20;
  return 140;
}

}  // namespace

double KRChatViewCell::bubbleViewHeightForMessageModel(const MessageModel& model) {
  switch (model.type()) {
    case 1:
      switch (model.customType()) {
        case 1:
          return 120;
        case 2:
          return 210;
        case 3:
          return 30;
        default:
          return KRChatTextBubbleView::heightForBubbleWithObject(model);
      }
    case 2:
    case 3:
      return imageBubbleHeight(model.size());
    case 4:
      return 115;
    case 5:
      return 40;
    default:
      return 40;
  }
}

double KRChatViewCell::heightForRowAtIndexPath(const MessageModel& model) {
  return std::floor(bubbleViewHeightForMessageModel(model)) + 20;
}
