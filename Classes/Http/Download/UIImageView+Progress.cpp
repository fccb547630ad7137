#include "Classes/Http/Download/UIImageView+Progress.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/Foundation/Numbers.h"
#include "Platform/Net/ImageDownloader.h"
#include "Platform/UI/Animation/LayerAnimation.h"
#include "Platform/UI/Widgets/RadialProgressView.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace UIImageView_Progress {
namespace {

// What the view carries besides itself. Kept per view on the main thread; an entry whose view is gone is
// dropped when its address is seen again or when the table is swept.
struct Associated {
  std::weak_ptr<ui::View> view;
  std::shared_ptr<KRDownloader> downloader;
  bool switchOffAnimation = false;
  std::uint64_t generation = 0;
  std::shared_ptr<net::ImageDownloader::Token> imageLoad;
  // The address whose loaded picture the view was last given, and that picture.
  QUrl shownURL;
  std::weak_ptr<const ui::Image> shownImage;
};

std::unordered_map<const ui::View*, Associated>& table() {
  static std::unordered_map<const ui::View*, Associated> entries;
  return entries;
}

Associated& associated(const std::shared_ptr<ui::ImageView>& view) {
  auto& entries = table();
  if (entries.size() > 512) {
    std::erase_if(entries, [](const auto& entry) { return entry.second.view.expired(); });
  }
  Associated& entry = entries[view.get()];
  if (entry.view.lock() != view) {
    entry = Associated{};
    entry.view = view;
  }
  return entry;
}

// A new load: the earlier one of this view, of either kind, stops touching it.
std::uint64_t beginLoad(const std::shared_ptr<ui::ImageView>& view) {
  Associated& entry = associated(view);
  if (entry.imageLoad) {
    entry.imageLoad->cancel();
    entry.imageLoad.reset();
  }
  return ++entry.generation;
}

bool isCurrent(const std::shared_ptr<ui::ImageView>& view, std::uint64_t generation) {
  return associated(view).generation == generation;
}

// A fade of the view's layer into what it shows now.
void fadeIn(const std::shared_ptr<ui::ImageView>& view) {
  view->layer()->addAnimation(ui::LayerAnimation::fade(kFadeDuration, ui::AnimationCurve::EaseInOut), kFadeKey);
}

ui::View::Ptr directSubviewWithTag(const std::shared_ptr<ui::ImageView>& view, int tag) {
  for (const auto& subview : view->subviews()) {
    if (subview->tag() == tag) {
      return subview;
    }
  }
  return nullptr;
}

QString describe(const fnd::Error& error) {
  return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
      .arg(error.domain, QString::number(error.code), error.localizedDescription());
}

}  // namespace

void setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url,
                     const ui::Image::Ptr& placeholder) {
  setImageWithURL(view, url, placeholder, {}, {}, {});
}

void setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url,
                     const ui::Image::Ptr& placeholder, ImageProgress progress, ImageSuccess success,
                     ImageFailure failure) {
  const std::uint64_t generation = beginLoad(view);
  // A ring left by an earlier file load belongs to the earlier item.
  removeProgressView(view);
  // A view set up again for the picture it shows (a reused row, a list reloaded) keeps it: neither the placeholder
  // nor a fade comes between.
  Associated& entry = associated(view);
  const bool showing = url && !url->isEmpty() && entry.shownURL == *url && view->image() &&
                       view->image() == entry.shownImage.lock();
  if (!showing) {
    entry.shownURL = QUrl();
    entry.shownImage.reset();
    view->setImage(placeholder);
  }
  const std::weak_ptr<ui::ImageView> weak = view;
  auto token = net::ImageDownloader::sharedDownloader()->downloadImageWithURL(
      url.value_or(QUrl()), net::ImageDownloader::RetryFailed,
      [progress](qint64 received, qint64 expected) {
        if (progress) {
          progress(received, expected);
        }
      },
      [weak, generation, success, failure, url, showing](const ui::Image::Ptr& image, const std::optional<fnd::Error>& error,
                                           net::ImageCacheType cacheType) {
        auto self = weak.lock();
        if (!self || !isCurrent(self, generation)) {
          return;
        }
        associated(self).imageLoad.reset();
        if (error) {
          if (failure) {
            failure(*error);
          }
          if (error->code != net::ImageDownloader::kImageErrorCode) {
            KRLOG(4, "download", "image %1, %2", image ? QStringLiteral("<image>") : QStringLiteral("(null)"),
                  describe(*error));
            if (cacheType == net::ImageCacheType::None) {
              KRHttpHooks::event(QStringLiteral("4_download_fail"), QString::number(error->code));
            }
          }
          return;
        }
        // A fade starts from nothing: over the picture the view kept it would only blank it for a moment.
        const bool kept = showing && self->image() == associated(self).shownImage.lock();
        self->setImage(image);
        Associated& shown = associated(self);
        shown.shownURL = url.value_or(QUrl());
        shown.shownImage = image;
        if (!shown.switchOffAnimation && !kept) {
          fadeIn(self);
        }
        if (success) {
          success(1, image);
        }
        if (cacheType == net::ImageCacheType::None) {
          KRHttpHooks::event(QStringLiteral("4_download_success"), QStringLiteral("1"));
        }
      });
  if (isCurrent(view, generation)) {
    associated(view).imageLoad = token;
  }
}

void setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url,
                     const ui::Image::Ptr& placeholder, ImageProgress progress, ImageSuccess success,
                     ImageFailure failure, const ui::View::Ptr& /*usingProgressView*/) {
  setImageWithURL(view, url, placeholder, std::move(progress), std::move(success), std::move(failure));
}

void setDataWithURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url,
                    const ui::Image::Ptr& /*placeholder*/, KRDownloader::ProgressBlock progress,
                    KRDownloader::SuccessBlock success, KRDownloader::FailureBlock failure) {
  if (!url || url->isEmpty()) {
    return;
  }
  const std::uint64_t generation = beginLoad(view);
  if (progressView(view)) {
    updateProgress(view, 0);
  }
  auto loader = KRDownloader::initWithUrl(*url, KRMediaTypeAny);
  setDownloader(view, loader);
  // The view is held until the load ends; a later load of the view only stops this one from touching it.
  loader->setProgressBlock([view, generation, progress](qint64 read, qint64 expected) {
    if (!isCurrent(view, generation)) {
      return;
    }
    // The size is unknown (-1) or nothing (0) until the reply says otherwise: the ring waits for a real one.
    if (expected > 0) {
      updateProgress(view, static_cast<float>(read) / static_cast<float>(expected));
    }
    if (progress) {
      progress(read, expected);
    }
  });
  loader->setSuccessBlock([view, generation, success](int kind, const KRDownloadedObject& object, const QUrl& file) {
    if (!isCurrent(view, generation)) {
      return;
    }
    removeProgressView(view);
    if (success) {
      success(kind, object, file);
    }
  });
  loader->setFailureBlock([view, generation, failure](const std::optional<fnd::Error>& error) {
    if (!isCurrent(view, generation)) {
      return;
    }
    removeProgressView(view);
    if (failure) {
      failure(error);
    }
  });
  loader->start();
  // The running load has its copies; the view's downloader keeps no hold on the view.
  loader->setProgressBlock({});
  loader->setSuccessBlock({});
  loader->setFailureBlock({});
}

void setDataWithURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url,
                    const ui::Image::Ptr& placeholder, KRDownloader::ProgressBlock progress,
                    KRDownloader::SuccessBlock success, KRDownloader::FailureBlock failure,
                    const ui::View::Ptr& usingProgressView) {
  addProgressView(view, usingProgressView);
  setDataWithURL(view, url, placeholder, std::move(progress), std::move(success), std::move(failure));
}

void addProgressView(const std::shared_ptr<ui::ImageView>& view, const ui::View::Ptr& given) {
  if (progressView(view)) {
    return;
  }
  ui::View::Ptr ring = given;
  if (!ring) {
    const ui::Rect bounds = view->bounds();
    ui::RadialProgressViewTheme theme = ui::RadialProgressViewTheme::standardTheme();
    theme.sliceDividerHidden = true;
    theme.labelShadowColor = std::nullopt;  // no label shadow
    theme.thickness = 10;
    if (const auto color = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kGenderColor"))) {
      theme.completedColor = *color;
    }
    theme.labelColor = ui::Color::white();
    auto radial = std::make_shared<ui::RadialProgressView>(
        ui::Rect{(bounds.size.width - 50) / 2, (bounds.size.height - 50) / 2, 50, 50}, theme);
    radial->setTotal(100);
    radial->setCounter(0);
    ring = radial;
  }
  ring->setTag(kProgressViewTag);
  view->addSubview(ring);
}

void removeProgressView(const std::shared_ptr<ui::ImageView>& view) {
  if (auto ring = progressView(view)) {
    ring->removeFromSuperview();
  }
}

void updateProgress(const std::shared_ptr<ui::ImageView>& view, float progress) {
  if (auto ring = std::dynamic_pointer_cast<ui::RadialProgressView>(progressView(view))) {
    if (const auto counter = fnd::integerFromDouble<int>(double(progress) * ring->total())) {
      ring->setCounter(std::clamp(*counter, 0, std::max(ring->total(), 0)));
    }
  }
}

ui::View::Ptr progressView(const std::shared_ptr<ui::ImageView>& view) {
  return directSubviewWithTag(view, kProgressViewTag);
}

std::shared_ptr<KRDownloader> downloader(const std::shared_ptr<ui::ImageView>& view) {
  return associated(view).downloader;
}

void setDownloader(const std::shared_ptr<ui::ImageView>& view, std::shared_ptr<KRDownloader> loader) {
  associated(view).downloader = std::move(loader);
}

bool switchOffAnimation(const std::shared_ptr<ui::ImageView>& view) { return associated(view).switchOffAnimation; }

void setSwitchOffAnimation(const std::shared_ptr<ui::ImageView>& view, bool off) {
  associated(view).switchOffAnimation = off;
}

}  // namespace UIImageView_Progress
