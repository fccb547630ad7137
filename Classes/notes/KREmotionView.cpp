#include "Classes/notes/KREmotionView.h"

#include "Classes/notes/helpers/KREmotionManager.h"
#include "Classes/shell/helpers/UIColor+Helper.h"
#include "Classes/shell/services/KRSkinManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kSendWidth = 60;
constexpr double kBarHeight = 35;
constexpr double kIndicatorWidth = 150;
constexpr double kIndicatorHeight = 30;
constexpr double kMenuRowHeight = 60;
const QString kCellIdentifier = QStringLiteral("CellIdentifier");

ui::Color lineColor() { return UIColor_Helper::colorWithNumber(0xCCCCCC); }

// A menu row: the thumbnail turned back upright in the turned table.
class KREmotionExpressionItemCell final : public ui::TableViewCell {
 public:
  KREmotionExpressionItemCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kCellIdentifier) {}
  std::shared_ptr<ui::ImageView> expressionThumbnail;
};

}  // namespace

void KREmotionButton::layoutSubviews() {
  ui::Button::layoutSubviews();
  const auto image = currentImage();
  if (!image || currentTitle().isEmpty()) return;
  // The picture at its own size in the inset key, the caption's line at (5, picture height - 5) as wide as the
  // picture: the sticker pictures are drawn for the key, with a clear band where the caption starts.
  const ui::Rect key = bounds();
  const ui::EdgeInsets& insets = imageEdgeInsets();
  const ui::Rect content{insets.left, insets.top, key.width() - insets.left - insets.right,
                         key.height() - insets.top - insets.bottom};
  const ui::Size picture = image->size();
  imageView()->setFrame(
      {content.midX() - picture.width / 2, content.midY() - picture.height / 2, picture.width, picture.height});
  titleLabel()->setFrame({kCaptionLeft, picture.height - kCaptionRaise, picture.width, kCaptionHeight});
}

std::shared_ptr<KREmotionButton> KREmotionInternalView::giveExistingOrCreateNew() {
  for (const auto& key : objects_) {
    if (!key->superview()) return key;
  }
  auto key = std::make_shared<KREmotionButton>();
  key->titleLabel()->setFont(ui::Font::systemFontOfSize(13));
  key->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
  key->setTitleColor(ui::Color::lightGray(), ui::ControlStateNormal);
  std::weak_ptr<ui::View> weak = sharedView();
  key->addTarget(
      [weak](ui::Control& sender) {
        const auto me = std::static_pointer_cast<KREmotionInternalView>(weak.lock());
        if (me && me->onKey) me->onKey(sender.tag());
      },
      ui::ControlEventTouchUpInside);
  objects_.push_back(key);
  return key;
}

void KREmotionInternalView::loadViewWithPage(int page) {
  const auto children = subviews();
  for (const auto& child : children) child->removeFromSuperview();
  if (type == 0) {
    layoutEmoticons(page);
  } else {
    layoutStickers(page);
  }
}

void KREmotionInternalView::layoutEmoticons(int page) {
  const auto manager = KREmotionManager::shareManager();
  const int cols = static_cast<int>(bounds().size.width / kEmoticonSide);
  constexpr int rows = 3;
  if (cols <= 0) return;
  const int start = page * (rows * cols - 1);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int i = start + r * cols + c;
      if (i >= kEmoticonCount) break;
      if (r == rows - 1 && c == cols - 1) break;
      auto key = giveExistingOrCreateNew();
      key->setFrame({kEmoticonSide * c, kEmoticonSide * r, kEmoticonSide, kEmoticonSide});
      key->setImage(manager->getFaceImageFromEmotionID(i + 1), ui::ControlStateNormal);
      key->setImageEdgeInsets({});
      key->setTitle(QString(), ui::ControlStateNormal);
      key->setBackgroundColor(std::nullopt);
      key->setTag(i + 1);
      addSubview(key);
    }
  }
  auto del = giveExistingOrCreateNew();
  del->setFrame({kEmoticonSide * (cols - 1), kEmoticonSide * (rows - 1), kEmoticonSide, kEmoticonSide});
  del->setBackgroundColor(ui::Color::clear());
  del->setImage(manager->getFaceImageFromEmotionID(kDeleteTag), ui::ControlStateNormal);
  del->setImageEdgeInsets({});
  del->setTitle(QString(), ui::ControlStateNormal);
  del->setTag(kDeleteTag);
  addSubview(del);
}

void KREmotionInternalView::layoutStickers(int page) {
  const auto manager = KREmotionManager::shareManager();
  const int cols = static_cast<int>(bounds().size.width / kStickerSide);
  constexpr int rows = 2;
  const int count = manager->getExpressionCountWithPackage(packageName);
  const int start = page * rows * cols;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int i = start + r * cols + c;
      if (i >= count) return;
      auto key = giveExistingOrCreateNew();
      key->setFrame({kStickerSide * c, 80.0 * r - 5, kStickerSide, kStickerSide});
      key->setImage(manager->getExpressionWithPackage(packageName, i), ui::ControlStateNormal);
      key->setImageEdgeInsets({0, 5, 10, 5});
      key->setTitle(manager->getExpressionDescWithPackage(packageName, i).value_or(QString()), ui::ControlStateNormal);
      key->setBackgroundColor(std::nullopt);
      key->setTag(i);
      addSubview(key);
    }
  }
}

