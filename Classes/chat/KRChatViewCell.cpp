#include "Classes/chat/KRChatViewCell.h"

#include "Platform/UI/Font.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/StringDrawing.h"

#include <cmath>

namespace {

// The text bubble measures its text at the screen width less 160, in 15-point lines 5 points apart.
double textBubbleHeight(const QString& text) {
  const ui::Font font = ui::Font::systemFontOfSize(15);
  const double maxWidth = ui::Screen::mainScreen().bounds().size.width - 160;
  const ui::Size size = ui::StringDrawing::sizeWithFont(text, font, {maxWidth, 1e7});
  const double lineHeight = font.lineHeight();
  const double lines = lineHeight > 0 ? std::max(1.0, std::round(size.height / lineHeight)) : 1;
  const double height = size.height + (lines - 1) * 5;
  return std::max(40.0, height + 20);
}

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
          return textBubbleHeight(model.content());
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
