#pragma once

#include <QString>

#include <memory>

namespace ui {
class NavigationController;
}

// Pushes the in-app browser on the address, under the title. Nothing for an empty address.
void KRSettingsOpenWebPage(const std::shared_ptr<ui::NavigationController>& nav, const QString& url,
                           const QString& title);
