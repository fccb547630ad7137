/*
 * Makes an image view open the full-screen viewer when tapped. The set-up functions differ only in
 * what they store on a custom tap recognizer, which carries those values until the tap, when a new
 * viewer is filled from them. The recognizer's type also serves as the mark by which an earlier
 * set-up is found and replaced. Data source and delegate are held weakly, so the caller must keep
 * them alive.
 */
#include "Libraries/KRFullImageViewer/UIImageView+KRFullImageViewer.h"

#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerTapGestureRecognizer.h"

#include "Platform/UI/Controllers/ViewController.h"

namespace UIImageView_KRFullImageViewer {
namespace {

// Climbs from the view through its superviews and returns the nearest owner that is a view
// controller, or null if there is none.
std::shared_ptr<ui::ViewController> owningScreen(const std::shared_ptr<ui::View>& view) {
  for (auto v = view; v; v = v->superview()) {
    if (const auto screen = std::dynamic_pointer_cast<ui::ViewController>(v->owningController())) return screen;
  }
  return nullptr;
}

void didTap(const std::weak_ptr<ui::ImageView>& weakView, KRFullImageViewerTapGestureRecognizer& tap) {
  const auto view = weakView.lock();
  if (!view) return;
  auto viewer = std::make_shared<KRFullImageViewer>();
  viewer->setSenderView(view);
  viewer->setImageURL(tap.imageURL);
  viewer->setImageDatasource(tap.imageDatasource);
  viewer->setDelegate(tap.imageDelegate);
  viewer->setInitialIndex(tap.initialIndex);
  // Asked after the viewer is configured, so the delegate can inspect it. With no living delegate
  // the viewer opens.
  if (const auto d = tap.imageDelegate.lock(); d && !d->imageViewerShouldOpen(*viewer)) return;
  // The screen's input gives up its keyboard: the viewer covers it.
  if (const auto screen = owningScreen(view)) screen->view()->endEditing();
  // Checked at tap time, so a picture that arrives after set-up still opens.
  if (view->image()) viewer->presentFromRootViewController();
}

void install(const std::shared_ptr<ui::ImageView>& view, const std::function<void(KRFullImageViewerTapGestureRecognizer&)>& fill) {
  if (!view) return;
  // Without this, setting up a view twice would open two viewers on one tap.
  removeImageViewer(view);
  view->setUserInteractionEnabled(true);
  auto tap = std::make_shared<KRFullImageViewerTapGestureRecognizer>();
  fill(*tap);
  // The view holds the recognizer and that holds the handler, so a strong capture would keep the
  // view alive forever.
  const std::weak_ptr<ui::ImageView> weakView = view;
  tap->addTarget([weakView](ui::GestureRecognizer& r) {
    didTap(weakView, static_cast<KRFullImageViewerTapGestureRecognizer&>(r));
  });
  view->addGestureRecognizer(tap);
}

}  // namespace

void setupImageViewer(const std::shared_ptr<ui::ImageView>& view) { setupImageViewerWithImageURL(view, std::nullopt); }

void setupImageViewerWithImageURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url) {
  setupImageViewerWithImageURL(view, url, {});
}

void setupImageViewerWithImageURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<QUrl>& url,
                                  const std::weak_ptr<KRFullImageViewerDelegate>& delegate) {
  // The lambda runs before install returns, so capturing the arguments by reference is enough.
  install(view, [&](KRFullImageViewerTapGestureRecognizer& tap) {
    tap.imageURL = url;
    tap.imageDelegate = delegate;
  });
}

void setupImageViewerWithDatasource(const std::shared_ptr<ui::ImageView>& view,
                                    const std::weak_ptr<KRFullImageViewerDatasource>& datasource,
                                    const std::weak_ptr<KRFullImageViewerDelegate>& delegate, int initialIndex) {
  install(view, [&](KRFullImageViewerTapGestureRecognizer& tap) {
    tap.imageDatasource = datasource;
    tap.imageDelegate = delegate;
    tap.initialIndex = initialIndex;
  });
}

void removeImageViewer(const std::shared_ptr<ui::ImageView>& view) {
  if (!view) return;
  // A copy of the list, so removing recognizers does not disturb the loop. Other kinds stay
  // attached.
  const auto recognizers = view->gestureRecognizers();
  for (const auto& r : recognizers) {
    if (std::dynamic_pointer_cast<KRFullImageViewerTapGestureRecognizer>(r)) view->removeGestureRecognizer(r);
  }
}

}  // namespace UIImageView_KRFullImageViewer
