#pragma once

#include "Libraries/KRFullImageViewer/KRFullImageCaptionView.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <memory>
#include <optional>

class KRFullImageViewerControlView;

class KRFullImageViewerControlViewDelegate {
 public:
  virtual ~KRFullImageViewerControlViewDelegate() = default;
  virtual void noteButtonDidClickedKRFullImageViewerControlView(KRFullImageViewerControlView& view) {}
  virtual void saveButtonDidClickedKRFullImageViewerControlView(KRFullImageViewerControlView& view) {}
};

// The viewer's panel over the bottom of every page: a dark gradient, the caption, the page counter, the save
// and note buttons. It leaves the view when hidden and comes back on top when shown.
class KRFullImageViewerControlView final : public ui::View {
 public:
  static constexpr double kHeight = 150;
  static constexpr double kFadeDuration = 0.2;

  [[nodiscard]] static std::shared_ptr<KRFullImageViewerControlView> create();
  KRFullImageViewerControlView();

  std::weak_ptr<KRFullImageViewerControlViewDelegate> delegate;
  int count = 0;

  [[nodiscard]] const std::shared_ptr<ui::Button>& saveButton() const { return save_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& noteButton() const { return note_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& counterLabel() const { return counter_; }
  [[nodiscard]] const std::shared_ptr<KRFullImageCaptionView>& captionView() const { return captionView_; }
  [[nodiscard]] const std::optional<QString>& caption() const { return caption_; }
  void setCaption(const std::optional<QString>& caption);
  [[nodiscard]] bool isDoneAnimating() const { return fading_; }

  void hideControlView();
  // Into `host` (the viewer's view) when it is not there.
  void showControlView(const std::shared_ptr<ui::View>& host);

 private:
  void build();

  std::shared_ptr<ui::Button> save_;
  std::shared_ptr<ui::Button> note_;
  std::shared_ptr<ui::Label> counter_;
  std::shared_ptr<KRFullImageCaptionView> captionView_;
  std::optional<QString> caption_;
  bool fading_ = false;
};
