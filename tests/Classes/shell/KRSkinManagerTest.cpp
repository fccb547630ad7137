#include "tests/support/UIDriver.h"

#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/UIColor+Helper.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Drawing/Image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace {

const QStringList kThemes{"default", "cat", "sheep"};

// Every key a screen may ask for, by what it answers.
const QStringList kThemeColorKeys{"kSkinNavBarColor",       "kSkinMeunBarTextColor",    "kSkinMeunBarTextSelectedColor",
                                  "kSkinMeunBadgeBGColor",  "kSkinMeunBadgeTitleColor", "kSkinMainTextColor",
                                  "kSkinNavTitleViewColor", "kSkinOmelaMainColor",      "kSkinVoiceBGColor"};
const QStringList kThemeOffsetKeys{"kSkinMeunBadgeOffest", "kSkinMeunIconOffset", "kSkinMeunTitleOffset"};
const QStringList kFixedColorKeys{"kMainBackgroundColor",
                                  "kFeedCellBackgroundColor",
                                  "kFeedTextContentColor",
                                  "kFeedTextTimeColor",
                                  "kFeedTextFlagColor",
                                  "kFeedAudioBackgroundColor",
                                  "kFeedQuoteDayColor",
                                  "kFeedQuoteDateColor",
                                  "kNavbarTitleColor",
                                  "kRedButtonColor",
                                  "kRedButtonSelectedColor",
                                  "kBorderColor",
                                  "kGenderColor",
                                  "kGenderReverseColor",
                                  "kBoyColor",
                                  "kGirlColor",
                                  "kNavbarDeepGenderColor",
                                  "kOMTextContentColor",
                                  "kOMTextSubContentColor",
                                  "kOMTreeContentColor",
                                  "kHighlightColor",
                                  "kSepLineColor",
                                  "kLinkColor"};
const QStringList kFontKeys{
    "kNavbarTitleFont",        "kNavbarSubTitleFont", "kLeftNickNameFont",           "kLeftTabFont",
    "kFeedQuoteDayFont",       "kFeedQuoteDateFont",  "kFeedQuoteTitleFont",         "kFeedTextContentFont",
    "kFeedTextFlagFont",       "kFeedTextTimeFont",   "kFeedCommentTextContentFont", "kFavoriteTextContentFont",
    "kOMTreeTitleContentFont", "kOMTextContentFont",  "kOMTextMiddleContentFont",    "kOMTextSmallContentFont"};

// A theme picture: the file each theme's configuration names; "*" is "_boy" or "_girl", and an empty name means
// the theme has no such picture.
struct ThemePicture {
  const char* key;
  const char* inDefault;
  const char* inCat;
  const char* inSheep;
};
const ThemePicture kThemePictures[] = {
    {"kSkinNavbarBGImage", "", "navbar_bg", ""},
    {"kSkinMenuBarBGImage", "tabbar_bg", "tabbar_bg", "tabbar_bg"},
    {"kSkinMeunBarFeedIcon", "tab_feed", "tab_feed", "tab_feed"},
    {"kSkinMeunBarCommunityIcon", "tab_omela", "tab_omela", "tab_omela"},
    {"kSkinMeunBarDiscoverIcon", "tab_discover", "tab_discover", "tab_discover"},
    {"kSkinMeunBarSettingsIcon", "tab_settings", "tab_settings", "tab_settings"},
    {"kSkinMeunBarChatIcon", "tab_chat", "tab_chat", "tab_chat"},
    {"kSkinMeunBarFeedSelectedIcon", "tab_feed_down*", "tab_feed_down", "tab_feed_down"},
    {"kSkinMeunBarCommunitySelectedIcon", "tab_omela_down*", "tab_omela_down", "tab_omela_down"},
    {"kSkinMeunBarDiscoverSelectedIcon", "tab_discover_down*", "tab_discover_down", "tab_discover_down"},
    {"kSkinMeunBarSettingsSelectedIcon", "tab_settings_down*", "tab_settings_down", "tab_settings_down"},
    {"kSkinMeunBarChatSelectedIcon", "tab_chat_down*", "tab_chat_down", "tab_chat_down"},
};

