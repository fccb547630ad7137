#pragma once

#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>
#include <vector>

class KRPictureView;

class KRPictureDelegate {
 public:
  virtual ~KRPictureDelegate() = default;
  virtual void pictureDidSelected(KRPictureView& view, int index) = 0;
  // Always -1.
  virtual void addDidSelected(KRPictureView& view, int index) = 0;
};

// The picture panel: up to nine 60-point thumbnails in 65-point cells, then the add button in the first free
// cell (hidden once nine are shown). The grid is built once for the width the panel is made with.
class KRPictureView final : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRPictureView>;
  using Assets = std::vector<std::shared_ptr<ui::Asset>>;
  static constexpr int kMaxPictures = 9;

  [[nodiscard]] static Ptr initWithFrame(const ui::Rect& frame);
  // The picked pictures full screen from `index`, where they can be removed; on closing with removals the
  // pictures left, in order, go to `kept`.
  static void browse(ui::ViewController& from, const Assets& assets, int index, std::function<void(const Assets&)> kept);
  explicit KRPictureView(const ui::Rect& frame) : ui::View(frame) {}

  [[nodiscard]] const Assets& assets() const { return assets_; }
  void setAssets(const Assets& assets);
  void clear() { setAssets({}); }
  [[nodiscard]] ui::Rect getImageViewFrame(int index) const;
  [[nodiscard]] const std::vector<std::shared_ptr<ui::Button>>& pictureArray() const { return pictures_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& addPictureButton();
  void setDelegate(std::weak_ptr<KRPictureDelegate> delegate) { delegate_ = std::move(delegate); }

  void pictureSelected(int tag);
  void addMore();

 private:
  void build();

  Assets assets_;
  std::vector<std::shared_ptr<ui::Button>> pictures_;
  std::shared_ptr<ui::Button> addButton_;
  std::weak_ptr<KRPictureDelegate> delegate_;
};
