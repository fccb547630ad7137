#pragma once

#include <QBrush>
#include <QColor>
#include <QString>

#include <memory>
#include <optional>

namespace ui {

class Image;

// An RGBA colour (components 0–1, not premultiplied), or a pattern that tiles an image.
class Color final {
 public:
  constexpr Color() = default;
  Color(double red, double green, double blue, double alpha = 1.0);

  [[nodiscard]] static Color fromRGBA255(int red, int green, int blue, double alpha = 1.0);
  [[nodiscard]] static Color colorWithWhite(double white, double alpha = 1.0);
  // 0xRRGGBB; bits above 23 are ignored.
  [[nodiscard]] static Color fromHex(unsigned int rgb, double alpha = 1.0);
  // "RRGGBB", "RRGGBBAA", "RGB", each with or without a leading "#"; nullopt for anything else.
  [[nodiscard]] static std::optional<Color> fromHexString(const QString& text);
  [[nodiscard]] static Color colorWithPatternImage(std::shared_ptr<const Image> image);

  [[nodiscard]] static Color black();
  [[nodiscard]] static Color white();
  [[nodiscard]] static Color clear();
  [[nodiscard]] static Color gray();
  [[nodiscard]] static Color lightGray();
  [[nodiscard]] static Color darkGray();
  [[nodiscard]] static Color red();
  [[nodiscard]] static Color green();
  [[nodiscard]] static Color blue();
  [[nodiscard]] static Color cyan();
  [[nodiscard]] static Color yellow();
  [[nodiscard]] static Color magenta();
  [[nodiscard]] static Color orange();
  [[nodiscard]] static Color purple();
  [[nodiscard]] static Color brown();
  [[nodiscard]] static Color darkText();

  [[nodiscard]] double redComponent() const { return r_; }
  [[nodiscard]] double greenComponent() const { return g_; }
  [[nodiscard]] double blueComponent() const { return b_; }
  [[nodiscard]] double alpha() const { return a_; }
  [[nodiscard]] Color withAlphaComponent(double alpha) const;
  [[nodiscard]] bool isPattern() const { return pattern_ != nullptr; }
  [[nodiscard]] const std::shared_ptr<const Image>& patternImage() const { return pattern_; }
  // Fully transparent plain colours draw nothing; callers skip them.
  [[nodiscard]] bool isInvisible() const { return pattern_ == nullptr && a_ <= 0; }

  [[nodiscard]] QColor toQColor() const;
  // Pattern colours tile their upright image at its point size.
  [[nodiscard]] QBrush brush() const;

  friend bool operator==(const Color& l, const Color& r) {
    return l.r_ == r.r_ && l.g_ == r.g_ && l.b_ == r.b_ && l.a_ == r.a_ && l.pattern_ == r.pattern_;
  }

 private:
  double r_ = 0;
  double g_ = 0;
  double b_ = 0;
  double a_ = 0;
  std::shared_ptr<const Image> pattern_;
};

}  // namespace ui
