/*
 * Runs a search from its own bar: picks the controller to present over, hides the navigation bar,
 * has the overlay show the dimming and the results, and keeps the delegate and the updater
 * informed. User events arrive through the three handlers given to the overlay and join calls by
 * code in setActive(). hidNavigationBar_ and barLent_ together record whether the search owes the
 * navigation bar back, so the bar's screen has to report both its leaving and its return.
 */
#include "Platform/UI/Lists/SearchController.h"

#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Views/Window.h"

namespace ui {

SearchController::SearchController(std::shared_ptr<ViewController> searchResultsController)
    : results_(std::move(searchResultsController)),
      overlay_(std::make_shared<SearchBar>(Rect()),
               {[this] { setActive(true, true); }, [this](const QString& text) { textDidChange(text); },
                [this] { setActive(false, true); }}) {}

SearchController::~SearchController() {
  // A screen that goes mid-search must not leave its stack without a bar.
  if (auto nav = hidNavigationBar_.lock(); nav && !barLent_) {
    nav->setNavigationBarHidden(false, false);
  }
}

std::shared_ptr<ViewController> SearchController::barController() const {
  // Climbs from the bar through its superviews to the first one owned by a view controller; null
  // while the bar is in no such view.
  for (View::Ptr v = searchBar(); v; v = v->superview()) {
    if (auto c = std::dynamic_pointer_cast<ViewController>(v->owningController())) {
      return c;
    }
  }
  return nullptr;
}

std::shared_ptr<ViewController> SearchController::presentationContext() const {
  const auto& bar = searchBar();
  std::shared_ptr<ViewController> top;
  // The nearest parent that defines the context wins even over the window's root. Otherwise top
  // ends as the outermost parent, the fallback when the root does not hold the bar.
  for (auto c = barController(); c; c = c->parentViewController()) {
    if (c->definesPresentationContext()) {
      return c;
    }
    top = c;
  }
  // A root that doesn't hold the bar (it presented the bar's screen) is no place for the search.
  if (auto window = bar->window()) {
    if (const auto& root = window->rootViewController();
        root && root->isViewLoaded() && bar->isDescendantOfView(root->viewIfLoaded().get())) {
      return root;
    }
  }
  return top;
}

void SearchController::setActive(bool active, bool animated) {
  if (active == active_) {
    return;
  }
  if (active) {
    const auto context = presentationContext();
    // The bar is in no controller's screen yet, so the search stays inactive and the delegate
    // hears nothing.
    if (!context) {
      return;
    }
    if (auto d = delegate()) {
      d->willPresentSearchController(*this);
    }
    // Set before the overlay goes up, because a text change is ignored while this is false.
    active_ = true;
    if (const auto own = barController()) {
      if (auto nav = own->navigationController(); nav && !nav->isNavigationBarHidden()) {
        nav->setNavigationBarHidden(true, animated);
        hidNavigationBar_ = nav;
      }
    }
    auto didPresent = [this] {
      if (auto d = delegate()) {
        d->didPresentSearchController(*this);
      }
    };
    overlay_.present(context->view(), results_ ? results_->view() : nullptr, animated,
                     animated ? std::function<void()>(didPresent) : nullptr);
    // The bar may already hold text set by code, in which case the results show at once.
    overlay_.showResults(!searchBar()->text().isEmpty());
    updateSearchResults();
    // The updater may have ended the search just above, so the flag is tested again. With
    // animation the overlay makes this call after its fade.
    if (!animated && active_) {
      didPresent();
    }
    return;
  }
  if (auto d = delegate()) {
    d->willDismissSearchController(*this);
  }
  // Cleared before the overlay goes, so that a text change or a second end arriving meanwhile does
  // nothing.
  active_ = false;
  // A lent bar is already showing and needs no second call.
  if (auto nav = hidNavigationBar_.lock(); nav && !barLent_) {
    nav->setNavigationBarHidden(false, animated);
  }
  hidNavigationBar_.reset();
  barLent_ = false;
  overlay_.dismiss(animated, [this] {
    if (auto d = delegate()) {
      d->didDismissSearchController(*this);
    }
  });
}

void SearchController::barControllerWillDisappear(bool animated) {
  const auto nav = hidNavigationBar_.lock();
  if (!active_ || barLent_ || !nav) {
    return;
  }
  // A push and return mid-search goes: hidden, lent and shown, taken back and hidden. Ending the
  // search at either stage leaves the navigation bar shown.
  barLent_ = true;
  nav->setNavigationBarHidden(false, animated);
}

void SearchController::barControllerWillAppear(bool animated) {
  const auto nav = hidNavigationBar_.lock();
  if (!active_ || !barLent_ || !nav) {
    return;
  }
  barLent_ = false;
  nav->setNavigationBarHidden(true, animated);
}

void SearchController::textDidChange(const QString& text) {
  if (!active_) {
    return;
  }
  overlay_.showResults(!text.isEmpty());
  // The updater also runs for empty text, when the results view is hidden.
  updateSearchResults();
}

void SearchController::updateSearchResults() {
  if (auto u = searchResultsUpdater()) {
    u->updateSearchResultsForSearchController(*this);
  }
}

}  // namespace ui
