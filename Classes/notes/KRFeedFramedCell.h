#pragma once

#include "Classes/layout/KRModelCell.h"

// A feed card without avatar or media: the layout's surface on a white rounded background, never highlighted.
// Its model is the row activity's content.
class KRFeedFramedCell : public KRModelCell {
 public:
  using KRModelCell::KRModelCell;
  template <typename Cell>
  static std::shared_ptr<Cell> create(const QString& reuseIdentifier) {
    auto cell = std::make_shared<Cell>(ui::TableViewCellStyle::Default, reuseIdentifier);
    cell->setUp();
    return cell;
  }

  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutSubviews() override;

 protected:
  void setUp();

 private:
  std::shared_ptr<KRModel> content_;
};

// The feed's rows of anniversaries and date plans until their own cards land.
class KRFeedCardCell final : public KRFeedFramedCell {
 public:
  using KRFeedFramedCell::KRFeedFramedCell;
};
