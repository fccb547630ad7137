#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Input/TextView.h"
#include "Platform/UI/Views/Label.h"

#include <QString>

#include <memory>

// A multi-line text view with a placeholder label that shows while it is empty, and a caret and edit menu that
// can be turned off for a moment (while a picker takes its input, or a neighbouring control a tap).
class KRTextView : public ui::TextView {
 public:
  using Ptr = std::shared_ptr<KRTextView>;

  KRTextView();
  explicit KRTextView(const ui::Rect& frame);

  // While set, the caret is not drawn and the edit menu offers nothing. Setting it takes effect at once and
  // cancels a pending clear; clearing it takes effect half a second later on the main queue.
  [[nodiscard]] bool caretViewHidden() const { return caretViewHidden_; }
  void setCaretViewHidden(bool hidden);

  [[nodiscard]] const QString& placeholder() const { return placeholder_; }
  void setPlaceholder(const QString& placeholder);
  [[nodiscard]] const ui::Color& placeholderColor() const { return placeholderColor_; }
  // Read when the label is made; a label already made keeps its colour.
  void setPlaceholderColor(const ui::Color& color) { placeholderColor_ = color; }
  // Made on first use, with the text view's font at that moment.
  [[nodiscard]] const std::shared_ptr<ui::Label>& placeHolderLabel();

  // The platform's operation, then the placeholder follows the text. Other ways of changing the text (paste,
  // cut, Return) leave the placeholder as it is until one of these runs.
  void setText(const QString& text);
  void insertText(const QString& text) override;
  void deleteBackward() override;
  // Shows the placeholder when empty and hides it otherwise; with no placeholder it does nothing.
  void textChanged();

  void layoutSubviews() override;
  [[nodiscard]] bool canPerformAction(ui::EditAction action, const ui::EditMenu* sender) const override;

 private:
  bool caretViewHidden_ = false;
  // Bumped by every set, so a clear queued before it finds a newer number and stays away.
  unsigned caretGeneration_ = 0;
  QString placeholder_;
  ui::Color placeholderColor_ = ui::Color::lightGray();
  std::shared_ptr<ui::Label> placeHolderLabel_;
};
