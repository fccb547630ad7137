#pragma once

#include "Platform/UI/Controllers/ViewController.h"

#include <QString>

#include <functional>

// Screens the settings pages open that live elsewhere or are not built yet; app/ installs what exists.
struct KRSettingsHooks {
  // The drafts box. Without it the drafts row opens nothing.
  std::function<ui::ViewController::Ptr()> makeDraftBox;
  // The in-app browser on an address, under a title. Without it the address goes to Tools::jumpToURL.
  std::function<ui::ViewController::Ptr(const QString& url, const QString& title)> makeWebPage;

  static void set(KRSettingsHooks hooks);
  [[nodiscard]] static const KRSettingsHooks& get();
};

namespace ui {
class NavigationController;
}

// Pushes the installed browser on the address, else routes the address as a link. Nothing for an empty address.
void KRSettingsOpenWebPage(const std::shared_ptr<ui::NavigationController>& nav, const QString& url,
                           const QString& title);
