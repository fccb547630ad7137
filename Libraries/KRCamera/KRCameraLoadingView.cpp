/*
 * The constructor styles the panel and create() then adds a spinner that is already turning, so a
 * panel made by the constructor alone has none.
 */
#include "Libraries/KRCamera/KRCameraLoadingView.h"

#include "Platform/UI/Views/ActivityIndicatorView.h"

std::shared_ptr<KRCameraLoadingView> KRCameraLoadingView::create(const ui::Rect& frame) {
  auto view = std::make_shared<KRCameraLoadingView>(frame);
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
  spinner->sizeToFit();
  // Uses bounds, the panel's own coordinates; the frame's centre would be shifted by the panel's
  // origin.
  spinner->setCenter(view->bounds().center());
  view->addSubview(spinner);
  spinner->startAnimating();
  return view;
}

KRCameraLoadingView::KRCameraLoadingView(const ui::Rect& frame) : ui::View(frame) {
  layer()->setCornerRadius(10);
  setBackgroundColor(ui::Color::black().withAlphaComponent(0.7));
  // With all four margins flexible, the panel keeps its size when its parent is resized.
  setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
                      ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
}
