/*
 * Declares the viewer's set-up, presentation and closing calls and the table and cell callbacks
 * that drive it. Set the sender, the start index, the delegate and either a data source or an
 * image URL first, then present: loading the view reads them and copies several into the cells.
 * From then on the table asks for pages, and the cells report back through the delegate methods.
 */
#pragma once

#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerCell.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerDatasource.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/ImageView.h"

#include <QUrl>

#include <memory>
#include <optional>

// Declared ahead because this header just holds a pointer to it; the implementation includes the
// full type.
class KRFullImageViewerControlView;

// A full-screen series of pictures laid over the window: pages side by side in a turned, paging table, a black
// backdrop and one shared control panel. It is not presented modally: it becomes a child of the window's root
// screen, and its pages close it.
class KRFullImageViewer final : public KRBaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public KRFullImageViewerCellDelegate {
 public:
  // Posting this notification with the reload operation makes an open viewer call reloadData;
  // other operations are ignored.
  static inline const QString kRefreshNotification = QStringLiteral("korrin.imageviewer.refresh");
  // User defaults key, set once the swipe guide has been put up, so the guide is not shown again.
  static inline const QString kGuideShownKey = QStringLiteral("everFullImageViewerLoadData");
  static inline const QString kCellIdentifier = QStringLiteral("fullImageViewerCell");

  KRFullImageViewer();
  ~KRFullImageViewer() override;

  [[nodiscard]] std::shared_ptr<ui::ViewController> rootViewController() const { return root_.lock(); }
  [[nodiscard]] const std::optional<QUrl>& imageURL() const { return imageURL_; }
  // Used when there is no data source; with one, each page's URL comes from the source.
  void setImageURL(std::optional<QUrl> url) { imageURL_ = std::move(url); }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& senderView() const { return sender_; }
  // The tapped picture the viewer opens from and closes onto. Its frame is read when the view
  // loads, so it should be in its window by then.
  void setSenderView(std::shared_ptr<ui::ImageView> view) { sender_ = std::move(view); }
  [[nodiscard]] std::shared_ptr<KRFullImageViewerDatasource> imageDatasource() const { return datasource_.lock(); }
  void setImageDatasource(std::weak_ptr<KRFullImageViewerDatasource> d) { datasource_ = std::move(d); }
  [[nodiscard]] std::shared_ptr<KRFullImageViewerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRFullImageViewerDelegate> d) { delegate_ = std::move(d); }
  [[nodiscard]] int initialIndex() const { return initialIndex_; }
  void setInitialIndex(int index) { initialIndex_ = index; }
  // The page last prepared or settled on; during paging it can briefly run ahead of the page at
  // rest.
  [[nodiscard]] int imageIndex() const { return imageIndex_; }

  [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return table_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& blackMask() const { return blackMask_; }
  [[nodiscard]] const std::shared_ptr<KRFullImageViewerControlView>& controlView() const { return controlView_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& guideView() const { return guide_; }
  [[nodiscard]] const ui::Rect& originalFrameRelativeToScreen() const { return originalFrame_; }
  // May be null: before loading, or when the table has no cell for the current row.
  [[nodiscard]] std::shared_ptr<KRFullImageViewerCell> currentCell();

  void presentFromRootViewController();
  // Does nothing when the controller or a window is absent, or when the start index has no page.
  void presentFromViewController(const std::shared_ptr<ui::ViewController>& controller);
  // The completion runs after the viewer has left the screen, also when there was no page to
  // animate.
  void dismissViewControllerWithCompletion(std::function<void()> completion);
  // The end of every closing: the viewer's view and its guide leave the window, the viewer its parent.
  void removeFromScreen();
  // Call after the series changed; a series that became empty closes the viewer.
  void reloadData();
  // Settles on the page the table rests on: counter, loading more, the current index.
  void relocateCell();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  [[nodiscard]] bool prefersStatusBarHidden() const override { return true; }

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

  void noteButtonDidClickedFullImageViewerCell(KRFullImageViewerCell& cell) override;
  void fullImageViewerCellSaveImageButtonDidClicked(KRFullImageViewerCell& cell,
                                                    const std::shared_ptr<ui::ImageView>& imageView) override;

 private:
  // Loads one page's picture and caption into a cell and, through it, the shared panel.
  void configure(KRFullImageViewerCell& cell, int index);
  void updateCounter(int index);
  void showGuide();
  // Not a plain getter: it also stores the count in the panel.
  [[nodiscard]] int pageCount();

  // Weak, since the parent owns this viewer as its child; an owning pointer back would keep both
  // alive.
  std::weak_ptr<ui::ViewController> root_;
  std::optional<QUrl> imageURL_;
  // Held strongly so it can be made visible again at the end; the cells refer to it weakly.
  std::shared_ptr<ui::ImageView> sender_;
  std::weak_ptr<KRFullImageViewerDatasource> datasource_;
  std::weak_ptr<KRFullImageViewerDelegate> delegate_;
  int initialIndex_ = 0;
  int imageIndex_ = 0;
  // In window coordinates; stays empty without a sender.
  ui::Rect originalFrame_;
  std::shared_ptr<ui::TableView> table_;
  // Shared by the cells, which fade it as a page opens, is dragged or closes.
  std::shared_ptr<ui::View> blackMask_;
  std::shared_ptr<KRFullImageViewerControlView> controlView_;
  std::shared_ptr<ui::View> guide_;
  // Whether the guide was still unseen when the view loaded.
  bool guidePrepared_ = false;
  // Zero means not registered.
  fnd::NotificationCenter::ObserverId refreshObserver_{};
};
