/*
 * Turns feed rows, notes, album media, comments, daily quotes and dates into cards made of
 * positioned draw items. A builder creates or receives a KRLayoutInfo, appends items at its
 * vertical cursor and advances the cursor, so the order of the steps decides both position and
 * drawing order. layoutWithNewFeedModel picks a builder by content type and stores the feed as the
 * model; the entries that make their own card from a single record store a copy of that record
 * instead. Widths derive from the screen width and heights largely from measured text, so a card
 * fits only the width, fonts and skin it was built with.
 */
#include "Classes/layout/KRLayoutManager.h"

#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRRestComment.h"
#include "Classes/Model/KRRestDating.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestQuote.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRRestVideo.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Classes/layout/KRDrawItemButton.h"
#include "Classes/layout/KRDrawItemIcon.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/layout/KRLayoutSupport.h"
#include "Classes/layout/KRLayoutText.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Screen.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

// ---- What the cards say ----
namespace says {
const QString kUpgrade = QStringLiteral("您使用的版本过低，请升级新版本后查看~");
const QString kVoiceComment = QStringLiteral("此版本不支持语音对话,请升级");
const QString kPickedTime = QStringLiteral("补充点滴至%1");
const QString kSavedChat = QStringLiteral("记录了%1条聊天对话");
const QString kAnniversaryDay = QStringLiteral("yyyy年MM月dd日");
const QString kAnniversaryEdited = QStringLiteral("修改了%1的描述");
const QString kAnniversaryAdded = QStringLiteral("添加了%1为纪念日");
const QString kQuoteTitle = QStringLiteral("每日一句");
const QString kQuoteDay = QStringLiteral("dd");
const QString kQuoteMonth = QStringLiteral("MMM.yyyy");
// Set on the badge's formatter so that the month reads as an English abbreviation, such as
// Mar.2015, whatever language the phone uses.
const QString kQuoteLocale = QStringLiteral("en_US");
const QString kDatingTheme = QStringLiteral("主题");
const QString kDatingThemeRow = QStringLiteral("约会主题");
const QString kDatingTime = QStringLiteral("时间");
const QString kDatingPlace = QStringLiteral("地点");
const QString kDatingAddMemories = QStringLiteral("点击补充你的约会回忆吧");
const QString kDatingWhen = QStringLiteral("yyyy.MM.dd HH:mm");
}  // namespace says

// ---- Geometry, in points of the card; W is the screen width ----

// Every card: its width is W less this, and text blocks are followed by this much space.
constexpr double kCardMargin = 20;
constexpr double kBlockGap = 10;
// The common left edge of card content.
constexpr double kContentLeft = 10;
// Separator lines.
constexpr double kHairline = 0.5;

// The header band of note and feed cards; its left part is kept for the avatar the cell lays over it.
namespace header {
constexpr double kHeight = 47;
constexpr double kTextLeft = 48;
constexpr double kTextRightMargin = 79;  // the time's width is W less this
constexpr double kLineHeight = 12;
constexpr double kTwoLineInset = 9;  // time and place, each this far from the band's edge
constexpr double kCountRightMargin = 30;
constexpr double kCountWidth = 100;
constexpr double kCountRaise = 1;
constexpr double kCommentIconGap = 17;  // from the icon's left to the count's
constexpr double kCommentIconTop = 18;
constexpr ui::Size kCommentIconSize{13, 11};
}  // namespace header

// Flag lines under a feed note.
namespace flag {
constexpr double kTop = 10;
constexpr double kRightMargin = 50;  // width is W less this
constexpr double kHeight = 12;
// Less than kTop plus kHeight because the next line brings its own kTop: from a cursor at 100 the
// first line covers 110 to 122 and a second one 130 to 142.
constexpr double kAdvance = 20;
}  // namespace flag

// The note body.
namespace note {
constexpr double kTextRightMargin = 38;   // text width is W less this
constexpr double kMediaRightMargin = 40;  // media slots are W less this wide
constexpr int kFoldedDescriptionLines = 2;
constexpr int kFoldedTextLines = 5;
constexpr int kFoldedUpgradeLines = 2;
constexpr double kPictureMaxShare = 0.6;  // of W
constexpr double kVoiceHeight = 100;
constexpr double kVideoAspect = 2;  // width over height
constexpr int kGridColumns = 3;
constexpr std::size_t kGridMaxPictures = 9;
constexpr double kGridGap = 1;
constexpr std::size_t kSavedChatRows = 5;
}  // namespace note

// Picture sizes of the cloud store's processed copies.
namespace size_code {
constexpr int kSquareThumbnail = 1;
constexpr int kWide250 = 3;
constexpr int kOriginal = 6;
}  // namespace size_code

// One picture or video of the album, in a column half the card width.
namespace album {
constexpr double kTallAspect = 2;  // height over width beyond which the picture is cut square
// Counted in UTF-16 units, as QString does; the cut moves back to a character boundary if it would
// fall inside a character.
constexpr qsizetype kDescriptionMax = 60;
constexpr double kDescriptionFontSize = 12;
constexpr ui::Rect kDescription{7.5, 5, 140, 0};  // y from the cursor
constexpr int kDescriptionLines = 3;
constexpr double kBandHeight = 40;
constexpr double kBandAlpha = 0.7;
const QString kThinFont = QStringLiteral("HelveticaNeue-Thin");
constexpr double kDayFontSize = 20;
constexpr ui::Rect kDay{7.5, 5, 30, 20};  // y from the band's top
constexpr double kMonthFontSize = 12;
constexpr ui::Rect kMonth{38, 12, 20, 20};
constexpr double kWeekdayFontSize = 12;
constexpr ui::Rect kWeekday{44, 7, 50, 12};  // x from the column's right edge
// As with kWeekday, x counts back from the column's right edge, while y counts down from the
// band's top.
constexpr ui::Rect kCommentIcon{20, 25, 11, 11};
}  // namespace album

// A comment under a note.
namespace comment {
constexpr double kTop = 10;
constexpr ui::Rect kAvatar{19, 9, 30, 30};
constexpr double kTextLeft = 58;
constexpr double kTextRightMargin = 78;  // text width is W less this
constexpr double kTimeWidth = 150;
constexpr double kTimeHeight = 12;
constexpr double kTimeAdvance = 22;
constexpr double kUpperSeparatorTop = 2.5;
constexpr double kLowerSeparatorTop = 4;
constexpr double kSeparatorAdvance = 3.5;
constexpr std::uint32_t kUpperSeparatorColor = 0xDDDDDD;
constexpr std::uint32_t kLowerSeparatorColor = 0xEEEEEE;
// The avatar ends at 39 (9 + 30), so 48 leaves the same 9 points under it as above it.
constexpr double kLeastHeight = 48;
}  // namespace comment

