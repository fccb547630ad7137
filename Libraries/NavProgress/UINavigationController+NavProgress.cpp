#include "Libraries/NavProgress/UINavigationController+NavProgress.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Animation/ViewAnimation.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace UINavigationController_NavProgress {

namespace {

using ui::NavigationController;
using ui::View;

std::function<ui::Color()>& tintProvider() {
  static std::function<ui::Color()> provider;
  return provider;
}

std::weak_ptr<NavigationController> weakOf(NavigationController& nav) {
  return std::static_pointer_cast<NavigationController>(nav.sharedController());
}

View::Ptr lastSubviewWithTag(const View& parent, int tag) {
  const auto& subviews = parent.subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if ((*it)->tag() == tag) {
      return *it;
    }
  }
  return nullptr;
}

// The end of every line: it fades, and only the fade that still finds it on the bar cleans up, so a line that
// two endings reach (a finish, then the end of its growth) cannot clear the masks and title of a later run.
void fadeOutLine(NavigationController& nav, const View::Ptr& line) {
  std::weak_ptr<View> weakLine = line;
  std::weak_ptr<View> weakBar = nav.navigationBar();
  ui::ViewAnimation::animateWithDuration(
      kLineFadeDuration, [&] { line->setAlpha(0); },
      [weakNav = weakOf(nav), weakLine, weakBar](bool) {
        auto liveNav = weakNav.lock();
        auto liveLine = weakLine.lock();
        auto bar = weakBar.lock();
        if (!liveNav || !liveLine || !bar || liveLine->superview() != bar) {
          return;
        }
        liveLine->removeFromSuperview();
        removeSGMask(*liveNav);
        resetTitle(*liveNav);
      });
}

// Moves the line's width; a move cut short by a newer one leaves the ending to the newer one.
void animateLineWidth(NavigationController& nav, const View::Ptr& line, double width, double seconds, unsigned curve,
                      bool endsLine) {
  ui::ViewAnimation::animateWithDuration(
      seconds, 0, curve,
      [&] {
        const ui::Rect f = line->frame();
        line->setFrame({f.origin.x, f.origin.y, width, f.height()});
      },
      [weakNav = weakOf(nav), weakLine = std::weak_ptr<View>(line), endsLine](bool finished) {
        auto liveNav = weakNav.lock();
        auto liveLine = weakLine.lock();
        if (endsLine && finished && liveNav && liveLine) {
          fadeOutLine(*liveNav, liveLine);
        }
      });
}

void showTimed(NavigationController& nav, double seconds, const ui::Color& tintColor) {
  auto line = setupNavProgressSubviewWithTintColor(nav, tintColor);
  animateLineWidth(nav, line, nav.navigationBar()->bounds().width(), seconds, ui::ViewAnimationOptionCurveEaseIn, true);
}

void showTimedWithMask(NavigationController& nav, double seconds) {
  const ui::Color tint = nav.navigationBar()->tintColor();
  setTintModeAndSetupMask(nav);
  showTimed(nav, seconds, tint);
}

// The shared road of the percentage operations: callers may be on any thread, so everything that reads or
// changes views (the title, the bar's tint, the default tint) happens on the main thread, in call order.
void applyPercentage(NavigationController& nav, double percentage, std::optional<ui::Color> tintColor, bool withMask,
                     std::optional<QString> title) {
  // NaN counts as nothing done.
  const double p = percentage >= 0 ? std::min(percentage, 100.0) : 0.0;
  auto work = [weakNav = weakOf(nav), p, tintColor, withMask, title = std::move(title)] {
    auto liveNav = weakNav.lock();
    if (!liveNav) {
      return;
    }
    if (title) {
      changeNavProgressWithTitle(*liveNav, *title);
    }
    std::optional<ui::Color> colour = tintColor;
    if (withMask) {
      colour = liveNav->navigationBar()->tintColor();
      setTintModeAndSetupMask(*liveNav);
    }
    viewUpdatesForPercentage(*liveNav, p, colour ? *colour : defaultTintColor(*liveNav));
  };
  if (fnd::Thread::isMainThread()) {
    work();
  } else {
    fnd::DispatchQueue::mainQueue()->async(std::move(work));
  }
}

std::shared_ptr<fnd::UserDefaults> defaults() { return fnd::UserDefaults::standardUserDefaults(); }

}  // namespace

void setDefaultTintColorProvider(std::function<ui::Color()> provider) { tintProvider() = std::move(provider); }

ui::Color defaultTintColor(NavigationController& nav) {
  const auto& provider = tintProvider();
  return provider ? provider() : nav.navigationBar()->tintColor();
}

void showNavProgress(NavigationController& nav) { showNavProgressWithDuration(nav, kDefaultDuration); }

void showNavProgressWithDuration(NavigationController& nav, double seconds) {
  showTimed(nav, seconds, defaultTintColor(nav));
}

void showNavProgressWithDuration(NavigationController& nav, double seconds, const ui::Color& tintColor) {
  showTimed(nav, seconds, tintColor);
}

void showNavProgressWithDuration(NavigationController& nav, double seconds, const ui::Color& tintColor,
                                 const QString& title) {
  changeNavProgressWithTitle(nav, title);
  showTimed(nav, seconds, tintColor);
}

void showNavProgressWithMaskAndDuration(NavigationController& nav, double seconds) { showTimedWithMask(nav, seconds); }

void showNavProgressWithMaskAndDuration(NavigationController& nav, double seconds, const QString& title) {
  changeNavProgressWithTitle(nav, title);
  showTimedWithMask(nav, seconds);
}

void setNavProgressPercentage(NavigationController& nav, double p) { applyPercentage(nav, p, std::nullopt, false, {}); }

