/*
 * Describes a placement as plain data that a layout returns for each view it places. Two factories
 * build the records, and the kind string alone tells a cell from a supplementary view.
 */
#pragma once

#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Geometry/Rect.h"

#include <QString>

namespace ui {

inline const QString CollectionElementKindSectionHeader = QStringLiteral("UICollectionElementKindSectionHeader");
inline const QString CollectionElementKindSectionFooter = QStringLiteral("UICollectionElementKindSectionFooter");

// Where a layout puts one cell or supplementary view; an empty kind means a cell.
struct CollectionViewLayoutAttributes {
  IndexPath indexPath;
  QString representedElementKind;
  Rect frame;
  int zIndex = 0;
  double alpha = 1;
  bool hidden = false;

  [[nodiscard]] bool isCell() const { return representedElementKind.isEmpty(); }
  [[nodiscard]] static CollectionViewLayoutAttributes forCell(const IndexPath& indexPath, const Rect& frame) {
    // Members are filled by position, so reordering the fields above would break both factories;
    // the ones not named here keep their defaults.
    return {indexPath, QString(), frame};
  }
  [[nodiscard]] static CollectionViewLayoutAttributes forSupplementaryView(const QString& kind,
                                                                           const IndexPath& indexPath,
                                                                           const Rect& frame) {
    // The kind must not be empty, or isCell would take the record for a cell.
    return {indexPath, kind, frame};
  }
};

}  // namespace ui
