#include "Classes/shell/widgets/KRTableViewCellSwitch.h"

#include <utility>

KRTableViewCellSwitch::KRTableViewCellSwitch(ui::TableViewCellStyle style, QString reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)),
      internalSwitch_(std::make_shared<ui::Switch>(ui::Rect{0, 0, 51, 31})) {}

std::shared_ptr<KRTableViewCellSwitch> KRTableViewCellSwitch::create(ui::TableViewCellStyle style,
                                                                     QString reuseIdentifier) {
  auto cell = std::make_shared<KRTableViewCellSwitch>(style, std::move(reuseIdentifier));
  cell->setAccessoryView(cell->internalSwitch_);
  return cell;
}

void KRTableViewCellSwitch::setOpen(bool open) {
  open_ = open;
  internalSwitch_->setOn(open, true);
}
