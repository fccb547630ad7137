#pragma once

// The steps the tour's stops share, and each tab's stops. A stop lives in the file of the tab whose screens it
// shows; the order the stops run in is kept in one place, Tour::stops() (app/Tour.cpp).

#include "app/Tour.h"

#include "Classes/chat/KRChatViewController.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/settings/KRSettingViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/WebView.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

namespace tour {

using Outcome = Tour::Outcome;

// Each tab's stops, in the order they run within it.
std::vector<Tour::Stop> startStops();
std::vector<Tour::Stop> coupleStops();
std::vector<Tour::Stop> feedStops();
std::vector<Tour::Stop> chatStops();
std::vector<Tour::Stop> memoryStops();
std::vector<Tour::Stop> communityStops();
std::vector<Tour::Stop> discoverStops();
std::vector<Tour::Stop> settingsStops();

KRTabBarController::Ptr tabBarController(const Tour& tour);

Tour::Outcome tabStop(Tour& tour, std::size_t index);

ui::ViewController::Ptr presentedOverMain(const Tour& tour);

// Leaves whatever is presented over the main interface by the left button of its bar (back, cancel), as a
// person would. Nothing presented is no failure.
Tour::Outcome backToMain(Tour& tour);

template <class T>
bool presentedIs(const Tour& tour) {
  const auto top = presentedOverMain(tour);
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(top);
  return std::dynamic_pointer_cast<T>(top) != nullptr ||
         (nav && std::dynamic_pointer_cast<T>(nav->topViewController()) != nullptr);
}

// Settings pages: the settings tab back at its root, then a touch on the row that opens the page.
template <class T>
Tour::Outcome settingsStop(Tour& tour, int section, int row) {
  if (backToMain(tour) == Tour::Outcome::Failed || tabStop(tour, 3) == Tour::Outcome::Failed) {
    return Tour::Outcome::Failed;
  }
  const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
  const auto nav = tabs.size() > 3 ? std::dynamic_pointer_cast<ui::NavigationController>(tabs[3]) : nullptr;
  if (!nav) return Tour::Outcome::Skipped;
  nav->popToRootViewControllerAnimated(false);
  tour.settle();
  const auto settings = std::dynamic_pointer_cast<KRSettingViewController>(nav->topViewController());
  if (!settings) return Tour::Outcome::Skipped;
  tour.tap(settings->tableView()->cellForRowAtIndexPath(ui::IndexPath(row, section)));
  if (!tour.waitFor([&] { return std::dynamic_pointer_cast<T>(nav->topViewController()) != nullptr; })) {
    return tour.fail(QStringLiteral("the settings row %1,%2 did not open its page").arg(section).arg(row));
  }
  tour.settle(1.5);
  return Tour::Outcome::Reached;
}

// The composer the feed's bar button opens, over the feed tab.
std::shared_ptr<KRCreateNoteViewController> openComposer(Tour& tour);

std::shared_ptr<ui::NavigationController> feedNav();

// One of the feed cover's shortcuts (回忆, 约会, 相册), with the feed scrolled back to its top.
ui::View::Ptr coverShortcut(Tour& tour, std::size_t index);

template <class T>
std::shared_ptr<T> topOfFeed() {
  const auto nav = feedNav();
  return nav ? std::dynamic_pointer_cast<T>(nav->topViewController()) : nullptr;
}

// Pictures the shown screen asked for: every network load of the image loader has ended (bounded), then their
// fades run out.
void waitForPictures(Tour& tour, double seconds = 20);

// A web page's pictures: each <img> loaded (bounded), then a frame drawn after that.
bool waitForWebPictures(Tour& tour, ui::WebView& web, double seconds = 20);

// A web page drawn, pictures and all; true at once without a web engine, which draws none.
bool waitForWebPage(Tour& tour, ui::WebView& web);

// The screen on top of everything (presented or pushed), as the class asked.
template <class T>
std::shared_ptr<T> topScreen() {
  return std::dynamic_pointer_cast<T>(KRAppDelegate::topVC());
}

std::shared_ptr<KRChatViewController> shownChat(const Tour& tour);

}  // namespace tour
