#include "Classes/shell/widgets/KRTableViewController.h"

KRTableViewController::~KRTableViewController() {
  // The table may outlive us inside a running animation; it must not call back into a dead controller.
  if (tableView_) tableView_->setDelegate({});
}

const std::shared_ptr<ui::TableView>& KRTableViewController::tableView() {
  if (!tableView_) {
    tableView_ = std::make_shared<ui::TableView>(view()->bounds(), style_);
    tableView_->setScrollsToTop(true);
    auto self = std::dynamic_pointer_cast<KRTableViewController>(sharedController());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    tableView_->setBackgroundView(nullptr);
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    view()->addSubview(tableView_);
  }
  return tableView_;
}

int KRTableViewController::numberOfRowsInSection(ui::TableView& /*tableView*/, int /*section*/) { return 0; }

ui::TableViewCell::Ptr KRTableViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                    const ui::IndexPath& /*indexPath*/) {
  static const QString kIdentifier = QStringLiteral("TableCell");
  if (auto cell = table.dequeueReusableCellWithIdentifier(kIdentifier)) return cell;
  return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kIdentifier);
}

void KRTableViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
}