// The application picture each fixed key names; "*" is "_boy" or "_girl" by the user's gender.
struct FixedPicture {
  const char* key;
  const char* file;
};
const FixedPicture kFixedPictures[] = {
    {"kCommonBoyDefaultHeadImage", "common_pic_boyhead"},
    {"kCommonGirlDefaultHeadImage", "common_pic_girlhead"},
    {"kCommonGrayButtonImage", "common_btn_gray_normal"},
    {"kCommonBoyButtonImage", "common_btn_blue_normal"},
    {"kCommonGirlButtonImage", "common_btn_red_normal"},
    {"kCommonNoteCreateIcon", "common_btn_note"},
    {"kCommonSearchIcon", "common_btn_search"},
    {"kCommonProfileIcon", "common_btn_profile"},
    {"kCommonMenuIconImage", "common_btn_sidebar"},
    {"kCommonBackIconImage", "common_btn_back"},
    {"kCommonOkIconImage", "common_btn_confirm"},
    {"kCommonCancelIconImage", "common_btn_cancel"},
    {"kCommonMoreIcon", "common_btn_more"},
    {"kCommonAddIcon", "common_btn_add"},
    {"kCommonSettingIcon", "common_btn_settings"},
    {"kCommonShareIcon", "common_btn_share"},
    {"kCommonAccessoryIcon", "common_notification_arrow"},
    {"kCommonRefreshIcon", "common_btn_refresh"},
    {"kCommonDeleteIcon", "common_btn_trash"},
    {"kCommonAppRecommendIcon", "common_btn_app"},
    {"kCommonCameraIcon", "album_btn_camera"},
    {"kCommonSendIcon", "create_btn_send"},
    {"kCommonPlantTreeIcon", "community_btn_write"},
    {"kCommonTreeIcon", "community_notification_topic"},
    {"kFeedCreateBackgroundIcon", "feed_btn_create_background_normal*"},
    {"kFeedCreateBackgroundSelectedIcon", "feed_btn_create_background_down*"},
    {"kFeedCreatePlusIcon", "feed_btn_create_plus"},
    {"kFeedCreateTextIcon", "feed_btn_create_text"},
    {"kFeedCreatePictureIcon", "feed_btn_create_pic"},
    {"kFeedCreateCameraIcon", "feed_btn_create_camera"},
    {"kFeedCreateVideoIcon", "feed_btn_create_video"},
    {"kFeedMessageIcon", "feed_btn_message"},
    {"kLoginHeadPlaceHolder", "login_btn_head_normal"},
    {"kLoginBoyButton", "login_btn_man_normal"},
    {"kLoginBoySelectedButton", "login_btn_man_down"},
    {"kLoginGirlButton", "login_btn_lady_normal"},
    {"kLoginGirlSelectedButton", "login_btn_lady_down"},
    {"kRegisterBackButton", "register_btn_back_normal"},
    {"kRegisterBackSelectedButton", "register_btn_back_down"},
    {"kRegisterHeadButton", "register_btn_head_normal"},
    {"kRegisterHeadSelectedButton", "register_btn_head_down"},
    {"kSettingsDraftIcon", "settings_icon_draft"},
    {"kSettingsIndividuationIcon", "settings_icon_individuation"},
    {"kSettingsAboutIcon", "settings_icon_about"},
    {"kSettingsCheckVersionIcon", "settings_icon_checkversion"},
    {"kSettingsFeedbackIcon", "settings_icon_feedback"},
    {"kSettingsProblemIcon", "settings_icon_problem"},
    {"kSettingsRefreshIcon", "settings_icon_refresh"},
    {"kSettingsScoreIcon", "settings_icon_score"},
    {"kSettingsJoinUsIcon", "settings_icon_join"},
    {"kSettingsRecommendIcon", "settings_icon_recommend"},
    {"kSettingsProfileIcon", "settings_icon_personal"},
    {"kSettingsAccountIcon", "settings_icon_account"},
    {"kSettingsBookIcon", "settings_icon_book"},
    {"kSettingsSunboyIcon", "settings_icon_warm"},
    {"kSettingsQRIcon", "settings_icon_scan"},
    {"kSettingsThemeIcon", "settings_icon_theme"},
    {"kSettingsLoveFundIcon", "settings_icon_lovefund"},
    {"kCreateFaceIcon", "create_btn_face_normal"},
    {"kCreateFaceSelectedIcon", "create_btn_face_down*"},
    {"kCreatePictureIcon", "create_btn_picture_normal"},
    {"kCreatePictureSelectedIcon", "create_btn_picture_down*"},
    {"kCreateTimeIcon", "create_btn_time_normal"},
    {"kCreateTimeSelectedIcon", "create_btn_time_down*"},
    {"kCreateVoiceIcon", "create_btn_voice_normal"},
    {"kCreateVoiceSelectedIcon", "create_btn_voice_down*"},
    {"kCreateVideoIcon", "create_btn_video_normal"},
    {"kCreateVideoSelectedIcon", "create_btn_video_down*"},
    {"kCreateLocationIcon", "create_location_normal"},
    {"kCreateLocationSelectedIcon", "create_location_down*"},
    {"kCreateAudioMicIcon", "create_voice_btn_microphone_normal"},
    {"kCreateAudioMicSelectedIcon", "create_voice_btn_microphone_down*"},
    {"kCreateAudioPlayIcon", "create_voice_btn_play_normal"},
    {"kCreateAudioPlaySelectedIcon", "create_voice_btn_play_down*"},
    {"kCreateAudioStopIcon", "create_voice_btn_stop_normal"},
    {"kCreateAudioStopSelectedIcon", "create_voice_btn_stop_down*"},
    {"kCreateAudioBackgroundImage", "create_voice_btn_background_normal*"},
    {"kCreateAudioBackgroundSelectedImage", "create_voice_btn_background_down*"},
    {"kCreateAudioDelIcon", "create_voice_btn_delete_normal*"},
    {"kCreateAudioDelSelectedIcon", "create_voice_btn_delete_down*"},
    {"kCreatePictureAddIcon", "create_btn_picture_add_normal*"},
    {"kCreatePictureAddSelectedIcon", "create_btn_picture_add_down*"},
    {"kCreateRichButtonImage", "create_smallbox_normal"},
    {"kCreateRichButtonSelectedImage", "create_smallbox_down"},
    {"kCreateEmotionDefaultIcon", "create_btn_emotion"},
    {"kCreateCameraSquareIcon", "create_btn_camera_square_normal"},
    {"kCreateAudioDelDisabledIcon", "create_voice_btn_delete_cannotclick"},
    {"kCreateMoodBackground", "create_moodbox"},
    {"kBrowserBackIcon", "browser_back_normal"},
    {"kBrowserBackSelectedIcon", "browser_back_down"},
    {"kBrowserSaveIcon", "browser_save_normal"},
    {"kBrowserSaveSelectedIcon", "browser_save_down"},
    {"kBrowserDeleteIcon", "browser_delete_normal"},
    {"kBrowserDeleteSelectedIcon", "browser_delete_down"},
    {"kBrowserConfirmIcon", "browser_confirm_normal"},
    {"kBrowserConfirmSelectedIcon", "browser_confirm_down"},
    {"kBrowserCommentIcon", "browser_comments_normal"},
    {"kBrowserCommentSelectedIcon", "browser_comments_down"},
    {"kMemoryFavoriteIcon", "memory_btn_favorite"},
    {"kMemoryFilterIcon", "memory_btn_filter"},
    {"kMemoryCalendarDotImage", "memory_calendar_dot"},
    {"kMemoryCalendarMarkImage", "memory_calendar_heart"},
    {"kMemoryCalendarAlertMarkImage", "memory_calendar_bell"},
    {"kMemoryCalendarBirthdayMarkImage", "memory_calendar_birthday"},
    {"kMemoryAnniversaryMarkImage", "memory_anniversary"},
    {"kMemoryTodayTileImage", "calendar_pic_tiletoday_normal*"},
    {"kMemoryTodayTileSelectedImage", "calendar_pic_tiletoday_down*"},
    {"kMemoryNormalTileImage", "calendar_pic_tile_normal"},
    {"kMemoryNormalTileSelectedImage", "calendar_pic_tile_down*"},
    {"kMemoryTileMarkImage", "calendar_pic_tilemark*"},
    {"kMessageSystemIcon", "message_notification_icon_notice"},
    {"kMessageTextIcon", "message_notification_icon_text"},
    {"kMessageAudioIcon", "message_notification_icon_voice"},
    {"kMessageImageIcon", "message_notification_icon_picture"},
    {"kMessageVideoIcon", "message_notification_icon_video"},
    {"kOmelaGenderIcon", "community_gender*"},
    {"kOmelaSettingsHeadIcon", "community_personal_profile*"},
    {"kOmelaSettingsNameIcon", "community_personal_name*"},
    {"kOmelaSettingsMytreeIcon", "community_personal_posts"},
    {"kOmelaSettingsMyBudIcon", "community_personal_reply"},
    {"kOmelaSettingsMyCollectionTreeIcon", "community_personal_collection"},
    {"kOmelaSettingsMyScoreIcon", "community_personal_score"},
    {"kOmelaSettingsMytreeSmallIcon", "community_personal_posts_small"},
    {"kOmelaSettingsMyBudSmallIcon", "community_personal_reply_small"},
    {"kOmelaSettingsMyCollectionTreeSmallIcon", "community_personal_collection_small"},
    {"kOmelaMainNotificationButton", "community_notification*"},
    {"kOmelaCreateHideKeyboardIcon", "community_new_hidekeyboard"},
    {"kOmelaCreateShowKeyboardIcon", "community_new_displaykeyboard"},
    {"kOmelaCreateEmotionIcon", "community_new_face"},
    {"kOmelaCreateKeyboardIcon", "input_btn_keyboard"},
    {"kOmelaCreatePictureboardIcon", "community_new_picture"},
    {"kOmelaGroveHeaderCellViewIcon", "community_grove_header_cell*"},
    {"kOmelaTreeReverseDisableIcon", "community_personal_-reverse_disable"},
    {"kOmelaTreeReverseSelectedIcon", "community_personal_-reverse_enable*"},
    {"kOmelaTreeMasterDisableIcon", "community_personal_master_disable"},
    {"kOmelaTreeMasterSelectedIcon", "community_personal_master_enable*"},
};

