#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Drawing/Image.h"

#include <QString>

#include <memory>
#include <optional>

// Colours, fonts and images of the screens by skin key. This holds the fixed tables of the default theme and the
// gender-dependent keys; theme bundles come with the theme pages.
class KRSkinManager final {
 public:
  [[nodiscard]] static std::shared_ptr<KRSkinManager> shareInstance();
  KRSkinManager() = default;

  [[nodiscard]] std::optional<ui::Color> colorWithKey(const QString& key) const;
  [[nodiscard]] std::optional<ui::Font> fontWithKey(const QString& key) const;
  [[nodiscard]] ui::Image::Ptr imageWithKey(const QString& key) const;

  [[nodiscard]] ui::Color colorForMale(unsigned male, unsigned female) const;
  [[nodiscard]] ui::Image::Ptr loadImageWithName(const QString& name) const;
  [[nodiscard]] ui::Image::Ptr loadImageWithName(const QString& name, const QString& suffix) const;
  [[nodiscard]] ui::Image::Ptr loadGenderImageWithName(const QString& name) const;
  [[nodiscard]] ui::Image::Ptr loadImageWithName(const QString& name, int gender) const;
};
