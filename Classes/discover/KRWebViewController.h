#pragma once

#include "Classes/discover/KRWebBridge.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/UI/Views/WebView.h"
#include "Platform/UI/Widgets/WebProgressBar.h"

#include <QString>

#include <functional>
#include <memory>

// The in-app browser: a page under the navigation bar with a thin loading bar, a refresh button, a back-in-
// history button and, when presented, a close button. The account token goes only to the service's own pages,
// and only those pages reach the script bridge.
class KRWebViewController : public KRSecondViewController {
 public:
  using Ptr = std::shared_ptr<KRWebViewController>;

  // The address after the token rule; loading starts when the view loads.
  explicit KRWebViewController(const QString& url);

  [[nodiscard]] const QString& url() const { return url_; }
  [[nodiscard]] const ui::WebView::Ptr& webView();
  [[nodiscard]] const std::shared_ptr<ui::WebProgressBar>& progressView() const { return progressView_; }
  [[nodiscard]] const std::shared_ptr<KRWebBridge>& bridge() const { return bridge_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void refreshWeb();
  // False for a bridge address (run, never loaded).
  bool processURL(const QString& address);
  // Each progress report moves the bar and takes the page's title.
  void progressUpdated(double fraction);
  virtual void webViewDidFinishLoad();

 protected:
  // The screens and sheets the bridge opens; a subclass or test may replace them.
  virtual KRWebBridge::Hooks bridgeHooks();

 private:
  void rebuildLeftItems();

  QString url_;
  ui::WebView::Ptr webView_;
  std::shared_ptr<ui::WebProgressBar> progressView_;
  std::shared_ptr<KRWebBridge> bridge_;
};