// The tab-bar offsets each theme's configuration gives: badge, icon, title.
const QHash<QString, std::vector<ui::Offset>> kConfiguredOffsets{
    {"default", {{-4, 2}, {0, -2}, {0, 1}}},
    {"cat", {{-2, 4}, {0, -3}, {0, 2}}},
    {"sheep", {{-3, 3}, {0, -1}, {0, 0}}},
};

QString fileFor(const QString& pattern, int gender) {
  QString name = pattern;
  return name.replace(QLatin1Char('*'), gender == 2 ? QStringLiteral("_girl") : QStringLiteral("_boy"));
}

QString themeFile(const ThemePicture& picture, const QString& theme) {
  return QString::fromLatin1(theme == "default" ? picture.inDefault : theme == "cat" ? picture.inCat : picture.inSheep);
}

ui::Color hex(unsigned rgb) { return UIColor_Helper::colorWithNumber(rgb); }

QRgb firstPixel(const ui::Image::Ptr& image) { return image->cgImage().pixel(0, 0) | 0xFF000000u; }

void writePicture(const QString& path, QRgb color, int side = 44) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage picture(side, side, QImage::Format_ARGB32);
  picture.fill(color);
  ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
}

void writeConf(const QString& bundlePath, const QVariantMap& conf) {
  QDir().mkpath(bundlePath);
  ASSERT_TRUE(fnd::PropertyList::writeFile(conf, bundlePath + "/conf.plist"));
}

