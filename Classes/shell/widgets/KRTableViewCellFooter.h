#pragma once

#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <memory>

// The grey note under a group of settings rows: up to two centred lines, growing by a line of 20 points for
// each full label width the text takes.
class KRTableViewCellFooter : public ui::View {
 public:
  // The footer with its label in place; the constructor alone leaves the label out of the view tree.
  [[nodiscard]] static std::shared_ptr<KRTableViewCellFooter> create();
  KRTableViewCellFooter();

  [[nodiscard]] const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
  void setText(const QString& text);
  // The label's text on one line in the label's font.
  [[nodiscard]] ui::Size currentTextSize() const;

 private:
  std::shared_ptr<ui::Label> textLabel_;
};
