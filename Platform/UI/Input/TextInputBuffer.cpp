#include "Platform/UI/Input/TextInputBuffer.h"

#include "Platform/UI/Text/GraphemeClusters.h"

#include <algorithm>

namespace ui {

void TextInputBuffer::setText(const QString& text) {
  text_ = text;
  selected_ = {text_.size(), 0};
  marked_.reset();
}

std::vector<int> TextInputBuffer::boundaries() const {
  std::vector<int> b = GraphemeClusters::boundaries(text_);
  if (b.empty() || b.front() != 0) {
    b.insert(b.begin(), 0);
  }
  if (b.back() != text_.size()) {
    b.push_back(int(text_.size()));
  }
  if (!wholeUnits_.pattern().isEmpty() && wholeUnits_.isValid()) {
    for (auto it = wholeUnits_.globalMatch(text_); it.hasNext();) {
      const auto match = it.next();
      const int start = int(match.capturedStart());
      const int end = int(match.capturedEnd());
      std::erase_if(b, [&](int x) { return x > start && x < end; });
    }
  }
  return b;
}

qsizetype TextInputBuffer::previousBoundary(qsizetype index) const {
  qsizetype best = 0;
  for (const int x : boundaries()) {
    if (x < index) {
      best = std::max<qsizetype>(best, x);
    }
  }
  return best;
}

qsizetype TextInputBuffer::nextBoundary(qsizetype index) const {
  for (const int x : boundaries()) {
    if (x > index) {
      return x;
    }
  }
  return text_.size();
}

fnd::Range TextInputBuffer::snapped(const fnd::Range& range) const {
  const qsizetype size = text_.size();
  qsizetype start = std::clamp<qsizetype>(range.location, 0, size);
  qsizetype end = std::clamp<qsizetype>(range.location + std::max<qsizetype>(0, range.length), start, size);
  const auto b = boundaries();
  auto isBoundary = [&](qsizetype i) { return std::find(b.begin(), b.end(), static_cast<int>(i)) != b.end(); };
  if (range.length <= 0) {
    if (isBoundary(start)) {
      return {start, 0};
    }
    // A caret stays a caret: at the start of its cluster, or past a whole unit when nearer its end.
    const qsizetype before = previousBoundary(start);
    const qsizetype after = nextBoundary(start);
    const auto clusters = GraphemeClusters::boundaries(text_);
    const bool unit = std::any_of(clusters.begin(), clusters.end(), [&](int x) { return x > before && x < after; });
    return {unit && after - start < start - before ? after : before, 0};
  }
  if (!isBoundary(start)) {
    start = previousBoundary(start);
  }
  if (!isBoundary(end)) {
    end = nextBoundary(end);
  }
  return {start, end - start};
}

void TextInputBuffer::setSelectedRange(const fnd::Range& range) { selected_ = snapped(range); }

fnd::Range TextInputBuffer::replacementRange() const { return marked_ ? *marked_ : selected_; }

fnd::Range TextInputBuffer::deletionRange() const {
  if (marked_ && marked_->length > 0) {
    // Backspace during composition takes the last marked cluster.
    const qsizetype start = std::max(marked_->location, previousBoundary(marked_->end()));
    return {start, marked_->end() - start};
  }
  if (selected_.length > 0) {
    return selected_;
  }
  if (selected_.location == 0) {
    return {0, 0};
  }
  const qsizetype start = previousBoundary(selected_.location);
  return {start, selected_.location - start};
}

void TextInputBuffer::replace(const fnd::Range& range, const QString& text) {
  const fnd::Range r = snapped(range);
  text_.replace(r.location, r.length, text);
  selected_ = {r.location + text.size(), 0};
  if (marked_) {
    // A change inside the composition shrinks or grows it; anything else ends it.
    if (r.location >= marked_->location && r.end() <= marked_->end()) {
      marked_->length += text.size() - r.length;
      if (marked_->length <= 0) {
        marked_.reset();
      }
    } else {
      marked_.reset();
    }
  }
}

void TextInputBuffer::setMarkedText(const QString& text) {
  const fnd::Range r = snapped(replacementRange());
  text_.replace(r.location, r.length, text);
  selected_ = {r.location + text.size(), 0};
  if (text.isEmpty()) {
    marked_.reset();
  } else {
    marked_ = fnd::Range{r.location, text.size()};
  }
}

void TextInputBuffer::moveLeft() {
  if (selected_.length > 0) {
    selected_ = {selected_.location, 0};
  } else {
    selected_ = {previousBoundary(selected_.location), 0};
  }
}

void TextInputBuffer::moveRight() {
  if (selected_.length > 0) {
    selected_ = {selected_.end(), 0};
  } else {
    selected_ = {nextBoundary(selected_.location), 0};
  }
}

}  // namespace ui
