/*
 * Arranges items in wrapped lines and caches the resulting rectangles section by section.
 * prepareLayout does the measuring, asking the delegate first and falling back to the layout's own
 * values, and the queries then read sections_ and contentSize_, so they answer for the last
 * prepare. Pinned headers are the exception: their frames are worked out from the current bounds
 * at each query. Each setter invalidates the layout, so a new value shows after the next layout
 * pass.
 */
#include "Platform/UI/Lists/CollectionViewFlowLayout.h"

#include <algorithm>

namespace ui {

void CollectionViewFlowLayout::setItemSize(const Size& size) {
  itemSize_ = size;
  invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing) {
  lineSpacing_ = spacing;
  invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing) {
  interitemSpacing_ = spacing;
  invalidateLayout();
}

void CollectionViewFlowLayout::setSectionInset(const EdgeInsets& insets) {
  sectionInset_ = insets;
  invalidateLayout();
}

void CollectionViewFlowLayout::setHeaderReferenceSize(const Size& size) {
  headerSize_ = size;
  invalidateLayout();
}

void CollectionViewFlowLayout::setFooterReferenceSize(const Size& size) {
  footerSize_ = size;
  invalidateLayout();
}

void CollectionViewFlowLayout::setScrollDirection(CollectionViewScrollDirection direction) {
  direction_ = direction;
  invalidateLayout();
}

void CollectionViewFlowLayout::setSectionHeadersPinToVisibleBounds(bool on) {
  pinHeaders_ = on;
  invalidateLayout();
}

namespace {

// The layout is computed in "flow" coordinates: u across the lines, v along the scroll direction.
struct Flow {
  bool horizontal;
  [[nodiscard]] double across(const Size& s) const { return horizontal ? s.height : s.width; }
  [[nodiscard]] double along(const Size& s) const { return horizontal ? s.width : s.height; }
  // Turns flow coordinates back into x and y. rect(0, 30, 100, 20) is 100 wide and 20 high at (0,
  // 30) when scrolling vertically, and 20 wide and 100 high at (30, 0) when scrolling sideways.
  [[nodiscard]] Rect rect(double u, double v, double uLen, double vLen) const {
    return horizontal ? Rect(v, u, vLen, uLen) : Rect(u, v, uLen, vLen);
  }
};

}  // namespace

void CollectionViewFlowLayout::prepareLayout() {
  // Cleared before the view is checked, so a layout without a view answers with nothing instead of
  // old frames.
  sections_.clear();
  auto cv = collectionView();
  if (!cv) {
    contentSize_ = {};
    return;
  }
  // Null when there is no delegate or it is not a flow delegate; the values below then come from
  // the layout's own fields.
  auto flowDelegate = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(cv->collectionDelegate());
  const Flow flow{direction_ == CollectionViewScrollDirection::Horizontal};
  // The room across the lines, which is the height of the bounds when scrolling sideways.
  const double width = flow.across(cv->bounds().size);
  double v = 0;
  const int sectionCount = cv->numberOfSections();
  for (int s = 0; s < sectionCount; ++s) {
    Section sec;
    const Size header =
        flowDelegate ? flowDelegate->referenceSizeForHeaderInSection(*cv, *this, s).value_or(headerSize_) : headerSize_;
    const Size footer =
        flowDelegate ? flowDelegate->referenceSizeForFooterInSection(*cv, *this, s).value_or(footerSize_) : footerSize_;
    const EdgeInsets in =
        flowDelegate ? flowDelegate->insetForSectionAtIndex(*cv, *this, s).value_or(sectionInset_) : sectionInset_;
    const double lineSpacing =
        flowDelegate ? flowDelegate->minimumLineSpacingForSectionAtIndex(*cv, *this, s).value_or(lineSpacing_)
                     : lineSpacing_;
    const double itemSpacing =
        flowDelegate ? flowDelegate->minimumInteritemSpacingForSectionAtIndex(*cv, *this, s).value_or(interitemSpacing_)
                     : interitemSpacing_;
    const double start = v;
    // Only the header's length along the scroll direction counts; across it the header is
    // stretched to the full extent. A zero size takes no room and leaves v unchanged.
    sec.header = flow.rect(0, v, width, flow.along(header));
    v += flow.along(header);
    const double inBefore = flow.horizontal ? in.left : in.top;
    const double inAfter = flow.horizontal ? in.right : in.bottom;
    const double uStart = flow.horizontal ? in.top : in.left;
    const double uEnd = width - (flow.horizontal ? in.bottom : in.right);
    // A negative inset moves v back, so the first line may overlap the header.
    v += inBefore;
    const int count = cv->numberOfItemsInSection(s);
    std::vector<Size> sizes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      sizes[static_cast<std::size_t>(i)] =
          flowDelegate ? flowDelegate->sizeForItemAtIndexPath(*cv, *this, IndexPath(i, s)).value_or(itemSize_)
                       : itemSize_;
    }
    sec.items.resize(sizes.size());
    std::size_t i = 0;
    bool firstLine = true;
    while (i < sizes.size()) {
      // Fill a line.
      std::size_t end = i;
      double used = 0;
      while (end < sizes.size()) {
        const double w = flow.across(sizes[end]);
        const double need = used + (end > i ? itemSpacing : 0) + w;
        // An extent of 320 without insets, with items of 100 and spacing 10, needs 100, 210, then
        // 320: three fit exactly, and a fourth would need 430. The tiny tolerance keeps rounding
        // from pushing the third one out. Testing end > i puts at least one item on a line;
        // without it an item wider than the line would never be placed and the outer loop would
        // not end.
        if (end > i && uStart + need > uEnd + 1e-9) {
          break;
        }
        used = need;
        ++end;
      }
      // Line spacing goes between lines, not before the first one, where the section inset already
      // sets the distance.
      if (!firstLine) {
        v += lineSpacing;
      }
      firstLine = false;
      double lineLen = 0;
      double sum = 0;
      for (std::size_t k = i; k < end; ++k) {
        lineLen = std::max(lineLen, flow.along(sizes[k]));
        sum += flow.across(sizes[k]);
      }
      const std::size_t n = end - i;
      const double room = uEnd - uStart;
      double u = uStart;
      double gap = itemSpacing;
      if (n == 1) {
        // An item of 100 in a room of 320 starts 110 in. The lower limit of zero makes an item
        // wider than the room start at the inset and stick out on the far side only.
        u = uStart + std::max(0.0, (room - sum) / 2);
      } else {
        // Three items of 90 in a room of 320 leave 50, so each gap is 25. The last line is spread
        // too: two items of 100 there end up 120 apart. The minimum spacing wins when the room is
        // tighter.
        gap = std::max(itemSpacing, (room - sum) / static_cast<double>(n - 1));
      }
      for (std::size_t k = i; k < end; ++k) {
        const double len = flow.along(sizes[k]);
        // Shorter items are centred in their line: one of length 30 in a line of 50 starts 10
        // further along.
        sec.items[k] = flow.rect(u, v + (lineLen - len) / 2, flow.across(sizes[k]), len);
        u += flow.across(sizes[k]) + gap;
      }
      v += lineLen;
      i = end;
    }
    v += inAfter;
    sec.footer = flow.rect(0, v, width, flow.along(footer));
    v += flow.along(footer);
    // The body runs from before the header to after the footer; pinnedHeader uses it as the limits
    // of a header's travel.
    sec.body = flow.rect(0, start, width, v - start);
    sections_.push_back(std::move(sec));
  }
  contentSize_ = flow.horizontal ? Size(v, width) : Size(width, v);
}

