#pragma once

#include "Classes/shell/widgets/KRTableViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"

#include <memory>
#include <optional>

class KRAssetsSelectedAssetsView;

// The album list pushed over the grid: the camera roll first, then the other albums that hold a picture under
// the picker's filter; a row sends its album to the grid. Shows a page of its own when access is denied or no
// album holds anything.
class KRAssetsGroupViewController final : public KRTableViewController {
 public:
  static inline const QString kCellIdentifier = QStringLiteral("Cell");
  static constexpr double kRowHeight = 90;

  explicit KRAssetsGroupViewController(const std::optional<KRAssetList>& assets);

  // Forwards to the picker's shared library.
  [[nodiscard]] static std::shared_ptr<ui::AssetsLibrary> defaultAssetsLibrary();

  [[nodiscard]] const std::shared_ptr<KRAssetsSelectedAssetsView>& selectedAssetsView() const { return strip_; }
  [[nodiscard]] const std::vector<std::shared_ptr<ui::AssetsGroup>>& groups() const { return groups_; }
  [[nodiscard]] bool showsNotAllowed() const { return notAllowed_; }
  [[nodiscard]] bool showsNoAssets() const { return noAssets_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void setupGroup();

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override {
    return kRowHeight;
  }
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void showNotAllowed();
  void showNoAssets();
  [[nodiscard]] std::shared_ptr<KRAssetsPickerController> picker() const;

  std::shared_ptr<ui::AssetsLibrary> library_;
  std::vector<std::shared_ptr<ui::AssetsGroup>> groups_;
  std::shared_ptr<KRAssetsSelectedAssetsView> strip_;
  // Each load bumps it, so answers of an older load are dropped.
  int generation_ = 0;
  bool notAllowed_ = false;
  bool noAssets_ = false;
};
