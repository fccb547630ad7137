#pragma once

#include "Classes/layout/KRModelCell.h"

// One comment of a note's detail, drawn from its layout across the whole screen width.
class KRCommentCell final : public KRModelCell {
 public:
  using KRModelCell::KRModelCell;
  [[nodiscard]] static std::shared_ptr<KRCommentCell> create(const QString& reuseIdentifier);

  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<KRModel> comment_;
};
