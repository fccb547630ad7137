#pragma once

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Geometry/Offset.h"
#include "Platform/UI/Text/Font.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// Anything that styles itself from the skin and restyles on a theme change.
class KRSkinProtocol {
 public:
  virtual ~KRSkinProtocol() = default;
  virtual void applySkin() = 0;
};

// Colours, fonts, images and tab-bar offsets of the screens by skin key. Keys beginning with "kSkin" come from
// the current theme's bundle ("<theme>.bundle" with its "conf.plist"); every other key from fixed tables, some
// following the signed-in user's gender. Main thread only.
class KRSkinManager final {
 public:
  [[nodiscard]] static std::shared_ptr<KRSkinManager> shareInstance();
  // Reads the stored theme name (falling back to "default" when its bundle is missing) and loads its bundle.
  KRSkinManager();

  [[nodiscard]] QString currentThemeName() const { return currentThemeName_; }
  // Stores only: neither reloads nor saves.
  void setCurrentThemeName(const QString& name) { currentThemeName_ = name; }
  [[nodiscard]] bool isDefaultTheme() const;
  void loadSkinBundle();
  // Reloads the theme and restyles the main tabs' roots and then the tab bar.
  void applySkin();
  // Switches to the theme, saves the choice and restyles; the current name does nothing.
  void applySkinWithName(const QString& name);

  // The navigation bar's background: a picture or a colour. A null picture when the theme names a picture or a
  // colour it cannot give: the bar then keeps neither.
  using BarBackground = std::variant<ui::Color, ui::Image::Ptr>;
  [[nodiscard]] BarBackground navBarBG() const;

  [[nodiscard]] std::optional<ui::Color> colorWithKey(const QString& key) const;
  // The colours of colorWithKey() that follow neither the theme nor the user's gender; none for the others.
  [[nodiscard]] static std::optional<ui::Color> constantColorWithKey(const QString& key);
  [[nodiscard]] std::optional<ui::Font> fontWithKey(const QString& key) const;
  [[nodiscard]] ui::Image::Ptr imageWithKey(const QString& key) const;
  // Zero for every key but the three tab-bar offsets.
  [[nodiscard]] ui::Offset offsetWithKey(const QString& key) const;

  [[nodiscard]] ui::Color colorForMale(unsigned male, unsigned female) const;
  [[nodiscard]] ui::Image::Ptr loadImageWithName(const QString& name) const;
  [[nodiscard]] ui::Image::Ptr loadImageWithName(const QString& name, const QString& suffix) const;
  [[nodiscard]] ui::Image::Ptr loadGenderImageWithName(const QString& name) const;
  [[nodiscard]] ui::Image::Ptr loadImageWithName(const QString& name, int gender) const;
  [[nodiscard]] ui::Image::Ptr loadImageFromSessionWithName(const QString& name) const;
  [[nodiscard]] ui::Image::Ptr loadImageFromSessionWithName(const QString& name, const QString& suffix) const;
  [[nodiscard]] ui::Image::Ptr loadImageFromBundleWithName(const QString& name) const;
  [[nodiscard]] ui::Image::Ptr loadImageFromBundleWithName(const QString& name, bool appendGender) const;

 private:
  // A text entry of a "conf" section; null when absent or not a text.
  [[nodiscard]] QString confText(const char* section, const char* entry) const;

  std::optional<QVariantMap> conf_;
  std::optional<fnd::Bundle> bundle_;
  QString currentThemeName_;
};
