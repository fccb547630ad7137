#pragma once

#include "Platform/UI/Text/Font.h"

namespace UIFont_Extension {

// The font's line height for measuring: ascender plus the depth of the descender (which is negative).
[[nodiscard]] float fontHeight(const ui::Font& font);

}  // namespace UIFont_Extension
