#pragma once

#include "Libraries/KRFullImageViewer/KRFullImageCaptionInnerView.h"

#include "Platform/UI/Lists/ScrollView.h"

#include <memory>

// The caption of the viewer's panel: up to four lines sit at its bottom; longer ones scroll.
class KRFullImageCaptionView final : public ui::ScrollView {
 public:
  using ui::ScrollView::ScrollView;
  [[nodiscard]] const std::shared_ptr<KRFullImageCaptionInnerView>& innerView();
  void setCaption(const QString& caption);

 private:
  std::shared_ptr<KRFullImageCaptionInnerView> inner_;
};
