#include "Classes/memories/KRAlbumViewController.h"

#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"
#include "Libraries/KRFullImageViewer/UIImageView+KRFullImageViewer.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Lists/CollectionViewCell.h"
#include "Platform/UI/Lists/CollectionViewLayoutAttributes.h"
#include "Platform/UI/Views/Screen.h"

#include <algorithm>

namespace {

class KRAlbumViewCell final : public ui::CollectionViewCell {
 public:
  static ui::CollectionViewCell::Ptr create() {
    auto cell = std::make_shared<KRAlbumViewCell>();
    cell->imageView_ = std::make_shared<ui::ImageView>();
    cell->imageView_->setBackgroundColor(ui::Color::fromHex(0xCCCCCC));
    cell->imageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    cell->imageView_->setClipsToBounds(true);
    cell->addSubview(cell->imageView_);
    return cell;
  }
  // The thumbnail without a fade; a tap opens the viewer over the album at the photo's index.
  void setModel(const std::shared_ptr<KRRestImage>& image, const std::shared_ptr<KRAlbumViewController>& album,
                int index) {
    imageView_->setFrame(bounds());
    imageView_->setImage(nullptr);
    UIImageView_Progress::setSwitchOffAnimation(imageView_, true);
    if (image) UIImageView_Progress::setImageWithURL(imageView_, KRAlbumViewController::thumbnailURL(*image), nullptr);
    UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(
        imageView_, std::weak_ptr<KRFullImageViewerDatasource>(album), std::weak_ptr<KRFullImageViewerDelegate>(album),
        index);
  }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }

 private:
  std::shared_ptr<ui::ImageView> imageView_;
};

class KRAlbumHeaderView final : public ui::CollectionReusableView {
 public:
  // A header whose middle is above this line of the screen's view has reached the top and is pinned there.
  static constexpr double kPinnedLine = 95;

  static ui::CollectionReusableView::Ptr create(double side, std::weak_ptr<ui::View> screen) {
    auto h = std::make_shared<KRAlbumHeaderView>();
    h->screen_ = std::move(screen);
    h->setUserInteractionEnabled(false);
    h->dayLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 20, 30, 26));
    h->dayLabel_->setFont(ui::Font::systemFontOfSize(22));
    h->label_ = std::make_shared<ui::Label>(ui::Rect(45, 30, 14, 14));
    h->label_->setFont(ui::Font::systemFontOfSize(11));
    h->label_->setText(QStringLiteral("日"));
    h->sep_ = std::make_shared<ui::View>(ui::Rect(15, 48, 44, 1));
    h->sep_->setBackgroundColor(ui::Color::black());
    h->dateLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 50, 44, 13));
    h->dateLabel_->setFont(ui::Font::systemFontOfSize(11));
    h->dateLabel_->setTextAlignment(ui::TextAlignment::Center);
    h->dot_ = std::make_shared<ui::ImageView>(ui::Rect(side - 15 - 4, 44.5, 8, 8));
    h->dot_->setImage(KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("album_icon_day_normal")));
    for (const ui::View::Ptr& v : {ui::View::Ptr(h->dayLabel_), ui::View::Ptr(h->label_), h->sep_,
                                   ui::View::Ptr(h->dateLabel_), ui::View::Ptr(h->dot_)}) {
      h->addSubview(v);
    }
    return h;
  }
  void setDate(const fnd::Date& date) {
    dayLabel_->setText(QStringLiteral("%1").arg(NSDate_Extension::getDay(date), 2, 10, QLatin1Char('0')));
    dateLabel_->setText(QStringLiteral("%1.%2").arg(NSDate_Extension::getYear(date)).arg(
        NSDate_Extension::getMonth(date), 2, 10, QLatin1Char('0')));
  }

  // Every move of the header (a scroll, a pin, a reload) says whether it is the one pinned at the top.
  void applyLayoutAttributes(const ui::CollectionViewLayoutAttributes& attributes) override {
    ui::CollectionReusableView::applyLayoutAttributes(attributes);
    const auto parent = superview();
    const auto screen = screen_.lock();
    if (!parent || !screen) return;
    showPinned(parent->convertPointToView(center(), screen.get()).y < kPinnedLine);
  }

  // The image keeps its state until the next move, which follows at once.
  void prepareForReuse() override {
    ui::CollectionReusableView::prepareForReuse();
    for (const auto& l : {dayLabel_, label_, dateLabel_}) l->setTextColor(ui::Color::black());
    sep_->setBackgroundColor(ui::Color::black());
  }

 private:
  void showPinned(bool pinned) {
    const auto skin = KRSkinManager::shareInstance();
    const ui::Color colour =
        pinned ? skin->colorWithKey(QStringLiteral("kGenderColor")).value_or(ui::Color::black()) : ui::Color::black();
    for (const auto& l : {dayLabel_, label_, dateLabel_}) l->setTextColor(colour);
    sep_->setBackgroundColor(colour);
    dot_->setImage(pinned ? skin->loadGenderImageWithName(QStringLiteral("album_icon_day_down"))
                          : skin->loadImageWithName(QStringLiteral("album_icon_day_normal")));
  }

  std::weak_ptr<ui::View> screen_;
  std::shared_ptr<ui::Label> dayLabel_, label_, dateLabel_;
  std::shared_ptr<ui::View> sep_;
  std::shared_ptr<ui::ImageView> dot_;
};

