/*
 * Fills a picture slot's view and reports taps on it. A slot with a picture at hand is shown at
 * once; otherwise the placeholder stands in while the address loads, and the arriving picture
 * replaces it and turns taps on. The item and the delegate are held weakly, so a tap checks that
 * both still exist.
 */
#include "Classes/layout/KRMediaThumbView.h"

#include "Classes/Http/Download/UIImageView+Progress.h"

namespace {

void loadThroughCache(const std::shared_ptr<ui::ImageView>& view, const QUrl& url, const ui::Image::Ptr& placeholder,
                      std::function<void(ui::Image::Ptr)> done) {
  // An empty address is passed on as no address. Success and failure both end in the same
  // callback, so a null picture is how the caller learns of a failure.
  UIImageView_Progress::setImageWithURL(
      view, url.isEmpty() ? std::nullopt : std::optional<QUrl>(url), placeholder, nullptr,
      [done](int, const ui::Image::Ptr& image) {
        if (done) done(image);
      },
      [done](const fnd::Error&) {
        if (done) done(nullptr);
      });
}

}  // namespace

void KRMediaThumbView::loadImage(const std::shared_ptr<ui::ImageView>& view, const QUrl& url,
                                 const ui::Image::Ptr& placeholder, std::function<void(ui::Image::Ptr)> done) {
  // With a null view nothing is loaded and the callback is never called.
  if (view) loadThroughCache(view, url, placeholder, std::move(done));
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
  const auto self = std::static_pointer_cast<KRMediaThumbView>(sharedView());
  // The pending load holds the view weakly, so it does not keep a discarded view alive; the copied
  // address is what the callback compares with the current one.
  const std::weak_ptr<KRMediaThumbView> weak = self;
  const QUrl url = loading_;
  loadImage(self, url, item->holdPlaceImage(), [weak, url](ui::Image::Ptr picture) {
    const auto view = weak.lock();
    // A reused view that moved on to another slot ignores a late picture of the old one.
    if (!view || !picture || view->loading_ != url) return;
    view->setContentMode(ui::ContentMode::ScaleAspectFill);
    view->setImage(std::move(picture));
    view->tapEnabled_ = true;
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
