#include "Classes/community/main/OMMainCoverCell.h"

#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Views/Screen.h"

namespace {

double coverHeight() { return ui::Screen::mainScreen().bounds().size.width / 2; }

}  // namespace

OMMainCoverCell::Ptr OMMainCoverCell::make(const QString& reuseIdentifier) {
  auto cell = std::make_shared<OMMainCoverCell>(reuseIdentifier);
  cell->setUp();
  return cell;
}

OMMainCoverCell::OMMainCoverCell(const QString& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

ui::Image::Ptr OMMainCoverCell::placeholderImage() {
  if (auto image = ui::Image::named(QStringLiteral("community_banner"))) return image;
  const auto theme = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSkinOmelaMainColor"));
  return ui::Image::imageWithColor(theme.value_or(ui::Color::fromHex(0x8fc31f)), {2, 1});
}

void OMMainCoverCell::setUp() {
  const double width = ui::Screen::mainScreen().bounds().size.width;
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  setBackgroundColor(ui::Color::clear());
  scrollView_ = OMCycleScrollView::make({0, 0, width, coverHeight()});
  contentView()->addSubview(scrollView_);
  pageControl_ = std::make_shared<ui::PageControl>(ui::Rect{0, coverHeight() - 20, width, 20});
  pageControl_->setUserInteractionEnabled(false);
  contentView()->addSubview(pageControl_);
  for (int k = 0; k < 3; ++k) {
    auto picture = std::make_shared<ui::ImageView>(ui::Rect{0, 0, width, coverHeight()});
    picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    // The slots take a new picture at every turn; a fade would blank the one that just slid in.
    UIImageView_Progress::setSwitchOffAnimation(picture, true);
    pictures_.push_back(std::move(picture));
  }
  std::weak_ptr<OMMainCoverCell> weak = std::static_pointer_cast<OMMainCoverCell>(sharedView());
  scrollView_->setFetchAllContentViewAtIndex(
      [weak](int previous, int current, int next) -> std::vector<ui::View::Ptr> {
        const auto self = weak.lock();
        return self ? self->slots(previous, current, next) : std::vector<ui::View::Ptr>{};
      });
  scrollView_->setTapActionBlock([weak](int index) {
    const auto self = weak.lock();
    if (!self) return;
    if (const auto delegate = self->delegate()) delegate->coverScrollViewClicked(index);
  });
  scrollView_->setPageChanged([weak](int index) {
    if (const auto self = weak.lock()) self->pageControl_->setCurrentPage(index);
  });
  // Until banners come, the placeholder is the only page.
  setCoverArray({});
}

std::vector<ui::View::Ptr> OMMainCoverCell::slots(int previous, int current, int next) {
  const int pages[3] = {previous, current, next};
  std::vector<ui::View::Ptr> views;
  for (int k = 0; k < 3; ++k) {
    const auto& picture = pictures_[std::size_t(k)];
    const int page = pages[k];
    const QUrl url = page >= 0 && std::size_t(page) < covers_.size() ? covers_[std::size_t(page)] : QUrl();
    const auto placeholder = placeholder_ ? placeholder_ : placeholderImage();
    if (url.isEmpty()) {
      picture->setImage(placeholder);
    } else {
      KRMediaThumbView::loadImage(picture, url, placeholder, nullptr);
    }
    views.push_back(picture);
  }
  return views;
}

void OMMainCoverCell::setCoverArray(const std::vector<QUrl>& covers) { setCoverArray(covers, nullptr); }

void OMMainCoverCell::setCoverArray(const std::vector<QUrl>& covers, const ui::Image::Ptr& placeholder) {
  covers_ = covers;
  placeholder_ = placeholder;
  const int pages = std::max<int>(1, int(covers_.size()));
  pageControl_->setNumberOfPages(pages);
  pageControl_->setCurrentPage(0);
  scrollView_->setTotalPagesCount([pages] { return pages; });
}

void OMMainCoverCell::scorllBegin(bool begin) {
  if (begin) {
    scrollView_->resume();
  } else {
    scrollView_->pause();
  }
}
