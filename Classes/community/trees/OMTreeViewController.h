#pragma once

#include "Classes/Model/community/OMRestBud.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/trees/OMThreadViewController.h"
#include "Classes/media/KRImagePickerViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerDatasource.h"
#include "Platform/Foundation/Notification.h"

#include <QJsonObject>
#include <QJsonValue>

#include <memory>
#include <optional>
#include <vector>

class KRDrawItemButton;

// One tree: its card on top, then its buds (the hot group first, then pages by the cursor of the last bud), a
// sort menu, a share menu, the reply bar at the bottom and the full-screen viewer over every picture of the page.
// A tree visited lately shows at once from the memory cache with its scroll place, and asks only for the buds
// after the cached ones.
//
// Replies upload their pictures all at once; a failed attempt keeps the text, the picked photos and the keys of
// the pictures that made it, so the next send uploads only the rest.
class OMTreeViewController final : public OMThreadViewController,
                                   public KRAssetsPickerControllerDelegate,
                                   public KRImagePickerViewControllerDelegate,
                                   public KRFullImageViewerDatasource,
                                   public KRFullImageViewerDelegate {
 public:
  static constexpr double kFirstPageDelay = 0.5;
  static constexpr int kMaxPhotos = 9;
  static inline const QString kMention = QStringLiteral("@另一半 ");

  OMTreeViewController();
  ~OMTreeViewController() override;

  // --- set by the opener ---
  [[nodiscard]] const QJsonValue& tree_id() const { return treeId_; }
  void setTree_id(const QJsonValue& id) { treeId_ = id; }
  [[nodiscard]] const std::optional<QString>& source() const { return source_; }
  void setSource(std::optional<QString> source) { source_ = std::move(source); }
  [[nodiscard]] const std::optional<int>& cindex() const { return cindex_; }
  void setCindex(std::optional<int> index) { cindex_ = index; }

  // --- state ---
  [[nodiscard]] const std::shared_ptr<OMRestTree>& tree() const { return tree_; }
  [[nodiscard]] const QJsonObject& treeDict() const { return treeDict_; }
  [[nodiscard]] const std::shared_ptr<KRLayoutInfo>& treeLayoutInfo() const { return head_; }
  [[nodiscard]] const Cards& budModels() const { return loaded_; }
  [[nodiscard]] const Cards& budHadSendModels() const { return sent_; }
  [[nodiscard]] const std::shared_ptr<OMRestBud>& budToSend() const { return budToSend_; }
  [[nodiscard]] const KRAssetList& assets() const { return assets_; }
  // The bud of a row above 0, from the loaded then the sent list.
  [[nodiscard]] std::shared_ptr<OMRestBud> budAtRow(int row) const;

  // --- life cycle ---
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  bool readFromCache();
  void fetchNewData() override;
  void insertAtBottom() override;
  void treeFilter();
  void setSortType(int type);
  void receiveNotification(const fnd::Notification& notification);
  void refreshBud(const QJsonValue& budId);
  void deleteBud(const QJsonValue& budId);
  void pushToGrove();
  void changePositionWithInputbarHeight(double height, double duration) override;

  // --- replying ---
  void pickerPhotos();
  void takePhoto();
  void setAssets(KRAssetList assets);
  void removeAssets();
  void generateBudImage();
  void generateBud();
  void uploadResources(const std::shared_ptr<OMRestBud>& bud, int fileType);
  void commitBud(const std::shared_ptr<OMRestBud>& bud);
  void inputButtonPressed() override;
  // Whether a send attempt is running (uploading or committing).
  [[nodiscard]] bool isSending() const { return sending_; }

  // --- actions ---
  void shareTree();
  void handleButtonItem(const std::shared_ptr<KRDrawItemButton>& item);
  void deleteTree();
  void deleteOwnBud(const std::shared_ptr<OMRestBud>& bud);

  // --- table ---
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // --- card delegate ---
  bool didClickedItemInteractionRect(const std::shared_ptr<KRDrawItemInteractionRect>& item) override;
  bool didClickedItemButton(const std::shared_ptr<KRDrawItemButton>& item) override;
  bool tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& cell) override;
  std::optional<unsigned> imageIndexInFullImageAtIndex(unsigned index, int section) override;
  int imageIndexInFullImageAtIndex(int index, int section) override {
    return int(imageIndexInFullImageAtIndex(unsigned(std::max(index, 0)), section).value_or(0));
  }

  // --- input bar ---
  bool inputToolbarShouldBeginEditing(UIInputToolbar& bar) override;
  bool inputToolbarShouldChangeTextInRange(UIInputToolbar& bar, const fnd::Range& range, const QString& text) override;
  void inputToolbarViewDidChange(UIInputToolbar& bar) override;
  [[nodiscard]] bool takesPlusOperations() const override { return true; }
  void inputToolbarPlusOperationViewPressButtonWithKey(UIInputToolbar& bar, const QString& key) override;
  void didSendText(const QString& text) override;

  // --- photo picker ---
  void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker, const KRAssetList& assets) override;
  void imagePickerControllerDidFinishPickingMediaWithInfo(KRImagePickerViewController& picker,
                                                          const KRPickedMediaInfo& info) override;
  void imagePickerControllerDidCancel(KRImagePickerViewController& picker) override;

  // --- image viewer ---
  int numberImagesForImageViewer(KRFullImageViewer& viewer) override;
  std::optional<QUrl> imageURLAtIndex(int index, KRFullImageViewer& viewer) override;
  ui::Image::Ptr imageDefaultAtIndex(int index, KRFullImageViewer& viewer) override;
  void imageViewerLoadMoreData(KRFullImageViewer& viewer) override;
  void imageViewerDismissAtIndex(KRFullImageViewer& viewer, int index) override;

  // Thumbnail size code of a card with `count` pictures.
  [[nodiscard]] static int thumbnailSizeForCount(int count);

 protected:
  void setUpReplyBar(UIInputToolbar& bar) override;
  [[nodiscard]] std::shared_ptr<OMBudCell> headCell(ui::TableView& tableView) override;
  [[nodiscard]] std::shared_ptr<OMBudCell> replyCell(ui::TableView& tableView) override;

 private:
  struct Picture {
    std::shared_ptr<OMRestImage> image;
    int itemCount = 0;
    int row = 0;
  };
  [[nodiscard]] std::optional<Picture> pictureAt(int position) const;
  [[nodiscard]] std::weak_ptr<OMTreeViewController> weakSelf();
  [[nodiscard]] std::shared_ptr<OMTreeViewController> self();
  void takeTree(const QJsonObject& dict);
  [[nodiscard]] QJsonArray pageList(const QJsonValue& data) const;
  std::shared_ptr<KRLayoutInfo> budCard(const QJsonValue& dict);
  void completeBud(OMRestBud& bud);
  void requestBuds(bool firstPage);
  void startPull();
  void praise(const std::shared_ptr<KRDrawItemButton>& item);
  void collect(const std::shared_ptr<KRDrawItemButton>& item);
  void relayTree();
  // Answers whether this was the attempt's first failure, the one the central handling speaks for.
  [[nodiscard]] bool uploadFailed(unsigned attempt);
  void removeFromCache(const QJsonValue& budId);
  void updateInCache(const OMRestBud& bud);
  // Stands at the place a restored tree was left when its rows reach it (or the list has ended), else at the end
  // of the rows so far; answers whether the place is settled.
  bool standAtRestoredPlace(bool listEnded);

  QJsonValue treeId_;
  std::optional<QString> source_;
  std::optional<int> cindex_;
  std::shared_ptr<OMRestTree> tree_;
  QJsonObject treeDict_;
  std::shared_ptr<OMRestBud> budToSend_;
  KRAssetList assets_;
  // Bud cards take their viewer section from here; it only grows, so two cards never share one.
  int nextOrder_ = 1;
  unsigned attempt_ = 0;
  // A first page starts a new generation; a next page asked before it is dropped when it answers.
  unsigned generation_ = 0;
  bool sending_ = false;
  int finished_ = 0;
  bool bottomEnabled_ = true;
  bool replyBarPlaced_ = false;
  // The place a tree restored from memory was left at, until its rows reach it: buds sent on the screen are not
  // kept in memory, so the restored rows may end above it.
  std::optional<ui::Point> restoredPlace_;
};