// An anniversary in the feed.
namespace anniversary {
constexpr double kTextRightMargin = 30;
constexpr ui::Rect kIcon{11, 0, 9, 9};  // y from the cursor
constexpr ui::Point kFlag{22, -2};
}  // namespace anniversary

// The daily quote.
namespace quote {
constexpr ui::Rect kBadge{10, 10, 65, 65};
constexpr double kBadgeRadius = 37.5;
constexpr double kMonthGap = 10;  // from the day's glyphs to the month's
constexpr ui::Point kTitle{20, 80};
constexpr double kTitlePadding = 5;  // below month and title text
constexpr double kTextLeft = 85;
constexpr double kTextRightMargin = 115;
constexpr int kCentredLines = 3;  // up to this many lines sit centred beside the badge
// A short text is shifted as if centred in a block this many lines high: one line moves down by
// two line heights, three lines by one.
constexpr double kCentringLines = 5;
constexpr double kLongTextShift = 10;
constexpr double kLongTextAdvance = 20;
constexpr double kBottomMargin = 10;
constexpr int kDayTag = 21001;
}  // namespace quote

// The row shown for content this version cannot show.
namespace undefined {
constexpr double kTop = 13;
constexpr double kBottom = 20;
}  // namespace undefined

// Date cards, their list and detail forms.
namespace dating {
constexpr double kHeaderHeight = 40;
constexpr double kDeleteRightMargin = 40;  // x is W less this
constexpr double kDeleteTop = 5;
constexpr double kDeleteWidth = 15;
constexpr double kRemarkLeft = 58;
constexpr double kRemarkRightMargin = 89;
constexpr double kRemarkBandHeight = 60;  // the remark is centred in it
// Equals kHeaderHeight plus kRemarkBandHeight, 40 + 60, so a change to either has to be carried
// over here.
constexpr double kRowsTop = 100;
constexpr double kLabelLeft = 39;
constexpr double kLabelRightMargin = 46;
constexpr double kValueRightMargin = 59;    // a value ends at W less this
constexpr double kAddressRightMargin = 60;  // so does each line of the address
constexpr qsizetype kAddressLineLength = 10;
constexpr double kAddressLineGap = 5;
constexpr double kBulletLeft = 27;
constexpr double kTimelineLeft = 29;
constexpr double kTimelineAbove = 10;  // the timeline starts this far above the rows
constexpr double kRuleRightMargin = 69;
constexpr double kMemoryRightMargin = 98;
constexpr int kMemoryLines = 2;
constexpr int kPictureColumns = 4;
constexpr double kPictureLeft = 38;
constexpr double kPictureGap = 10;
constexpr double kPictureRadius = 5;
// Two full rows at kPictureColumns pictures each.
constexpr qint64 kListPictures = 8;
constexpr double kPromptHeight = 60;
constexpr double kArrowRightMargin = 60;
constexpr double kArrowTop = 20;
constexpr double kArrowSize = 20;
// The feed's date row.
constexpr double kFeedRemarkRightMargin = 40;
constexpr double kFeedLabelLeft = 16;
constexpr double kFeedBulletLeft = 10;
constexpr double kFeedValueRightMargin = 30;
}  // namespace dating

using namespace KRLayoutSupport;

constexpr double kBulletSize = 4;

QUrl localFile(const KRRestResource& resource) { return QUrl::fromLocalFile(textOf(resource.localPath())); }

// Cuts at most `count` units without splitting a character.
qsizetype wholeCharacterCut(const QString& text, qsizetype count) {
  // Keeps the last boundary that is not above count: with boundaries at 2, 4 and 7 and a count of
  // 6 the result is 4. Stopping at the first larger one relies on ascending boundaries. If the
  // very first character is longer than count, the result is 0 and the caller's left part is
  // empty.
  qsizetype cut = 0;
  for (const int b : ui::GraphemeClusters::boundaries(text)) {
    if (b > count) break;
    cut = b;
  }
  return cut;
}

// An empty record stands in for a partner the account state does not hold.
std::shared_ptr<KRRestUser> userOf(const std::shared_ptr<KRRestUser>& user) {
  // Lets the comment card read the id and the avatar without checking the user for null first.
  return user ? user : std::make_shared<KRRestUser>(QJsonValue());
}

// A plain coloured square whose corner radius is half its side, which makes it a dot. It is
// centred on the label's height: for a label 20 high, the 4-point dot starts 8 below rowTop.
std::shared_ptr<KRDrawItemIcon> bullet(double x, double rowTop, double labelHeight) {
  auto item = std::make_shared<KRDrawItemIcon>();
  item->setOriginImage(ui::Image::imageWithColor(color("kFeedTextFlagColor")));
  item->setCornerRadius(kBulletSize / 2);
  item->setRect({x, rowTop + (labelHeight - kBulletSize) / 2, kBulletSize, kBulletSize});
  return item;
}

QString datingTimeText(const KRRestDating& dating) {
  const double value = double(integerOf(dating.dating_time()));
  // The pattern is itself looked up as a localized string, so a translation may change the order
  // or the separators of the date parts.
  fnd::DateFormatter formatter(fnd::Localization::localizedString(says::kDatingWhen));
  return formatter.stringFromDate(NSDate_Extension::dateWithTimeIntervalInMilliSecondSince1970(value));
}

}  // namespace

// The instance is made on the first call and shared by later ones; the language guarantees a
// single construction even if two threads arrive together.
std::shared_ptr<KRLayoutManager> KRLayoutManager::shareManager() {
  static const auto instance = std::make_shared<KRLayoutManager>();
  return instance;
}

// ---- Feed rows and note cards ----

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithNewFeedModel(const std::shared_ptr<KRRestFeed>& feed) const {
  auto info = std::make_shared<KRLayoutInfo>();
  // A null feed gives a card without items or model, its size left at the default.
  if (!feed) return info;
  const auto& content = feed->content();
  // The type number and the class of the content must agree. A null content or one of another
  // class fails the cast and ends in the same upgrade notice as an unknown number, so a row is
  // never left blank.
  switch (integerOf(feed->content_type())) {
    case 1:
      if (const auto note = std::dynamic_pointer_cast<KRRestNote>(content)) {
        layoutWithFeedNoteModel(*note, info);
      } else {
        layoutWithFeedUndefineModel(info);
      }
      break;
    case 100:
      if (const auto quote = std::dynamic_pointer_cast<KRRestQuote>(content)) {
        layoutWithQuoteModel(*quote, info);
      } else {
        layoutWithFeedUndefineModel(info);
      }
      break;
    case 2:
      if (const auto favorite = std::dynamic_pointer_cast<KRRestFavorite>(content)) {
        layoutWithFeedFavoriteModel(*favorite, info);
      } else {
        layoutWithFeedUndefineModel(info);
      }
      break;
    case 4:
      if (const auto dating = std::dynamic_pointer_cast<KRRestDating>(content)) {
        layoutWithFeedDatingModel(*dating, info);
      } else {
        layoutWithFeedUndefineModel(info);
      }
      break;
    default:
      layoutWithFeedUndefineModel(info);
      break;
  }
  // Set here because the feed builders leave the model alone; the row refers to the feed itself,
  // not to the content inside it.
  info->setModel(feed);
  return info;
}

