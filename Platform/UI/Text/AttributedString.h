#pragma once

#include "Platform/UI/Text/TextAttributes.h"

#include <QRegularExpression>
#include <QString>

#include <vector>

namespace ui {

// Text with attributes over ranges (UTF-16 indexes). Runs never overlap: setting or adding attributes over a
// range splits the runs it touches.
class AttributedString final {
 public:
  struct Run {
    int start = 0;
    int length = 0;
    TextAttributes attributes;
  };

  AttributedString() = default;
  explicit AttributedString(const QString& text, const TextAttributes& attributes = {});

  [[nodiscard]] const QString& string() const { return text_; }
  [[nodiscard]] int length() const { return int(text_.size()); }
  [[nodiscard]] const std::vector<Run>& runs() const { return runs_; }
  [[nodiscard]] const TextAttributes& attributesAtIndex(int index) const;

  // Replaces every attribute over the range.
  void setAttributes(const TextAttributes& attributes, int start, int length);
  // Sets only the fields given, keeping the others.
  void addAttributes(const TextAttributes& attributes, int start, int length);
  // Colours or resizes every match of a pattern.
  void addAttributesForMatches(const TextAttributes& attributes, const QRegularExpression& pattern);
  void append(const AttributedString& other);
  void appendString(const QString& text, const TextAttributes& attributes = {});

 private:
  void splitAt(int index);
  void normalise();

  QString text_;
  std::vector<Run> runs_;
};

}  // namespace ui
