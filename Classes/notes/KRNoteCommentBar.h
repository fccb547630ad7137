#pragma once

#include "Classes/notes/KRCommentInputBar.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/TextField.h"

// The small reply bar of the note detail: one text field with the send return key and a send button. It
// follows the keyboard by telling its delegate the height it takes.
class KRNoteCommentBar final : public KRCommentInputBar, public ui::TextFieldDelegate {
 public:
  [[nodiscard]] static std::shared_ptr<KRNoteCommentBar> create();
  KRNoteCommentBar();
  ~KRNoteCommentBar() override;

  [[nodiscard]] QString text() const override;
  void setText(const QString& text) override;
  void setPlaceholder(const QString& placeholder) override;
  void endInput() override;
  [[nodiscard]] const std::shared_ptr<ui::TextField>& textField() const { return field_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& sendButton() const { return send_; }

  bool textFieldShouldReturn(ui::TextField& textField) override;
  void layoutSubviews() override;

 private:
  void setUp();
  void send();
  void keyboardMoved(const fnd::Notification& notification, bool showing);

  std::shared_ptr<ui::TextField> field_;
  std::shared_ptr<ui::Button> send_;
  std::vector<fnd::NotificationCenter::ObserverId> observers_;
};
