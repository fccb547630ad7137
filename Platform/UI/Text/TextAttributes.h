#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Text/TextStyle.h"

#include <optional>

namespace ui {

// The attributes of a run of text; unset ones fall back to the drawing defaults (the label's font and
// colour, or the system font at 12 points in black).
struct TextAttributes {
  TextAttributes() = default;
  // Font and colour are the usual pair; the rest are set by name.
  TextAttributes(std::optional<Font> f,
                 std::optional<Color> color = std::nullopt)  // NOLINT(google-explicit-constructor)
      : font(std::move(f)), foregroundColor(std::move(color)) {}
  TextAttributes(const Font& f) : font(f) {}  // NOLINT(google-explicit-constructor)

  std::optional<Font> font;
  std::optional<Color> foregroundColor;
  std::optional<Color> backgroundColor;
  bool underline = false;
  // Paragraph settings are read from the first character of the text.
  std::optional<TextAlignment> alignment;
  std::optional<LineBreakMode> lineBreakMode;
  double lineSpacing = 0;

  // Fields set in `over` replace these.
  [[nodiscard]] TextAttributes merged(const TextAttributes& over) const;
};

}  // namespace ui
