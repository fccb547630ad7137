/*
 * Turns string keys into colours, fonts, images and offsets, some set by the theme in use and some
 * fixed. loadSkinBundle finds the bundle named after the current theme and reads its conf.plist;
 * keys beginning with kSkin go through the tables below to a section and entry of that plist,
 * while other keys lead to fixed values or to ones chosen by the user's gender. Theme name, bundle
 * and plist belong together, so a new name has to be followed by loadSkinBundle before anything is
 * looked up. applySkin does that reload and then has the host's skin targets restyle themselves.
 */
#include "Classes/shell/services/KRSkinManager.h"

#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/UIColor+Helper.h"
#include "Classes/shell/services/KRServicesHost.h"

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <span>

namespace {

const QString kThemeNameKey = QStringLiteral("kThemeName");
const QString kDefaultTheme = QStringLiteral("default");

// Without user info the answer is 1, which selects the male colours and the _boy pictures. The
// gender is read afresh for each lookup, so a change shows the next time a key is asked for.
int currentGender() {
  const auto info = KRUserInfo::shareInfo();
  return info ? info->gender() : 1;
}

// "{h, v}", the text form of an offset; anything else is the zero offset.
ui::Offset offsetFromString(const QString& text) {
  const QString trimmed = text.trimmed();
  if (!trimmed.startsWith(QLatin1Char('{')) || !trimmed.endsWith(QLatin1Char('}'))) return {};
  // "{3, -2}" loses its braces, splits at the comma and has each part trimmed before parsing,
  // giving (3, -2). Empty braces split into one empty part and so fail the count below.
  const QStringList parts = trimmed.mid(1, trimmed.size() - 2).split(QLatin1Char(','));
  if (parts.size() != 2) return {};
  bool okH = false;
  bool okV = false;
  const double h = parts[0].trimmed().toDouble(&okH);
  const double v = parts[1].trimmed().toDouble(&okV);
  // Both numbers have to parse: "{3, x}" gives the zero offset, not (3, 0).
  return okH && okV ? ui::Offset(h, v) : ui::Offset();
}

// How a theme colour is answered in the default theme, where some accents follow the user's gender instead.
enum class DefaultRule { SameEntry, GenderColor, DeepGenderColor, PlatformRed };

// One row per themed colour: the key callers ask for, the plist section and entry holding its hex
// text, and the rule for the default theme. Under other themes inDefault is not consulted.
struct ThemeColor {
  const char* key;
  const char* section;
  const char* entry;
  DefaultRule inDefault;
};

// The size is written out, so it has to change with the rows: one row too many does not compile,
// while one too few leaves an entry of null strings at the end.
constexpr std::array<ThemeColor, 9> kThemeColors{{
    {"kSkinNavBarColor", "navbar", "value", DefaultRule::SameEntry},
    {"kSkinMeunBarTextColor", "tabbar", "titleNormalColor", DefaultRule::SameEntry},
    {"kSkinMeunBarTextSelectedColor", "tabbar", "titleSelectColor", DefaultRule::GenderColor},
    {"kSkinMeunBadgeBGColor", "tabbar", "badgeBGColor", DefaultRule::PlatformRed},
    {"kSkinMeunBadgeTitleColor", "tabbar", "badgeTitleColor", DefaultRule::SameEntry},
    {"kSkinMainTextColor", "other", "menuTitleColor", DefaultRule::GenderColor},
    {"kSkinNavTitleViewColor", "other", "navTitleViewBGColor", DefaultRule::DeepGenderColor},
    {"kSkinOmelaMainColor", "other", "omelaLeftBarColor", DefaultRule::GenderColor},
    {"kSkinVoiceBGColor", "other", "voiceBGColor", DefaultRule::GenderColor},
}};

// Section and entry say where conf.plist keeps the file name, not what the file is called:
// kSkinMeunBarFeedIcon reads tabbar, feed and loads the png whose name stands there.
struct ThemeImage {
  const char* key;
  const char* section;
  const char* entry;
  // Selected tab icons: the default theme keeps one file per gender.
  bool selected;
};

// Keys are compared whole, so their spelling has to match the callers' letter for letter; a
// spelling changed on one side alone makes imageWithKey return null.
constexpr std::array<ThemeImage, 12> kThemeImages{{
    {"kSkinNavbarBGImage", "navbar", "value", false},
    {"kSkinMenuBarBGImage", "tabbar", "background", false},
    {"kSkinMeunBarFeedIcon", "tabbar", "feed", false},
    {"kSkinMeunBarCommunityIcon", "tabbar", "omela", false},
    {"kSkinMeunBarDiscoverIcon", "tabbar", "discover", false},
    {"kSkinMeunBarSettingsIcon", "tabbar", "settings", false},
    {"kSkinMeunBarChatIcon", "tabbar", "chat", false},
    {"kSkinMeunBarFeedSelectedIcon", "tabbar", "feed_down", true},
    {"kSkinMeunBarCommunitySelectedIcon", "tabbar", "omela_down", true},
    {"kSkinMeunBarDiscoverSelectedIcon", "tabbar", "discover_down", true},
    {"kSkinMeunBarSettingsSelectedIcon", "tabbar", "settings_down", true},
    {"kSkinMeunBarChatSelectedIcon", "tabbar", "chat_down", true},
}};

// There is no section column because offsetWithKey reads all of these entries from tabbar.
constexpr std::array<std::pair<const char*, const char*>, 3> kThemeOffsets{{
    {"kSkinMeunBadgeOffest", "badgeOffset"},
    {"kSkinMeunIconOffset", "iconOffset"},
    {"kSkinMeunTitleOffset", "titleOffset"},
}};

// The two stretchable shapes of the fixed pictures.
enum class Stretch { None, SmallBox, MoodBox };

// A picture whose name is put together as base, then state, then _boy or _girl when gender is set.
// For gender 2, kFeedCreateBackgroundSelectedIcon becomes feed_btn_create_background_down_girl.
struct FixedImage {
  const char* key;
  const char* base;
  const char* state;  // "", "_normal" or "_down"
  bool gender;
  Stretch stretch = Stretch::None;
};

// With an empty state and no gender the base is the whole image name, so the _normal in
// common_btn_gray_normal is part of the base here and not a state.
constexpr FixedImage kCommonImages[] = {
    {"kCommonBoyDefaultHeadImage", "common_pic_boyhead", "", false},
    {"kCommonGirlDefaultHeadImage", "common_pic_girlhead", "", false},
    {"kCommonGrayButtonImage", "common_btn_gray_normal", "", false},
    {"kCommonBoyButtonImage", "common_btn_blue_normal", "", false},
    {"kCommonGirlButtonImage", "common_btn_red_normal", "", false},
    {"kCommonNoteCreateIcon", "common_btn_note", "", false},
    {"kCommonSearchIcon", "common_btn_search", "", false},
    {"kCommonProfileIcon", "common_btn_profile", "", false},
    {"kCommonMenuIconImage", "common_btn_sidebar", "", false},
    {"kCommonBackIconImage", "common_btn_back", "", false},
    {"kCommonOkIconImage", "common_btn_confirm", "", false},
    {"kCommonCancelIconImage", "common_btn_cancel", "", false},
    {"kCommonMoreIcon", "common_btn_more", "", false},
    {"kCommonAddIcon", "common_btn_add", "", false},
    {"kCommonSettingIcon", "common_btn_settings", "", false},
    {"kCommonShareIcon", "common_btn_share", "", false},
    {"kCommonAccessoryIcon", "common_notification_arrow", "", false},
    {"kCommonRefreshIcon", "common_btn_refresh", "", false},
    {"kCommonDeleteIcon", "common_btn_trash", "", false},
    {"kCommonAppRecommendIcon", "common_btn_app", "", false},
    {"kCommonCameraIcon", "album_btn_camera", "", false},
    {"kCommonSendIcon", "create_btn_send", "", false},
    {"kCommonPlantTreeIcon", "community_btn_write", "", false},
    {"kCommonTreeIcon", "community_notification_topic", "", false},
};

// The first two rows follow the gender, so each stands for two pictures: the first needs
// feed_btn_create_background_normal_boy and feed_btn_create_background_normal_girl.
constexpr FixedImage kFeedImages[] = {
    {"kFeedCreateBackgroundIcon", "feed_btn_create_background", "_normal", true},
    {"kFeedCreateBackgroundSelectedIcon", "feed_btn_create_background", "_down", true},
    {"kFeedCreatePlusIcon", "feed_btn_create_plus", "", false},
    {"kFeedCreateTextIcon", "feed_btn_create_text", "", false},
    {"kFeedCreatePictureIcon", "feed_btn_create_pic", "", false},
    {"kFeedCreateCameraIcon", "feed_btn_create_camera", "", false},
    {"kFeedCreateVideoIcon", "feed_btn_create_video", "", false},
    {"kFeedMessageIcon", "feed_btn_message", "", false},
};

// The man and lady buttons are rows of their own with gender off, so both can be fetched whatever
// the current user's gender is.
constexpr FixedImage kLoginImages[] = {
    {"kLoginHeadPlaceHolder", "login_btn_head_normal", "", false},
    {"kLoginBoyButton", "login_btn_man", "_normal", false},
    {"kLoginBoySelectedButton", "login_btn_man", "_down", false},
    {"kLoginGirlButton", "login_btn_lady", "_normal", false},
    {"kLoginGirlSelectedButton", "login_btn_lady", "_down", false},
};

constexpr FixedImage kRegisterImages[] = {
    {"kRegisterBackButton", "register_btn_back", "_normal", false},
    {"kRegisterBackSelectedButton", "register_btn_back", "_down", false},
    {"kRegisterHeadButton", "register_btn_head", "_normal", false},
    {"kRegisterHeadSelectedButton", "register_btn_head", "_down", false},
};

constexpr FixedImage kSettingsImages[] = {
    {"kSettingsDraftIcon", "settings_icon_draft", "", false},
    {"kSettingsIndividuationIcon", "settings_icon_individuation", "", false},
    {"kSettingsAboutIcon", "settings_icon_about", "", false},
    {"kSettingsCheckVersionIcon", "settings_icon_checkversion", "", false},
    {"kSettingsFeedbackIcon", "settings_icon_feedback", "", false},
    {"kSettingsProblemIcon", "settings_icon_problem", "", false},
    {"kSettingsRefreshIcon", "settings_icon_refresh", "", false},
    {"kSettingsScoreIcon", "settings_icon_score", "", false},
    {"kSettingsJoinUsIcon", "settings_icon_join", "", false},
    {"kSettingsRecommendIcon", "settings_icon_recommend", "", false},
    {"kSettingsProfileIcon", "settings_icon_personal", "", false},
    {"kSettingsAccountIcon", "settings_icon_account", "", false},
    {"kSettingsBookIcon", "settings_icon_book", "", false},
    {"kSettingsSunboyIcon", "settings_icon_warm", "", false},
    {"kSettingsQRIcon", "settings_icon_scan", "", false},
    {"kSettingsThemeIcon", "settings_icon_theme", "", false},
    {"kSettingsLoveFundIcon", "settings_icon_lovefund", "", false},
};

// Gender is set row by row, not per pair: kCreateFaceIcon is one shared picture,
// create_btn_face_normal, while its selected partner has a _boy and a _girl form. Rows that leave
// out the fifth value get Stretch::None.
constexpr FixedImage kCreateImages[] = {
    {"kCreateFaceIcon", "create_btn_face", "_normal", false},
    {"kCreateFaceSelectedIcon", "create_btn_face", "_down", true},
    {"kCreatePictureIcon", "create_btn_picture", "_normal", false},
    {"kCreatePictureSelectedIcon", "create_btn_picture", "_down", true},
    {"kCreateTimeIcon", "create_btn_time", "_normal", false},
    {"kCreateTimeSelectedIcon", "create_btn_time", "_down", true},
    {"kCreateVoiceIcon", "create_btn_voice", "_normal", false},
    {"kCreateVoiceSelectedIcon", "create_btn_voice", "_down", true},
    {"kCreateVideoIcon", "create_btn_video", "_normal", false},
    {"kCreateVideoSelectedIcon", "create_btn_video", "_down", true},
    {"kCreateLocationIcon", "create_location", "_normal", false},
    {"kCreateLocationSelectedIcon", "create_location", "_down", true},
    {"kCreateAudioMicIcon", "create_voice_btn_microphone", "_normal", false},
    {"kCreateAudioMicSelectedIcon", "create_voice_btn_microphone", "_down", true},
    {"kCreateAudioPlayIcon", "create_voice_btn_play", "_normal", false},
    {"kCreateAudioPlaySelectedIcon", "create_voice_btn_play", "_down", true},
    {"kCreateAudioStopIcon", "create_voice_btn_stop", "_normal", false},
    {"kCreateAudioStopSelectedIcon", "create_voice_btn_stop", "_down", true},
    {"kCreateAudioBackgroundImage", "create_voice_btn_background", "_normal", true},
    {"kCreateAudioBackgroundSelectedImage", "create_voice_btn_background", "_down", true},
    {"kCreateAudioDelIcon", "create_voice_btn_delete", "_normal", true},
    {"kCreateAudioDelSelectedIcon", "create_voice_btn_delete", "_down", true},
    {"kCreatePictureAddIcon", "create_btn_picture_add", "_normal", true},
    {"kCreatePictureAddSelectedIcon", "create_btn_picture_add", "_down", true},
    {"kCreateRichButtonImage", "create_smallbox", "_normal", false, Stretch::SmallBox},
    {"kCreateRichButtonSelectedImage", "create_smallbox", "_down", false, Stretch::SmallBox},
    {"kCreateEmotionDefaultIcon", "create_btn_emotion", "", false},
    {"kCreateCameraSquareIcon", "create_btn_camera_square", "_normal", false},
    {"kCreateAudioDelDisabledIcon", "create_voice_btn_delete_cannotclick", "", false},
    {"kCreateMoodBackground", "create_moodbox", "", false, Stretch::MoodBox},
};

constexpr FixedImage kBrowserImages[] = {
    {"kBrowserBackIcon", "browser_back", "_normal", false},
    {"kBrowserBackSelectedIcon", "browser_back", "_down", false},
    {"kBrowserSaveIcon", "browser_save", "_normal", false},
    {"kBrowserSaveSelectedIcon", "browser_save", "_down", false},
    {"kBrowserDeleteIcon", "browser_delete", "_normal", false},
    {"kBrowserDeleteSelectedIcon", "browser_delete", "_down", false},
    {"kBrowserConfirmIcon", "browser_confirm", "_normal", false},
    {"kBrowserConfirmSelectedIcon", "browser_confirm", "_down", false},
    {"kBrowserCommentIcon", "browser_comments", "_normal", false},
    {"kBrowserCommentSelectedIcon", "browser_comments", "_down", false},
};

// The plain tile is shared but its selected form is not: calendar_pic_tile_normal exists once,
// calendar_pic_tile_down once per gender.
constexpr FixedImage kMemoryImages[] = {
    {"kMemoryFavoriteIcon", "memory_btn_favorite", "", false},
    {"kMemoryFilterIcon", "memory_btn_filter", "", false},
    {"kMemoryCalendarDotImage", "memory_calendar_dot", "", false},
    {"kMemoryCalendarMarkImage", "memory_calendar_heart", "", false},
    {"kMemoryCalendarAlertMarkImage", "memory_calendar_bell", "", false},
    {"kMemoryCalendarBirthdayMarkImage", "memory_calendar_birthday", "", false},
    {"kMemoryAnniversaryMarkImage", "memory_anniversary", "", false},
    {"kMemoryTodayTileImage", "calendar_pic_tiletoday", "_normal", true},
    {"kMemoryTodayTileSelectedImage", "calendar_pic_tiletoday", "_down", true},
    {"kMemoryNormalTileImage", "calendar_pic_tile", "_normal", false},
    {"kMemoryNormalTileSelectedImage", "calendar_pic_tile", "_down", true},
    {"kMemoryTileMarkImage", "calendar_pic_tilemark", "", true},
};

constexpr FixedImage kMessageImages[] = {
    {"kMessageSystemIcon", "message_notification_icon_notice", "", false},
    {"kMessageTextIcon", "message_notification_icon_text", "", false},
    {"kMessageAudioIcon", "message_notification_icon_voice", "", false},
    {"kMessageImageIcon", "message_notification_icon_picture", "", false},
    {"kMessageVideoIcon", "message_notification_icon_video", "", false},
};

// What places a row here is the prefix of its key, not of its file: kOmelaCreateKeyboardIcon uses
// input_btn_keyboard and is still found through kOmela.
constexpr FixedImage kOmelaImages[] = {
    {"kOmelaGenderIcon", "community_gender", "", true},
    {"kOmelaSettingsHeadIcon", "community_personal_profile", "", true},
    {"kOmelaSettingsNameIcon", "community_personal_name", "", true},
    {"kOmelaSettingsMytreeIcon", "community_personal_posts", "", false},
    {"kOmelaSettingsMyBudIcon", "community_personal_reply", "", false},
    {"kOmelaSettingsMyCollectionTreeIcon", "community_personal_collection", "", false},
    {"kOmelaSettingsMyScoreIcon", "community_personal_score", "", false},
    {"kOmelaSettingsMytreeSmallIcon", "community_personal_posts_small", "", false},
    {"kOmelaSettingsMyBudSmallIcon", "community_personal_reply_small", "", false},
    {"kOmelaSettingsMyCollectionTreeSmallIcon", "community_personal_collection_small", "", false},
    {"kOmelaMainNotificationButton", "community_notification", "", true},
    {"kOmelaCreateHideKeyboardIcon", "community_new_hidekeyboard", "", false},
    {"kOmelaCreateShowKeyboardIcon", "community_new_displaykeyboard", "", false},
    {"kOmelaCreateEmotionIcon", "community_new_face", "", false},
    {"kOmelaCreateKeyboardIcon", "input_btn_keyboard", "", false},
    {"kOmelaCreatePictureboardIcon", "community_new_picture", "", false},
    {"kOmelaGroveHeaderCellViewIcon", "community_grove_header_cell", "", true},
    {"kOmelaTreeReverseDisableIcon", "community_personal_-reverse_disable", "", false},
    {"kOmelaTreeReverseSelectedIcon", "community_personal_-reverse_enable", "", true},
    {"kOmelaTreeMasterDisableIcon", "community_personal_master_disable", "", false},
    {"kOmelaTreeMasterSelectedIcon", "community_personal_master_enable", "", true},
};

// Families in the order their prefixes are tried.
constexpr std::array<std::pair<const char*, std::span<const FixedImage>>, 10> kImageFamilies{{
    {"kCommon", kCommonImages},
    {"kFeed", kFeedImages},
    {"kLogin", kLoginImages},
    {"kRegister", kRegisterImages},
    {"kSettings", kSettingsImages},
    {"kCreate", kCreateImages},
    {"kBrowser", kBrowserImages},
    {"kMemory", kMemoryImages},
    {"kMessage", kMessageImages},
    {"kOmela", kOmelaImages},
}};

}  // namespace

