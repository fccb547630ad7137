/*
 * Turns a font name and a size into a Qt font with an ordered list of fallback families. The
 * constructor has faceFor read style words and a family out of the name, then fills qfont_ and the
 * text key from the result. Vertical measures don't come from qfont_: they are asked of the
 * current TextMetrics on each call, so they follow whichever one is current.
 */
#include "Platform/UI/Font.h"

#include "Platform/UI/TextMetrics.h"

#include <QFontDatabase>
#include <QStringList>

namespace ui {

namespace {

const QString kCjkFamily = QStringLiteral("Noto Sans CJK SC");
const QString kLatinFamily = QStringLiteral("DejaVu Sans");
const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");

struct Face {
  QStringList families;
  QFont::Weight weight = QFont::Normal;
  bool italic = false;
};

// "Family-Style" names: the style picks the weight; the family is used when installed, else the system face.
Face faceFor(const QString& name) {
  Face face;
  const QString lower = name.toLower();
  const auto has = [&](const char* word) { return lower.contains(QLatin1String(word)); };
  // The order of these tests matters: "ultralight" and "extralight" also contain "light", so they
  // must be caught before the plainer word.
  if (has("thin") || has("ultralight") || has("extralight")) {
    face.weight = QFont::ExtraLight;
  } else if (has("light")) {
    face.weight = QFont::Light;
  } else if (has("medium")) {
    face.weight = QFont::Medium;
  } else if (has("heavy") || has("black")) {
    face.weight = QFont::Black;
  } else if (has("bold")) {
    face.weight = QFont::Bold;
  }
  face.italic = has("italic") || has("oblique");
  const QString family = name.section(QLatin1Char('-'), 0, 0);
  QStringList families;
  // A leading dot skips the family lookup, leaving only the fallback faces. The lookup itself
  // needs a QGuiApplication to exist already.
  if (!name.startsWith(QLatin1Char('.')) && QFontDatabase::hasFamily(family)) {
    families << family;
  }
  // The CJK family has no light faces; light Latin comes from DejaVu's.
  if (face.weight < QFont::Normal) {
    families << kLatinFamily << kCjkFamily;
  } else {
    families << kCjkFamily << kLatinFamily;
  }
  families << kEmojiFamily;
  // A name that asks for one of the fallback families would list it twice; the first, preferred
  // place is kept.
  families.removeDuplicates();
  face.families = families;
  return face;
}

}  // namespace

Font::Font() : Font(systemFontName(), 17) {}

// An empty name becomes the system font, and a zero, negative or NaN size becomes 17.
Font::Font(const QString& fontName, double pointSize)
    : name_(fontName.isEmpty() ? systemFontName() : fontName), size_(pointSize > 0 ? pointSize : 17) {
  const Face face = faceFor(name_);
  qfont_.setFamilies(face.families);
  qfont_.setPointSizeF(size_);
  qfont_.setWeight(face.weight);
  qfont_.setItalic(face.italic);
  // Unhinted outlines scale cleanly between the measuring device and 2x or 3x rendering.
  qfont_.setHintingPreference(QFont::PreferNoHinting);
  qfont_.setStyleStrategy(QFont::PreferAntialias);
  key_ = name_ + QLatin1Char('@') + QString::number(size_, 'g', 10);
}

Font Font::systemFontOfSize(double pointSize) { return {systemFontName(), pointSize}; }

Font Font::boldSystemFontOfSize(double pointSize) { return {boldSystemFontName(), pointSize}; }

QString Font::familyName() const {
  if (name_.startsWith(QLatin1Char('.'))) {
    return QStringLiteral(".System");
  }
  return name_.section(QLatin1Char('-'), 0, 0);
}

// Medium lies below DemiBold, so a "-Medium" name does not count as bold.
bool Font::isBold() const { return qfont_.weight() >= QFont::DemiBold; }

double Font::ascender() const { return TextMetrics::current().ascender(*this); }
double Font::descender() const { return TextMetrics::current().descender(*this); }
double Font::lineHeight() const { return TextMetrics::current().lineHeight(*this); }

}  // namespace ui
