#pragma once

#include "Classes/Http/Download/KRDownloader.h"
#include "Platform/UI/Views/ImageView.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// Remote pictures in image views: through the image cache with a placeholder and a fade, or any file
// through KRDownloader with a radial progress ring over the view. A view that starts a new load lets go of
// its earlier one: that load may go on for others, but no longer touches the view or answers its caller.
namespace UIImageView_Progress {

inline constexpr int kProgressViewTag = 149462;
inline constexpr double kFadeDuration = 0.3;
// The key under which a loaded image's fade sits on the view's layer.
inline const QString kFadeKey = QStringLiteral("transition");

using ImageProgress = std::function<void(qint64 received, qint64 expected)>;
using ImageSuccess = std::function<void(int kind, const ui::Image::Ptr& image)>;
using ImageFailure = std::function<void(const fnd::Error& error)>;

void setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url,
                     const ui::Image::Ptr& placeholder);
void setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url,
                     const ui::Image::Ptr& placeholder, ImageProgress progress, ImageSuccess success,
                     ImageFailure failure);
void setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url,
                     const ui::Image::Ptr& placeholder, ImageProgress progress, ImageSuccess success,
                     ImageFailure failure, const ui::View::Ptr& usingProgressView);

void setDataWithURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url,
                    const ui::Image::Ptr& placeholder, KRDownloader::ProgressBlock progress,
                    KRDownloader::SuccessBlock success, KRDownloader::FailureBlock failure);
void setDataWithURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url,
                    const ui::Image::Ptr& placeholder, KRDownloader::ProgressBlock progress,
                    KRDownloader::SuccessBlock success, KRDownloader::FailureBlock failure,
                    const ui::View::Ptr& usingProgressView);

void addProgressView(const std::shared_ptr<ui::ImageView>& view, const ui::View::Ptr& progressView);
void removeProgressView(const std::shared_ptr<ui::ImageView>& view);
void updateProgress(const std::shared_ptr<ui::ImageView>& view, float progress);
[[nodiscard]] ui::View::Ptr progressView(const std::shared_ptr<ui::ImageView>& view);

[[nodiscard]] std::shared_ptr<KRDownloader> downloader(const std::shared_ptr<ui::ImageView>& view);
void setDownloader(const std::shared_ptr<ui::ImageView>& view, std::shared_ptr<KRDownloader> downloader);
[[nodiscard]] bool switchOffAnimation(const std::shared_ptr<ui::ImageView>& view);
void setSwitchOffAnimation(const std::shared_ptr<ui::ImageView>& view, bool off);

}  // namespace UIImageView_Progress
