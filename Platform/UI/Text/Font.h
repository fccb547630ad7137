#pragma once

#include <QFont>
#include <QString>

#include <memory>

namespace ui {

// A font at a point size. The system faces map to the installed Noto CJK family (Latin and CJK in one
// design) with DejaVu and colour emoji as fallbacks; named faces ("HelveticaNeue", "HelveticaNeue-Thin",
// ...) map to an installed family with the weight their style suffix names. Metrics come from the text
// metrics provider, so tests see fixed values.
class Font final {
 public:
  Font();
  Font(const QString& fontName, double pointSize);

  [[nodiscard]] static Font systemFontOfSize(double pointSize);
  // The point size of the platform's standard text.
  [[nodiscard]] static constexpr double systemFontSize() { return 14; }
  [[nodiscard]] static Font boldSystemFontOfSize(double pointSize);
  [[nodiscard]] static Font fontWithName(const QString& fontName, double pointSize) { return {fontName, pointSize}; }
  [[nodiscard]] Font fontWithSize(double pointSize) const { return {d_->name, pointSize}; }

  [[nodiscard]] const QString& fontName() const { return d_->name; }
  [[nodiscard]] QString familyName() const;
  [[nodiscard]] double pointSize() const { return d_->size; }
  [[nodiscard]] bool isBold() const;

  [[nodiscard]] double ascender() const;
  // Below the baseline, so negative.
  [[nodiscard]] double descender() const;
  [[nodiscard]] double lineHeight() const;

  [[nodiscard]] const QFont& qfont() const { return d_->qfont; }
  // Identifies the face and size, for caches.
  [[nodiscard]] const QString& key() const { return d_->key; }

  friend bool operator==(const Font& l, const Font& r) { return l.d_ == r.d_ || l.d_->key == r.d_->key; }

  // Loads the font database on a work thread, once a process, so the first frame's text finds it ready instead of
  // loading it itself. The GUI application object's end waits for it. Does nothing without that object.
  static void prepareDatabase();

  [[nodiscard]] static QString systemFontName() { return QStringLiteral(".SystemFont"); }
  [[nodiscard]] static QString boldSystemFontName() { return QStringLiteral(".SystemFont-Bold"); }

 private:
  struct Data {
    QString name;
    double size;
    QFont qfont;
    QString key;
  };
  // Fonts are copied into every text run a layout makes; one shared record keeps a copy to one count.
  std::shared_ptr<const Data> d_;

  static std::shared_ptr<const Data> data(const QString& name, double size);
};

}  // namespace ui
