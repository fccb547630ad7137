#pragma once

#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/UI/Lists/TableView.h"

#include <memory>

// A skinned screen around one full-size, clear, separator-free table that it feeds and hears. Subclasses
// override the rows; the defaults show none.
class KRTableViewController : public KRSkinViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
 public:
  KRTableViewController() = default;
  explicit KRTableViewController(ui::TableViewStyle style) : style_(style) {}
  ~KRTableViewController() override;

  [[nodiscard]] ui::TableViewStyle style() const { return style_; }
  // Made on first access, with the view's bounds and the stored style.
  [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView();

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  ui::TableViewStyle style_ = ui::TableViewStyle::Plain;
  std::shared_ptr<ui::TableView> tableView_;
};

class KRFirstTableViewController : public KRTableViewController, public KRFirstViewControllerDelegate {
 public:
  using KRTableViewController::KRTableViewController;
};

class KRSecondTableViewController : public KRTableViewController {
 public:
  using KRTableViewController::KRTableViewController;
  void back() { KRScreenBack(*this); }
  void backToRootVC() { KRScreenBackToRoot(*this); }
};
