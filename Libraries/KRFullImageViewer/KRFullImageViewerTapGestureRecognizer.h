#pragma once

#include "Libraries/KRFullImageViewer/KRFullImageViewerDatasource.h"

#include "Platform/UI/Gestures/TapGestureRecognizer.h"

#include <QUrl>

#include <memory>
#include <optional>

// The tap that opens the full-screen viewer, carrying what the viewer needs.
class KRFullImageViewerTapGestureRecognizer final : public ui::TapGestureRecognizer {
 public:
  using ui::TapGestureRecognizer::TapGestureRecognizer;

  std::optional<QUrl> imageURL;
  std::weak_ptr<KRFullImageViewerDatasource> imageDatasource;
  std::weak_ptr<KRFullImageViewerDelegate> imageDelegate;
  int initialIndex = 0;
};
