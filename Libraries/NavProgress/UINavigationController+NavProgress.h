#pragma once

#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Geometry/Rect.h"

#include <QString>

#include <functional>

// A thin progress line along the bottom edge of a navigation controller's bar, an optional dimming mask below
// (and over) the bar while it runs, and a temporary title in place of the visible screen's. Nothing is kept on
// the controller: the line and the masks are found again by tag, the temporary title lives in the standard
// user defaults. A line ends by fading out over half a second, after which the masks fade away and the
// replaced title comes back.
//
// The percentage operations may be called from any thread (their view work goes to the main queue); the rest
// belong to the main thread.
namespace UINavigationController_NavProgress {

inline constexpr int kProgressLineTag = 222122323;
inline constexpr int kMaskTag = 221222322;
inline constexpr int kMiniMaskTag = 221222321;

inline constexpr const char* kTitleChangedKey = "kNavProgressTitleChanged";
inline constexpr const char* kOldTitleKey = "kNavProgressOldTitle";

inline constexpr double kLineHeight = 2;
inline constexpr double kDefaultDuration = 3;
inline constexpr double kPercentageStepDuration = 0.1;
inline constexpr double kLineFadeDuration = 0.5;
inline constexpr double kMaskFadeInDuration = 0.2;
inline constexpr double kMaskFadeOutDuration = 0.3;

// The program's default tint, read whenever a line is made without a colour (the skin can change between
// calls). Until one is installed the bar's own tint colour serves.
void setDefaultTintColorProvider(std::function<ui::Color()> provider);
[[nodiscard]] ui::Color defaultTintColor(ui::NavigationController& nav);

// A line that grows to the bar's full width over the seconds (3 without), eased in, then fades out.
void showNavProgress(ui::NavigationController& nav);
void showNavProgressWithDuration(ui::NavigationController& nav, double seconds);
void showNavProgressWithDuration(ui::NavigationController& nav, double seconds, const ui::Color& tintColor);
void showNavProgressWithDuration(ui::NavigationController& nav, double seconds, const ui::Color& tintColor,
                                 const QString& title);
// The same in the bar's tint colour, with the screen dimmed and masked around the bar.
void showNavProgressWithMaskAndDuration(ui::NavigationController& nav, double seconds);
void showNavProgressWithMaskAndDuration(ui::NavigationController& nav, double seconds, const QString& title);

// The line shows `percentage` (clamped to 0...100) of the bar's width, moving there in 0.1 s; at 100 it then
// fades out.
void setNavProgressPercentage(ui::NavigationController& nav, double percentage);
void setNavProgressPercentage(ui::NavigationController& nav, double percentage, const ui::Color& tintColor);
void setNavProgressPercentage(ui::NavigationController& nav, double percentage, const QString& title);
void setNavProgressMaskWithPercentage(ui::NavigationController& nav, double percentage);
void setNavProgressMaskWithPercentage(ui::NavigationController& nav, double percentage, const QString& title);

// Fades out the line (a missing one is made empty for the purpose), then removes the masks and puts back a
// replaced title, so it always leaves the controller clean.
void finishNavProgress(ui::NavigationController& nav);

// The bar's last line, moved to the bar's bottom edge and keeping its colour, or a new empty one in the colour.
ui::View::Ptr setupNavProgressSubview(ui::NavigationController& nav);
ui::View::Ptr setupNavProgressSubviewWithTintColor(ui::NavigationController& nav, const ui::Color& tintColor);

// The masks fade in over 0.2 s when made; existing ones only take their frames again.
void setupNavProgressMask(ui::NavigationController& nav);
// Fades every mask out over 0.3 s, removes them and returns the controller's view to normal tint.
void removeSGMask(ui::NavigationController& nav);
// Dims the controller's tint, then sets up the masks.
void setTintModeAndSetupMask(ui::NavigationController& nav);
// Everything below the bar.
[[nodiscard]] ui::Rect getSGMaskFrame(ui::NavigationController& nav);
// The status bar and the bar, except the bar's last point.
[[nodiscard]] ui::Rect getSGMiniMaskFrame(ui::NavigationController& nav);
[[nodiscard]] ui::Color getSGMaskColor();

// Shows the title in place of the visible screen's, keeping the replaced one; ignored while a temporary title
// is already shown.
void changeNavProgressWithTitle(ui::NavigationController& nav, const QString& title);
// Puts the replaced title back (when one was replaced) and clears the stored entries.
void resetTitle(ui::NavigationController& nav);
// Clears the stored entries without touching any screen: a title left by an earlier run belongs to no screen of
// this one, so start-up calls this.
void forgetTemporaryTitle();

// Moves the line to the percentage (main thread); at 100 or more it then fades out.
void viewUpdatesForPercentage(ui::NavigationController& nav, double percentage, const ui::Color& tintColor);

}  // namespace UINavigationController_NavProgress
