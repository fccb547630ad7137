#pragma once

#include "Classes/layout/KRDrawItemImage.h"
#include "Platform/UI/Views/ImageView.h"

#include <QUrl>

#include <functional>
#include <memory>

class KRMediaThumbView;

class KRMediaThumbViewDelegate {
 public:
  virtual ~KRMediaThumbViewDelegate() = default;
  virtual void mediaThumbView(const std::shared_ptr<KRMediaThumbView>& view, unsigned didClickedIndex) = 0;
};

// An image view over a picture slot: shows a picture already on the phone, or loads the slot's address with its
// placeholder, and takes taps once a picture has arrived.
class KRMediaThumbView : public ui::ImageView {
 public:
  // Loads an address into an image view showing the placeholder meanwhile, through the shared image cache and
  // downloader; calls back on the main thread with the picture, or with none when it failed.
  static void loadImage(const std::shared_ptr<ui::ImageView>& view, const QUrl& url, const ui::Image::Ptr& placeholder,
                        std::function<void(ui::Image::Ptr)> done);

  KRMediaThumbView() = default;

  void setItem(const std::shared_ptr<KRDrawItemImage>& item);
  [[nodiscard]] std::shared_ptr<KRDrawItemImage> item() const { return item_.lock(); }
  [[nodiscard]] std::shared_ptr<KRMediaThumbViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KRMediaThumbViewDelegate>& delegate) { delegate_ = delegate; }
  [[nodiscard]] bool tapEnabled() const { return tapEnabled_; }
  [[nodiscard]] const ui::ImageView* videoIcon() const { return nullptr; }

  // A tap from the touch layer; ignored until a remote picture has loaded (or for a local one, never taken).
  bool tap();

 private:
  std::weak_ptr<KRDrawItemImage> item_;
  std::weak_ptr<KRMediaThumbViewDelegate> delegate_;
  bool tapEnabled_ = false;
  QUrl loading_;
};
