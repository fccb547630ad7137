#pragma once

#include "Platform/UI/Lists/TableView.h"

#include <QStringList>

#include <memory>

// Rows of a table that write each cell asked for and each selection into a log shared with the other parties of
// a test, so that which table asked whom, and in what order, shows.
class LoggedRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  LoggedRows(std::shared_ptr<QStringList> shared, QString tableName, int rowCount)
      : log(std::move(shared)), name(std::move(tableName)), rows(rowCount) {}

  int numberOfRowsInSection(ui::TableView&, int) override { return rows; }
  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& p) override {
    *log << name + " cell " + QString::number(p.row);
    auto cell = tv.dequeueReusableCellWithIdentifier("c");
    if (!cell) {
      cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "c");
    }
    cell->textLabel()->setText(name + QString::number(p.row));
    return cell;
  }
  void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& p) override {
    *log << name + " select " + QString::number(p.row);
  }

  std::shared_ptr<QStringList> log;
  QString name;
  int rows;
};
