#pragma once

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/View.h"

#include <QStringList>

#include <memory>
#include <vector>

class UIInputToolbar;

// The input bar's own emoticon page, used until the emoticon keyboard installs its factory: the chat's
// emoticons in a grid of seven columns, a delete key and, when the bar asks for it, a send button. Taps go to
// the bar as the keyboard's would.
class KRChatEmotionPage : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRChatEmotionPage>;
  static constexpr int kColumns = 7;
  static constexpr int kRows = 3;
  static constexpr double kHeight = 216;

  [[nodiscard]] static Ptr create(UIInputToolbar& bar);

  [[nodiscard]] const std::vector<std::shared_ptr<ui::Button>>& emoticonButtons() const { return buttons_; }
  [[nodiscard]] const QStringList& tokens() const { return tokens_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& deleteButton() const { return deleteButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }

 private:
  KRChatEmotionPage() = default;
  void build(UIInputToolbar& bar);

  QStringList tokens_;
  std::vector<std::shared_ptr<ui::Button>> buttons_;
  std::shared_ptr<ui::Button> deleteButton_;
  std::shared_ptr<ui::Button> sendButton_;
};
