#pragma once

#include "Classes/layout/KRModelCell.h"
#include "Platform/UI/Drawing/Color.h"

#include <memory>

// A community row that shows one laid-out card: the card's view joins the row with the first card shown.
class OMCardCell : public KRModelCell {
 public:
  using KRModelCell::KRModelCell;

 protected:
  // `background` behind the row and the skin's highlight behind a selected one.
  void setUpBackgrounds(const ui::Color& background);
  // The card's record and layout, and a new layout pass.
  void showCard(const std::shared_ptr<KRLayoutInfo>& info);
  // The card's view and both backgrounds take this frame.
  void placeCard(const ui::Rect& frame);
  // The skin's highlight colour of selected rows.
  [[nodiscard]] static ui::Color highlight();

 private:
  bool joined_ = false;
};
