#pragma once

#include "Classes/DB/rows/KRDraft.h"
#include "Classes/Model/KRRestNote.h"

#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

// A row of the drafts box: the draft's text (or its media kind), the time of its last save and a kind icon.
class KRDraftCell final : public ui::TableViewCell {
 public:
  using Ptr = std::shared_ptr<KRDraftCell>;
  static inline const QString kIdentifier = QStringLiteral("DraftCell");

  [[nodiscard]] static Ptr create();
  KRDraftCell();

  void setDraft(const KRDraft& draft);
  // Nil for a row of a kind that gives no note.
  [[nodiscard]] const std::shared_ptr<KRRestNote>& note() const { return note_; }
  void setNote(std::shared_ptr<KRRestNote> note) { note_ = std::move(note); }
  [[nodiscard]] const std::shared_ptr<ui::Label>& contentLabel() const { return contentLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }

  void layoutSubviews() override;

 private:
  void build();

  std::shared_ptr<KRRestNote> note_;
  std::shared_ptr<ui::Label> contentLabel_;
  std::shared_ptr<ui::Label> timeLabel_;
  std::shared_ptr<ui::ImageView> iconImageView_;
};
