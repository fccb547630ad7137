/*
 * Maps skin keys to colours, fonts and images, and keeps the name of the chosen theme. A colour
 * lookup goes through literal tables, and where a key depends on gender, the user's gender is read
 * from KRUserInfo during the call, so a changed profile shows in the next lookup without any
 * refresh here. Image lookups end in ui::Image::named, with gender turned into a file name ending.
 * Colour and font lookups answer an unknown key with an empty optional, and the image lookup with
 * a null pointer, so callers must test the result or supply a fallback.
 */
#include "Classes/shell/KRSkinManager.h"

#include "Classes/Model/KRUserInfo.h"

#include <QHash>

namespace {

// Gender 2 selects the female variant and any other number the male one, because the users of this
// value only test for 2. With no user info the answer is 1, so colours and images still resolve,
// to the male variant.
int currentGender() {
  const auto info = KRUserInfo::shareInfo();
  return info ? info->gender() : 1;
}

}  // namespace

std::shared_ptr<KRSkinManager> KRSkinManager::shareInstance() {
  // The static is initialised once, even when two threads call first together, and its own
  // reference keeps the manager alive after callers drop theirs.
  static const auto instance = std::make_shared<KRSkinManager>();
  return instance;
}

KRSkinManager::KRSkinManager() : currentThemeName_(QStringLiteral("default")) {}

bool KRSkinManager::isDefaultTheme() const { return currentThemeName_ == QLatin1String("default"); }

void KRSkinManager::loadSkinBundle() {}

void KRSkinManager::applySkin() {}

void KRSkinManager::applySkinWithName(const QString& name) { currentThemeName_ = name; }

KRSkinManager::BarBackground KRSkinManager::navBarBG() const {
  // Goes through the key so that the bar follows the same gendered pair as the rest of the accent
  // colours. White would appear only if kGenderColor were taken out of the table in colorWithKey.
  return colorWithKey(QStringLiteral("kGenderColor")).value_or(ui::Color::white());
}

ui::Offset KRSkinManager::offsetWithKey(const QString&) const { return {}; }

ui::Image::Ptr KRSkinManager::loadImageFromSessionWithName(const QString& name) const {
  return loadImageFromSessionWithName(name, QString());
}

ui::Image::Ptr KRSkinManager::loadImageFromSessionWithName(const QString& name, const QString& suffix) const {
  // The suffix is joined before the gender ending: name "bar" with suffix "_on" for gender 2 asks
  // for "bar_on_girl", not "bar_girl_on".
  return loadImageWithName(name + suffix, currentGender());
}

ui::Image::Ptr KRSkinManager::loadImageFromBundleWithName(const QString&) const { return nullptr; }

ui::Image::Ptr KRSkinManager::loadImageFromBundleWithName(const QString&, bool) const { return nullptr; }

void KRSkinManager::setSkinTargets(SkinTargets) {}

ui::Color KRSkinManager::colorForMale(unsigned male, unsigned female) const {
  // The male value comes first in the argument list, and the gendered table in colorWithKey stores
  // its pairs in that same order. Swapping either one alone would exchange the colours of both
  // genders.
  return ui::Color::fromHex(currentGender() == 2 ? female : male);
}

