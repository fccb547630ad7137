/*
 * Declares the page cell that is at once a table cell and a delegate for scroll views, gesture
 * recognizers and the control panel, so zoom steps, touch decisions and button presses arrive as
 * callbacks on one object. It owns its scroll view, image view and pan recognizer through shared
 * pointers, and refers to the viewer, the tapped thumbnail and the panel through weak ones, so a
 * page keeps none of its surroundings alive through these fields. A cell serves one picture after
 * another, which is why set-up and late results have to be told apart by configuration.
 */
#pragma once

#include "Libraries/KRFullImageViewer/KRFullImageViewerControlView.h"

#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class KRFullImageViewer;
class KRFullImageViewerCell;
class KRFullImageViewerControlView;

// Both methods have empty bodies, so an implementer overrides only the button it cares about. The
// cell is passed in, which lets one delegate serve several pages and read the index or caption
// from the sender.
class KRFullImageViewerCellDelegate {
 public:
  virtual ~KRFullImageViewerCellDelegate() = default;
  virtual void noteButtonDidClickedFullImageViewerCell(KRFullImageViewerCell& cell) {}
  // The image view comes as a shared pointer, so a receiver may keep it beyond the call; the cell
  // is a plain reference and gives no such hold.
  virtual void fullImageViewerCellSaveImageButtonDidClicked(KRFullImageViewerCell& cell,
                                                            const std::shared_ptr<ui::ImageView>& imageView) {}
};

// One picture of the full-screen viewer: a zooming scroll view that downloads the picture with a ring, grows it
// out of the tapped thumbnail on opening, zooms on double and two-finger taps and pinches, and closes the
// viewer on a single tap or a long enough vertical drag.
class KRFullImageViewerCell final : public ui::TableViewCell,
                                    public ui::ScrollViewDelegate,
                                    public ui::GestureRecognizerDelegate,
                                    public KRFullImageViewerControlViewDelegate {
 public:
  static constexpr int kProgressTag = 347348;
  static constexpr double kMinimumZoom = 1;
  // With a picture 320 points wide at scale 1, this limit allows 800 points.
  static constexpr double kMaximumZoom = 2.5;
  static constexpr double kOpenDuration = 0.4;
  static constexpr double kCloseDuration = 0.2;
  // Below this backdrop alpha a released drag closes the viewer.
  static constexpr double kCloseAlpha = 0.85;
  // Has to stay below kCloseAlpha: if the fade stopped at 0.85 or above, a released drag could not
  // get under the closing threshold.
  static constexpr double kLeastAlpha = 0.3;

  [[nodiscard]] static std::shared_ptr<KRFullImageViewerCell> create(const QString& reuseIdentifier);
  explicit KRFullImageViewerCell(const QString& reuseIdentifier);

  // Any of these weak pointers can expire while the cell lives, so each use has to lock the
  // pointer and cope with null.
  std::weak_ptr<KRFullImageViewer> viewController;
  std::weak_ptr<KRFullImageViewerCellDelegate> delegate;
  std::weak_ptr<ui::ViewController> rootViewController;
  std::weak_ptr<ui::View> blackMask;
  std::weak_ptr<ui::ImageView> senderView;
  std::weak_ptr<ui::View> superView;
  // Hiding takes the panel out of its superview, and this pointer does not own it, so something
  // else must hold the panel for it to come back.
  std::weak_ptr<KRFullImageViewerControlView> controlView;
  int imageIndex = 0;
  int initialIndex = 0;
  ui::Rect originalFrameRelativeToScreen;
  // Weak, so the placeholder lasts only as long as another owner keeps it.
  std::weak_ptr<const ui::Image> defaultImage;
  int statusBarStyle = 0;

  void loadAllRequiredViews();
  void setImageURL(const std::optional<QUrl>& url, const ui::Image::Ptr& defaultImage, int index,
                   const std::optional<QString>& caption);
  void dismissViewControllerWithCompletion(std::function<void()> completion);

  void addProgressView();
  void updateProgress(float fraction);
  void removeProgressView();
  void hidenProgressView();
  void showProgressView();
  void hideControlView();
  void showControlView();
  void rollbackViewController();
  void centerScrollViewContents();
  [[nodiscard]] ui::Rect imageFrameFromImage(const ui::Image::Ptr& image);
  [[nodiscard]] static ui::Size imageResizeBaseOnWidth(double width, double oldWidth, double oldHeight);

  [[nodiscard]] const std::shared_ptr<ui::ScrollView>& scrollView() const { return scroll_; }
  // These accessors return references to the cell's own pointers; code that may outlive the cell
  // should copy the shared pointer instead of keeping the reference.
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  [[nodiscard]] bool isAnimating() const { return animating_; }
  [[nodiscard]] bool isLoaded() const { return loaded_; }
  [[nodiscard]] bool isLongImage() const { return longImage_; }
  [[nodiscard]] const std::optional<QString>& caption() const { return caption_; }

  // The panel lies over every page but has a single delegate slot, so a press reaches whichever
  // cell was put there last.
  void noteButtonDidClickedKRFullImageViewerControlView(KRFullImageViewerControlView& view) override;
  void saveButtonDidClickedKRFullImageViewerControlView(KRFullImageViewerControlView& view) override;

  [[nodiscard]] ui::View::Ptr viewForZoomingInScrollView(ui::ScrollView& scrollView) override;
  void scrollViewWillBeginZooming(ui::ScrollView& scrollView, const ui::View::Ptr& view) override;
  void scrollViewDidZoom(ui::ScrollView& scrollView) override;
  void scrollViewDidEndZooming(ui::ScrollView& scrollView, const ui::View::Ptr& view, double scale) override;
  [[nodiscard]] bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;
  [[nodiscard]] bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

 private:
  void setupImageView();
  void addGestures();
  void handlePan(ui::PanGestureRecognizer& pan);
  void handleDoubleTap(ui::GestureRecognizer& tap);
  void handleTwoFingerTap();
  void showFittedImage(const ui::Image::Ptr& image, bool setContentSize);
  void runOpeningAnimation();
  void showSenderForThisPage();
  [[nodiscard]] ui::Size rootSize() const;
  [[nodiscard]] std::shared_ptr<KRFullImageViewerCell> self();

  std::shared_ptr<ui::ScrollView> scroll_;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::PanGestureRecognizer> pan_;
  std::optional<QString> caption_;
  ui::Point panOrigin_;
  bool animating_ = false;
  bool loaded_ = false;
  bool longImage_ = false;
  // Cells are reused, so set-up can run again on the same cell; a second set of recognizers would
  // run each handler twice per touch.
  bool gesturesAdded_ = false;
  // Bumped by every configuration, so a late download or set-up for an earlier picture is dropped.
  int generation_ = 0;
};
