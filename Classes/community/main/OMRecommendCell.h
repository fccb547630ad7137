#pragma once

#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/layout/KRModelCell.h"
#include "Classes/layout/KRModelContentView.h"

#include <memory>

// Draws a recommended tree's card with its thumbnail as a live picture view over the card's photo slot; a card
// without a photo hides it.
class KRRecommendContentView final : public KRModelContentView {
 public:
  using KRModelContentView::KRModelContentView;
  [[nodiscard]] const std::shared_ptr<KRMediaThumbView>& imageView();
  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutWithItem(const KRDrawItem::Ptr& item) override;

 private:
  std::shared_ptr<KRMediaThumbView> imageView_;
};

// A recommended or found tree: an 80-point card and 5 clear points below it.
class OMRecommendCell final : public KRModelCell {
 public:
  static constexpr double kHeight = 85;

  explicit OMRecommendCell(const QString& reuseIdentifier);
  // Made through make(): the views join the cell once it is shared.
  [[nodiscard]] static std::shared_ptr<OMRecommendCell> make(const QString& reuseIdentifier);
  [[nodiscard]] static double heightForCell() { return kHeight; }
  [[nodiscard]] std::shared_ptr<KRRecommendContentView> recommendContentView();
  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutSubviews() override;
  void prepareForReuse() override;

  // Greys the title runs of a card whose tree was read; the card is the list's own, so the row stays grey.
  static void greyTitleIfRead(const std::shared_ptr<KRLayoutInfo>& info);

 protected:
  std::shared_ptr<KRModelContentView> makeContentView() override;

 private:
  void setUp();
  bool joined_ = false;
};