// Built on first use and kept until the program ends, so the stored theme name is read at that
// first call and not again.
std::shared_ptr<KRSkinManager> KRSkinManager::shareInstance() {
  static const auto instance = std::make_shared<KRSkinManager>();
  return instance;
}

// Chooses and loads the theme without asking for a KRServicesHost, so the manager can be created
// before one is installed; applySkin is the step that needs it.
KRSkinManager::KRSkinManager() {
  const auto stored = fnd::UserDefaults::standardUserDefaults()->stringForKey(kThemeNameKey);
  // A first start has no stored name and begins with the default theme.
  currentThemeName_ = stored.value_or(kDefaultTheme);
  // The stored choice stays as it is: a later build may bring its bundle back.
  if (!fnd::Bundle::mainBundle().pathForResource(currentThemeName_, QStringLiteral("bundle"))) {
    // From here on isDefaultTheme is true, so the default theme's gender rules apply as well as
    // its bundle.
    currentThemeName_ = kDefaultTheme;
  }
  loadSkinBundle();
}

bool KRSkinManager::isDefaultTheme() const { return currentThemeName_ == kDefaultTheme; }

// Brings bundle_ and conf_ in line with currentThemeName_. Each early return leaves a usable
// state: what could not be found stays empty, and the lookups test for that.
void KRSkinManager::loadSkinBundle() {
  // Both are cleared before the first return, or a theme whose bundle or plist is missing would go
  // on answering with the previous theme's values.
  bundle_.reset();
  conf_.reset();
  const auto path = fnd::Bundle::mainBundle().pathForResource(currentThemeName_, QStringLiteral("bundle"));
  if (!path) return;
  bundle_.emplace(*path);
  const auto confPath = bundle_->pathForResource(QStringLiteral("conf"), QStringLiteral("plist"));
  // bundle_ is already set at this point, yet themed images still come back null without a plist,
  // because their file names are read from it.
  if (!confPath) return;
  const auto list = fnd::PropertyList::readFile(*confPath);
  // The top level has to be a dictionary, since confText looks sections up by name; a plist with
  // an array or a single value at its root counts as missing.
  if (list && list->typeId() == QMetaType::QVariantMap) conf_ = list->toMap();
}