QColor at(const QImage& shot, double x, double y) {
  return shot.pixelColor(static_cast<int>(std::floor(x * 2)), static_cast<int>(std::floor(y * 2)));
}

// The smallest per-channel sum of differences between the colour and any pixel of the area (in points).
int closestTo(const QImage& shot, const ui::Rect& area, unsigned rgb) {
  const QColor want(QRgb(0xFF000000u | rgb));
  int best = std::numeric_limits<int>::max();
  for (int y = int(area.minY() * 2); y < int(area.maxY() * 2); ++y) {
    for (int x = int(area.minX() * 2); x < int(area.maxX() * 2); ++x) {
      const QColor c = shot.pixelColor(x, y);
      best = std::min(
          best, std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()));
    }
  }
  return best;
}

class SkinnedRoot : public KRFirstViewController {
 public:
  explicit SkinnedRoot(std::vector<SkinnedRoot*>* log) : log_(log) {}
  void applySkin() override {
    log_->push_back(this);
    KRFirstViewController::applySkin();
  }

 private:
  std::vector<SkinnedRoot*>* log_;
};

class KRSkinManagerTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    korrintest::UITestCase::SetUp();
    resources_ = fnd::Sandbox::resourcesPath();
    setGender(1);
  }
  void TearDown() override {
    KRDrawerManager::shareManager()->reset();
    fnd::Sandbox::setResourcesPath(resources_);
    ui::Image::clearNamedCache();
    useTheme("default");
    KRUserInfo::shareInfo()->clear();
    korrintest::UITestCase::TearDown();
  }

  static KRSkinManager& skin() { return *KRSkinManager::shareInstance(); }
  static void setGender(int gender) {
    KRUserInfo::shareInfo()->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 7}, {"gender", gender}}));
  }
  static void useTheme(const QString& name) {
    skin().setCurrentThemeName(name);
    skin().loadSkinBundle();
  }
  static std::shared_ptr<fnd::UserDefaults> defaults() { return fnd::UserDefaults::standardUserDefaults(); }

  // A resources folder of the test's own, holding copies of the real configurations of the given themes.
  QString ownResources(const QStringList& themes) {
    const QString root = tempPath("resources");
    for (const QString& theme : themes) {
      QDir().mkpath(root + "/" + theme + ".bundle");
      EXPECT_TRUE(
          QFile::copy(resources_ + "/" + theme + ".bundle/conf.plist", root + "/" + theme + ".bundle/conf.plist"));
    }
    return root;
  }

  QString resources_;
};

TEST_F(KRSkinManagerTest, EveryKeyAnswersInEveryThemeForBothGenders) {
  const int keyCount = kThemeColorKeys.size() + int(std::size(kThemePictures)) + kThemeOffsetKeys.size() +
                       kFixedColorKeys.size() + kFontKeys.size() + int(std::size(kFixedPictures));
  ASSERT_EQ(keyCount, 199);  // the whole key set, so a key left out of these tables shows here

  for (const QString& theme : kThemes) {
    useTheme(theme);
    ASSERT_EQ(skin().currentThemeName(), theme);
    for (int gender : {1, 2}) {
      SCOPED_TRACE(theme.toStdString() + " gender " + std::to_string(gender));
      setGender(gender);
      for (const QString& key : kThemeColorKeys) {
        // The bar colour is configured only by a theme whose bar is a colour.
        const bool answers = key != "kSkinNavBarColor" || theme == "sheep";
        EXPECT_EQ(skin().colorWithKey(key).has_value(), answers) << key.toStdString();
      }
      for (const QString& key : kFixedColorKeys) EXPECT_TRUE(skin().colorWithKey(key)) << key.toStdString();
      for (const QString& key : kFontKeys) {
        EXPECT_TRUE(skin().fontWithKey(key)) << key.toStdString();
        EXPECT_FALSE(skin().colorWithKey(key)) << key.toStdString();
      }
      for (int i = 0; i < kThemeOffsetKeys.size(); ++i) {
        EXPECT_EQ(skin().offsetWithKey(kThemeOffsetKeys[i]), kConfiguredOffsets[theme][std::size_t(i)])
            << kThemeOffsetKeys[i].toStdString();
      }
    }
  }
}

