#pragma once

// The picker's colours and pictures by skin key. The library cannot read the program's skin, so the owner
// installs a provider; without one, colours fall back to the given default and pictures are missing.

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Drawing/Image.h"

#include <QString>

#include <functional>
#include <optional>

namespace KRCalendarSkin {

using ColorProvider = std::function<std::optional<ui::Color>(const QString& key)>;
using ImageProvider = std::function<ui::Image::Ptr(const QString& key)>;

void setProviders(ColorProvider colors, ImageProvider images);
[[nodiscard]] ui::Color colorWithKey(const QString& key, const ui::Color& fallback);
[[nodiscard]] ui::Image::Ptr imageWithKey(const QString& key);

}  // namespace KRCalendarSkin
