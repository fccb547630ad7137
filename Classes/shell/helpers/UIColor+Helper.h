#pragma once

#include "Platform/UI/Drawing/Color.h"

#include <QString>

#include <optional>

// The colour constructors of the skin and the card layout.
namespace UIColor_Helper {

// Opaque 0xRRGGBB; bits above 23 are ignored.
[[nodiscard]] ui::Color colorWithNumber(unsigned int number);
// Exactly six characters, read as a leading hexadecimal number the way "%x" reads it ("12zzzz" is 0x12, "zz1234" is
// black); any other length, a leading "#" included, gives nullopt.
[[nodiscard]] std::optional<ui::Color> colorWithHex(const QString& text);
// The colour's red, green and blue at the given alpha; meant for plain (not pattern) colours.
[[nodiscard]] ui::Color colorWithAlpha(const ui::Color& color, double alpha);

}  // namespace UIColor_Helper