// Gives the header's resting frame, or the frame moved along the scroll direction to stay at the
// visible edge. Take a header 40 high in a body from 100 to 500: with the edge at 50 it stays at
// 100, at 300 it follows to 300, and at 480 it stops at 460, so it leaves together with its
// section.
Rect CollectionViewFlowLayout::pinnedHeader(int section) const {
  const Section& sec = sections_[static_cast<std::size_t>(section)];
  Rect h = sec.header;
  auto cv = collectionView();
  if (!pinHeaders_ || !cv || h.isEmpty()) {
    return h;
  }
  const Rect b = cv->bounds();
  if (direction_ == CollectionViewScrollDirection::Vertical) {
    const double top = b.minY() + cv->contentInset().top;
    // The inner max keeps the upper limit from falling below the lower one when the body is
    // shorter than its header, because std::clamp requires ordered limits.
    h.origin.y = std::clamp(top, sec.body.minY(), std::max(sec.body.minY(), sec.body.maxY() - h.height()));
  } else {
    const double left = b.minX() + cv->contentInset().left;
    h.origin.x = std::clamp(left, sec.body.minX(), std::max(sec.body.minX(), sec.body.maxX() - h.width()));
  }
  return h;
}

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const Rect& rect) {
  std::vector<CollectionViewLayoutAttributes> result;
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
    const Section& sec = sections_[static_cast<std::size_t>(s)];
    // Skips a section outside the rectangle without looking at its items. One with an empty body
    // is still examined: negative insets can cancel its length while its items keep real frames.
    if (!sec.body.intersects(rect) && !sec.body.isEmpty()) {
      continue;
    }
    if (!sec.header.isEmpty()) {
      auto a = CollectionViewLayoutAttributes::forSupplementaryView(CollectionElementKindSectionHeader, IndexPath(0, s),
                                                                    pinnedHeader(s));
      if (pinHeaders_) {
        // Raised above the items, which keep the default of 0, because a pinned header lies over
        // the ones scrolling beneath it.
        a.zIndex = 1024;
      }
      // Tested with the pinned frame, so a header whose resting place has scrolled away is still
      // reported.
      if (a.frame.intersects(rect)) {
        result.push_back(a);
      }
    }
    for (int i = 0; i < static_cast<int>(sec.items.size()); ++i) {
      const Rect& f = sec.items[static_cast<std::size_t>(i)];
      if (f.intersects(rect)) {
        result.push_back(CollectionViewLayoutAttributes::forCell(IndexPath(i, s), f));
      }
    }
    if (!sec.footer.isEmpty() && sec.footer.intersects(rect)) {
      result.push_back(CollectionViewLayoutAttributes::forSupplementaryView(CollectionElementKindSectionFooter,
                                                                            IndexPath(0, s), sec.footer));
    }
  }
  return result;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& p) {
  // A path from before the data shrank may lie outside the cache, so both parts are checked and
  // answered with an empty optional.
  if (p.section < 0 || p.section >= static_cast<int>(sections_.size())) {
    return std::nullopt;
  }
  const auto& items = sections_[static_cast<std::size_t>(p.section)].items;
  if (p.row < 0 || p.row >= static_cast<int>(items.size())) {
    return std::nullopt;
  }
  return CollectionViewLayoutAttributes::forCell(p, items[static_cast<std::size_t>(p.row)]);
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const QString& kind, const IndexPath& p) {
  if (p.section < 0 || p.section >= static_cast<int>(sections_.size())) {
    return std::nullopt;
  }
  // Returned even when the header has no size, whereas the rectangle query leaves an empty header
  // out.
  if (kind == CollectionElementKindSectionHeader) {
    return CollectionViewLayoutAttributes::forSupplementaryView(kind, p, pinnedHeader(p.section));
  }
  if (kind == CollectionElementKindSectionFooter) {
    return CollectionViewLayoutAttributes::forSupplementaryView(kind, p,
                                                                sections_[static_cast<std::size_t>(p.section)].footer);
  }
  return std::nullopt;
}

bool CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) {
  auto cv = collectionView();
  if (!cv) {
    return false;
  }
  // Pinned headers follow the offset; every layout follows a change of width.
  const Flow flow{direction_ == CollectionViewScrollDirection::Horizontal};
  // prepareLayout stored the extent across the lines in contentSize_, so this compares the new
  // bounds with those last laid out. A change of offset alone gives false: the cached frames still
  // hold, and pinned ones are computed when queried.
  return flow.across(newBounds.size) != (flow.horizontal ? contentSize_.height : contentSize_.width);
}

}  // namespace ui
