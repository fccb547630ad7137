#pragma once

#include "Classes/shell/widgets/KRTableViewController.h"

#include <memory>

class KRCreateNoteViewController;
class KRPoiViewController;

class KRPoiViewControllerDelegate {
 public:
  virtual ~KRPoiViewControllerDelegate() = default;
  virtual void poiViewControllerSelectedIndexPath(KRPoiViewController& list, const ui::IndexPath& indexPath) = 0;
  virtual void poiViewControllerDeleteLocation(KRPoiViewController& list) {}
};

// "选择位置": the places near the phone's last fix, as the location manager holds them (read again on every
// load, never kept). A tap reports the row; the bar's delete button asks to take the place off. The list neither
// pops nor deselects: its delegate does.
class KRPoiViewController final : public KRSecondTableViewController {
 public:
  static inline const QString kCellIdentifier = QStringLiteral("Cell");

  KRPoiViewController() : KRSecondTableViewController(ui::TableViewStyle::Plain) {}

  // The composer's list: a chosen place becomes "city·name", the delete button takes the place off; both pop.
  static void pushForComposer(KRCreateNoteViewController& composer);

  [[nodiscard]] std::shared_ptr<KRPoiViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRPoiViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  // An object that lives as long as the list (the composer's adapter).
  void keep(std::shared_ptr<void> owned) { owned_ = std::move(owned); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void removePoi();
  [[nodiscard]] int rowCount() const;

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  std::weak_ptr<KRPoiViewControllerDelegate> delegate_;
  std::shared_ptr<void> owned_;
};
