#pragma once

#include "Classes/layout/KRModelCell.h"

// A feed card without media: the layout's surface on a white rounded background, never highlighted. Its model
// is the row activity's content, or the info's own model when that is not an activity.
class KRFeedFramedCell : public KRModelCell {
 public:
  using KRModelCell::KRModelCell;
  template <typename Cell>
  static std::shared_ptr<Cell> create(const QString& reuseIdentifier) {
    auto cell = std::make_shared<Cell>(ui::TableViewCellStyle::Default, reuseIdentifier);
    static_cast<KRFeedFramedCell&>(*cell).setUp();
    return cell;
  }

  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutSubviews() override;

 protected:
  // Joins the parts once the cell is shared; create() calls it.
  virtual void setUp();

 private:
  std::shared_ptr<KRModel> content_;
};
