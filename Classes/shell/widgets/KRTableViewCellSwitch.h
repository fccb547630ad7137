#pragma once

#include "Platform/UI/Controls/Switch.h"
#include "Platform/UI/Lists/TableViewCell.h"

#include <QString>

#include <memory>

// A settings row with an on/off switch as its accessory. `open` is what the owner last set, which a tap on
// the switch does not change: owners read the switch itself for the user's choice.
class KRTableViewCellSwitch : public ui::TableViewCell {
 public:
  // The cell with its switch as the accessory; the constructor alone leaves the switch out of the view tree.
  [[nodiscard]] static std::shared_ptr<KRTableViewCellSwitch> create(
      ui::TableViewCellStyle style = ui::TableViewCellStyle::Default, QString reuseIdentifier = {});
  explicit KRTableViewCellSwitch(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                 QString reuseIdentifier = {});

  [[nodiscard]] const std::shared_ptr<ui::Switch>& internalSwitch() const { return internalSwitch_; }
  [[nodiscard]] bool open() const { return open_; }
  void setOpen(bool open);

 private:
  std::shared_ptr<ui::Switch> internalSwitch_;
  bool open_ = false;
};
