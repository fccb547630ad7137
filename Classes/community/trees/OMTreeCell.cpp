/*
 * Builds the head card's cell under its own reuse identifier; makeContentView is the hook that
 * gives it a KRTreeContentView.
 */
#include "Classes/community/trees/OMTreeCell.h"

std::shared_ptr<OMTreeCell> OMTreeCell::makeTree() {
  auto cell = std::make_shared<OMTreeCell>(ui::TableViewCellStyle::Default, kTreeIdentifier);
  cell->setUp();
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  return cell;
}

std::shared_ptr<KRModelContentView> OMTreeCell::makeContentView() {
  return std::make_shared<KRTreeContentView>(std::static_pointer_cast<KRModelCell>(sharedView()));
}
