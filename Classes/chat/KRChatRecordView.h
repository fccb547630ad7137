#pragma once

#include "Classes/Model/KRRestNote.h"
#include "Classes/layout/KRModelCell.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// A saved chat's preview on its note card: the first five saved messages drawn as the chat draws them, head
// images on both sides and the same bubbles, with stickers still and pictures without the full-screen viewer.
// The note owner's messages sit on the right. Drawn once, on the first frame that is not empty; each row is as
// tall as its chat row, so the rows fill what the card layout reserved.
class KRChatRecordView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRChatRecordView>;
  static constexpr std::size_t kDrawnMessages = 5;

  [[nodiscard]] static Ptr create();

  [[nodiscard]] std::shared_ptr<KRRestNote> note() const { return note_.lock(); }
  void setNote(const std::shared_ptr<KRRestNote>& note) { note_ = note; }
  // The hosting card: its row and section go into the bubbles' models so their events name the card.
  void setCell(const std::shared_ptr<KRModelCell>& cell) { cell_ = cell; }
  [[nodiscard]] bool isDrawed() const { return isDrawed_; }

  void setFrame(const ui::Rect& frame);

 private:
  KRChatRecordView() = default;
  void drawMessages();

  std::weak_ptr<KRRestNote> note_;
  std::weak_ptr<KRModelCell> cell_;
  bool isDrawed_ = false;
};
