/*
 * Sets up a plain list without separators or scroll indicator and binds it to a data source of its
 * own.
 */
#include "Classes/memories/KROneDayMemoryTableView.h"

#include "Classes/shell/services/KRSkinManager.h"

KROneDayMemoryTableView::Ptr KROneDayMemoryTableView::create(const ui::Rect& frame) {
  return std::make_shared<KROneDayMemoryTableView>(frame);
}

KROneDayMemoryTableView::KROneDayMemoryTableView(const ui::Rect& frame) : ui::TableView(frame, ui::TableViewStyle::Plain) {
  // F2F2F2 steps in when the skin yields no colour for this key.
  setBackgroundColor(KRSkinManager::shareInstance()
                         ->colorWithKey(QStringLiteral("kMainBackgroundColor"))
                         .value_or(ui::Color::fromHex(0xF2F2F2)));
  setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  setShowsVerticalScrollIndicator(false);
  source_ = std::make_shared<KRMemoryOneDayDataSource>();
  setDataSource(source_);
}
