#pragma once

#include "Classes/layout/KRModelContentView.h"
#include "Libraries/KRPhotoBrowser/KRBrowserPhoto.h"

#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// A page's caption in the photo browser: the item's laid-out card over a dark gradient, scrollable when long.
class KRBrowserCaptionView final : public ui::View, public ui::ScrollViewDelegate {
 public:
  static inline const QString kHideControlNotification = QStringLiteral("com.norvale.korrin.browser.hidecontrol");
  static constexpr double kHeight = 80;

  [[nodiscard]] static std::shared_ptr<KRBrowserCaptionView> create(const KRBrowserPhoto::Ptr& photo);
  explicit KRBrowserCaptionView(KRBrowserPhoto::Ptr photo);

  [[nodiscard]] const KRBrowserPhoto::Ptr& photo() const { return photo_; }
  [[nodiscard]] const std::shared_ptr<ui::ScrollView>& scrollView() const { return scroll_; }
  [[nodiscard]] const std::shared_ptr<KRModelContentView>& contentView() const { return content_; }

  [[nodiscard]] ui::Size sizeThatFits(const ui::Size& size) const override { return {size.width, kHeight}; }
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

 private:
  void build();

  KRBrowserPhoto::Ptr photo_;
  std::shared_ptr<ui::ScrollView> scroll_;
  std::shared_ptr<KRModelContentView> content_;
};
