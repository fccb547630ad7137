/*
 * Runs a web page inside a controller and ties it to the script bridge. The constructor settles
 * the address, and viewDidLoad then builds the web view, bridge, delegate and loading bar before
 * it starts the load. From there the web view drives everything through its delegate: each address
 * is put to the bridge first, progress moves the bar and refreshes the title, and a finished load
 * rebuilds the left buttons. The closures hold the controller or web view weakly, because the
 * controller owns the objects that store them.
 */
#include "Classes/discover/KRWebViewController.h"

#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountActivateViewController.h"
#include "Classes/discover/KRWebBridgeScreens.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"

KRWebViewController::KRWebViewController(const QString& url)
    : url_(KRWebBridge::addressWithToken(url, KRUserInfo::shareInfo()->access_token())) {}

// Created on first use and then reused, taking the size the view has at that moment; the flexible
// mask makes it follow later size changes.
const ui::WebView::Ptr& KRWebViewController::webView() {
  if (!webView_) {
    webView_ = std::make_shared<ui::WebView>(view()->bounds());
    webView_->setBackgroundColor(std::nullopt);
    webView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  }
  return webView_;
}

void KRWebViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  // This call also creates the web view; the lines below use the member directly and rely on it.
  view()->addSubview(webView());
  navigationItem()->setLeftItemsSupplementBackButton(true);

  std::weak_ptr<KRWebViewController> weak = std::static_pointer_cast<KRWebViewController>(shared_from_this());
  std::weak_ptr<ui::WebView> weakWeb = webView_;
  // An answer that arrives after the web view is gone is dropped.
  bridge_ = std::make_shared<KRWebBridge>([weakWeb](const QString& script) {
    if (auto web = weakWeb.lock()) web->evaluateJavaScript(script);
  });
  bridge_->setHooks(bridgeHooks());

  ui::WebView::Delegate delegate;
  delegate.shouldStartLoad = [weak](const QString& address) {
    auto self = weak.lock();
    return !self || self->processURL(address);
  };
  delegate.progress = [weak](double fraction) {
    if (auto self = weak.lock()) self->progressUpdated(fraction);
  };
  delegate.didFinishLoad = [weak] {
    if (auto self = weak.lock()) self->webViewDidFinishLoad();
  };
  delegate.didFailLoad = [weak](bool) {
    // A failed load is reported as complete, so the bar doesn't stay stuck partway.
    if (auto self = weak.lock()) self->progressUpdated(1.0);
  };
  webView_->setDelegate(std::move(delegate));

  // Without a navigation controller the bar falls back to the view's width and a height of 44. Its
  // top is the bar height less its own, so its lower edge meets the navigation bar's.
  double barWidth = view()->bounds().width();
  double barHeight = 44;
  if (auto nav = navigationController()) {
    barWidth = nav->navigationBar()->bounds().width();
    barHeight = nav->navigationBar()->bounds().height();
  }
  progressView_ = std::make_shared<ui::WebProgressBar>(ui::Rect(0, barHeight - ui::WebProgressBar::Height, barWidth,
                                                                ui::WebProgressBar::Height));
  progressView_->barView()->setBackgroundColor(ui::Color::white());

  if (!url_.isEmpty()) {
    webView_->loadRequest(url_);
  }
  auto nav = navigationController();
  // Set now as well as in rebuildLeftItems, so a presented page can be closed before its first
  // load finishes, or if it fails.
  if (nav && nav->presentingViewController()) {
    navigationItem()->setLeftBarButtonItem(
        KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("返回"), weak, [weak] {
          if (auto self = weak.lock()) self->back();
        }));
  }
  navigationItem()->setRightBarButtonItem(
      KRNavManager::shareInstance()->createBarButtonItemWithKey(QStringLiteral("kCommonRefreshIcon"), weak, [weak] {
        if (auto self = weak.lock()) self->refreshWeb();
      }));
}

void KRWebViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  if (auto nav = navigationController(); nav && progressView_) {
    // The navigation bar is shared with the other controllers on the stack, so the loading bar is
    // added on appearing and taken off again on disappearing.
    nav->navigationBar()->addSubview(progressView_);
  }
}

void KRWebViewController::viewWillDisappear(bool animated) {
  KRSecondViewController::viewWillDisappear(animated);
  if (progressView_) progressView_->removeFromSuperview();
}

void KRWebViewController::refreshWeb() {
  if (!url_.isEmpty()) webView()->reload();
}

bool KRWebViewController::processURL(const QString& address) {
  // The second argument is the page now shown, not the one requested: the bridge judges the caller
  // by it. Before viewDidLoad has made the bridge, addresses are let through.
  return !bridge_ || bridge_->processURL(address, webView()->currentAddress());
}

void KRWebViewController::progressUpdated(double fraction) {
  if (progressView_) progressView_->setProgress(fraction, true);
  std::weak_ptr<KRWebViewController> weak = std::static_pointer_cast<KRWebViewController>(shared_from_this());
  // The title comes back later through a callback; an empty one keeps the title already shown.
  webView()->evaluateJavaScript(QStringLiteral("document.title"), [weak](const QVariant& title) {
    auto self = weak.lock();
    if (self && !title.toString().isEmpty()) self->setTitle(title.toString());
  });
}

void KRWebViewController::webViewDidFinishLoad() { rebuildLeftItems(); }

void KRWebViewController::rebuildLeftItems() {
  std::weak_ptr<KRWebViewController> weak = std::static_pointer_cast<KRWebViewController>(shared_from_this());
  auto nav = navigationController();
  const bool presented = nav && nav->presentingViewController();
  std::vector<ui::BarButtonItem::Ptr> items;
  if (presented) {
    items.push_back(KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("返回"), weak, [weak] {
      if (auto self = weak.lock()) self->back();
    }));
  }
  if (webView()->canGoBack()) {
    items.push_back(KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("后退"), weak, [weak] {
      if (auto self = weak.lock()) self->webView()->goBack();
    }));
  }
  // Replaces the whole list: a presented page with history gets "返回" then "后退", and a page with
  // neither gets an empty list.
  navigationItem()->setLeftBarButtonItems(std::move(items));
}

KRWebBridge::Hooks KRWebViewController::bridgeHooks() {
  KRWebBridge::Hooks hooks;
  std::weak_ptr<KRWebViewController> weak = std::static_pointer_cast<KRWebViewController>(shared_from_this());
  hooks.openAccountActivation = [weak] {
    auto self = weak.lock();
    if (auto nav = self ? self->navigationController() : nullptr) {
      nav->pushViewController(std::make_shared<KRAccountActivateViewController>(), true);
    }
  };
  // Works on the same hooks object and leaves the activation hook set above untouched.
  KRWebBridgeScreens::install(*this, hooks);
  return hooks;
}
