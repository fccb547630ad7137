/*
 * Keeps one process-wide set of screen makers and opens web addresses through it. The address goes
 * on as a link when no maker is installed, the navigation controller is null or the maker returns
 * no page.
 */
#include "Classes/settings/KRSettingsHooks.h"

#include "Classes/shell/Tools.h"

#include "Platform/Foundation/URL.h"
#include "Platform/UI/Controllers/NavigationController.h"

namespace {

KRSettingsHooks& storage() {
  static KRSettingsHooks hooks;
  return hooks;
}

}  // namespace

// Replaces the whole set, so a maker left empty in the argument drops the one installed before.
void KRSettingsHooks::set(KRSettingsHooks hooks) { storage() = std::move(hooks); }

const KRSettingsHooks& KRSettingsHooks::get() { return storage(); }

void KRSettingsOpenWebPage(const std::shared_ptr<ui::NavigationController>& nav, const QString& url,
                           const QString& title) {
  if (url.isEmpty()) return;
  if (const auto& make = storage().makeWebPage; make && nav) {
    if (const auto page = make(url, title)) {
      nav->pushViewController(page, true);
      if (!title.isEmpty()) page->setTitle(title);
      return;
    }
  }
  Tools::jumpToURL(fnd::URL::URLWithString(url));
}
