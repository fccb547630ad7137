#include "Classes/shell/helpers/UIFont+Extension.h"

namespace UIFont_Extension {

float fontHeight(const ui::Font& font) { return float(font.ascender() - font.descender()); }

}  // namespace UIFont_Extension
