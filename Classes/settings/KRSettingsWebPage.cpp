/*
 * Opens an address in a new in-app browser page; a null navigation controller opens nothing, and
 * an empty title leaves the page's own title as it is.
 */
#include "Classes/settings/KRSettingsWebPage.h"

#include "Classes/discover/KRWebViewController.h"

#include "Platform/UI/Controllers/NavigationController.h"

void KRSettingsOpenWebPage(const std::shared_ptr<ui::NavigationController>& nav, const QString& url,
                           const QString& title) {
  if (url.isEmpty() || !nav) return;
  const auto page = std::make_shared<KRWebViewController>(url);
  nav->pushViewController(page, true);
  if (!title.isEmpty()) page->setTitle(title);
}
