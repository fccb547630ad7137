#pragma once

#include "Platform/UI/Lists/TableViewCell.h"

#include <memory>

// The anniversary list's only row while there is no anniversary: a hint to add one; it takes no touch.
class KRMemoryFavoriteEmptyCell final : public ui::TableViewCell {
 public:
  static inline const QString kIdentifier = QStringLiteral("EmptyCellIdentifier");

  KRMemoryFavoriteEmptyCell();
  [[nodiscard]] static std::shared_ptr<KRMemoryFavoriteEmptyCell> create();
  [[nodiscard]] static double heightForCell() { return 248; }
};
