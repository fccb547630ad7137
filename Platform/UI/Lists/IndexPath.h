/*
 * Identifies an item by section and row, with equality, ordering and a hash so that it can serve
 * as a key in ordered and hashed containers alike.
 */
#pragma once

#include <QString>

#include <compare>
#include <cstddef>
#include <functional>

namespace ui {

// A row (or item) within a section.
struct IndexPath {
  int section = 0;
  int row = 0;

  constexpr IndexPath() = default;
  // The row comes first here although the section is declared first: IndexPath(2, 5) is row 2 of
  // section 5 and prints as 5-2.
  constexpr IndexPath(int r, int s) : section(s), row(r) {}
  [[nodiscard]] static constexpr IndexPath indexPathForRow(int row, int section) { return {row, section}; }
  [[nodiscard]] static constexpr IndexPath indexPathForItem(int item, int section) { return {item, section}; }
  [[nodiscard]] constexpr int item() const { return row; }

  friend constexpr bool operator==(const IndexPath&, const IndexPath&) = default;
  friend constexpr auto operator<=>(const IndexPath& l, const IndexPath& r) {
    if (auto c = l.section <=> r.section; c != 0) {
      return c;
    }
    return l.row <=> r.row;
  }
  [[nodiscard]] QString toString() const { return QStringLiteral("%1-%2").arg(section).arg(row); }
};

}  // namespace ui

template <>
struct std::hash<ui::IndexPath> {
  std::size_t operator()(const ui::IndexPath& p) const noexcept {
    // The section fills the upper 32 bits and the row the lower. The cast to unsigned keeps a
    // negative row from spreading its sign over the section's bits.
    return std::hash<long long>()((static_cast<long long>(p.section) << 32) ^ static_cast<unsigned>(p.row));
  }
};
