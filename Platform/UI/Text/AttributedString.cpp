/*
 * Keeps text with a list of attribute runs that are in order and cover it without gaps. Range
 * edits clamp the range, split the runs at its two ends and then change the runs lying inside;
 * append shifts the other text's runs and adds them at the end. Neighbouring runs with equal
 * attributes are not joined, so repeated edits can lengthen the list.
 */
#include "Platform/UI/Text/AttributedString.h"

#include <algorithm>

namespace ui {

// Fields set in over win. Underline can only be switched on and a spacing of 0 counts as unset, so
// merging cannot clear either; setAttributes can.
TextAttributes TextAttributes::merged(const TextAttributes& over) const {
  TextAttributes out = *this;
  if (over.font) {
    out.font = over.font;
  }
  if (over.foregroundColor) {
    out.foregroundColor = over.foregroundColor;
  }
  if (over.backgroundColor) {
    out.backgroundColor = over.backgroundColor;
  }
  if (over.underline) {
    out.underline = true;
  }
  if (over.alignment) {
    out.alignment = over.alignment;
  }
  if (over.lineBreakMode) {
    out.lineBreakMode = over.lineBreakMode;
  }
  if (over.lineSpacing != 0) {
    out.lineSpacing = over.lineSpacing;
  }
  return out;
}

AttributedString::AttributedString(const QString& text, const TextAttributes& attributes) : text_(text) {
  if (!text_.isEmpty()) {
    runs_.push_back({0, int(text_.size()), attributes});
  }
}

const TextAttributes& AttributedString::attributesAtIndex(int index) const {
  static const TextAttributes none;
  for (const Run& r : runs_) {
    if (index >= r.start && index < r.start + r.length) {
      return r.attributes;
    }
  }
  // An index at or past the end takes the last run's attributes; a negative one, or empty text,
  // gives the defaults.
  return runs_.empty() || index < 0 ? none : runs_.back().attributes;
}

void AttributedString::splitAt(int index) {
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    Run& r = runs_[i];
    // An index on a run's edge needs no split. Splitting a run of start 0 and length 10 at 4 gives
    // 0 to 4 and 4 to 10.
    if (index > r.start && index < r.start + r.length) {
      // The tail must be computed before the run is shortened, and r must not be used after the
      // insert, which can move the elements.
      Run tail{index, r.start + r.length - index, r.attributes};
      r.length = index - r.start;
      runs_.insert(runs_.begin() + std::ptrdiff_t(i) + 1, tail);
      return;
    }
  }
}

void AttributedString::normalise() {
  std::vector<Run> out;
  for (const Run& r : runs_) {
    if (r.length <= 0) {
      continue;
    }
    out.push_back(r);
  }
  runs_ = std::move(out);
}

void AttributedString::setAttributes(const TextAttributes& attributes, int start, int length) {
  start = std::clamp(start, 0, this->length());
  // In a text of 10, start 8 with length 5 ends at 10; a negative length gives an empty range and
  // changes nothing.
  const int end = std::clamp(start + length, start, this->length());
  if (end == start) {
    return;
  }
  splitAt(start);
  splitAt(end);
  for (Run& r : runs_) {
    if (r.start >= start && r.start + r.length <= end) {
      r.attributes = attributes;
    }
  }
  normalise();
}

void AttributedString::addAttributes(const TextAttributes& attributes, int start, int length) {
  start = std::clamp(start, 0, this->length());
  const int end = std::clamp(start + length, start, this->length());
  if (end == start) {
    return;
  }
  splitAt(start);
  splitAt(end);
  // After the splits no run straddles either end, so this test picks exactly the range.
  for (Run& r : runs_) {
    if (r.start >= start && r.start + r.length <= end) {
      r.attributes = r.attributes.merged(attributes);
    }
  }
  normalise();
}

void AttributedString::addAttributesForMatches(const TextAttributes& attributes, const QRegularExpression& pattern) {
  auto it = pattern.globalMatch(text_);
  while (it.hasNext()) {
    const auto m = it.next();
    // An empty match has length 0, which addAttributes ignores.
    addAttributes(attributes, int(m.capturedStart()), int(m.capturedLength()));
  }
}

void AttributedString::append(const AttributedString& other) {
  // Taken before the text grows, as it is where the added runs begin.
  const int offset = length();
  text_ += other.text_;
  for (Run r : other.runs_) {
    r.start += offset;
    runs_.push_back(r);
  }
}

void AttributedString::appendString(const QString& text, const TextAttributes& attributes) {
  append(AttributedString(text, attributes));
}

}  // namespace ui
