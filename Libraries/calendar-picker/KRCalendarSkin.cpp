#include "Libraries/calendar-picker/KRCalendarSkin.h"

namespace KRCalendarSkin {
namespace {
ColorProvider& colors() {
  static ColorProvider p;
  return p;
}
ImageProvider& images() {
  static ImageProvider p;
  return p;
}
}  // namespace

void setProviders(ColorProvider colorProvider, ImageProvider imageProvider) {
  colors() = std::move(colorProvider);
  images() = std::move(imageProvider);
}

ui::Color colorWithKey(const QString& key, const ui::Color& fallback) {
  if (colors()) {
    if (auto c = colors()(key)) return *c;
  }
  return fallback;
}

ui::Image::Ptr imageWithKey(const QString& key) { return images() ? images()(key) : nullptr; }

}  // namespace KRCalendarSkin
