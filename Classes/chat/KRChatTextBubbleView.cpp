#include "Classes/chat/KRChatTextBubbleView.h"

#include "Platform/UI/Views/Screen.h"

#include <algorithm>
#include <mutex>

namespace {

// Cards lay out their saved chats away from the main thread too; the one label is measured by one at a time.
std::mutex& prototypeMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

ui::Font KRChatTextBubbleView::textLabelFont() { return ui::Font::systemFontOfSize(15); }

double KRChatTextBubbleView::lineSpacing() { return 5; }

const ui::LinkLabel::Ptr& KRChatTextBubbleView::prototypeLabel() {
  static const ui::LinkLabel::Ptr label = [] {
    auto made = std::make_shared<ui::LinkLabel>(ui::Rect());
    made->setNumberOfLines(0);
    made->setFont(textLabelFont());
    made->setLineBreakMode(ui::LineBreakMode::TruncatingTail);
    made->setLineSpacing(lineSpacing());
    made->setVerticalAlignment(ui::LinkLabelVerticalAlignment::Center);
    made->setDisableEmoji(false);
    made->setCustomEmojiRegex(QStringLiteral("\\[/[a-zA-Z0-9\\x{4e00}-\\x{9fa5}]+\\]"));
    made->setCustomEmojiPlistName(QStringLiteral("expressionImage_custom.plist"));
    return made;
  }();
  return label;
}

double KRChatTextBubbleView::heightForBubbleWithObject(const MessageModel& model) {
  const double maxWidth = ui::Screen::mainScreen().bounds().size.width - 160;
  std::lock_guard lock(prototypeMutex());
  const auto& label = prototypeLabel();
  label->setText(model.content());
  return std::max(40.0, label->preferredSizeWithMaxWidth(maxWidth).height + 20);
}
