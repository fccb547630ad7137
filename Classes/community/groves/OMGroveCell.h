#pragma once

#include "Classes/Model/community/OMRestGrove.h"
#include "Classes/layout/KRModelCell.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

// A grove row of the groves page: icon, name, the title of its latest tree, today's count and a side bar in the
// theme's colour.
class OMGroveCell final : public KRModelCell {
 public:
  static constexpr double kHeight = 65;

  explicit OMGroveCell(const QString& reuseIdentifier);
  // Made through make(): the views join the cell once it is shared.
  [[nodiscard]] static std::shared_ptr<OMGroveCell> make(const QString& reuseIdentifier);
  [[nodiscard]] static double heightForCell() { return kHeight; }

  void setModel(const std::shared_ptr<OMRestGrove>& grove);
  [[nodiscard]] const std::shared_ptr<OMRestGrove>& grove() const { return grove_; }
  void applySkin();
  void prepareForReuse() override;

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& groveIcon() const { return groveIcon_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& groveLabel() const { return groveLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& treeTitleLabel() const { return treeTitleLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& sideView() const { return sideView_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& bottomLine() const { return bottomLine_; }

 private:
  void setUp();
  std::shared_ptr<OMRestGrove> grove_;
  std::shared_ptr<ui::ImageView> groveIcon_;
  std::shared_ptr<ui::Label> groveLabel_;
  std::shared_ptr<ui::Label> treeTitleLabel_;
  std::shared_ptr<ui::Label> countLabel_;
  std::shared_ptr<ui::View> sideView_;
  std::shared_ptr<ui::ImageView> bottomLine_;
};
