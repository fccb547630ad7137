#include "Libraries/KRCamera/KRCameraCropView.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Views/Screen.h"

std::shared_ptr<KRCameraCropView> KRCameraCropView::create(const ui::Rect& frame) {
  auto view = std::make_shared<KRCameraCropView>(frame);
  view->addSubview(view->imageView_);
  return view;
}

KRCameraCropView::KRCameraCropView(const ui::Rect& frame) : ui::View(frame) {
  setOpaque(false);
  setBackgroundColor(ui::Color::clear());
  setUserInteractionEnabled(true);
  layer()->setOpacity(0.7);
  imageView_ = std::make_shared<ui::ImageView>(bounds());
  imageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
}

void KRCameraCropView::setCropRect(const ui::Rect& rect) {
  const ui::Rect f = frame();
  const ui::Rect centred((f.width() - rect.width()) / 2, (f.height() - rect.height()) / 2, rect.width(), rect.height());
  // Only the size is taken, so asking for the window already shown changes nothing.
  if (centred.offsetBy(f.minX(), f.minY()) == cropRect_) return;
  cropRect_ = centred.offsetBy(f.minX(), f.minY());

  ++veilDrawings_;
  ui::ImageContext context(bounds().size, false, ui::Screen::mainScreen().scale());
  {
    ui::DrawingContext::Scope scope(context.context());
    ui::DrawingContext& ctx = context.context();
    ctx.setFillColor(ui::Color::black());
    ctx.fillRect(bounds());
    ctx.setStrokeColor(ui::Color::white().withAlphaComponent(0.5));
    ctx.setLineWidth(1);
    ctx.strokeRect(centred);
    ctx.clearRect(centred.insetBy(1, 1));
  }
  imageView_->setImage(context.image());
}