KREmotionView::Ptr KREmotionView::initWithFrame(const ui::Rect& frame) {
  auto view = std::make_shared<KREmotionView>(frame);
  view->build();
  return view;
}

void KREmotionView::build() {
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  std::weak_ptr<ui::View> weak = sharedView();
  for (auto& page : pages_) {
    page = std::make_shared<KREmotionInternalView>();
    page->onKey = [weak](int tag) {
      if (const auto me = std::static_pointer_cast<KREmotionView>(weak.lock())) me->selected(tag);
    };
  }

  scrollView_ = KREmotionScrollView::create(bounds());
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setContentSize({3 * w, h});
  scrollView_->setPagingEnabled(true);
  scrollView_->setClipsToBounds(true);
  scrollView_->setContentOffset({w, 0});
  scrollView_->setDidScrolled([weak](int page) {
    const auto me = std::static_pointer_cast<KREmotionView>(weak.lock());
    if (me && me->pageControl_) me->pageControl_->setCurrentPage(page);
  });
  scrollView_->setFetchAllContentViewAtIndex([weak](int previous, int current, int next) {
    std::vector<ui::View::Ptr> views;
    const auto me = std::static_pointer_cast<KREmotionView>(weak.lock());
    if (!me) return views;
    me->layoutEmotionInternalView();
    const int pageNumbers[3] = {previous, current, next};
    for (std::size_t k = 0; k < 3; ++k) {
      me->pages_[k]->loadViewWithPage(pageNumbers[k]);
      views.push_back(me->pages_[k]);
    }
    return views;
  });
  addSubview(scrollView_);
  resetPages();

  pageControl_ = std::make_shared<ui::PageControl>(
      ui::Rect{(w - kIndicatorWidth) / 2, h - 70, kIndicatorWidth, kIndicatorHeight});
  pageControl_->setCurrentPage(0);
  pageControl_->setNumberOfPages(numOfPages());
  pageControl_->setBackgroundColor(ui::Color::clear());
  pageControl_->setPageIndicatorTintColor(ui::Color::lightGray());
  pageControl_->setCurrentPageIndicatorTintColor(ui::Color::darkGray());
  addSubview(pageControl_);

  sendButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  sendButton_->setTitle(QStringLiteral("发送"), ui::ControlStateNormal);
  sendButton_->titleLabel()->setFont(ui::Font::boldSystemFontOfSize(14));
  sendButton_->setTitleColor(ui::Color::darkGray(), ui::ControlStateNormal);
  sendButton_->setBackgroundColor(ui::Color::clear());
  sendButton_->layer()->setBorderWidth(0.5);
  sendButton_->layer()->setBorderColor(lineColor());
  sendButton_->setFrame({w - kSendWidth, h - kBarHeight, kSendWidth, kBarHeight});
  sendButton_->addTarget(
      [weak](ui::Control&) {
        const auto me = std::static_pointer_cast<KREmotionView>(weak.lock());
        if (const auto delegate = me ? me->delegate() : nullptr) delegate->emotionDidSend();
      },
      ui::ControlEventTouchUpInside);
  addSubview(sendButton_);

  separator_ = std::make_shared<ui::View>(ui::Rect{0, h - 34.5, w, 0.5});
  separator_->setBackgroundColor(lineColor());
  addSubview(separator_);

  menu_ = std::make_shared<ui::TableView>(ui::Rect{0, 0, kBarHeight, w - kSendWidth});
  menu_->setTransform(ui::AffineTransform::makeRotation(-std::numbers::pi / 2));
  menu_->setCenter({(w - kSendWidth) / 2, h - kBarHeight / 2});
  menu_->setBackgroundColor(ui::Color::clear());
  menu_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  menu_->setShowsHorizontalScrollIndicator(false);
  menu_->setShowsVerticalScrollIndicator(false);
  const auto self = std::static_pointer_cast<KREmotionView>(sharedView());
  menu_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
  menu_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
  addSubview(menu_);
  menu_->reloadData();
  menu_->selectRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0), false, ui::TableViewScrollPosition::None);

  setBackgroundColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")));
  setNeedsLayout();
}

void KREmotionView::setShowEmotionMenu(bool on) {
  showEmotionMenu_ = on;
  setNeedsLayout();
}

void KREmotionView::setShowSendButton(bool on) {
  showSendButton_ = on;
  setNeedsLayout();
}

QString KREmotionView::packageAt(int board) const {
  const auto packages = KREmotionManager::shareManager()->getExpressionPackage();
  return board >= 1 && board <= packages.size() ? packages.at(board - 1) : QString();
}

