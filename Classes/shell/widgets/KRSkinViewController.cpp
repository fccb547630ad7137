/*
 * Applies the current skin to a screen and its navigation bar, and provides the ways back from a
 * screen. The bar's styling reads the skin afresh on each call, so applySkin can repeat it after a
 * theme change. The back helpers work on any screen and do nothing when it has neither a presenter
 * nor a navigation controller to act on.
 */
#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Drawing/Image.h"

#include <QImage>

#include <optional>
#include <variant>

void KRApplyNavBarSkin(ui::NavigationBar& bar) {
  QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
  clear.fill(Qt::transparent);
  bar.setShadowImage(ui::Image::make(clear));
  const KRSkinManager::BarBackground background = KRSkinManager::shareInstance()->navBarBG();
  // The picture alternative can hold a null pointer. That case falls through to the colour branch,
  // finds no colour there and clears the tint.
  if (const auto* picture = std::get_if<ui::Image::Ptr>(&background); picture && *picture) {
    bar.setBackgroundImage(*picture, ui::BarMetrics::Default);
    bar.setTranslucent(true);
    return;
  }
  // Removes the picture a previous theme may have set, so that the tint is not hidden behind it.
  bar.setBackgroundImage(nullptr, ui::BarMetrics::Default);
  const auto* color = std::get_if<ui::Color>(&background);
  bar.setBarTintColor(color ? std::optional<ui::Color>(*color) : std::nullopt);
}

void KRSkinViewController::viewDidLoad() {
  KRBaseViewController::viewDidLoad();
  view()->setBackgroundColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")));
}

void KRSkinViewController::didReceiveMemoryWarning() {
  KRBaseViewController::didReceiveMemoryWarning();
  net::ImageCache::sharedImageCache()->clearMemory();
}

void KRSkinViewController::setIsBusying(bool busy) {
  // Kept even without a title view, so isBusying() still answers correctly.
  busy_ = busy;
  if (titleView_) titleView_->setIsBusying(busy);
}

void KRSkinViewController::applySkin() {
  if (auto nav = navigationController()) KRApplyNavBarSkin(*nav->navigationBar());
}

void KRSkinViewController::dismissVC() { dismissViewControllerAnimated(true); }

void KRScreenBack(ui::ViewController& screen) {
  if (screen.presentingViewController()) {
    screen.dismissViewControllerAnimated(true);
  } else if (auto nav = screen.navigationController()) {
    nav->popViewControllerAnimated(true);
  }
}

void KRScreenBackToRoot(ui::ViewController& screen) {
  if (auto nav = screen.navigationController()) nav->popToRootViewControllerAnimated(true);
}
