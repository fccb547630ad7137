#include "Classes/layout/KRMediaThumbView.h"

namespace {

KRMediaThumbView::ImageLoader& loaderSlot() {
  static KRMediaThumbView::ImageLoader loader;
  return loader;
}

}  // namespace

void KRMediaThumbView::setImageLoader(ImageLoader loader) { loaderSlot() = std::move(loader); }

void KRMediaThumbView::loadImage(const QUrl& url, std::function<void(ui::Image::Ptr)> completion) {
  if (loaderSlot() && !url.isEmpty()) loaderSlot()(url, std::move(completion));
}

void KRMediaThumbView::setItem(const std::shared_ptr<KRDrawItemImage>& item) {
  item_ = item;
  if (!item) return;
  setFrame(item->rect());
  if (item->originImage()) {
    setImage(item->originImage());
    return;
  }
  setContentMode(ui::ContentMode::Center);
  setImage(item->holdPlaceImage());
  loading_ = item->currentURL();
  const std::weak_ptr<KRMediaThumbView> weak = std::static_pointer_cast<KRMediaThumbView>(sharedView());
  const QUrl url = loading_;
  loadImage(url, [weak, url](ui::Image::Ptr picture) {
    const auto self = weak.lock();
    // A reused view that moved on to another slot ignores a late picture of the old one.
    if (!self || !picture || self->loading_ != url) return;
    self->setContentMode(ui::ContentMode::ScaleAspectFill);
    self->setImage(std::move(picture));
    self->tapEnabled_ = true;
  });
}

bool KRMediaThumbView::tap() {
  if (!tapEnabled_) return false;
  const auto item = item_.lock();
  const auto delegate = delegate_.lock();
  if (!item || !delegate) return false;
  delegate->mediaThumbView(std::static_pointer_cast<KRMediaThumbView>(sharedView()), unsigned(item->index()));
  return true;
}
