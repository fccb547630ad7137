#pragma once

#include "Classes/community/main/OMCycleScrollView.h"
#include "Platform/UI/Controls/PageControl.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"

#include <QUrl>

#include <memory>
#include <vector>

class OMMainCoverCellDelegate {
 public:
  virtual ~OMMainCoverCellDelegate() = default;
  virtual void coverScrollViewClicked(int index) {}
};

// The groves page's banner row: the carousel, half the screen's width high, with a page control over it. Three
// picture views serve every banner.
class OMMainCoverCell final : public ui::TableViewCell {
 public:
  using Ptr = std::shared_ptr<OMMainCoverCell>;

  [[nodiscard]] static Ptr make(const QString& reuseIdentifier);
  explicit OMMainCoverCell(const QString& reuseIdentifier);

  [[nodiscard]] const OMCycleScrollView::Ptr& scrollView() const { return scrollView_; }
  [[nodiscard]] const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
  [[nodiscard]] std::shared_ptr<OMMainCoverCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<OMMainCoverCellDelegate>& delegate) { delegate_ = delegate; }
  [[nodiscard]] const std::vector<QUrl>& coverArray() const { return covers_; }

  void setCoverArray(const std::vector<QUrl>& covers);
  void setCoverArray(const std::vector<QUrl>& covers, const ui::Image::Ptr& placeholder);
  void setScrollViewAnimationDuration(double seconds) { scrollView_->setAnimationDuration(seconds); }
  void scorllBegin(bool begin);

  // The picture shown until banners come, and behind a banner whose picture is missing.
  [[nodiscard]] static ui::Image::Ptr placeholderImage();

 private:
  void setUp();
  std::vector<ui::View::Ptr> slots(int previous, int current, int next);

  OMCycleScrollView::Ptr scrollView_;
  std::shared_ptr<ui::PageControl> pageControl_;
  std::vector<std::shared_ptr<ui::ImageView>> pictures_;
  std::vector<QUrl> covers_;
  ui::Image::Ptr placeholder_;
  std::weak_ptr<OMMainCoverCellDelegate> delegate_;
};