// The kSkin prefix is tested first, then the fixed table, the gendered table and finally the named
// system colours. Each key is answered by the first step that knows it.
std::optional<ui::Color> KRSkinManager::colorWithKey(const QString& key) const {
  // This branch returns in every case, so a kSkin key added to the tables further down would never
  // be found. New ones have to be added inside this block.
  if (key.startsWith(QLatin1String("kSkin"))) {
    // The default theme: its accent colours follow the user's gender.
    if (key == QLatin1String("kSkinMeunBadgeBGColor")) return ui::Color::red();
    // An alias is resolved by calling this method again. The target key lacks the kSkin prefix, so
    // the recursion stops after one step: for a male user this gives 0x36C5FC.
    if (key == QLatin1String("kSkinNavTitleViewColor")) return colorWithKey(QStringLiteral("kNavbarDeepGenderColor"));
    static const QStringList genderKeys{"kSkinMeunBarTextSelectedColor", "kSkinMainTextColor", "kSkinOmelaMainColor",
                                        "kSkinVoiceBGColor"};
    if (genderKeys.contains(key)) return colorWithKey(QStringLiteral("kGenderColor"));
    return std::nullopt;
  }
  static const QHash<QString, unsigned> fixed{
      {"kMainBackgroundColor", 0xF2F2F2}, {"kFeedCellBackgroundColor", 0xFFFFFF}, {"kFeedTextContentColor", 0x333333},
      {"kFeedTextTimeColor", 0xB5B4B4},   {"kFeedTextFlagColor", 0xB5B4B4},       {"kFeedQuoteDayColor", 0x21D1E1},
      {"kRedButtonColor", 0xF5574B},      {"kRedButtonSelectedColor", 0xBA352B},  {"kBoyColor", 0x5DD2FF},
      {"kGirlColor", 0xFFAEC5},           {"kOMTreeContentColor", 0x888888},      {"kHighlightColor", 0xEEEEEE},
      {"kSepLineColor", 0xE1E1E1}};
  // The iterator tells a missing key from a stored number. Reading with value() would give 0 for
  // an unknown key, which would then be turned into a colour instead of moving on to the next
  // table.
  if (const auto it = fixed.constFind(key); it != fixed.constEnd()) return ui::Color::fromHex(*it);
  // Each pair is male, then female. kGenderReverseColor holds the kGenderColor pair swapped, so
  // for gender 2 it gives 0x5DD2FF while kGenderColor gives 0xFFAEC5; a change to one pair needs
  // the matching change in the other.
  static const QHash<QString, std::pair<unsigned, unsigned>> gendered{
      {"kFeedAudioBackgroundColor", {0x60C7FF, 0xFD8E7E}},
      {"kBorderColor", {0x5DD2FF, 0xFFAEC5}},
      {"kGenderColor", {0x5DD2FF, 0xFFAEC5}},
      {"kGenderReverseColor", {0xFFAEC5, 0x5DD2FF}},
      {"kNavbarDeepGenderColor", {0x36C5FC, 0xFF8EAF}}};
  if (const auto it = gendered.constFind(key); it != gendered.constEnd()) return colorForMale(it->first, it->second);
  if (key == QLatin1String("kFeedQuoteDateColor")) return ui::Color::gray();
  if (key == QLatin1String("kNavbarTitleColor")) return ui::Color::white();
  if (key == QLatin1String("kOMTextContentColor")) return ui::Color::darkText();
  if (key == QLatin1String("kOMTextSubContentColor")) return ui::Color::lightGray();
  if (key == QLatin1String("kLinkColor")) return ui::Color(0, 0.5, 1.0, 1.0);
  return std::nullopt;
}

std::optional<ui::Font> KRSkinManager::fontWithKey(const QString& key) const {
  // Only regular system fonts fit this table, since it stores nothing but a point size. Keys that
  // need a named family or a bold weight are compared one by one after it.
  static const QHash<QString, double> system{{"kNavbarTitleFont", 20},
                                             {"kNavbarSubTitleFont", 12},
                                             {"kLeftNickNameFont", 18},
                                             {"kLeftTabFont", 18},
                                             {"kFeedQuoteTitleFont", 11},
                                             {"kFeedTextContentFont", 15},
                                             {"kFeedTextFlagFont", 11},
                                             {"kFeedTextTimeFont", 11},
                                             {"kFeedCommentTextContentFont", 12},
                                             {"kFavoriteTextContentFont", 14},
                                             {"kOMTextContentFont", 14},
                                             {"kOMTextMiddleContentFont", 12},
                                             {"kOMTextSmallContentFont", 10}};
  if (const auto it = system.constFind(key); it != system.constEnd()) return ui::Font::systemFontOfSize(*it);
  if (key == QLatin1String("kFeedQuoteDayFont")) return ui::Font::fontWithName(QStringLiteral("HelveticaNeue"), 30);
  if (key == QLatin1String("kFeedQuoteDateFont")) return ui::Font::fontWithName(QStringLiteral("HelveticaNeue"), 15);
  if (key == QLatin1String("kOMTreeTitleContentFont")) return ui::Font::boldSystemFontOfSize(16);
  return std::nullopt;
}

// These keys are not switched by gender: the boy and girl head pictures have a key each, so the
// caller decides which person is meant, who need not be the current user.
ui::Image::Ptr KRSkinManager::imageWithKey(const QString& key) const {
  static const QHash<QString, QString> common{{"kCommonBoyDefaultHeadImage", "common_pic_boyhead"},
                                              {"kCommonGirlDefaultHeadImage", "common_pic_girlhead"},
                                              {"kCommonAccessoryIcon", "common_notification_arrow"}};
  if (const auto it = common.constFind(key); it != common.constEnd()) return loadImageWithName(*it);
  return nullptr;
}

ui::Image::Ptr KRSkinManager::loadImageWithName(const QString& name) const { return ui::Image::named(name); }

ui::Image::Ptr KRSkinManager::loadImageWithName(const QString& name, const QString& suffix) const {
  return ui::Image::named(name + suffix);
}

ui::Image::Ptr KRSkinManager::loadGenderImageWithName(const QString& name) const {
  return loadImageWithName(name, currentGender());
}

ui::Image::Ptr KRSkinManager::loadImageWithName(const QString& name, int gender) const {
  // Every gender other than 2 takes the "_boy" ending, matching colorForMale, so pictures and
  // colours agree for an unset gender. "head" with gender 2 becomes "head_girl", with 0 or 1
  // "head_boy".
  return ui::Image::named(name + (gender == 2 ? QStringLiteral("_girl") : QStringLiteral("_boy")));
}
