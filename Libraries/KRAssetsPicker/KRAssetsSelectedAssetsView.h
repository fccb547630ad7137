/*
 * Declares the view that holds the chosen assets and presents them in two ways: as rows of its own
 * table and as pages of the full-screen image viewer, for both of which it answers as data source
 * and delegate. The grid controller fills it through setAssets, then adds and removes single
 * assets as tiles are tapped. It also asks containsAsset while binding tiles, which makes the list
 * here the record of what is chosen. The confirm title and the high-definition switch are brought
 * up to date each time the grid is about to appear.
 */
#pragma once

#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerDatasource.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// The strip of chosen pictures under the grid and the album list: thumbnails left to right in the order they
// were chosen, an optional high-definition switch at the left end and the confirm button at the right end.
class KRAssetsSelectedAssetsView final : public ui::View,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate,
                                         public KRFullImageViewerDatasource,
                                         public KRFullImageViewerDelegate {
 public:
  static inline const QString kCellIdentifier = QStringLiteral("Cell");
  // The same 64 points stand as plain numbers in KRAssetsTableViewCell's image frame and in the
  // grid controller's kStripHeight, so a change here has to be made there too.
  static constexpr double kSide = 64;
  // Two points more than kSide: a row of this height leaves a 2-point gap after a 64-point
  // thumbnail.
  static constexpr double kRowHeight = 66;

  [[nodiscard]] static std::shared_ptr<KRAssetsSelectedAssetsView> create(const ui::Rect& frame);
  explicit KRAssetsSelectedAssetsView(const ui::Rect& frame);

  [[nodiscard]] bool showHDImageButton() const { return showHD_; }
  // The grid passes on the picker's own flag before each appearance; until then the switch is off.
  void setShowHDImageButton(bool on);
  // A reference to the strip's own list, which later additions and removals change; a caller that
  // wants a snapshot has to copy it, as openAlbums does.
  [[nodiscard]] const KRAssetList& assets() const { return assets_; }
  void setAssets(const KRAssetList& assets);
  // Nothing happens for an asset already in the strip.
  void addAsset(const std::shared_ptr<ui::Asset>& asset);
  void removeAsset(const std::shared_ptr<ui::Asset>& asset);
  [[nodiscard]] bool containsAsset(const ui::Asset& asset) const;

  // The controls are handed out as const references to the pointers: a caller can alter the
  // control but cannot put another in its place.
  [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return table_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& doneButton() const { return done_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& imageQualityButton() const { return quality_; }
  // The picker of the screen that holds the strip.
  [[nodiscard]] std::shared_ptr<KRAssetsPickerController> picker() const;
  void refreshDoneTitle();

  void layoutSubviews() override;
  void didMoveToWindow() override;

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  [[nodiscard]] int numberImagesForImageViewer(KRFullImageViewer& viewer) override;
  [[nodiscard]] std::optional<QUrl> imageURLAtIndex(int index, KRFullImageViewer& viewer) override;
  [[nodiscard]] ui::Image::Ptr imageDefaultAtIndex(int index, KRFullImageViewer& viewer) override;
  [[nodiscard]] bool imageViewerShouldShowDownloadButton(KRFullImageViewer& viewer) override { return false; }

 private:
  void build();
  void toggleQuality();
  void finishPickingAssets();

  bool showHD_ = false;
  bool built_ = false;
  KRAssetList assets_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<ui::Button> done_;
  std::shared_ptr<ui::Button> quality_;
};
