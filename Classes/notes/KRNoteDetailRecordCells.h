#pragma once

#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

class KRRestNote;

// The head of a chat record: the author's round head image and the note's time.
class KRNoteDetailRecordHeaderCell final : public ui::TableViewCell {
 public:
  [[nodiscard]] static std::shared_ptr<KRNoteDetailRecordHeaderCell> create(const QString& reuseIdentifier);
  using ui::TableViewCell::TableViewCell;
  void setNote(const std::shared_ptr<KRRestNote>& note);
  void layoutSubviews() override;
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& headView() const { return headView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }

 private:
  std::shared_ptr<ui::ImageView> headView_;
  std::shared_ptr<ui::Label> timeLabel_;
};

// The foot of a chat record: how many messages it saved.
class KRNoteDetailRecordFooterCell final : public ui::TableViewCell {
 public:
  [[nodiscard]] static std::shared_ptr<KRNoteDetailRecordFooterCell> create(const QString& reuseIdentifier);
  using ui::TableViewCell::TableViewCell;
  void setNote(const std::shared_ptr<KRRestNote>& note);
  void layoutSubviews() override;
  [[nodiscard]] const std::shared_ptr<ui::Label>& tipsLabel() const { return tipsLabel_; }

 private:
  std::shared_ptr<ui::Label> tipsLabel_;
};
