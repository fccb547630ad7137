#pragma once

#include "Platform/Foundation/Range.h"

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

namespace ui {

// The text being edited and where the caret, selection and marked (IME) text are, with the editing steps a
// keyboard produces. Every range it hands out or keeps is widened to whole grapheme clusters, so no edit
// ever splits a cluster (a surrogate pair, a combining sequence, an emoji with modifiers or joiners). Pieces of
// text matching a whole-unit pattern (a code that stands for a picture) are kept whole the same way.
class TextInputBuffer final {
 public:
  // Text matching `pattern` counts as one cluster: caret and selection never fall inside it and one backspace
  // takes it. An empty pattern keeps nothing whole.
  void setWholeUnitPattern(const QRegularExpression& pattern) { wholeUnits_ = pattern; }

  [[nodiscard]] const QString& text() const { return text_; }
  // Replaces everything; the caret goes to the end and marked text is dropped.
  void setText(const QString& text);
  [[nodiscard]] const fnd::Range& selectedRange() const { return selected_; }
  // Clamped to the text and widened to cluster boundaries.
  void setSelectedRange(const fnd::Range& range);
  [[nodiscard]] const std::optional<fnd::Range>& markedRange() const { return marked_; }

  // The range that typing `text` would replace: the marked text, else the selection.
  [[nodiscard]] fnd::Range replacementRange() const;
  // The range a backspace would remove: the selection, else the cluster before the caret (empty at the
  // start).
  [[nodiscard]] fnd::Range deletionRange() const;
  // Replaces a range with text; the caret lands after the new text. Returns the range that changed.
  void replace(const fnd::Range& range, const QString& text);
  // Composition: the marked text replaces the current marked range (or the selection) and stays marked.
  void setMarkedText(const QString& text);
  void unmarkText() { marked_.reset(); }

  // Caret movement by clusters.
  void moveLeft();
  void moveRight();

  [[nodiscard]] fnd::Range snapped(const fnd::Range& range) const;
  // The positions a caret may take, in order, from 0 to the text's length.
  [[nodiscard]] std::vector<int> boundaries() const;

 private:
  [[nodiscard]] qsizetype previousBoundary(qsizetype index) const;
  [[nodiscard]] qsizetype nextBoundary(qsizetype index) const;

  QString text_;
  fnd::Range selected_{0, 0};
  std::optional<fnd::Range> marked_;
  QRegularExpression wholeUnits_;
};

}  // namespace ui