// A colour kept as constant (the card layouts keep those once) is the one every theme and gender gives; every
// other colour key is a theme's or changes with them.
TEST_F(KRSkinManagerTest, ConstantColoursAreThoseNoThemeOrGenderChanges) {
  QHash<QString, QSet<QString>> seen;
  for (const QString& theme : kThemes) {
    useTheme(theme);
    for (int gender : {1, 2}) {
      setGender(gender);
      for (const QString& key : kThemeColorKeys + kFixedColorKeys) {
        const auto c = skin().colorWithKey(key);
        seen[key].insert(c ? QString::asprintf("%.4f %.4f %.4f %.4f", c->redComponent(), c->greenComponent(),
                                               c->blueComponent(), c->alpha())
                           : QStringLiteral("none"));
      }
    }
  }
  int constants = 0;
  for (const QString& key : kThemeColorKeys + kFixedColorKeys) {
    const auto constant = KRSkinManager::constantColorWithKey(key);
    if (constant) {
      ++constants;
      EXPECT_EQ(seen[key], QSet<QString>{QString::asprintf("%.4f %.4f %.4f %.4f", constant->redComponent(),
                                                           constant->greenComponent(), constant->blueComponent(),
                                                           constant->alpha())})
          << key.toStdString();
    } else {
      EXPECT_TRUE(key.startsWith(QLatin1String("kSkin")) || seen[key].size() > 1) << key.toStdString();
    }
  }
  EXPECT_GT(constants, 0);
}