void setNavProgressPercentage(NavigationController& nav, double p, const ui::Color& tintColor) {
  applyPercentage(nav, p, tintColor, false, {});
}

void setNavProgressPercentage(NavigationController& nav, double p, const QString& title) {
  applyPercentage(nav, p, std::nullopt, false, title);
}

void setNavProgressMaskWithPercentage(NavigationController& nav, double p) {
  applyPercentage(nav, p, std::nullopt, true, {});
}

void setNavProgressMaskWithPercentage(NavigationController& nav, double p, const QString& title) {
  applyPercentage(nav, p, std::nullopt, true, title);
}

void finishNavProgress(NavigationController& nav) { fadeOutLine(nav, setupNavProgressSubview(nav)); }

View::Ptr setupNavProgressSubview(NavigationController& nav) {
  return setupNavProgressSubviewWithTintColor(nav, defaultTintColor(nav));
}

View::Ptr setupNavProgressSubviewWithTintColor(NavigationController& nav, const ui::Color& tintColor) {
  const auto& bar = nav.navigationBar();
  const double y = bar->bounds().height() - kLineHeight;
  if (auto line = lastSubviewWithTag(*bar, kProgressLineTag)) {
    const ui::Rect f = line->frame();
    line->setFrame({f.origin.x, y, f.width(), f.height()});
    return line;
  }
  auto line = std::make_shared<View>(ui::Rect(0, y, 0, kLineHeight));
  line->setTag(kProgressLineTag);
  line->setBackgroundColor(tintColor);
  bar->addSubview(line);
  return line;
}

void setupNavProgressMask(NavigationController& nav) {
  const auto container = nav.view();
  auto mask = lastSubviewWithTag(*container, kMaskTag);
  auto mini = lastSubviewWithTag(*container, kMiniMaskTag);
  if (mask) {
    mask->setFrame(getSGMaskFrame(nav));
    if (mini) {
      mini->setFrame(getSGMiniMaskFrame(nav));
    }
    return;
  }
  mask = std::make_shared<View>(getSGMaskFrame(nav));
  mini = std::make_shared<View>(getSGMiniMaskFrame(nav));
  for (const auto& view : {mask, mini}) {
    view->setBackgroundColor(getSGMaskColor());
    view->setAlpha(0);
  }
  mask->setTag(kMaskTag);
  mini->setTag(kMiniMaskTag);
  container->addSubview(mask);
  container->addSubview(mini);
  ui::ViewAnimation::animateWithDuration(kMaskFadeInDuration, [&] {
    mask->setAlpha(1);
    mini->setAlpha(1);
  });
}

void removeSGMask(NavigationController& nav) {
  const auto container = nav.view();
  std::vector<View::Ptr> masks;
  for (const auto& view : container->subviews()) {
    if (view->tag() == kMaskTag || view->tag() == kMiniMaskTag) {
      masks.push_back(view);
    }
  }
  ui::ViewAnimation::animateWithDuration(
      kMaskFadeOutDuration,
      [&] {
        for (const auto& view : masks) {
          view->setAlpha(0);
        }
      },
      [masks, weakContainer = std::weak_ptr<View>(container)](bool) {
        for (const auto& view : masks) {
          view->removeFromSuperview();
        }
        if (auto liveContainer = weakContainer.lock()) {
          liveContainer->setTintAdjustmentMode(ui::TintAdjustmentMode::Normal);
        }
      });
}

void setTintModeAndSetupMask(NavigationController& nav) {
  nav.view()->setTintAdjustmentMode(ui::TintAdjustmentMode::Dimmed);
  setupNavProgressMask(nav);
}

ui::Rect getSGMaskFrame(NavigationController& nav) {
  const ui::Rect bar = nav.navigationBar()->frame();
  const ui::Rect view = nav.view()->frame();
  return {0, bar.origin.y + bar.height(), view.width(), view.height() - bar.height() - bar.origin.y};
}

ui::Rect getSGMiniMaskFrame(NavigationController& nav) {
  const ui::Rect bar = nav.navigationBar()->frame();
  return {0, 0, bar.width(), bar.origin.y + bar.height() - 1};
}

ui::Color getSGMaskColor() { return ui::Color::colorWithWhite(0, 0.4); }

void changeNavProgressWithTitle(NavigationController& nav, const QString& title) {
  auto store = defaults();
  if (store->boolForKey(kTitleChangedKey)) {
    return;
  }
  auto screen = nav.visibleViewController();
  store->setString(screen ? screen->navigationItem()->title() : QString(), kOldTitleKey);
  store->setBool(true, kTitleChangedKey);
  store->synchronize();
  if (screen) {
    screen->setTitle(title);
  }
}

void resetTitle(NavigationController& nav) {
  auto store = defaults();
  if (store->boolForKey(kTitleChangedKey)) {
    if (auto screen = nav.visibleViewController()) {
      screen->setTitle(store->stringForKey(kOldTitleKey).value_or(QString()));
    }
  }
  forgetTemporaryTitle();
}

void forgetTemporaryTitle() {
  auto store = defaults();
  store->setBool(false, kTitleChangedKey);
  store->setString(QString(), kOldTitleKey);
  store->synchronize();
}

void viewUpdatesForPercentage(NavigationController& nav, double percentage, const ui::Color& tintColor) {
  auto line = setupNavProgressSubviewWithTintColor(nav, tintColor);
  animateLineWidth(nav, line, nav.navigationBar()->bounds().width() * percentage / 100, kPercentageStepDuration,
                   ui::ViewAnimationOptionCurveLinear, percentage >= 100);
}

}  // namespace UINavigationController_NavProgress