int KREmotionView::colCount() const {
  const double w = frame().size.width;
  return board_ == 0 ? static_cast<int>(std::floor((w - 40) / KREmotionInternalView::kEmoticonSide))
                     : static_cast<int>(std::floor((w - 20) / KREmotionInternalView::kStickerSide));
}

int KREmotionView::numOfPages() const {
  const int cols = colCount();
  if (cols <= 0) return 1;
  if (board_ == 0) {
    const int perPage = 3 * cols - 1;
    return (KREmotionInternalView::kEmoticonCount + perPage - 1) / perPage;
  }
  const int count = KREmotionManager::shareManager()->getExpressionCountWithPackage(packageAt(board_));
  // Integer division truncates towards zero, so an empty package still has its one page.
  return (count - 1) / (2 * cols) + 1;
}

double KREmotionView::emotionViewWidth() const {
  return colCount() *
         (board_ == 0 ? KREmotionInternalView::kEmoticonSide : KREmotionInternalView::kStickerSide);
}

void KREmotionView::layoutEmotionInternalView() {
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  const double pageWidth = emotionViewWidth();
  const double y0 = showEmotionMenu_ && showSendButton_ ? 10 : 20;
  for (int k = 0; k < 3; ++k) {
    pages_[std::size_t(k)]->setFrame({k * w + (w - pageWidth) / 2, y0, pageWidth, h});
  }
}

void KREmotionView::resetPages() {
  std::weak_ptr<ui::View> weak = sharedView();
  scrollView_->setTotalPagesCount([weak] {
    const auto me = std::static_pointer_cast<KREmotionView>(weak.lock());
    return me ? me->numOfPages() : 0;
  });
}

void KREmotionView::setSelectedBoardIndex(int index) {
  if (index == board_) return;
  board_ = index;
  const QString package = packageAt(index);
  for (const auto& page : pages_) {
    page->type = index >= 1 ? 2 : 0;
    page->packageName = index >= 1 ? package : QString();
  }
  const double w = frame().size.width;
  const double h = bounds().size.height;
  pageControl_->setFrame({(w - kIndicatorWidth) / 2, index >= 1 ? h - 60 : h - 70, kIndicatorWidth, kIndicatorHeight});
  scrollView_->setCurrentPageIndex(0);
  resetPages();
  pageControl_->setCurrentPage(0);
  pageControl_->setNumberOfPages(scrollView_->totalPageCount());
}

void KREmotionView::selected(int tag) {
  const auto target = delegate();
  if (!target) return;
  if (board_ >= 1) {
    target->emotionWithPackage(packageAt(board_), tag, {});
    return;
  }
  if (tag == KREmotionInternalView::kDeleteTag) {
    target->emotionWithString(QStringLiteral("del"));
    return;
  }
  const QString name = KREmotionManager::shareManager()->map_ch().value(QString::number(tag));
  target->emotionWithString(QStringLiteral("[/%1]").arg(name));
}

void KREmotionView::layoutSubviews() {
  const bool both = showEmotionMenu_ && showSendButton_;
  menu_->setHidden(!both);
  sendButton_->setHidden(!showSendButton_);
  const double w = frame().size.width;
  const double h = bounds().size.height;
  pageControl_->setFrame({(w - kIndicatorWidth) / 2, both ? h - 70 : h - 35, kIndicatorWidth, kIndicatorHeight});
  layoutEmotionInternalView();
}

int KREmotionView::numberOfRowsInSection(ui::TableView& tableView, int section) {
  (void)tableView;
  (void)section;
  return static_cast<int>(KREmotionManager::shareManager()->getExpressionPackage().size()) + 1;
}

std::optional<double> KREmotionView::heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  (void)tableView;
  (void)indexPath;
  return kMenuRowHeight;
}

ui::TableViewCell::Ptr KREmotionView::cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KREmotionExpressionItemCell>(
      tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) {
    cell = std::make_shared<KREmotionExpressionItemCell>();
    cell->expressionThumbnail = std::make_shared<ui::ImageView>(ui::Rect{3, 15, 30, 30});
    cell->expressionThumbnail->setTransform(ui::AffineTransform::makeRotation(std::numbers::pi / 2));
    cell->contentView()->addSubview(cell->expressionThumbnail);
    cell->contentView()->layer()->setBorderWidth(0.5);
    cell->contentView()->layer()->setBorderColor(lineColor());
    cell->setBackgroundColor(ui::Color::clear());
  }
  const int row = indexPath.row;
  if (row == 0) {
    cell->expressionThumbnail->setImage(ui::Image::named(QStringLiteral("expression")));
  } else {
    cell->expressionThumbnail->setImage(
        KREmotionManager::shareManager()->getExpressionThumbnailWithPackage(packageAt(row)));
  }
  return cell;
}

void KREmotionView::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  (void)tableView;
  setSelectedBoardIndex(indexPath.row);
}