// Needs the drawn pictures: its failure lists every picture file still missing.
TEST_F(KRSkinManagerTest, EveryPictureKeyGivesAPictureInEveryThemeAndGender) {
  std::set<QString> missing;
  for (const QString& theme : kThemes) {
    useTheme(theme);
    for (int gender : {1, 2}) {
      setGender(gender);
      for (const FixedPicture& picture : kFixedPictures) {
        if (!skin().imageWithKey(picture.key)) missing.insert(fileFor(picture.file, gender));
      }
      for (const ThemePicture& picture : kThemePictures) {
        const QString file = themeFile(picture, theme);
        if (file.isEmpty()) {
          EXPECT_FALSE(skin().imageWithKey(picture.key)) << theme.toStdString() << " " << picture.key;
        } else if (!skin().imageWithKey(picture.key)) {
          missing.insert(theme + ".bundle/" + fileFor(file, gender));
        }
      }
    }
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " pictures missing:\n"
                               << QStringList(missing.begin(), missing.end()).join('\n').toStdString();
}

// Each key must reach exactly its own file: every file gets a colour of its own, in pictures made by the test.
TEST_F(KRSkinManagerTest, PictureKeysLoadTheirOwnFilesWithStateAndGenderSuffixes) {
  const QString root = ownResources({"default", "cat"});
  QHash<QString, QRgb> colourOf;
  const auto draw = [&](const QString& path) {
    if (colourOf.contains(path)) return;
    const int n = int(colourOf.size()) + 1;
    colourOf.insert(path, qRgb(n & 0xFF, (n * 7) & 0xFF, 0x80));
    writePicture(root + "/" + path + ".png", colourOf[path]);
  };
  for (int gender : {1, 2}) {
    for (const FixedPicture& picture : kFixedPictures) draw(fileFor(picture.file, gender));
    for (const ThemePicture& picture : kThemePictures) {
      for (const QString& theme : {QStringLiteral("default"), QStringLiteral("cat")}) {
        if (!themeFile(picture, theme).isEmpty()) draw(theme + ".bundle/" + fileFor(themeFile(picture, theme), gender));
      }
    }
  }
  fnd::Sandbox::setResourcesPath(root);
  ui::Image::clearNamedCache();

  for (const QString& theme : {QStringLiteral("default"), QStringLiteral("cat")}) {
    useTheme(theme);
    for (int gender : {1, 2}) {
      setGender(gender);
      SCOPED_TRACE(theme.toStdString() + " gender " + std::to_string(gender));
      for (const FixedPicture& picture : kFixedPictures) {
        const auto image = skin().imageWithKey(picture.key);
        ASSERT_TRUE(image) << picture.key;
        EXPECT_EQ(firstPixel(image), colourOf[fileFor(picture.file, gender)]) << picture.key;
      }
      for (const ThemePicture& picture : kThemePictures) {
        const QString file = themeFile(picture, theme);
        const auto image = skin().imageWithKey(picture.key);
        if (file.isEmpty()) {
          EXPECT_FALSE(image) << picture.key;
          continue;
        }
        ASSERT_TRUE(image) << picture.key;
        EXPECT_EQ(firstPixel(image), colourOf[theme + ".bundle/" + fileFor(file, gender)]) << picture.key;
      }
    }
  }

  // The three stretchable pictures keep their caps.
  EXPECT_EQ(skin().imageWithKey("kCreateRichButtonImage")->capInsets(), ui::EdgeInsets(1, 20, 1, 20));
  EXPECT_EQ(skin().imageWithKey("kCreateRichButtonSelectedImage")->capInsets(), ui::EdgeInsets(1, 20, 1, 20));
  EXPECT_EQ(skin().imageWithKey("kCreateMoodBackground")->capInsets(), ui::EdgeInsets(1, 20, 25, 20));
  EXPECT_FALSE(skin().imageWithKey("kCreateLocationIcon")->isResizable());
}

TEST_F(KRSkinManagerTest, LookupEdgeCases) {
  // Keys outside the tables.
  for (const char* key : {"kNoSuchColor", "kSkinNoSuchColor", "kSkinNavbarBGImage", "kNavbarTitleFont"}) {
    EXPECT_FALSE(skin().colorWithKey(key)) << key;
  }
  for (const QString& key : kThemeColorKeys + kThemeOffsetKeys + QStringList{"kSkinNavbarTitleFont"}) {
    EXPECT_FALSE(skin().fontWithKey(key)) << key.toStdString();
  }
  for (const QString& key : kThemeColorKeys + kFontKeys + QStringList{"kSkinMeunBadgeOffset", "kSkinNavbarBGImage"}) {
    EXPECT_EQ(skin().offsetWithKey(key), ui::Offset()) << key.toStdString();
  }
  for (const char* key : {"kCommonNoSuchIcon", "kNoFamilyIcon", "kSkinNoSuchIcon", "kGenderColor", "kOmela"}) {
    EXPECT_FALSE(skin().imageWithKey(key)) << key;
  }

  struct ColourCase {
    const char* theme;
    int gender;
    const char* key;
    std::optional<ui::Color> expected;
  };
  const ColourCase colours[] = {
      {"default", 1, "kSkinMeunBadgeBGColor", ui::Color::red()},
      {"default", 1, "kSkinMainTextColor", hex(0x5DD2FF)},
      {"default", 2, "kSkinMainTextColor", hex(0xFFAEC5)},
      {"default", 2, "kSkinMeunBarTextSelectedColor", hex(0xFFAEC5)},
      {"default", 2, "kSkinNavTitleViewColor", hex(0xFF8EAF)},
      {"default", 1, "kSkinMeunBarTextColor", hex(0x888888)},
      {"default", 1, "kSkinMeunBadgeTitleColor", hex(0xFFFFFF)},
      {"default", 1, "kSkinNavBarColor", std::nullopt},
      {"cat", 1, "kSkinMeunBadgeBGColor", hex(0xE2583E)},
      {"cat", 2, "kSkinMainTextColor", hex(0xC0622F)},
      {"cat", 2, "kSkinMeunBarTextSelectedColor", hex(0xF08A5D)},
      {"cat", 1, "kSkinNavBarColor", std::nullopt},  // its bar is a picture
      {"sheep", 1, "kSkinNavBarColor", hex(0x7CB342)},
      {"sheep", 2, "kSkinMeunBarTextColor", hex(0x33691E)},
      {"sheep", 1, "kGenderColor", hex(0x5DD2FF)},
      {"sheep", 2, "kFeedAudioBackgroundColor", hex(0xFD8E7E)},
  };
  for (const ColourCase& c : colours) {
    useTheme(c.theme);
    setGender(c.gender);
    EXPECT_EQ(skin().colorWithKey(c.key), c.expected) << c.theme << " " << c.gender << " " << c.key;
  }

  // The bar: the gender colour without a bar type, the configured colour, or the configured picture.
  for (int gender : {1, 2}) {
    setGender(gender);
    useTheme("default");
    const auto bar = skin().navBarBG();
    ASSERT_TRUE(std::holds_alternative<ui::Color>(bar));
    EXPECT_EQ(std::get<ui::Color>(bar), hex(gender == 2 ? 0xFFAEC5 : 0x5DD2FF));
  }
  useTheme("sheep");
  ASSERT_TRUE(std::holds_alternative<ui::Color>(skin().navBarBG()));
  EXPECT_EQ(std::get<ui::Color>(skin().navBarBG()), hex(0x7CB342));
  useTheme("cat");
  EXPECT_TRUE(std::holds_alternative<ui::Image::Ptr>(skin().navBarBG()));
  EXPECT_TRUE(skin().isDefaultTheme() == false);
}

TEST_F(KRSkinManagerTest, ConfigurationFaultsGiveNothingAndAMissingBundleFallsBackToTheGenderBar) {
  const QString root = ownResources({"default"});
  const QVariantMap tabbar{{"titleNormalColor", "#6D4C41"},  {"titleSelectColor", "6D4C4"},
                           {"badgeBGColor", qint64(123456)}, {"badgeTitleColor", "6D4C41A"},
                           {"badgeOffset", "3, 4"},          {"iconOffset", "{x, 1}"},
                           {"titleOffset", "{ 1.5 ,-2 }"},   {"feed", "absent_picture"}};
  writeConf(root + "/faulty.bundle",
            {{"navbar", QVariantMap{{"type", "color"}, {"value", "#7CB342"}}}, {"tabbar", tabbar}});
  writeConf(root + "/lost.bundle", {{"navbar", QVariantMap{{"type", "image"}, {"value", "nowhere"}}}});
  QDir().mkpath(root + "/bare.bundle");  // no configuration at all
  fnd::Sandbox::setResourcesPath(root);

  useTheme("faulty");
  for (const char* key : {"kSkinMeunBarTextColor", "kSkinMeunBarTextSelectedColor", "kSkinMeunBadgeBGColor",
                          "kSkinMeunBadgeTitleColor", "kSkinNavBarColor", "kSkinMainTextColor"}) {
    EXPECT_FALSE(skin().colorWithKey(key)) << key;
  }
  EXPECT_EQ(skin().offsetWithKey("kSkinMeunBadgeOffest"), ui::Offset());
  EXPECT_EQ(skin().offsetWithKey("kSkinMeunIconOffset"), ui::Offset());
  EXPECT_EQ(skin().offsetWithKey("kSkinMeunTitleOffset"), ui::Offset(1.5, -2));
  EXPECT_FALSE(skin().imageWithKey("kSkinMeunBarFeedIcon"));
  // A colour bar whose colour is unreadable, and a picture bar whose picture is missing, give neither.
  for (const char* theme : {"faulty", "lost"}) {
    useTheme(theme);
    const auto bar = skin().navBarBG();
    ASSERT_TRUE(std::holds_alternative<ui::Image::Ptr>(bar)) << theme;
    EXPECT_FALSE(std::get<ui::Image::Ptr>(bar)) << theme;
  }

  // A bundle without a configuration, and no bundle at all: nothing themed, and the bar in the gender colour.
  setGender(2);
  for (const char* theme : {"bare", "nosuch"}) {
    useTheme(theme);
    for (const QString& key : kThemeColorKeys) EXPECT_FALSE(skin().colorWithKey(key)) << theme << key.toStdString();
    for (const ThemePicture& picture : kThemePictures) EXPECT_FALSE(skin().imageWithKey(picture.key)) << theme;
    for (const QString& key : kThemeOffsetKeys) EXPECT_EQ(skin().offsetWithKey(key), ui::Offset()) << theme;
    ASSERT_TRUE(std::holds_alternative<ui::Color>(skin().navBarBG()));
    EXPECT_EQ(std::get<ui::Color>(skin().navBarBG()), hex(0xFFAEC5));
    EXPECT_TRUE(skin().colorWithKey("kMainBackgroundColor"));
  }

  // Switching to a missing theme is saved as asked; the next start falls back and leaves the choice stored.
  useTheme("default");
  skin().applySkinWithName("nosuch");
  EXPECT_EQ(skin().currentThemeName(), "nosuch");
  EXPECT_EQ(defaults()->stringForKey("kThemeName"), "nosuch");
  EXPECT_FALSE(skin().colorWithKey("kSkinMeunBarTextColor"));
  KRSkinManager next;
  EXPECT_EQ(next.currentThemeName(), "default");
  EXPECT_TRUE(next.colorWithKey("kSkinMeunBarTextColor"));
  EXPECT_EQ(defaults()->stringForKey("kThemeName"), "nosuch");
}

TEST_F(KRSkinManagerTest, StartTakesTheStoredThemeOnlyWhenItsBundleExists) {
  struct Case {
    std::optional<QString> stored;
    QString started;
  };
  const Case cases[] = {{std::nullopt, "default"}, {"cat", "cat"},        {"sheep", "sheep"},
                        {"nosuch", "default"},     {"", "default"},       {"../Resources/cat", "default"},
                        {"/tmp/cat", "default"},   {"default", "default"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(none)").toStdString());
    if (c.stored) {
      defaults()->setString(*c.stored, "kThemeName");
    } else {
      defaults()->removeObjectForKey("kThemeName");
    }
    KRSkinManager started;
    EXPECT_EQ(started.currentThemeName(), c.started);
    EXPECT_EQ(started.isDefaultTheme(), c.started == "default");
    // Loaded: the theme's own title colour is there.
    EXPECT_TRUE(started.colorWithKey("kSkinMeunBarTextColor"));
    EXPECT_EQ(defaults()->stringForKey("kThemeName"), c.stored);
  }
}

TEST_F(KRSkinManagerTest, SwitchingTheThemeSavesItAndRestylesTheTabsOnScreen) {
  // The real configurations with pictures of known colours.
  const QString root = ownResources({"default", "cat", "sheep"});
  constexpr QRgb kCatBar = 0xFF8E24AA;
  for (const QString& theme : {QStringLiteral("default"), QStringLiteral("cat"), QStringLiteral("sheep")}) {
    const QString bundle = root + "/" + theme + ".bundle/";
    writePicture(bundle + "tabbar_bg.png", 0xFFFFFFFF, 10);
    for (const char* tab : {"feed", "omela", "discover", "settings", "chat"}) {
      writePicture(bundle + "tab_" + tab + ".png", 0xFF0000FF, 22);
      for (const char* suffix : {"", "_boy", "_girl"}) {
        writePicture(bundle + "tab_" + tab + "_down" + suffix + ".png", 0xFF0000FF, 22);
      }
    }
  }
  writePicture(root + "/cat.bundle/navbar_bg.png", kCatBar, 10);
  fnd::Sandbox::setResourcesPath(root);
  useTheme("default");

  std::vector<SkinnedRoot*> restyled;
  auto feed = std::make_shared<SkinnedRoot>(&restyled);
  auto community = std::make_shared<SkinnedRoot>(&restyled);
  const auto drawer = KRDrawerManager::shareManager();
  drawer->setRealViewControllers({feed, community});
  const auto menu = drawer->menuViewController();
  window()->setRootViewController(menu);
  advance(1.0);

  const auto& bar = menu->tabBar();
  ASSERT_EQ(bar->items().size(), 2u);
  const auto titleArea = [&](std::size_t i) {
    const ui::Rect item = bar->items()[i]->frame();
    return ui::Rect(bar->frame().minX() + item.minX(), bar->frame().minY() + item.minY() + item.height() / 2,
                    item.width(), item.height() / 2);
  };
  constexpr int kNear = 30;
  QImage shot = driver().screenshot(tempPath("skin-default.png"));
  EXPECT_EQ(at(shot, 40, 40).rgb(), hex(0x5DD2FF).toQColor().rgb());
  EXPECT_LT(closestTo(shot, titleArea(1), 0x888888), kNear);

  // Cat: the bar shows its picture, the titles its browns and orange.
  skin().applySkinWithName("cat");
  advance(1.0);
  EXPECT_EQ(defaults()->stringForKey("kThemeName"), "cat");
  EXPECT_EQ(restyled, (std::vector<SkinnedRoot*>{feed.get(), community.get()}));
  shot = driver().screenshot(tempPath("skin-cat.png"));
  EXPECT_EQ(at(shot, 40, 40).rgb(), kCatBar);
  EXPECT_LT(closestTo(shot, titleArea(0), 0xF08A5D), kNear);  // selected
  EXPECT_LT(closestTo(shot, titleArea(1), 0x6D4C41), kNear);
  // Brown edges blended into white never come this close to the default grey.
  EXPECT_GT(closestTo(shot, titleArea(1), 0x888888), 12);
  EXPECT_EQ(bar->items()[1]->titlePositionAdjustment(), ui::Offset(0, 2));
  EXPECT_EQ(bar->items()[1]->badgeBackgroundColor(), hex(0xE2583E));
  EXPECT_EQ(menu->centerItem()->badgePositionAdjustment(), ui::Offset(-2, 4));

  // The current name again: nothing saved, reloaded or restyled, even with the theme's files gone.
  defaults()->setString("sheep", "kThemeName");
  fnd::Sandbox::setResourcesPath(tempPath("empty"));
  skin().applySkinWithName("cat");
  EXPECT_EQ(restyled.size(), 2u);
  EXPECT_EQ(defaults()->stringForKey("kThemeName"), "sheep");
  EXPECT_EQ(skin().colorWithKey("kSkinMeunBarTextColor"), hex(0x6D4C41));
  fnd::Sandbox::setResourcesPath(root);

  // Sheep: a colour bar.
  skin().applySkinWithName("sheep");
  advance(1.0);
  shot = driver().screenshot(tempPath("skin-sheep.png"));
  EXPECT_EQ(at(shot, 40, 40).rgb(), hex(0x7CB342).toQColor().rgb());
  EXPECT_LT(closestTo(shot, titleArea(1), 0x33691E), kNear);
  EXPECT_EQ(restyled.size(), 4u);
}

}  // namespace
