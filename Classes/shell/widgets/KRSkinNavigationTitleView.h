#pragma once

#include "Platform/UI/Controls/SegmentedControl.h"
#include "Platform/UI/Views/ActivityIndicatorView.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <QStringList>

#include <memory>

// The navigation title of a screen: the title picture (type 1), a title over a subtitle (2), the same with a
// downward arrow beside the title (3) or a segmented control (4). Parts are made on first use; a busy
// indicator sits left of the title or the picture.
class KRSkinNavigationTitleView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRSkinNavigationTitleView>;

  static constexpr double kHeight = 44;
  static constexpr double kSideMargins = 160;
  static constexpr double kMaxTitleWidth = 240;
  static constexpr double kSubTitleOffset = 18;
  static constexpr double kRaiseForSubTitle = 6;

  KRSkinNavigationTitleView();
  [[nodiscard]] static Ptr create();
  [[nodiscard]] static Ptr createWithType(int type);
  [[nodiscard]] static Ptr createWithType(int type, const QStringList& items);

  [[nodiscard]] int type() const { return type_; }
  void setType(int type);

  [[nodiscard]] QString title() const;
  void setTitle(const QString& title);
  [[nodiscard]] QString subTitle() const;
  void setSubTitle(const QString& subTitle);
  // Callable from any thread; the indicator changes on the main queue.
  void setIsBusying(bool busy);

  [[nodiscard]] const QStringList& segmentControlItems() const { return items_; }
  void setSegmentControlItems(const QStringList& items) { items_ = items; }

  [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel();
  [[nodiscard]] const std::shared_ptr<ui::Label>& subTitleLabel();
  [[nodiscard]] const std::shared_ptr<ui::Label>& accessoryView();
  [[nodiscard]] const std::shared_ptr<ui::ActivityIndicatorView>& indicatorView();
  [[nodiscard]] const std::shared_ptr<ui::SegmentedControl>& segmentControl();
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& imageView();

  void layoutSubviews() override;

 private:
  [[nodiscard]] std::shared_ptr<ui::Label> makeLabel(const QString& fontKey);

  int type_ = 0;
  QStringList items_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> subTitleLabel_;
  std::shared_ptr<ui::Label> accessory_;
  std::shared_ptr<ui::ActivityIndicatorView> indicator_;
  std::shared_ptr<ui::SegmentedControl> segment_;
  std::shared_ptr<ui::ImageView> imageView_;
};