// Reloads first and restyles second, because the targets ask this manager for the new colours and
// images while they restyle. A host must be installed, otherwise installed() ends the program. The
// returned vector holds shared pointers, so the targets stay alive until the loop is done.
void KRSkinManager::applySkin() {
  loadSkinBundle();
  for (const auto& target : KRServicesHost::installed().skinTargets()) {
    if (target) target->applySkin();
  }
}

void KRSkinManager::applySkinWithName(const QString& name) {
  // Choosing the theme already in use does nothing: no write, no reload and no restyling.
  if (name == currentThemeName_) return;
  // Has to be set before applySkin, which finds the bundle by this name.
  currentThemeName_ = name;
  const auto defaults = fnd::UserDefaults::standardUserDefaults();
  defaults->setString(name, kThemeNameKey);
  defaults->synchronize();
  applySkin();
}

// Looks up a section and then an entry inside it. No plist, no such section and no such entry all
// give an empty string, because an invalid variant turns into an empty map; callers treat empty
// text as "not set".
QString KRSkinManager::confText(const char* section, const char* entry) const {
  if (!conf_) return {};
  const QVariant value = conf_->value(QLatin1String(section)).toMap().value(QLatin1String(entry));
  // Only real strings count: a number in the plist gives empty text and is not converted, so
  // offsets and colours have to be written as text.
  return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// The type entry decides how the navbar section's value entry is read, since kSkinNavbarBGImage
// and kSkinNavBarColor both point to it: as a png name for "image", as a hex colour for "color".
// Any other type, or none, ignores the value and uses the gender colour.
KRSkinManager::BarBackground KRSkinManager::navBarBG() const {
  const QString type = confText("navbar", "type");
  // A picture that cannot be loaded comes back as a null image; there is no fall back to a colour.
  if (type == QLatin1String("image")) return imageWithKey(QStringLiteral("kSkinNavbarBGImage"));
  const auto color = type == QLatin1String("color") ? colorWithKey(QStringLiteral("kSkinNavBarColor"))
                                                    : colorWithKey(QStringLiteral("kGenderColor"));
  if (color) return *color;
  // When no colour was found the answer is the image alternative holding null, so callers have to
  // test the pointer.
  return ui::Image::Ptr();
}

// An unknown key, a missing entry and malformed text all end in the zero offset, so a caller
// cannot tell them apart.
ui::Offset KRSkinManager::offsetWithKey(const QString& key) const {
  for (const auto& [offsetKey, entry] : kThemeOffsets) {
    if (key == QLatin1String(offsetKey)) return offsetFromString(confText("tabbar", entry));
  }
  return {};
}

// Takes the male number first. Gender 2 picks the second one and any other value the first.
ui::Color KRSkinManager::colorForMale(unsigned male, unsigned female) const {
  return UIColor_Helper::colorWithNumber(currentGender() == 2 ? female : male);
}

// A kSkin key is settled inside the first branch: if the table has no row for it the answer is
// empty, and the fixed and gendered colours are not tried. Other keys do not depend on the theme.
std::optional<ui::Color> KRSkinManager::colorWithKey(const QString& key) const {
  if (key.startsWith(QLatin1String("kSkin"))) {
    for (const ThemeColor& entry : kThemeColors) {
      if (key != QLatin1String(entry.key)) continue;
      if (isDefaultTheme()) {
        switch (entry.inDefault) {
          case DefaultRule::SameEntry:
            // This break leaves only the switch, so the entry is read from conf.plist below just
            // as in any other theme.
            break;
          case DefaultRule::GenderColor:
            // The new key does not begin with kSkin, so the recursion is one level deep and ends
            // in the gendered table. For gender 2, kSkinMainTextColor becomes 0xFFAEC5 in the
            // default theme, whatever the plist says.
            return colorWithKey(QStringLiteral("kGenderColor"));
          case DefaultRule::DeepGenderColor:
            return colorWithKey(QStringLiteral("kNavbarDeepGenderColor"));
          case DefaultRule::PlatformRed:
            return ui::Color::red();
        }
      }
      return UIColor_Helper::colorWithHex(confText(entry.section, entry.entry));
    }
    return std::nullopt;
  }
  // Fixed colours are tried first, so a key entered in both tables would lose its gendered pair.
  if (auto constant = constantColorWithKey(key)) return constant;
  // Each pair is male, then female, the order colorForMale expects. Only the numbers are kept in
  // the static table; the choice between them is made per call, so a change of gender needs no
  // reset.
  static const QHash<QString, std::pair<unsigned, unsigned>> gendered{
      {"kFeedAudioBackgroundColor", {0x60C7FF, 0xFD8E7E}},
      {"kBorderColor", {0x5DD2FF, 0xFFAEC5}},
      {"kGenderColor", {0x5DD2FF, 0xFFAEC5}},
      {"kGenderReverseColor", {0xFFAEC5, 0x5DD2FF}},
      {"kNavbarDeepGenderColor", {0x36C5FC, 0xFF8EAF}}};
  if (const auto it = gendered.constFind(key); it != gendered.constEnd()) return colorForMale(it->first, it->second);
  return std::nullopt;
}

// Colours that depend on neither theme nor gender: first those given as numbers, then those the
// platform names. An empty answer tells colorWithKey to go on to the gendered pairs.
std::optional<ui::Color> KRSkinManager::constantColorWithKey(const QString& key) {
  static const QHash<QString, unsigned> fixed{
      {"kMainBackgroundColor", 0xF2F2F2}, {"kFeedCellBackgroundColor", 0xFFFFFF}, {"kFeedTextContentColor", 0x333333},
      {"kFeedTextTimeColor", 0xB5B4B4},   {"kFeedTextFlagColor", 0xB5B4B4},       {"kFeedQuoteDayColor", 0x21D1E1},
      {"kRedButtonColor", 0xF5574B},      {"kRedButtonSelectedColor", 0xBA352B},  {"kBoyColor", 0x5DD2FF},
      {"kGirlColor", 0xFFAEC5},           {"kOMTreeContentColor", 0x888888},      {"kHighlightColor", 0xEEEEEE},
      {"kSepLineColor", 0xE1E1E1}};
  if (const auto it = fixed.constFind(key); it != fixed.constEnd()) return UIColor_Helper::colorWithNumber(*it);
  if (key == QLatin1String("kFeedQuoteDateColor")) return ui::Color::gray();
  if (key == QLatin1String("kNavbarTitleColor")) return ui::Color::white();
  if (key == QLatin1String("kOMTextContentColor")) return ui::Color::darkText();
  if (key == QLatin1String("kOMTextSubContentColor")) return ui::Color::lightGray();
  if (key == QLatin1String("kLinkColor")) return ui::Color(0, 0.5, 1.0, 1.0);
  return std::nullopt;
}

// Fonts are the same in every theme and for both genders. The table holds the sizes of the plain
// system fonts; the three keys after it need a named or bold face and so cannot be table rows.
std::optional<ui::Font> KRSkinManager::fontWithKey(const QString& key) const {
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

// Themed keys get their file name from conf.plist and their file from the theme's bundle; the
// others get a name built from the tables above and are loaded by name. A key that matches
// nothing, or a picture that does not load, gives null.
ui::Image::Ptr KRSkinManager::imageWithKey(const QString& key) const {
  if (key.startsWith(QLatin1String("kSkin"))) {
    for (const ThemeImage& entry : kThemeImages) {
      if (key != QLatin1String(entry.key)) continue;
      const QString name = confText(entry.section, entry.entry);
      // Only the default theme adds the gender. With "icon" as the plist text and gender 1, a
      // selected tab icon is icon_boy.png there and icon.png in any other theme.
      return entry.selected ? loadImageFromBundleWithName(name, isDefaultTheme()) : loadImageFromBundleWithName(name);
    }
    return nullptr;
  }
  for (const auto& [prefix, family] : kImageFamilies) {
    // The first prefix that fits decides the family for good. A family whose prefix extends an
    // earlier one, such as kFeedback after kFeed, would never be reached and would have to stand
    // before it.
    if (!key.startsWith(QLatin1String(prefix))) continue;
    for (const FixedImage& entry : family) {
      if (key != QLatin1String(entry.key)) continue;
      const QString base = QLatin1String(entry.base);
      const QString state = QLatin1String(entry.state);
      ui::Image::Ptr image;
      if (entry.gender) {
        image = loadImageFromSessionWithName(base, state);
      } else {
        image = state.isEmpty() ? loadImageWithName(base) : loadImageWithName(base, state);
      }
      // Needed before the stretch cases, which call a method on the image.
      if (!image) return nullptr;
      switch (entry.stretch) {
        case Stretch::None:
          return image;
        case Stretch::SmallBox:
          return image->resizableImageWithCapInsets(ui::EdgeInsets(1, 20, 1, 20));
        case Stretch::MoodBox:
          return image->resizableImageWithCapInsets(ui::EdgeInsets(1, 20, 25, 20));
      }
    }
    // A key with a known prefix but no row ends here; the remaining families are not searched.
    return nullptr;
  }
  return nullptr;
}

ui::Image::Ptr KRSkinManager::loadImageWithName(const QString& name) const { return ui::Image::named(name); }

// The suffix is joined on as it stands, so it has to bring its own underscore, as "_down" does.
ui::Image::Ptr KRSkinManager::loadImageWithName(const QString& name, const QString& suffix) const {
  return ui::Image::named(name + suffix);
}

ui::Image::Ptr KRSkinManager::loadGenderImageWithName(const QString& name) const {
  return loadImageWithName(name, currentGender());
}

// Gender 2 takes the _girl file and any other value the _boy file. The int parameter is what
// separates this overload from the one that takes a suffix.
ui::Image::Ptr KRSkinManager::loadImageWithName(const QString& name, int gender) const {
  return ui::Image::named(name + (gender == 2 ? QStringLiteral("_girl") : QStringLiteral("_boy")));
}

ui::Image::Ptr KRSkinManager::loadImageFromSessionWithName(const QString& name) const {
  return loadImageFromSessionWithName(name, QString());
}

// The suffix goes before the gender: create_btn_face with "_down" becomes
// create_btn_face_down_girl for gender 2. The files have to be named in that order.
ui::Image::Ptr KRSkinManager::loadImageFromSessionWithName(const QString& name, const QString& suffix) const {
  return loadImageWithName(name + suffix, currentGender());
}

ui::Image::Ptr KRSkinManager::loadImageFromBundleWithName(const QString& name) const {
  // An empty name is what confText returns for a missing entry, so a theme that leaves out a
  // picture gives null without a search in the bundle.
  if (!bundle_ || name.isEmpty()) return nullptr;
  const auto path = bundle_->pathForResource(name, QStringLiteral("png"));
  return path ? ui::Image::imageWithContentsOfFile(*path) : nullptr;
}

ui::Image::Ptr KRSkinManager::loadImageFromBundleWithName(const QString& name, bool appendGender) const {
  if (!appendGender) return loadImageFromBundleWithName(name);
  // Tested before the gender is added: an empty name would otherwise become "_boy" and pass the
  // check for empty names in the overload above.
  if (name.isEmpty()) return nullptr;
  return loadImageFromBundleWithName(name + (currentGender() == 1 ? QStringLiteral("_boy") : QStringLiteral("_girl")));
}
