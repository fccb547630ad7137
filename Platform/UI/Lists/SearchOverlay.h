#pragma once

#include "Platform/UI/Lists/SearchBar.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace ui {

class ScrollView;

// What a running search lays over a screen, for the search display and the search controller alike. The bar
// shows Cancel; the part of the host view below the bar is dimmed (a tap there ends the search) and a results
// view, hidden until the owner shows it, covers the dimming. Both hang below the bar, wherever a list under it
// scrolls it; the user cannot scroll that list meanwhile. Ending takes Cancel and the keyboard away, empties the
// bar, fades the overlays out and lets the list scroll again.
class SearchOverlay final {
 public:
  static constexpr double kDimmingAlpha = 0.4;
  static constexpr double kFadeDuration = 0.25;

  // What the bar and the dimming ask of the search that owns the overlay.
  struct Handlers {
    // The bar began editing while nothing is presented.
    std::function<void()> begin;
    std::function<void(const QString& text)> textChanged;
    // Cancel, or a tap on the dimming.
    std::function<void()> end;
  };

  SearchOverlay(SearchBar::Ptr bar, Handlers handlers);
  ~SearchOverlay();
  SearchOverlay(const SearchOverlay&) = delete;
  SearchOverlay& operator=(const SearchOverlay&) = delete;

  [[nodiscard]] const SearchBar::Ptr& searchBar() const { return bar_; }
  [[nodiscard]] bool isPresented() const { return presented_; }

  // `results` may be null. `presented` runs once the dimming has faded in (at once without animation), unless
  // the overlay was dismissed meanwhile.
  void present(const View::Ptr& host, const View::Ptr& results, bool animated, std::function<void()> presented = {});
  // `dismissed` runs once the overlays have left; a results view presented again meanwhile stays.
  void dismiss(bool animated, std::function<void()> dismissed = {});
  void showResults(bool show);

  [[nodiscard]] View::Ptr dimmingView() const { return dimming_; }
  [[nodiscard]] bool isShowingResults() const;

 private:
  class BarListener;

  void placeOverlays();
  void stopFollowing();

  SearchBar::Ptr bar_;
  std::shared_ptr<BarListener> listener_;
  std::weak_ptr<View> host_;
  View::Ptr results_;
  View::Ptr dimming_;
  std::weak_ptr<ScrollView> followed_;
  std::uint64_t followId_ = 0;
  bool restoreScrolling_ = true;
  std::uint64_t presentation_ = 0;
  bool presented_ = false;
};

}  // namespace ui
