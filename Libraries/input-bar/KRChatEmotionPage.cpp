/*
 * Lays out a fixed grid of emoticon buttons once, at creation, and passes each tap to the input
 * bar as a string. Names and pictures come from two maps of the emotion manager that share their
 * ids. The buttons hold the bar weakly, so a tap after it is gone does nothing.
 */
#include "Libraries/input-bar/KRChatEmotionPage.h"

#include "Classes/notes/helpers/KREmotionManager.h"
#include "Libraries/input-bar/UIInputToolbar.h"
#include "Platform/UI/Views/Screen.h"

#include <algorithm>

KRChatEmotionPage::Ptr KRChatEmotionPage::create(UIInputToolbar& bar) {
  Ptr page(new KRChatEmotionPage());
  page->setFrame({0, 0, ui::Screen::mainScreen().bounds().width(), kHeight});
  page->build(bar);
  return page;
}

void KRChatEmotionPage::build(UIInputToolbar& bar) {
  const auto manager = KREmotionManager::shareManager();
  // The keyboard's tokens carry the emoticon's Chinese name; its picture comes by the same id.
  const auto names = manager->map_ch();
  const auto pictures = manager->map();
  QStringList sorted = names.keys();
  // Ids are numbers kept as strings; compared as text, "10" would come before "9".
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  // One cell is kept for the delete key: 7 * 3 - 1 leaves 20 emoticons, and further ids are not
  // shown.
  const int room = kColumns * kRows - 1;
  std::weak_ptr<UIInputToolbar> weak = std::static_pointer_cast<UIInputToolbar>(bar.sharedView());
  const double cell = bounds().width() / kColumns;
  const double rowHeight = (kHeight - 40) / kRows;
  for (int i = 0; i < room && i < sorted.size(); ++i) {
    const QString token = QStringLiteral("[/") + names.value(sorted[i]) + u']';
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    // Index 9 falls in column 2 of row 1, counting from zero. Three rows share 176 points, about
    // 58.7 each, and end at y 184.
    button->setFrame({(i % kColumns) * cell, 8 + (i / kColumns) * rowHeight, cell, rowHeight});
    button->setImage(manager->getFaceImageFromEmotionName(pictures.value(sorted[i])), ui::ControlStateNormal);
    button->addTarget(
        [weak, token](ui::Control&) {
          if (auto b = weak.lock()) b->emotionWithString(token);
        },
        ui::ControlEventTouchUpInside);
    addSubview(button);
    // Buttons and tokens are appended together, so an index means the same emoticon in both lists.
    buttons_.push_back(button);
    tokens_ << token;
  }
  deleteButton_ = ui::Button::buttonWithType(ui::ButtonType::System);
  // Index 20 is the last cell, column 6 of row 2; the key stays there even when there are fewer
  // emoticons.
  deleteButton_->setFrame({(room % kColumns) * cell, 8 + (room / kColumns) * rowHeight, cell, rowHeight});
  deleteButton_->setTitle(QStringLiteral("⌫"), ui::ControlStateNormal);
  deleteButton_->addTarget(
      [weak](ui::Control&) {
        if (auto b = weak.lock()) b->emotionWithString(QStringLiteral("del"));
      },
      ui::ControlEventTouchUpInside);
  addSubview(deleteButton_);
  // The bar is asked only here; if it declines, sendButton_ stays null.
  if (bar.showsEmotionSendButton()) {
    sendButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
    sendButton_->setFrame({bounds().width() - 70, kHeight - 36, 60, 30});
    sendButton_->setTitle(QStringLiteral("发送"), ui::ControlStateNormal);
    sendButton_->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
    sendButton_->setBackgroundColor(ui::Color::fromHex(0x5DD2FF));
    sendButton_->layer()->setCornerRadius(4);
    sendButton_->addTarget(
        [weak](ui::Control&) {
          if (auto b = weak.lock()) b->emotionDidSend();
        },
        ui::ControlEventTouchUpInside);
    addSubview(sendButton_);
  }
}
