#include "Libraries/KRPhotoBrowser/KRBrowserCaptionView.h"

#include "Classes/layout/KRLayoutText.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/Gradient.h"
#include "Platform/UI/Views/Screen.h"

namespace {

class CaptionGradient final : public ui::View {
 public:
  using ui::View::View;
  void drawRect(const ui::Rect& /*rect*/) override {
    auto* ctx = ui::DrawingContext::current();
    if (!ctx) return;
    const ui::Gradient gradient({ui::Color::colorWithWhite(0, 0), ui::Color::colorWithWhite(0, 0.8)});
    ctx->drawLinearGradient(gradient, {0, 0}, {0, bounds().height()}, 0);
  }
};

}  // namespace

std::shared_ptr<KRBrowserCaptionView> KRBrowserCaptionView::create(const KRBrowserPhoto::Ptr& photo) {
  auto view = std::make_shared<KRBrowserCaptionView>(photo);
  view->build();
  return view;
}

KRBrowserCaptionView::KRBrowserCaptionView(KRBrowserPhoto::Ptr photo) : photo_(std::move(photo)) {
  setFrame({0, 0, ui::Screen::mainScreen().bounds().width(), 44});
  setOpaque(false);
}

void KRBrowserCaptionView::build() {
  const double width = bounds().width();
  auto backdrop = std::make_shared<CaptionGradient>(ui::Rect{0, -20, 10000, 300});
  backdrop->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  backdrop->setUserInteractionEnabled(false);
  addSubview(backdrop);

  const auto& info = photo_ ? photo_->info : nullptr;
  const int lines = info ? static_cast<int>(info->textLines()) : 0;
  const double cardHeight = info ? info->size().height : 0;
  const double y = lines > 4 || !info ? -20 : KRLayoutText::fontHeight(info->textFont()) * (4 - lines) - 20;
  scroll_ = std::make_shared<ui::ScrollView>(ui::Rect{0, y, width, 100});
  scroll_->setContentSize({width, cardHeight + 10});
  scroll_->setShowsVerticalScrollIndicator(false);
  scroll_->setShowsHorizontalScrollIndicator(false);
  scroll_->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(
      std::static_pointer_cast<KRBrowserCaptionView>(sharedView())));
  addSubview(scroll_);

  content_ = std::make_shared<KRModelContentView>();
  content_->setFrame({0, 0, width, cardHeight});
  content_->setBackgroundColor(ui::Color::clear());
  content_->setOpaque(false);
  if (info) content_->setInfo(info);
  scroll_->addSubview(content_);
}

void KRBrowserCaptionView::scrollViewDidEndDragging(ui::ScrollView&, bool) {
  fnd::NotificationCenter::defaultCenter().postNotificationName(kHideControlNotification);
}
