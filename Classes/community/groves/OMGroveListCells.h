#pragma once

#include "Classes/Model/community/OMRestGrove.h"
#include "Classes/community/OMCardCell.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Lists/TableViewHeaderFooterView.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

// The grove's own row at the top of both of its lists: icon, name, description and the rank button.
class OMGroveProfileCell final : public KRModelCell {
 public:
  static constexpr double kHeight = 70;

  explicit OMGroveProfileCell(const QString& reuseIdentifier);
  // Made through make(): the views join the cell once it is shared.
  [[nodiscard]] static std::shared_ptr<OMGroveProfileCell> make(const QString& reuseIdentifier);
  [[nodiscard]] static double height() { return kHeight; }

  void setGrove(const std::shared_ptr<OMRestGrove>& grove);
  [[nodiscard]] const std::shared_ptr<OMRestGrove>& grove() const { return grove_; }
  // The rank button: the grove's rank list for a known community user, else the request to complete the profile.
  void rankBtnClicked();
  void drawRect(const ui::Rect& rect) override;

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& icon() const { return icon_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& subTitleLabel() const { return subTitleLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& rankButton() const { return rankButton_; }

 private:
  void setUp();
  std::shared_ptr<OMRestGrove> grove_;
  std::shared_ptr<ui::ImageView> icon_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> subTitleLabel_;
  std::shared_ptr<ui::Button> rankButton_;
};

// A pinned tree of the new list: one line of title after the pin.
class OMGroveBellCell final : public KRModelCell {
 public:
  static constexpr double kHeight = 30;
  explicit OMGroveBellCell(const QString& reuseIdentifier);
  // Made through make(): the views join the cell once it is shared.
  [[nodiscard]] static std::shared_ptr<OMGroveBellCell> make(const QString& reuseIdentifier);
  [[nodiscard]] static double heightForCell() { return kHeight; }
  void drawRect(const ui::Rect& rect) override;

 private:
  void setUp();
};

// A tree of a grove list: its card on white, 5 points below the row before.
class OMGroveTreeCell final : public OMCardCell {
 public:
  static constexpr double kHeight = 61;
  explicit OMGroveTreeCell(const QString& reuseIdentifier);
  // Made through make(): the views join the cell once it is shared.
  [[nodiscard]] static std::shared_ptr<OMGroveTreeCell> make(const QString& reuseIdentifier);
  [[nodiscard]] static double heightForCell() { return kHeight; }
  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutSubviews() override;
  void prepareForReuse() override;

 private:
  void setUp();
};

// A section header with a label on a tag picture; kept for lists that group trees.
class OMGroveHeaderCellView final : public ui::TableViewHeaderFooterView {
 public:
  static constexpr double kHeight = 25;
  explicit OMGroveHeaderCellView(const QString& reuseIdentifier);
  // Made through make(): the views join the cell once it is shared.
  [[nodiscard]] static std::shared_ptr<OMGroveHeaderCellView> make(const QString& reuseIdentifier);
  [[nodiscard]] static double heightForCell() { return kHeight; }
  void setText(const QString& text);
  [[nodiscard]] const std::shared_ptr<ui::Label>& label() const { return label_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& labelBGView() const { return labelBGView_; }

 private:
  void setUp();
  std::shared_ptr<ui::Label> label_;
  std::shared_ptr<ui::ImageView> labelBGView_;
};
