#pragma once

#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Libraries/KRCamera/KRImageClipMaskView.h"

#include "Platform/Media/MoviePlayerView.h"
#include "Platform/Media/VideoProbe.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Lists/ScrollView.h"

#include <QUrl>

#include <memory>
#include <optional>

class KRVideoEditorViewController;

class KRVideoEditorViewControllerDelegate {
 public:
  virtual ~KRVideoEditorViewControllerDelegate() = default;
  virtual void videoEditorViewControllerFinished(KRVideoEditorViewController& editor, const QUrl& result) {}
};

// The picture under the editor's window: no indicators, a quick stop.
class KRVideoScrollerView : public ui::ScrollView {
 public:
  explicit KRVideoScrollerView(const ui::Rect& frame);
};

// Plays a local video behind a 320-point square window and exports the part under the window as a 480 x 480
// MPEG-4 video of at most 15 s. The picture is moved along its longer side.
class KRVideoEditorViewController : public KRBaseViewController {
 public:
  using Ptr = std::shared_ptr<KRVideoEditorViewController>;
  static constexpr double kWindowSide = 320;
  static constexpr int kRenderSide = 480;

  [[nodiscard]] static Ptr initWithVideoURL(const QUrl& url);
  ~KRVideoEditorViewController() override;

  [[nodiscard]] std::shared_ptr<KRVideoEditorViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRVideoEditorViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  [[nodiscard]] const std::shared_ptr<media::MoviePlayerView>& player() const { return player_; }
  [[nodiscard]] const std::shared_ptr<KRVideoScrollerView>& scrollerView() const { return scroller_; }
  [[nodiscard]] const KRImageClipMaskView::Ptr& maskView() const { return mask_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
  [[nodiscard]] int videoOrientation() const { return orientation_; }
  [[nodiscard]] const QUrl& resultUrl() const { return resultUrl_; }
  // The part of the upright picture under the window, in its pixels.
  [[nodiscard]] QRect cropRect() const;

  void playVideo();
  void pauseVideo();
  [[nodiscard]] bool isPlaying() const { return player_ && player_->isPlaying(); }

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

 private:
  KRVideoEditorViewController() = default;
  void initBottomBar();
  void syncPlayPauseButton();
  void playPauseHandler();
  void playerItemDidReachEnd();
  void onClickBackButton();
  void onClickDoneButton();
  void setButtonsEnabled(bool enabled);

  QUrl videoURL_;
  std::optional<media::VideoInfo> info_;
  int orientation_ = 0;
  QUrl resultUrl_;
  std::weak_ptr<KRVideoEditorViewControllerDelegate> delegate_;
  std::shared_ptr<media::MoviePlayerView> player_;
  std::shared_ptr<KRVideoScrollerView> scroller_;
  KRImageClipMaskView::Ptr mask_;
  std::shared_ptr<ui::Button> cancelButton_, doneButton_, playButton_;
};

// A screen with nothing of its own beyond its base; nothing presents it.
class KRImageCropController : public KRBaseViewController {};