// Lays out the band from the current cursor and advances by its fixed height, whatever it
// contains, so the body below starts at the same place with or without a place name or a comment
// count.
void KRLayoutManager::noteHeader(const KRRestNote& note, KRLayoutInfo& info, const QString& time,
                                 bool showComments) const {
  const double w = screenWidth();
  const ui::Font& f = font("kFeedTextTimeFont");
  const ui::Color c = color("kFeedTextTimeColor");
  const double fh = fontHeight(f);
  const double top = info.curY();
  const double timeWidth = w - header::kTextRightMargin;
  auto timeItem =
      textItem(time, {header::kTextLeft, top + (header::kHeight - fh) / 2, timeWidth, header::kLineHeight}, f, c);
  info.addItem(timeItem);
  const QString place = textOf(note.location_name());
  if (!place.isEmpty()) {
    // The time was first placed alone in the middle of the band. The list and timeItem share one
    // object, so changing the rectangle here still moves the item already added. With a font 13
    // high the time goes from 17 to 9 below the top, and the place starts at 47 - 9 - 13 = 25.
    timeItem->setRect({header::kTextLeft, top + header::kTwoLineInset, timeWidth, header::kLineHeight});
    info.addItem(textItem(
        place, {header::kTextLeft, top + header::kHeight - header::kTwoLineInset - fh, w, header::kLineHeight}, f, c));
  }
  // A count of zero adds neither the number nor its icon.
  const qint64 comments = integerOf(note.comments_count());
  if (showComments && comments >= 1) {
    const QString count = QString::number(comments);
    // The left edge is worked back from the measured width so that the number ends at a fixed
    // margin. On a screen 375 wide a count 14 wide starts at 331 and its icon at 314; a longer
    // number pushes the icon further left.
    const double x = w - header::kCountRightMargin - textSize(count, f).width;
    info.addItem(
        textItem(count, {x, top + (header::kHeight - fh) / 2 - header::kCountRaise, header::kCountWidth, fh}, f, c));
    info.addItem(iconItem(QStringLiteral("feed_icon_comments"),
                          {{x - header::kCommentIconGap, top + header::kCommentIconTop}, header::kCommentIconSize}));
  }
  info.advance(header::kHeight);
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithFeedNoteModel(const KRRestNote& note, InfoPtr info) const {
  const double w = screenWidth();
  // Feed rows show when the note was last updated, while the detail card shows when its event
  // happened.
  noteHeader(note, *info, explicitTime(note.last_update_timestamp()), true);
  layoutWithNoteModel(note, info, true);
  const qint64 resourceType = integerOf(note.resource_type());
  // A text body already ends with its block gap.
  if (resourceType == KRNoteResourceTypeText) info->advance(-kBlockGap);
  const ui::Font& f = font("kFeedTextFlagFont");
  const ui::Color c = color("kFeedTextFlagColor");
  // Each call moves the cursor, so the two flags below are independent and stack if a note earns
  // both.
  const auto flagLine = [&](const QString& text) {
    info->addItem(
        textItem(text, {kContentLeft, info->curY() + flag::kTop, w - flag::kRightMargin, flag::kHeight}, f, c));
    info->advance(flag::kAdvance);
  };
  if (integerOf(note.type()) == KRNoteTypeUserPicked) {
    flagLine(says::kPickedTime.arg(
        NSDate_Extension::getDateTimeString(fnd::Date(double(integerOf(note.event_happen_datetime()))))));
  }
  // Counts every saved message, although the body measures the rows of the first five at most.
  if (resourceType == KRNoteResourceTypeChatRecord) flagLine(says::kSavedChat.arg(note.resource().size()));
  info->advance(kBlockGap);
  // The body builder has already set a size, but before the flag lines and the closing gap were
  // added, so it is replaced with the final height.
  info->setSize({w - kCardMargin, info->curY()});
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithNoteModel(const KRRestNote& note) const {
  auto info = std::make_shared<KRLayoutInfo>();
  // This time comes as finished text from the note; without one the header keeps an empty time
  // line.
  noteHeader(note, *info, note.happened_time().value_or(QString()), true);
  layoutWithNoteModel(note, info, true);
  // Text blocks bring their own gap, while a picture, voice, video, grid or chat slot ends flush
  // with the cursor and needs it added here.
  if (integerOf(note.resource_type()) != KRNoteResourceTypeText) info->advance(kBlockGap);
  info->setSize({screenWidth() - kCardMargin, info->curY()});
  info->setModel(note.copy());
  return info;
}

// Follows the same steps as the list card, but the text is not folded and the header leaves out
// the comment count.
KRLayoutManager::InfoPtr KRLayoutManager::layoutWithDetailNoteModel(const KRRestNote& note) const {
  auto info = std::make_shared<KRLayoutInfo>();
  noteHeader(note, *info, explicitTime(note.event_happen_datetime()), false);
  layoutWithNoteModel(note, info, false);
  if (integerOf(note.resource_type()) != KRNoteResourceTypeText) info->advance(kBlockGap);
  info->setSize({screenWidth() - kCardMargin, info->curY()});
  // The note arrives by reference, so the card stores a copy that it can own after the caller's
  // object is gone.
  info->setModel(note.copy());
  return info;
}

// Appends the optional description and then the one body that the resource type calls for. It
// expects the header to have moved the cursor already, and it leaves the closing gap after media
// to the caller.
KRLayoutManager::InfoPtr KRLayoutManager::layoutWithNoteModel(const KRRestNote& note, InfoPtr info,
                                                              bool needFold) const {
  const double w = screenWidth();
  const ui::Font& f = font("kFeedTextContentFont");
  const ui::Color c = color("kFeedTextContentColor");
  const auto& resources = note.resource();
  // Null both for a note without resources and for a null first entry. The picture, voice and
  // video cases then still place their slot, only without an address.
  const auto first = resources.empty() ? nullptr : resources.front();
  // Reads the cursor at each call, so a description and a text body stack. Without folding,
  // INT_MAX stands for no line limit.
  const auto text = [&](const QString& s, int foldedLines, const ui::Color& textColor) {
    (void)textBlockAdvancing(*info, s, {kContentLeft, info->curY(), w - note::kTextRightMargin, 0},
                             needFold ? foldedLines : INT_MAX, f, textColor, kBlockGap);
  };
  const double mediaWidth = w - note::kMediaRightMargin;

  if (first && first->desc().isString()) {
    if (const QString desc = first->desc().toString(); !desc.isEmpty()) text(desc, note::kFoldedDescriptionLines, c);
  }
  // A local note's media is addressed by its path on this phone; otherwise the addresses are built
  // for the cloud store.
  const bool local = note.isLocal();
  switch (integerOf(note.resource_type())) {
    case KRNoteResourceTypeText: {
      const auto textResource = std::dynamic_pointer_cast<KRRestText>(first);
      // A first resource that is missing or of another class is laid out as empty text.
      text(textResource ? textOf(textResource->content()) : QString(), note::kFoldedTextLines, c);
      break;
    }
    case KRNoteResourceTypeImage: {
      const auto image = std::dynamic_pointer_cast<KRRestImage>(first);
      double pw = image ? image->width().toDouble() : 0;
      double ph = image ? image->height().toDouble() : 0;
      const double widest = note::kPictureMaxShare * w;
      // Only the width is limited, and the height follows it. On a screen 375 wide the limit is
      // 225, so a 900 by 600 picture becomes 225 by 150. The height has to be computed first,
      // because the next line overwrites the width it divides by. Narrower pictures keep their own
      // size.
      if (pw > widest) {
        ph = ph / pw * widest;
        pw = widest;
      }
      auto slot = photoSlot({kContentLeft, info->curY(), pw, ph}, 0);
      // Shown in the slot through the same item whatever the address turns out to be, so it is set
      // before the local and stored cases part.
      slot->setHoldPlaceImage(ui::Image::named(QStringLiteral("common_pic_loading_image_1")));
      if (first && local) {
        slot->setOriginURL(localFile(*first));
        slot->setBigURL(localFile(*first));
      } else if (first) {
        slot->setOriginURL(
            KRImageAddress::stored(first->path(), first->host(), size_code::kOriginal));
        slot->setBigURL(KRImageAddress::stored(first->path(), first->host(), size_code::kWide250));
      }
      info->addItem(slot);
      info->advance(ph);
      break;
    }
    case KRNoteResourceTypeAudio: {
      auto slot = std::make_shared<KRDrawItemImage>();
      slot->setType(KRDrawItemImageTypeAudio);
      slot->setRect({kContentLeft, info->curY(), mediaWidth, note::kVoiceHeight});
      if (first) {
        slot->setOriginURL(local ? localFile(*first)
                                 : urlOr(KRCloudStoreUtils::audioURLWithPath(first->path(), first->host())));
      }
      info->addItem(slot);
      info->advance(note::kVoiceHeight);
      break;
    }
    case KRNoteResourceTypeVideo: {
      auto slot = std::make_shared<KRDrawItemImage>();
      slot->setType(KRDrawItemImageTypeVideo);
      // With the fixed aspect of 2, a slot 335 wide is 167.5 high, whatever the shape of the video
      // itself.
      const double height = mediaWidth / note::kVideoAspect;
      slot->setRect({kContentLeft, info->curY(), mediaWidth, height});
      if (first) slot->setOriginURL(local ? localFile(*first) : urlOr(first->getURL()));
      info->addItem(slot);
      info->advance(height);
      break;
    }
    case KRNoteResourceTypeMultiImage: {
      // Resources past the ninth get no slot, and an empty list adds nothing and leaves the cursor
      // where it was.
      const int n = int(std::min(resources.size(), note::kGridMaxPictures));
      if (n == 0) break;
      constexpr int columns = note::kGridColumns;
      // Cells are square: on a screen 375 wide the media width is 335 and a cell about 111.7.
      const double cell = mediaWidth / columns;
      const auto placeholder = ui::Image::named(QStringLiteral("common_pic_loading_image_2"));
      for (int i = 0; i < n; ++i) {
        const auto& resource = resources[std::size_t(i)];
        // The gaps are left by the slots, narrower except at the end of a row and shorter except on the row
        // n / columns (the last one unless the rows are full).
        const double sw = cell - ((i + 1) % columns == 0 ? 0 : note::kGridGap);
        // With five pictures 5 / 3 is 1, so the second row keeps its full height. With six it is
        // 2, which no row has, so both rows are a point shorter.
        const double sh = cell - (i / columns == n / columns ? 0 : note::kGridGap);
        auto slot = photoSlot({kContentLeft + (i % columns) * cell, info->curY() + (i / columns) * cell, sw, sh}, i);
        // A null entry still takes its cell and shows the placeholder, which keeps the later
        // pictures in their positions.
        if (resource) {
          slot->setSmallURL(local ? localFile(*resource)
                                  : KRImageAddress::stored(resource->path(), resource->host(),
                                                                              size_code::kSquareThumbnail));
        }
        slot->setHoldPlaceImage(placeholder);
        info->addItem(slot);
      }
      // Rounds the rows up in integers: three pictures give (3 + 2) / 3 = 1 row and four give 2.
      info->advance(((n + columns - 1) / columns) * cell);
      break;
    }
    case KRNoteResourceTypeChatRecord: {
      // A single slot stands for the whole excerpt, so its height is the sum of the rows it
      // covers. Entries of another class, or that cannot be turned into a message, add nothing,
      // though they still count towards the five.
      double h = 0;
      const std::size_t count = std::min(resources.size(), note::kSavedChatRows);
      for (std::size_t i = 0; i < count; ++i) {
        const auto saved = std::dynamic_pointer_cast<KRRestChatMessage>(resources[i]);
        if (!saved) continue;
        const auto message = saved->toIMMessage();
        if (!message) continue;
        h += KRChatViewCell::heightForRowAtIndexPath(*MessageModelManager::modelWithMessage(*message));
      }
      auto slot = std::make_shared<KRDrawItemImage>();
      slot->setType(KRDrawItemImageTypeChatRecord);
      slot->setRect({kContentLeft, info->curY(), mediaWidth, h});
      info->addItem(slot);
      info->advance(h);
      break;
    }
    default:
      // An unknown resource type keeps its header and description and shows the upgrade notice in
      // place of a body.
      text(says::kUpgrade, note::kFoldedUpgradeLines, color("kFeedTextFlagColor"));
      break;
  }
  info->setSize({w - kCardMargin, info->curY()});
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithVisibleMediaResourceModel(const KRRestResource& resource) const {
  auto info = std::make_shared<KRLayoutInfo>();
  const double half = (screenWidth() - kCardMargin) / 2;
  // A resource without width and height of its own fails this cast; both sides then stay 0 and the
  // slot falls back to a square.
  const auto* media = dynamic_cast<const KRRestVisibleMedia*>(&resource);
  const double rw = media ? media->width().toDouble() : 0;
  const double rh = media ? media->height().toDouble() : 0;
  // A picture without both sides has no aspect: it keeps the square slot.
  const bool square = rw <= 0 || rh <= 0 || rh / rw > album::kTallAspect;
  // With a column 177.5 wide, a 300 by 400 picture gets a height of about 236.7, while a 300 by
  // 700 one exceeds the aspect limit and is shown 177.5 square. The sides are tested before the
  // ratio is formed, so nothing is divided by zero.
  const double hh = square ? half : half * rh / rw;
  auto slot = std::make_shared<KRDrawItemImage>();
  slot->setType(dynamic_cast<const KRRestVideo*>(&resource) != nullptr ? KRDrawItemImageTypeVideo
                                                                       : KRDrawItemImageTypePhoto);
  slot->setBgColor(ui::Color::gray());
  slot->setRect({0, 0, half, hh});
  // The copy requested matches the slot: the square thumbnail for a square one, otherwise the wide
  // copy.
  slot->setMiddleURL(urlOr(KRCloudStoreUtils::mediaThumbnailsURLWithObj(
      resource, square ? size_code::kSquareThumbnail : size_code::kWide250)));
  info->addItem(slot);
  info->setCurY(hh);

  const QString desc = textOf(resource.desc());
  if (!desc.isEmpty()) {
    (void)textBlockAdvancing(*info, desc.left(wholeCharacterCut(desc, album::kDescriptionMax)),
                             album::kDescription.offsetBy(0, info->curY()), album::kDescriptionLines,
                             ui::Font::systemFontOfSize(album::kDescriptionFontSize), color("kFeedTextContentColor"),
                             kBlockGap);
  }

  // Taken after the optional description, so the band follows directly under the picture or under
  // the text. The items on the band are placed from this one value, and the cursor moves only once
  // they are all in.
  const double y = info->curY();
  info->addItem(band({0, y, half, album::kBandHeight}, color("kSkinMainTextColor").withAlphaComponent(album::kBandAlpha)));
  const fnd::Date when(double(integerOf(resource.event_happen_datetime())));
  const ui::Color white = ui::Color::white();
  // Pads to two digits, so the fifth day reads 05/ and the month beside it keeps its place.
  info->addItem(textItem(QStringLiteral("%1/").arg(NSDate_Extension::getDay(when), 2, 10, QLatin1Char('0')),
                         album::kDay.offsetBy(0, y), ui::Font::fontWithName(album::kThinFont, album::kDayFontSize),
                         white));
  info->addItem(textItem(QStringLiteral("%1").arg(NSDate_Extension::getMonth(when), 2, 10, QLatin1Char('0')),
                         album::kMonth.offsetBy(0, y), ui::Font::fontWithName(album::kThinFont, album::kMonthFontSize),
                         white));
  // In a column 177.5 wide the weekday starts at 177.5 - 44 = 133.5.
  info->addItem(textItem(NSDate_Extension::getDayOfWeekString(when),
                         {{half - album::kWeekday.origin.x, y + album::kWeekday.origin.y}, album::kWeekday.size},
                         ui::Font::boldSystemFontOfSize(album::kWeekdayFontSize), white));
  info->addItem(
      iconItem(QStringLiteral("album_icon_comment"),
               {{half - album::kCommentIcon.origin.x, y + album::kCommentIcon.origin.y}, album::kCommentIcon.size}));
  info->advance(album::kBandHeight);
  info->setSize({half, info->curY()});
  info->setModel(resource.copy());
  return info;
}

// ---- Comment, anniversary, quote and undefined cards ----

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithCommentModel(const KRRestComment& comment) const {
  auto info = std::make_shared<KRLayoutInfo>();
  layoutWithCommentModel(comment, info);
  info->setModel(comment.copy());
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithCommentModel(const KRRestComment& comment, InfoPtr info) const {
  const double w = screenWidth();
  // Sets the cursor instead of advancing it, so the comment is laid out from its own top whatever
  // position info came with.
  info->setCurY(comment::kTop);
  const auto account = KRUserInfo::shareInfo();
  const int myGender = account->gender();
  const auto me = userOf(account->me());
  // The undefined test keeps a comment without an owner from being matched with an account that
  // has no id either. Anything not recognised as the user's own is shown as the partner's.
  const bool mine = !comment.owner_user_id().isUndefined() && textOf(comment.owner_user_id()) == textOf(me->id());
  const auto user = mine ? me : userOf(account->other());
  // The partner's gender is taken as the opposite of the user's and is not read from the partner's
  // record: with gender 1, the user gets the boy picture and the partner the girl picture.
  const bool boyPlaceholder = mine ? myGender == 1 : myGender != 1;
  auto head = roundHead(comment::kAvatar, KRSkinManager::shareInstance()->imageWithKey(
      boyPlaceholder ? QStringLiteral("kCommonBoyDefaultHeadImage") : QStringLiteral("kCommonGirlDefaultHeadImage")));
  // Without an avatar the head keeps the placeholder from the skin.
  if (user->avatar()) head->setSmallURL(urlOr(user->avatar()->getURL()));
  info->addItem(head);

  // A comment of type 2 shows the upgrade notice and its content is not read.
  const QString text = integerOf(comment.type()) == 2 ? says::kVoiceComment : textOf(comment.content());
  (void)textBlockAdvancing(*info, text, {comment::kTextLeft, comment::kTop, w - comment::kTextRightMargin, 0},
                           INT_MAX, font("kFeedCommentTextContentFont"), color("kFeedTextContentColor"), kBlockGap);
  info->addItem(textItem(explicitTime(comment.create_timestamp()),
                         {comment::kTextLeft, info->curY(), comment::kTimeWidth, comment::kTimeHeight},
                         font("kFeedTextTimeFont"), color("kFeedTextTimeColor")));
  info->advance(comment::kTimeAdvance);
  // Does not move the cursor, so both offsets below count from the same position and the two lines
  // lie 1.5 points apart.
  const auto separator = [&](double top, std::uint32_t rgb) {
    info->addItem(band({kContentLeft, info->curY() + top, w - kCardMargin, kHairline}, ui::Color::fromHex(rgb)));
  };
  separator(comment::kUpperSeparatorTop, comment::kUpperSeparatorColor);
  separator(comment::kLowerSeparatorTop, comment::kLowerSeparatorColor);
  info->advance(comment::kSeparatorAdvance);
  // Must come before the size is set, which takes the raised cursor as the card's height.
  if (info->curY() < comment::kLeastHeight) info->setCurY(comment::kLeastHeight);
  // Spans the full screen width, unlike the note cards, which are narrower by kCardMargin.
  info->setSize({w, info->curY()});
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithFeedFavoriteModel(const KRRestFavorite& favorite,
                                                                      InfoPtr info) const {
  const double w = screenWidth();
  const ui::Font& timeFont = font("kFeedTextTimeFont");
  // Placed from the card's top and not from the cursor, so info has to arrive with its cursor at
  // 0, as a fresh one from layoutWithNewFeedModel does.
  info->addItem(textItem(explicitTime(favorite.last_update_timestamp()),
                         {header::kTextLeft, (header::kHeight - fontHeight(timeFont)) / 2, w - header::kTextRightMargin,
                          header::kLineHeight},
                         timeFont, color("kFeedTextTimeColor")));
  info->advance(header::kHeight);
  (void)textBlockAdvancing(*info, textOf(favorite.desc()),
                           {kContentLeft, info->curY(), w - anniversary::kTextRightMargin, 0}, INT_MAX,
                           font("kFeedTextContentFont"), color("kFeedTextContentColor"), kBlockGap);
  info->addItem(iconItem(QStringLiteral("feed_icon_memorial"), anniversary::kIcon.offsetBy(0, info->curY())));
  const qint64 status = integerOf(favorite.status());
  fnd::DateFormatter formatter(says::kAnniversaryDay);
  const QString day = formatter.stringFromDate(NSDate_Extension::dateFromNumber(int(integerOf(favorite.date()))));
  // Statuses 31 and 32 choose the wording for an edit; any other value, a missing one included,
  // reads as an addition.
  const QString flagText =
      (status == 31 || status == 32) ? says::kAnniversaryEdited.arg(day) : says::kAnniversaryAdded.arg(day);
  // Starts 2 points above the icon's top, as both are placed from the same cursor before it
  // advances.
  info->addItem(textItem(
      flagText, {anniversary::kFlag.x, info->curY() + anniversary::kFlag.y, w - flag::kRightMargin, flag::kHeight},
      font("kFeedTextFlagFont"), color("kFeedTextFlagColor")));
  info->advance(flag::kHeight + kBlockGap);
  info->setSize({w - kCardMargin, info->curY()});
  return info;
}

// Expects a fresh info with the cursor at 0: badge and title have fixed positions, whereas the
// quote text starts at the cursor and is then shifted to sit beside the badge.
KRLayoutManager::InfoPtr KRLayoutManager::layoutWithQuoteModel(const KRRestQuote& quote, InfoPtr info) const {
  const double w = screenWidth();
  const ui::Color gender = color("kGenderColor");
  auto badge = std::make_shared<KRDrawItemIcon>();
  badge->setRect(quote::kBadge);
  badge->setOriginImage(ui::Image::imageWithColor(gender));
  badge->setCornerRadius(quote::kBadgeRadius);

  const fnd::Date day = NSDate_Extension::dateFromNumber(int(integerOf(quote.date())));
  fnd::DateFormatter formatter(says::kQuoteDay);
  // Set before either text is formatted; the formatter is then reused with another pattern for the
  // month.
  formatter.setLocale(fnd::Locale(says::kQuoteLocale));
  const ui::Font& dayFont = font("kFeedQuoteDayFont");
  const ui::Font& titleFont = font("kFeedQuoteTitleFont");
  const double titleHeight = fontHeight(titleFont) + quote::kTitlePadding;
  const QString dayText = formatter.stringFromDate(day);
  formatter.setDateFormat(says::kQuoteMonth);
  const QString monthText = formatter.stringFromDate(day);
  // White on the round badge: the day and the month stand as one block centred on it by their glyphs, so that
  // neither a wider face nor one whose lines are taller than its glyphs puts them past the circle's edge.
  const ui::TextMetrics& metrics = ui::TextMetrics::current();
  const auto dayInk = metrics.inkExtent(dayText, dayFont);
  const auto monthInk = metrics.inkExtent(monthText, titleFont);
  // (Nothing inked measures zero throughout.)
  const double block = (dayInk.bottom - dayInk.top) + quote::kMonthGap + (monthInk.bottom - monthInk.top);
  // Ink extents are measured from the baseline, with the top negative above it. If the day inks
  // from -20 to 0 and the month from -8 to 2, the block is 20 + 10 + 10 = 40. Around the badge's
  // middle at 42.5 the day's baseline is then 42.5 and the month's 60.5, which puts the ink
  // between 22.5 and 62.5.
  const double dayBaseline = quote::kBadge.midY() - block / 2 - dayInk.top;
  const double monthBaseline = dayBaseline + dayInk.bottom + quote::kMonthGap - monthInk.top;
  // Centres the inked width, not the advance width: ink from 1 to 23 has its middle at 12, so the
  // text starts at 30.5.
  const double dayLeft = quote::kBadge.midX() - (dayInk.left + dayInk.right) / 2;
  const double monthLeft = quote::kBadge.midX() - (monthInk.left + monthInk.right) / 2;
  // A rectangle starts at the top of the line, so the ascender is taken off the baseline. The
  // width is the whole screen's because the left edge already does the centring.
  auto dayLabel = textItem(dayText, {dayLeft, dayBaseline - metrics.ascender(dayFont), w, fontHeight(dayFont)},
                           dayFont, ui::Color::white());
  dayLabel->setTag(quote::kDayTag);
  auto monthLabel = textItem(monthText, {monthLeft, monthBaseline - metrics.ascender(titleFont), w, titleHeight},
                             titleFont, ui::Color::white());
  auto title = textItem(says::kQuoteTitle, {quote::kTitle, ui::Size{w, titleHeight}}, titleFont, gender);
  // The badge goes in before the white texts, since items are drawn in list order and it would
  // otherwise cover them.
  info->addItem(badge);
  info->addItem(dayLabel);
  info->addItem(monthLabel);
  info->addItem(title);

  const ui::Font& contentFont = font("kFeedTextContentFont");
  KRLayoutText layouter({quote::kTextLeft, info->curY(), w - quote::kTextRightMargin, 0});
  layouter.setString(textOf(quote.content()), contentFont, color("kFeedTextContentColor"));
  layouter.finish();
  info->addItems(layouter.layoutList());
  info->advance(layouter.totalHeight());
  // A negative line count would turn into a huge number in the unsigned field, hence the floor at
  // zero.
  info->setTextLines(unsigned(std::max(0, layouter.lineNumber())));
  // Short texts sit centred beside the badge; longer ones start just below its top.
  const int lines = layouter.lineNumber();
  const bool centred = lines <= quote::kCentredLines;
  const double shift =
      centred ? (quote::kCentringLines - lines) * 0.5 * fontHeight(contentFont) : quote::kLongTextShift;
  // The items are already in info at this point, so the shift relies on transform changing those
  // shared items in place.
  layouter.transform(0, shift);
  // The cursor already includes the text's own height. A long text moves down by 10 but advances
  // by 20, which leaves 10 points below it.
  info->advance(centred ? shift : quote::kLongTextAdvance);
  const ui::Rect& t = title->rect();
  // Whichever reaches lower decides: the quote text, or the title under the badge. With a title
  // font 15 high the card is at least 80 + 20 + 10 = 110 high.
  info->setSize({w, std::max(info->curY(), t.origin.y + t.size.height + quote::kBottomMargin)});
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithFeedUndefineModel(InfoPtr info) const {
  const double w = screenWidth();
  (void)textBlockAdvancing(*info, says::kUpgrade,
                           {kContentLeft, info->curY() + undefined::kTop, w - note::kTextRightMargin, 0}, INT_MAX,
                           font("kFeedTextContentFont"), color("kFeedTextFlagColor"), kBlockGap);
  // The bottom space goes into the size only; the cursor stays at the end of the text block.
  info->setSize({w - kCardMargin, info->curY() + undefined::kBottom});
  return info;
}

// ---- Date cards ----

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithDatingModel(const KRRestDating& dating) const {
  return datingCard(dating, false);
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithDetailDatingModel(const KRRestDating& dating) const {
  return datingCard(dating, true);
}

// Shared by the list and detail forms. The detail flag lifts the limit of eight pictures, gives
// their slots a placeholder and picks another arrow for the prompt; everything else is the same in
// both.
KRLayoutManager::InfoPtr KRLayoutManager::datingCard(const KRRestDating& dating, bool detail) const {
  using namespace dating;
  const double s = screenWidth();
  auto info = std::make_shared<KRLayoutInfo>();
  info->setCurY(kHeaderHeight);
  const ui::Font& f = font("kFeedTextContentFont");
  const ui::Color c = color("kFeedTextContentColor");
  const double fh = fontHeight(f);
  const auto skin = KRSkinManager::shareInstance();
  const double cardWidth = s - kCardMargin;

  // Pictures that failed to load have no aspect: their slots keep no derived height.
  const auto waves = skin->loadGenderImageWithName(QStringLiteral("date_bg_waves"));
  auto background = std::make_shared<KRDrawItemIcon>();
  background->setOriginImage(waves);
  const ui::Size wavesSize = waves ? waves->size() : ui::Size{};
  // Scales the picture to the card's width and keeps its aspect, so its height is independent of
  // how tall the card becomes.
  background->setRect({0, 0, cardWidth, wavesSize.width > 0 ? cardWidth * wavesSize.height / wavesSize.width : 0});
  info->addItem(background);

  const auto deleteImage = ui::Image::named(QStringLiteral("date_btn_delete_normal"));
  const ui::Size deleteSize = deleteImage ? deleteImage->size() : ui::Size{};
  auto deleteButton = std::make_shared<KRDrawItemButton>();
  // A button 15 wide takes its height from the picture's aspect and becomes a 15-point square if
  // the picture is missing.
  deleteButton->setRect({s - kDeleteRightMargin, kDeleteTop, kDeleteWidth,
                         deleteSize.width > 0 && deleteSize.height > 0
                             ? kDeleteWidth * deleteSize.height / deleteSize.width
                             : kDeleteWidth});
  info->addItem(deleteButton);

  KRLayoutText remark({kRemarkLeft, kHeaderHeight, s - kRemarkRightMargin, 0});
  remark.setString(textOf(dating.remark()), f, c);
  remark.finish();
  // A remark 40 high moves down by 10. One taller than the band gives a negative offset and grows
  // evenly beyond both edges.
  remark.transform(0, (kRemarkBandHeight - remark.totalHeight()) / 2);
  info->addItems(remark.layoutList());
  // A fixed position, so the rows start at 100 however high the remark is.
  info->setCurY(kRowsTop);
  const double top = info->curY();

  // A row: its label with a bullet, and its value ending at the right margin.
  const auto rowValue = [&](const QString& value, double rightMargin, double y) {
    // Neither this helper nor rowLabel moves the cursor. The size is returned because the address
    // rows are stacked by their measured height.
    const ui::Size size = textSize(value, f);
    info->addItem(textItem(value, {s - rightMargin - size.width, y, size.width, size.height}, f, c));
    return size;
  };
  const auto rowLabel = [&](const QString& label) {
    info->addItem(textItem(label, {kLabelLeft, info->curY(), s - kLabelRightMargin, fh}, f, c));
    info->addItem(bullet(kBulletLeft, info->curY(), fh));
  };

  // Theme: the label is as wide as its text, the value as high as a line.
  info->addItem(
      textItem(says::kDatingTheme, {kLabelLeft, info->curY(), textSize(says::kDatingTheme, f).width, fh}, f, c));
  const QString theme = dating.translateTheme();
  const ui::Size themeSize = textSize(theme, f);
  info->addItem(textItem(theme, {s - kValueRightMargin - themeSize.width, info->curY(), themeSize.width, fh}, f, c));
  info->addItem(bullet(kBulletLeft, info->curY(), fh));
  info->advance(fh + kBlockGap);

  rowLabel(says::kDatingTime);
  rowValue(datingTimeText(dating), kValueRightMargin, info->curY());
  info->advance(fh + kBlockGap);

  // Place: long addresses take two lines, split without cutting a character.
  rowLabel(says::kDatingPlace);
  const QString address = textOf(dating.address());
  if (address.size() > kAddressLineLength) {
    // If a character takes the tenth and eleventh units, the first line is cut after nine. The
    // remainder goes on the second line whole, however long it is.
    const qsizetype cut = wholeCharacterCut(address, kAddressLineLength);
    const ui::Size headSize = rowValue(address.left(cut), kAddressRightMargin, info->curY());
    const double secondY = info->curY() + headSize.height + kAddressLineGap;
    const ui::Size restSize = rowValue(address.mid(cut), kAddressRightMargin, secondY);
    info->setCurY(secondY + restSize.height + kBlockGap);
  } else {
    info->advance(rowValue(address, kAddressRightMargin, info->curY()).height + kBlockGap);
  }

  const QString content = textOf(dating.content());
  const qint64 imageCount = integerOf(dating.image_count());
  const double ruleWidth = s - kRuleRightMargin;
  const auto separator = [&](double y) {
    info->addItem(band({kTimelineLeft, y, ruleWidth, kHairline}, color("kSepLineColor")));
  };
  // The card ends in one of three ways: with the memories if there is text or a picture count,
  // with a prompt to add some if the date has passed, or directly after the place row if it is
  // still to come.
  if (!content.isEmpty() || imageCount > 0) {
    const double separatorY = info->curY();
    separator(separatorY);
    info->advance(kBlockGap + kHairline);
    // Goes into the list ahead of the text and pictures it covers, but its height is known only
    // after them, so it starts with an empty rectangle that is filled in at the end of the block.
    auto area = tapArea({}, 0, std::nullopt);
    info->addItem(area);
    const double memoryWidth = s - kMemoryRightMargin;
    if (!content.isEmpty()) {
      (void)textBlockAdvancing(*info, content, {kLabelLeft, info->curY(), memoryWidth, 0}, kMemoryLines, f, c,
                               kBlockGap);
    }
    if (imageCount > 0) {
      const auto& images = dating.images();
      const qint64 wanted = detail ? imageCount : std::min(imageCount, kListPictures);
      // The stated count can exceed the pictures at hand, so the list's size also limits the loop:
      // a count of 12 with five pictures places five and keeps the index in range.
      const int placed = int(std::min<qint64>(wanted, qint64(images.size())));
      // On a screen 375 wide the memory width is 277, a quarter of it 69.25 and a picture 59.25;
      // step adds the gap back to give the distance between neighbours.
      const double u = memoryWidth / kPictureColumns - kPictureGap;
      const double step = u + kPictureGap;
      const auto placeholder = detail ? ui::Image::named(QStringLiteral("common_pic_loading_image_2")) : nullptr;
      for (int i = 0; i < placed; ++i) {
        const auto& image = images[std::size_t(i)];
        auto slot = photoSlot(
            {kPictureLeft + step * (i % kPictureColumns), info->curY() + step * (i / kPictureColumns), u, u}, i);
        slot->setCornerRadius(kPictureRadius);
        // A null picture keeps its place in the grid, only without addresses.
        if (image) {
          slot->setSmallURL(
              KRImageAddress::stored(image->path(), image->host(), size_code::kSquareThumbnail));
          slot->setOriginURL(
              KRImageAddress::stored(image->path(), image->host(), size_code::kOriginal));
        }
        if (placeholder) slot->setHoldPlaceImage(placeholder);
        info->addItem(slot);
      }
      // The count is a double, so the division keeps its fraction and ceil rounds up: five
      // pictures give 1.25 and take two rows.
      const double rows = std::ceil((detail ? double(images.size()) : double(placed)) / kPictureColumns);
      info->advance(step * rows);
    }
    // Reaches from the separator to the end of the last block; the gap added next lies outside the
    // tappable area.
    area->setRect({kTimelineLeft, separatorY, ruleWidth, info->curY() - separatorY});
    info->advance(kBlockGap);
  } else if (NSDate_Extension::dateWithTimeIntervalInMilliSecondSince1970(double(integerOf(dating.dating_time())))
                 .timeIntervalSinceDate(fnd::Date(fnd::Clock::now())) < 0) {
    // Reached only when nothing has been recorded and the date's time is already past.
    separator(info->curY());
    info->advance(kHairline);
    info->addItem(tapArea({kTimelineLeft, info->curY(), ruleWidth, kPromptHeight}, 0, std::nullopt));
    const ui::Size promptSize = textSize(says::kDatingAddMemories, f);
    info->addItem(textItem(says::kDatingAddMemories,
                           {kLabelLeft, info->curY() + (kPromptHeight - fh) / 2, promptSize.width, promptSize.height},
                           f, color("kFeedTextFlagColor")));
    const double arrowX = s - kArrowRightMargin;
    const double arrowY = info->curY() + kArrowTop;
    if (detail) {
      info->addItem(iconItem(QStringLiteral("video_next"), {arrowX, arrowY, kArrowSize, kArrowSize}));
    } else {
      const auto arrow = ui::Image::named(QStringLiteral("date_icon_arrow"));
      const ui::Size a = arrow ? arrow->size() : ui::Size{};
      auto icon = std::make_shared<KRDrawItemIcon>();
      icon->setOriginImage(arrow);
      // The height is fixed and the width follows the picture: a 10 by 20 arrow stays 10 wide, and
      // a missing one leaves a 20-point square.
      icon->setRect({arrowX, arrowY, a.height > 0 ? kArrowSize * a.width / a.height : kArrowSize, kArrowSize});
      info->addItem(icon);
    }
    info->advance(kPromptHeight);
  }

  // The vertical line starts at 90, 10 above the first row, and can be added only now because its
  // length depends on where the cursor ended.
  info->addItem(band({kTimelineLeft, top - kTimelineAbove, kHairline, info->curY() - (top - kTimelineAbove)},
                     color("kSepLineColor")));
  info->setSize({cardWidth, info->curY()});
  info->setModel(dating.copy());
  return info;
}

// The feed form is plain: it has the header time, the remark and three rows, with no tap areas,
// pictures or prompt. Like the other feed builders it leaves the model to its caller.
KRLayoutManager::InfoPtr KRLayoutManager::layoutWithFeedDatingModel(const KRRestDating& dating, InfoPtr info) const {
  using namespace dating;
  const double s = screenWidth();
  const ui::Font& flagFont = font("kFeedTextFlagFont");
  const double flagHeight = fontHeight(flagFont);
  info->addItem(textItem(
      explicitTime(dating.last_update_timestamp()),
      {header::kTextLeft, info->curY() + (header::kHeight - flagHeight) / 2, s - header::kTextRightMargin, flagHeight},
      flagFont, color("kFeedTextFlagColor")));
  info->advance(header::kHeight);
  const ui::Font& f = font("kFeedTextContentFont");
  const ui::Color c = color("kFeedTextContentColor");
  const double fh = fontHeight(f);
  const double contentWidth = s - kFeedRemarkRightMargin;
  (void)textBlockAdvancing(*info, textOf(dating.remark()), {kContentLeft, info->curY(), contentWidth, 0}, INT_MAX, f,
                           c, kBlockGap);
  info->addItem(band({kContentLeft, info->curY(), contentWidth, kHairline}, color("kFeedTextFlagColor")));
  info->advance(kBlockGap + kHairline);
  // Label and value pairs in the order they appear; another row of this kind needs only an entry
  // here and a larger first dimension.
  const QString rows[3][2] = {{says::kDatingThemeRow, dating.translateTheme()},
                              {says::kDatingTime, datingTimeText(dating)},
                              {says::kDatingPlace, textOf(dating.address())}};
  for (const auto& row : rows) {
    info->addItem(textItem(row[0], {kFeedLabelLeft, info->curY(), s - kLabelRightMargin, fh}, f, c));
    info->addItem(bullet(kFeedBulletLeft, info->curY(), fh));
    const ui::Size size = textSize(row[1], f);
    // The value's left edge is worked back from its measured width so that it ends at the right
    // margin. The address stays on one line here, whereas datingCard splits a long one.
    info->addItem(
        textItem(row[1], {s - kFeedValueRightMargin - size.width, info->curY(), size.width, size.height}, f, c));
    info->advance(fh + kBlockGap);
  }
  info->setSize({s - kCardMargin, info->curY()});
  return info;
}
