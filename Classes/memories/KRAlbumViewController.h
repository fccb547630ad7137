#pragma once

#include "Classes/memories/KRMemoryQueries.h"

#include "Classes/shell/widgets/KRCollectionViewController.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerDatasource.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Lists/CollectionViewFlowLayout.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

// Every photo of the couple's notes as a grid along a timeline, one section per day, newest first, each
// headed by its day and month; the headers stay pinned while their section scrolls. A photo opens the
// full-screen viewer over the whole album, whose note button leads to the photo's note.
class KRAlbumViewController final : public KRCollectionViewController,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegate,
                                    public KRFullImageViewerDatasource,
                                    public KRFullImageViewerDelegate {
 public:
  static inline const QString kCellIdentifier = QStringLiteral("kAlbumViewCellIdentifier");
  static inline const QString kHeaderIdentifier = QStringLiteral("kAlbumHeaderViewIdentifier");

  KRAlbumViewController();
  ~KRAlbumViewController() override;
  void viewDidLoad() override;

  // The item side: a quarter of the width less 4, a fifth on the largest phones.
  [[nodiscard]] static double itemSide(double screenWidth, double longerSide);
  // The album-wide index of an item: the photos of every earlier section plus its row.
  [[nodiscard]] static int indexOfIndexPath(const KRMemoryQueries::Album& album, const ui::IndexPath& indexPath);
  // The photo at an album-wide index, or none past the last.
  [[nodiscard]] static std::shared_ptr<KRRestImage> imageAtIndex(const KRMemoryQueries::Album& album, int index);
  // The grid's 150 x 150 picture of a photo (thumbnail code 0); none without an address.
  [[nodiscard]] static std::optional<QUrl> thumbnailURL(const KRRestImage& image);

  // Reads the album on a background queue and hands it to the grid on the main one.
  void fetchNewData();
  [[nodiscard]] const KRMemoryQueries::Album& album() const { return album_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& blankLabel() const { return blankLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& timeline() const { return vLine_; }

  int numberOfSectionsInCollectionView(ui::CollectionView& collectionView) override;
  int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
  ui::CollectionViewCell::Ptr cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                     const ui::IndexPath& indexPath) override;
  ui::CollectionReusableView::Ptr viewForSupplementaryElementOfKind(ui::CollectionView& collectionView,
                                                                    const QString& kind,
                                                                    const ui::IndexPath& indexPath) override;
  void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

  int numberImagesForImageViewer(KRFullImageViewer& viewer) override;
  std::optional<QUrl> imageURLAtIndex(int index, KRFullImageViewer& viewer) override;
  ui::Image::Ptr imageDefaultAtIndex(int index, KRFullImageViewer& viewer) override;
  std::optional<QString> captionAtIndex(int index, KRFullImageViewer& viewer) override;
  bool imageViewerShouldShowNoteButton(KRFullImageViewer& viewer) override;
  void imageViewerNoteButtonDidClicked(KRFullImageViewer& viewer, int index) override;

 protected:
  [[nodiscard]] ui::View::Ptr overlayInsetsView() override;

 private:
  KRMemoryQueries::Album album_;
  double side_ = 0;
  std::shared_ptr<ui::View> vLine_;
  std::shared_ptr<ui::ImageView> blankImageView_;
  std::shared_ptr<ui::Label> blankLabel_;
  fnd::NotificationCenter::ObserverId observer_ = 0;
  quint64 loads_ = 0;
};