std::shared_ptr<ui::CollectionViewFlowLayout> makeLayout(double s) {
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->setItemSize({s, s});
  layout->setSectionInset({-40, s - 4, 1, 12});
  layout->setMinimumInteritemSpacing(1);
  layout->setMinimumLineSpacing(4);
  layout->setHeaderReferenceSize({ui::Screen::mainScreen().bounds().width(), 60});
  layout->setSectionHeadersPinToVisibleBounds(true);
  return layout;
}

double screenSide() {
  const auto b = ui::Screen::mainScreen().bounds();
  return KRAlbumViewController::itemSide(b.width(), std::max(b.width(), b.height()));
}

}  // namespace

double KRAlbumViewController::itemSide(double screenWidth, double longerSide) {
  // Only the largest phones take a fifth column; a tablet keeps the phone's four.
  const bool largest = fnd::Device::userInterfaceIdiom() == fnd::UserInterfaceIdiom::Phone &&
                       (fnd::Device::modelIdentifier() == QLatin1String("iPhone7,1") || longerSide == 736);
  return screenWidth / (largest ? 5 : 4) - 4;
}

KRAlbumViewController::KRAlbumViewController() : KRCollectionViewController(makeLayout(screenSide())), side_(screenSide()) {}

KRAlbumViewController::~KRAlbumViewController() {
  if (observer_ != 0) fnd::NotificationCenter::defaultCenter().removeObserver(observer_);
}

int KRAlbumViewController::indexOfIndexPath(const KRMemoryQueries::Album& album, const ui::IndexPath& indexPath) {
  int index = 0;
  for (int s = 0; s < indexPath.section && s < static_cast<int>(album.groups.size()); ++s) {
    index += static_cast<int>(album.groups[std::size_t(s)].images.size());
  }
  return index + indexPath.row;
}

std::shared_ptr<KRRestImage> KRAlbumViewController::imageAtIndex(const KRMemoryQueries::Album& album, int index) {
  if (index < 0) return nullptr;
  for (const auto& g : album.groups) {
    if (index < static_cast<int>(g.images.size())) return g.images[std::size_t(index)];
    index -= static_cast<int>(g.images.size());
  }
  return nullptr;
}

void KRAlbumViewController::viewDidLoad() {
  KRCollectionViewController::viewDidLoad();
  setTitle(QStringLiteral("相册"));
  const auto me = std::static_pointer_cast<KRAlbumViewController>(sharedController());
  std::weak_ptr<KRAlbumViewController> weak = me;
  observer_ = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRRefreshAlbumNotification,
      [weak](const fnd::Notification&) {
        if (auto s = weak.lock()) s->fetchNewData();
      },
      {}, fnd::DispatchQueue::mainQueue());
  navigationItem()->setRightBarButtonItem(
      KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("上传照片"), weak, [] {
        KRDrawerManager::shareManager()->openCreationUIWithType(2, {});
      }));
  const auto& grid = collectionView();
  grid->setBackgroundColor(ui::Color::clear());
  grid->setShowsVerticalScrollIndicator(false);
  grid->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(me));
  grid->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(me));
  grid->registerClass([] { return KRAlbumViewCell::create(); }, kCellIdentifier);
  const double side = side_;
  const std::weak_ptr<ui::View> screen = view();
  grid->registerClassForSupplementaryViewOfKind([side, screen] { return KRAlbumHeaderView::create(side, screen); },
                                                ui::CollectionElementKindSectionHeader, kHeaderIdentifier);
  vLine_ = std::make_shared<ui::View>(ui::Rect(side_ - 15, 0, 0.5, ui::Screen::mainScreen().bounds().height()));
  vLine_->setBackgroundColor(ui::Color::lightGray());
  view()->insertSubview(vLine_, 0);
  blankImageView_ = std::make_shared<ui::ImageView>(
      KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("album_icon_blank")));
  blankImageView_->sizeToFit();
  const auto b = view()->bounds();
  blankImageView_->setCenter({b.width() / 2, b.height() / 2});
  blankLabel_ = std::make_shared<ui::Label>();
  blankLabel_->setTextColor(ui::Color::lightGray());
  blankLabel_->setFont(ui::Font::systemFontOfSize(15));
  blankLabel_->setText(QStringLiteral("还没有照片,上传几张吧"));
  blankLabel_->sizeToFit();
  blankLabel_->setCenter({b.width() / 2, b.height() / 2 + blankImageView_->bounds().height() / 2 + 20});
  view()->addSubview(blankImageView_);
  view()->addSubview(blankLabel_);
  fetchNewData();
}

