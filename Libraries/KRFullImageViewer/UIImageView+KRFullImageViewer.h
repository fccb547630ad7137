#pragma once

#include "Libraries/KRFullImageViewer/KRFullImageViewerDatasource.h"

#include "Platform/UI/Views/ImageView.h"

#include <QUrl>

#include <memory>
#include <optional>

// Makes an image view open its picture, or a series of pictures, full screen with a single tap. Each set-up
// replaces the view's earlier viewer tap, so a reused view opens one viewer.
namespace UIImageView_KRFullImageViewer {

// The view's own picture as the only page.
void setupImageViewer(const std::shared_ptr<ui::ImageView>& view);
void setupImageViewerWithImageURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url);
void setupImageViewerWithImageURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url,
                                  const std::weak_ptr<KRFullImageViewerDelegate>& delegate);
void setupImageViewerWithDatasource(const std::shared_ptr<ui::ImageView>& view,
                                    const std::weak_ptr<KRFullImageViewerDatasource>& datasource,
                                    const std::weak_ptr<KRFullImageViewerDelegate>& delegate, int initialIndex = 0);
void removeImageViewer(const std::shared_ptr<ui::ImageView>& view);

}  // namespace UIImageView_KRFullImageViewer
