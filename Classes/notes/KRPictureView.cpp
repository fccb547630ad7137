/*
 * Shows picked pictures as a grid of square buttons with an add button in the first free cell, and
 * opens them in a full-screen browser where some can be removed. The grid is built once with
 * hidden buttons; each later change of the pictures only fills, shows or hides them and moves the
 * add button. Taps go out through a weakly held delegate, while removals in the browser come back
 * through a callback that receives the remaining pictures. The grid does not update itself after a
 * removal: that list has to be passed to setAssets.
 */
#include "Classes/notes/KRPictureView.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Libraries/KRPhotoBrowser/KRPhotoBrowser.h"

#include "Platform/UI/Photos/AssetRepresentation.h"

#include <cmath>

namespace {
// Cells repeat every 65 points and buttons are 60 wide, which leaves a 5-point gap.
constexpr double kCell = 65;
constexpr double kSide = 60;
constexpr double kLeft = 20;
constexpr double kTop = 15;
// The browser's answers for the picked pictures.
class PickedBrowsing final : public KRPhotoBrowserDelegate {
 public:
  PickedBrowsing(KRPictureView::Assets assets, std::function<void(const KRPictureView::Assets&)> kept)
      : assets_(std::move(assets)), kept_(std::move(kept)) {}
  void photoBrowserDidDismissAtPageIndex(KRPhotoBrowser&, unsigned) override {
    KRHttpHooks::event(QStringLiteral("4_note_create_click_image_view_back"), QString());
  }
  void photoBrowserDidDismissWithRemovePhotos(KRPhotoBrowser&, const std::set<int>& tags) override {
    // Closing without a removal leaves the callback uncalled, so an empty list passed to it means
    // that every picture was removed.
    if (tags.empty()) return;
    KRHttpHooks::event(QStringLiteral("4_note_create_click_image_view_delete"), QString());
    KRPictureView::Assets left;
    for (std::size_t i = 0; i < assets_.size(); ++i) {
      // Tags are positions in assets_, so the survivors keep their order: removing tag 1 of three
      // pictures leaves 0 and 2.
      if (!tags.contains(int(i))) left.push_back(assets_[i]);
    }
    if (kept_) kept_(left);
  }

 private:
  KRPictureView::Assets assets_;
  std::function<void(const KRPictureView::Assets&)> kept_;
};

}  // namespace

void KRPictureView::browse(ui::ViewController& from, const Assets& assets, int index,
                           std::function<void(const Assets&)> kept) {
  if (index < 0 || index >= int(assets.size())) return;
  std::vector<KRBrowserPhoto::Ptr> photos;
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const auto representation = assets[i] ? assets[i]->defaultRepresentation() : nullptr;
    auto photo = KRBrowserPhoto::photoWithImage(representation ? representation->fullScreenImage() : nullptr);
    // A picture without an image gets no page. The tag is still its position in assets, not in
    // photos: if picture 1 of three is skipped, the pages carry tags 0 and 2, and a removal hits
    // the right picture.
    if (!photo) continue;
    photo->tag = int(i);
    photos.push_back(std::move(photo));
  }
  if (photos.empty()) return;
  const auto browser = KRPhotoBrowser::create(photos, KRPhotoBrowserModeEdit);
  browser->delegate = std::make_shared<PickedBrowsing>(assets, std::move(kept));
  browser->setInitialPageIndex(unsigned(index));
  browser->displayCounterLabel = true;
  from.presentViewController(browser, true);
}

KRPictureView::Ptr KRPictureView::initWithFrame(const ui::Rect& frame) {
  auto view = std::make_shared<KRPictureView>(frame);
  view->build();
  return view;
}

void KRPictureView::build() {
  setBackgroundColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")));
  // A width of 320 gives (320 - 40) / 65 = 4.3, so 4 columns at x = 20, 85, 150 and 215. A width
  // too small for one cell gives no buttons, and the check also avoids dividing by zero below.
  const int columns = static_cast<int>(std::trunc((bounds().size.width - 2 * kLeft) / kCell));
  std::weak_ptr<ui::View> weak = sharedView();
  if (columns > 0) {
    const int rows = kMaxPictures / columns;
    int k = 0;
    // The extra pass, r == rows, holds the remainder of the division; k ends the filling at
    // kMaxPictures.
    for (int r = 0; r <= rows; ++r) {
      for (int c = 0; c < columns && k < kMaxPictures; ++c, ++k) {
        auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
        button->setFrame({kLeft + kCell * c, kTop + kCell * r, kSide, kSide});
        button->setHidden(true);
        button->setClipsToBounds(true);
        button->setTag(k);
        // The handler holds the view weakly, since the view owns the button and a strong reference
        // would keep both alive.
        button->addTarget(
            [weak, k](ui::Control&) {
              if (const auto me = std::static_pointer_cast<KRPictureView>(weak.lock())) me->pictureSelected(k);
            },
            ui::ControlEventTouchUpInside);
        addSubview(button);
        pictures_.push_back(button);
      }
    }
  }
  setAssets({});
}

// Pictures beyond the last button stay in assets_ but are not shown.
void KRPictureView::setAssets(const Assets& assets) {
  assets_ = assets;
  const int count = static_cast<int>(assets_.size());
  for (int i = 0; i < static_cast<int>(pictures_.size()); ++i) {
    const auto& button = pictures_[std::size_t(i)];
    if (i < count) {
      // The square thumbnail fills its 60-point cell.
      button->setBackgroundImage(assets_[std::size_t(i)]->thumbnail(), ui::ControlStateNormal);
      button->setHidden(false);
    } else {
      button->setHidden(true);
    }
  }
  const auto& add = addPictureButton();
  // With n pictures the add button takes the frame of hidden button n, so it needs a free cell; a
  // full or empty grid hides it.
  if (count >= kMaxPictures || count >= static_cast<int>(pictures_.size())) {
    add->setHidden(true);
  } else {
    add->setFrame(getImageViewFrame(count));
    add->setHidden(false);
  }
}

ui::Rect KRPictureView::getImageViewFrame(int index) const {
  if (index < 0 || index >= static_cast<int>(pictures_.size())) return {};
  return pictures_[std::size_t(index)]->frame();
}

const std::shared_ptr<ui::Button>& KRPictureView::addPictureButton() {
  if (!addButton_) {
    addButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
    const auto skin = KRSkinManager::shareInstance();
    addButton_->setImage(skin->imageWithKey(QStringLiteral("kCreatePictureAddIcon")), ui::ControlStateNormal);
    addButton_->setImage(skin->imageWithKey(QStringLiteral("kCreatePictureAddSelectedIcon")),
                         ui::ControlStateHighlighted);
    std::weak_ptr<ui::View> weak = sharedView();
    addButton_->addTarget(
        [weak](ui::Control&) {
          if (const auto me = std::static_pointer_cast<KRPictureView>(weak.lock())) me->addMore();
        },
        ui::ControlEventTouchUpInside);
    addSubview(addButton_);
  }
  return addButton_;
}

void KRPictureView::pictureSelected(int tag) {
  if (const auto d = delegate_.lock()) d->pictureDidSelected(*this, tag);
}

void KRPictureView::addMore() {
  // The add button stands for no picture, hence -1 instead of an index.
  if (const auto d = delegate_.lock()) d->addDidSelected(*this, -1);
}
