#include "Platform/UI/Input/TextInputBuffer.h"

#include "Platform/UI/Text/GraphemeClusters.h"

#include <algorithm>

namespace ui {

void TextInputBuffer::setText(const QString& text) {
  text_ = text;
  selected_ = {text_.size(), 0};
  marked_.reset();
}

qsizetype TextInputBuffer::previousBoundary(qsizetype index) const {
  const auto b = GraphemeClusters::boundaries(text_);
  qsizetype best = 0;
  for (const int x : b) {
    if (x < index) {
      best = std::max<qsizetype>(best, x);
    }
  }
  return best;
}

qsizetype TextInputBuffer::nextBoundary(qsizetype index) const {
  const auto b = GraphemeClusters::boundaries(text_);
  for (const int x : b) {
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
  const auto b = GraphemeClusters::boundaries(text_);
  auto isBoundary = [&](qsizetype i) {
    return i == 0 || i == size || std::find(b.begin(), b.end(), static_cast<int>(i)) != b.end();
  };
  if (!isBoundary(start)) {
    start = previousBoundary(start);
  }
  if (range.length <= 0) {
    return {start, 0};  // a caret stays a caret, at the start of its cluster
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