// The timeline lies under the grid, so the grid is not the view's first subview: it still keeps clear of the bars.
ui::View::Ptr KRAlbumViewController::overlayInsetsView() { return collectionView(); }

void KRAlbumViewController::fetchNewData() {
  std::weak_ptr<KRAlbumViewController> weak = std::static_pointer_cast<KRAlbumViewController>(sharedController());
  // Loads run side by side on a concurrent queue and may answer out of order: only the newest is shown.
  const quint64 load = ++loads_;
  fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::Background)->async([weak, load] {
    auto album = KRMemoryQueries::album();
    fnd::DispatchQueue::mainQueue()->async([weak, load, album = std::move(album)]() mutable {
      auto s = weak.lock();
      if (!s || load != s->loads_) return;
      s->album_ = std::move(album);
      s->collectionView()->reloadData();
    });
  });
}

int KRAlbumViewController::numberOfSectionsInCollectionView(ui::CollectionView&) {
  const bool empty = album_.groups.empty();
  if (blankImageView_) blankImageView_->setHidden(!empty);
  if (blankLabel_) blankLabel_->setHidden(!empty);
  if (vLine_) vLine_->setHidden(empty);
  return static_cast<int>(album_.groups.size());
}

int KRAlbumViewController::numberOfItemsInSection(ui::CollectionView&, int section) {
  return section < static_cast<int>(album_.groups.size()) ? static_cast<int>(album_.groups[std::size_t(section)].images.size())
                                                          : 0;
}

ui::CollectionViewCell::Ptr KRAlbumViewController::cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                         const ui::IndexPath& indexPath) {
  auto cell = collectionView.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath);
  if (auto photo = std::dynamic_pointer_cast<KRAlbumViewCell>(cell)) {
    const int index = indexOfIndexPath(album_, indexPath);
    photo->setModel(imageAtIndex(album_, index), std::static_pointer_cast<KRAlbumViewController>(sharedController()),
                    index);
  }
  return cell;
}

ui::CollectionReusableView::Ptr KRAlbumViewController::viewForSupplementaryElementOfKind(ui::CollectionView& collectionView,
                                                                                         const QString& kind,
                                                                                         const ui::IndexPath& indexPath) {
  if (kind != ui::CollectionElementKindSectionHeader) return nullptr;
  auto view = collectionView.dequeueReusableSupplementaryViewOfKind(kind, kHeaderIdentifier, indexPath);
  if (auto header = std::dynamic_pointer_cast<KRAlbumHeaderView>(view);
      header && indexPath.section < static_cast<int>(album_.groups.size())) {
    header->setDate(album_.groups[std::size_t(indexPath.section)].date);
  }
  return view;
}

// The cell's picture takes the tap and opens the viewer.
void KRAlbumViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) {}

std::optional<QUrl> KRAlbumViewController::thumbnailURL(const KRRestImage& image) {
  return KRCloudStoreUtils::imageURLWithPath(image.path(), image.host(), 0);
}

int KRAlbumViewController::numberImagesForImageViewer(KRFullImageViewer&) {
  int count = 0;
  for (const auto& group : album_.groups) count += static_cast<int>(group.images.size());
  return count;
}

std::optional<QUrl> KRAlbumViewController::imageURLAtIndex(int index, KRFullImageViewer&) {
  const auto image = imageAtIndex(album_, index);
  return image ? image->getURL() : std::nullopt;
}

ui::Image::Ptr KRAlbumViewController::imageDefaultAtIndex(int index, KRFullImageViewer&) {
  const auto image = imageAtIndex(album_, index);
  const auto thumbnail = image ? thumbnailURL(*image) : std::nullopt;
  return thumbnail ? net::ImageCache::sharedImageCache()->imageFromDiskCacheForKey(thumbnail->toString()) : nullptr;
}

std::optional<QString> KRAlbumViewController::captionAtIndex(int index, KRFullImageViewer&) {
  const auto image = imageAtIndex(album_, index);
  if (!image) return std::nullopt;
  return image->desc().isString() ? std::optional<QString>(image->desc().toString()) : std::nullopt;
}

bool KRAlbumViewController::imageViewerShouldShowNoteButton(KRFullImageViewer&) { return true; }

void KRAlbumViewController::imageViewerNoteButtonDidClicked(KRFullImageViewer& viewer, int index) {
  const auto image = imageAtIndex(album_, index);
  if (!image) return;
  const QString noteId = image->note_id().isString() ? image->note_id().toString()
                                                     : QString::number(image->note_id().toInteger());
  const std::weak_ptr<KRAlbumViewController> weak = std::static_pointer_cast<KRAlbumViewController>(sharedController());
  viewer.dismissViewControllerWithCompletion([weak, noteId] {
    const auto album = weak.lock();
    if (!album || !album->navigationController()) return;
    album->navigationController()->pushViewController(KRNoteDetailViewController::initWithNoteId(QJsonValue(noteId)),
                                                      true);
  });
}
