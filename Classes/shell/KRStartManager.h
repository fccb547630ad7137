#pragma once

#include "Platform/UI/Controllers/ViewController.h"

#include <cstddef>
#include <memory>
#include <vector>

// The start container: one plain screen that hosts the start pages (0 welcome, 1 log-in, 2 registration, each
// in its own navigation controller) and shows one at a time. Emptied once the user reaches the main interface.
// Main thread only.
class KRStartManager final : public std::enable_shared_from_this<KRStartManager> {
 public:
  static constexpr double kSwitchDuration = 0.5;

  [[nodiscard]] static std::shared_ptr<KRStartManager> shareManager();

  [[nodiscard]] const std::vector<ui::ViewController::Ptr>& realViewControllers() const { return real_; }
  void setRealViewControllers(std::vector<ui::ViewController::Ptr> pages) { real_ = std::move(pages); }
  [[nodiscard]] const ui::ViewController::Ptr& currentViewController() const { return current_; }
  [[nodiscard]] const ui::ViewController::Ptr& contentViewController() const { return content_; }
  [[nodiscard]] const std::vector<ui::ViewController::Ptr>& viewControllers() const { return pages_; }

  // Builds the container around the pages on the first call, showing page 0.
  [[nodiscard]] ui::ViewController::Ptr startViewController();
  // An index past the pages, or the page already shown, changes nothing.
  void switchToIndex(std::size_t index, bool animated = true);
  void reset();

 private:
  std::vector<ui::ViewController::Ptr> real_;
  std::vector<ui::ViewController::Ptr> pages_;
  ui::ViewController::Ptr current_;
  ui::ViewController::Ptr content_;
};
