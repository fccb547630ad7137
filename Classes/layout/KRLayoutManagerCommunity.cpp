// The community's cards: tree rows and the tree header, buds and sub-buds, my buds, ranks and messages.
#include "Classes/Model/community/OMRestBud.h"
#include "Classes/Model/community/OMRestGeneralBud.h"
#include "Classes/Model/community/OMRestRankModel.h"
#include "Classes/Model/community/OMRestSystemMessage.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/Model/community/OMRestUserMessage.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/community/services/OMContentSortManager.h"
#include "Classes/layout/KRDrawItemButton.h"
#include "Classes/layout/KRDrawItemHead.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemInteractionRect.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/layout/KRLayoutSupport.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Platform/UI/Text/TextMetrics.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace KRLayoutSupport;

namespace says {
const QString kLevelAndTime = QStringLiteral("%1  %2");
const QString kReplyTo = QStringLiteral(" 回复 ");
const QString kColon = QStringLiteral(":");
// The placeholder takes the bud's whole sub-comment count less the lines already shown, so a count
// of 10 with 3 lines shown reads 7.
const QString kRemainder = QStringLiteral("点击查看剩余%1条");
const QString kMonthCredit = QStringLiteral("本月积分:%1");
const QString kMonthRank = QStringLiteral("本月排名:%1");
}  // namespace says

namespace picture {
// The strings here are lookup keys, handed as they stand to the image lookups. The spelling, with
// one m or two, is part of the key and has to match the picture's name.
const QString kNew = QStringLiteral("community_icon_new");
const QString kQuality = QStringLiteral("community_icon_quality");
const QString kBaby = QStringLiteral("comunity_icon_baby");
const QString kPhoto = QStringLiteral("community_icon_photo");
const QString kReply = QStringLiteral("community_post_reply");
const QString kComment = QStringLiteral("community_board_comment");
const QString kGrove = QStringLiteral("community_personal");
const QString kReport = QStringLiteral("comunity_btn_report");
const QString kDelete = QStringLiteral("comunity_btn_delete");
const QString kCollect = QStringLiteral("comunity_btn_collect");
const QString kCollected = QStringLiteral("comunity_btn_collected");
const QString kTitleBackground = QStringLiteral("community_title_background");
const QString kHot = QStringLiteral("community_board_hot");
const QString kPraise = QStringLiteral("community_post_good_normal");
const QString kPraised = QStringLiteral("community_post_good_down");
// The placeholder takes the order of a ranked user, and layoutWithRankModel fills it for orders 1
// to 3 alone.
const QString kMedal = QStringLiteral("community_ico_medal_%1");
const QString kLoadingSingle = QStringLiteral("common_pic_loading_image_1");
const QString kLoadingGrid = QStringLiteral("common_pic_loading_image_2");
const QString kLoadingSmallGrid = QStringLiteral("common_pic_loading_image_3");
}  // namespace picture

// Tags the screens act on.
namespace tag {
constexpr int kCollect = 100;
constexpr int kReport = 101;
constexpr int kDelete = 102;
constexpr int kPraise = 103;
constexpr int kGrove = 104;
constexpr int kMessageText = 11001;
constexpr int kTreeTitle = 21002;
}  // namespace tag

namespace size_code {
// Values for the size argument of KRImageAddress::stored. One picture can carry several addresses
// that differ in this code alone: the original for the full view and a smaller one for the slot in
// the card.
constexpr int kSmallGrid = 0;
constexpr int kGrid = 1;
constexpr int kWide250 = 3;
constexpr int kCrop120 = 5;
constexpr int kOriginal = 6;
}  // namespace size_code

// Lines that close a card are placed this much above its bottom, so that they fall inside the
// card's size and not on the next row.
constexpr double kHairline = 0.5;
constexpr double kBadgeGap = 2;

// Grove and profile tree rows.
namespace row {
constexpr double kHeight = 56;
constexpr double kBarWidth = 4;
constexpr double kLeft = 15;
constexpr double kTitleTop = 11;
constexpr double kBadgeDrop = 2;
constexpr double kSecondLineTop = 37;
constexpr double kAuthorWidth = 200;
constexpr double kTextHeight = 12;
constexpr double kIconGap = 18;
constexpr ui::Size kIconSize{15, 15};
// Measured from the left of the count, like kIconGap. With the count at x = 293 the icon covers
// 275 to 290 and the time ends at 260, which leaves 15 between the time and the icon.
constexpr double kTimeGap = 33;
constexpr double kFontSize = 15;
constexpr double kSmallFontSize = 10;
}  // namespace row

namespace recommend {
constexpr double kHeight = 80;
constexpr double kLeft = 10;
constexpr double kTitleTop = 8;
// Added to the title's height and not to its bottom, so it includes the title's own top of 8. A
// title 20 high ends at 28 and the summary starts at 36, 8 below it.
constexpr double kSummaryGap = 16;
constexpr double kFooterTop = 60;
constexpr double kGroveWidth = 100;
constexpr double kIconGap = 10;
constexpr double kIconTop = 62;
constexpr ui::Size kIconSize{11, 11};
constexpr double kCountGap = 3;
constexpr double kCountWidth = 200;
// Left margin 10, the picture's 70 from the right edge and a gap of 10 between them. On a width of
// 320 the text runs from 10 to 240 and the picture from 250 to 310. Without a picture just the two
// margins of 10 are taken off.
constexpr double kWidthWithPicture = 90;
constexpr double kWidthWithout = 20;
constexpr double kPictureRight = 70;
constexpr double kPictureTop = 10;
constexpr double kPictureSide = 60;
}  // namespace recommend

namespace header {
constexpr double kTop = 10;
constexpr double kLeft = 15;
constexpr double kRightMargin = 25;  // text width is W less this
constexpr double kGap = 10;
constexpr double kGroveButtonPad = 30;
constexpr double kGroveTextTop = 7;
constexpr double kGroveButtonTop = 2;
constexpr ui::Size kActionSize{49, 17};
constexpr double kActionRight = 53;
constexpr double kActionTop = 5;
// The button's width of 49 and a gap of 10. It depends on kActionSize: a wider button needs a
// larger pitch, or collect would run under its neighbour.
constexpr double kCollectPitch = 59;
constexpr double kTitleBandHeight = 8;
constexpr double kAfterBand = 5;
constexpr double kHeadSide = 35;
constexpr double kHeadLeft = 10;
constexpr double kAuthorLeft = 50;
constexpr double kAuthorTop = 2;
constexpr double kCountRight = 15;
// From the right edge, before the count's own width is taken off: the count's margin of 15, a gap
// of 5 and the icon's 13.
constexpr double kCountIconRight = 33;
constexpr double kCountIconTop = 4;
constexpr ui::Size kCountIconSize{13, 13};
constexpr double kLevelTop = 23;
constexpr double kLevelRightMargin = 70;
constexpr double kLevelHeight = 15;
}  // namespace header

// Pictures under a tree's or a bud's text.
namespace photos {
constexpr double kTopGap = 7;
constexpr double kSingleMaxShare = 0.6;  // of W
constexpr double kGridSide = 120;
// The distance from one picture's left or top to the next one's: the side of 120 and a gap of 7.
// The small grids follow the same rule, with 97 for 90 here and 87 for 80 in buds.
constexpr double kGridPitch = 127;
constexpr double kSmallGridSide = 90;  // the tree's; buds use smaller ones
constexpr double kSmallGridPitch = 97;
}  // namespace photos

namespace bud {
constexpr double kHotBand = 10;
constexpr ui::Size kHotIconSize{28, 19};
constexpr double kHeadLeft = 7.5;
constexpr double kHeadTop = 10;
constexpr double kHeadSide = 35;
constexpr double kTextLeft = 50;
constexpr double kNameRightMargin = 40;
// Goes with kTextLeft and kLineEnd: text starts at 50 and is the width less 70, so it ends 20 from
// the right edge. Change one of the three and the times and the remainder line no longer end where
// the text does.
constexpr double kTextRightMargin = 70;
constexpr double kLevelTop = 30;
constexpr double kLevelHeight = 15;
constexpr double kPraiseSide = 53;
constexpr double kPraiseInset = 20;
constexpr double kPraiseTop = 8;
constexpr double kActionRight = 59;
constexpr double kActionTop = 28;
constexpr double kHeaderHeight = 50;
constexpr double kTapSlack = 5;
constexpr double kSmallGridSide = 80;
constexpr double kSmallGridPitch = 87;
constexpr double kSubGap = 15;
constexpr double kSubLineGap = 7;
constexpr std::size_t kSubLines = 3;
// One more than kSubLines, so that the remainder is at least 1: a count of 4 gives 4 - 3 = 1,
// while a count of 3 writes no remainder line. The two have to change together.
constexpr qint64 kRemainderFrom = 4;
constexpr double kLineEnd = 20;  // lines end this far from the right edge
constexpr double kTimeGap = 5;
constexpr double kRemainderSlack = 3;
constexpr double kSubRowBottom = 10;
constexpr double kBottomGap = 10;
}  // namespace bud

namespace mybud {
constexpr double kTop = 5;
constexpr double kLeft = 15;
constexpr double kGap = 5;
constexpr double kTargetGap = 8;
constexpr double kTargetRaise = 4;
constexpr double kFooterRaise = 2;
constexpr double kGroveGap = 15;
constexpr double kBarWidth = 4;
}  // namespace mybud

namespace rank {
constexpr double kBandHeight = 60;
constexpr double kStrip = 15;
constexpr double kHeadLeft = 10;
constexpr double kHeadSide = 38;
constexpr double kMyHeadTop = 11;
constexpr double kHeadTop = 10;
constexpr double kTextLeft = 58;
constexpr double kNameTop = 12;
constexpr double kNameWidth = 240;
constexpr double kCreditTop = 32;
constexpr double kCreditWidth = 120;
constexpr double kFontSize = 13;
constexpr double kMyRankFontSize = 15;
constexpr double kMyRankLeft = 145;
constexpr double kMyRankTop = 22;
constexpr double kMyRankEnd = 25;
constexpr double kOrderFontSize = 16;
constexpr double kOrderLeft = 133;
constexpr double kOrderTop = 20;
constexpr double kOrderWidth = 100;
constexpr double kOrderEnd = 33;
constexpr double kMedalRight = 50;
constexpr ui::Size kMedalSize{24, 31};
// The head's top of 10, its side of 38 and 10 below it. The fixed height matches where the cursor
// ends in layoutWithRankModel.
constexpr double kRowHeight = 58;
constexpr double kSeparatorLeft = 55;
constexpr unsigned kCreditColour = 0x475664;
}  // namespace rank

namespace message {
constexpr double kHeadLeft = 7.5;
constexpr double kTop = 10;
constexpr double kHeadSide = 35;
constexpr double kTextLeft = 50;
constexpr double kTextRightMargin = 70;
constexpr double kTimeTop = 30;
constexpr double kLineHeight = 15;
constexpr double kReplyTop = 50;
constexpr int kReplyLines = 3;
constexpr double kGap = 10;
constexpr double kSmallGap = 7;
constexpr double kNoticeLeft = 15;
constexpr double kNoticeRightMargin = 30;
constexpr double kUnfoldedTitleGap = 15;
constexpr int kFoldedContentLines = 2;
}  // namespace message

// For colour keys that come from a record, such as a user's or a level's. A key for which the skin
// has no colour gives black, so the text is still drawn.
ui::Color colorOf(const QString& key) {
  return KRSkinManager::shareInstance()->colorWithKey(key).value_or(ui::Color::black());
}

ui::Image::Ptr skinImage(const QString& key) { return KRSkinManager::shareInstance()->imageWithKey(key); }

// A timestamp that cannot be put into words gives an empty string. The callers lay it out as they
// would any other text, so the place for the time just stays blank.
QString relativeTime(const QJsonValue& timestamp) {
  return Tools::translateTimestampToRelativeTime(integerOf(timestamp)).value_or(QString());
}

QString trimmed(const QJsonValue& text) { return textOf(text).trimmed(); }

// Line feeds only, at both ends.
QString trimmedLineFeeds(const QString& text) {
  // Carriage returns count as feeds too, but spaces stay, unlike in trimmed(). "\n hi \r\n"
  // becomes " hi ". Text made of feeds alone moves `from` up to `to`, and the second loop then
  // stops at once, which gives an empty string.
  qsizetype from = 0;
  qsizetype to = text.size();
  const auto isFeed = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
  while (from < to && isFeed(text.at(from))) ++from;
  while (to > from && isFeed(text.at(to - 1))) --to;
  return text.mid(from, to - from);
}

// Puts a picture into running text at the layouter's current place, so the order of calls is the
// order on the line. With `fitLine` the picture goes in as an icon scaled to the line, otherwise
// as a plain image. The gap is added after it, so that the next badge or the text does not touch
// it.
void badge(KRLayoutText& layouter, const QString& name, bool fitLine) {
  const auto image = ui::Image::named(name);
  if (fitLine) {
    layouter.setLineScaleFitIcon(image);
  } else {
    layouter.setImage(image);
  }
  layouter.increaseX(kBadgeGap);
}

std::shared_ptr<KRDrawItem> separator(const ui::Rect& rect) { return band(rect, color("kSepLineColor")); }

// A round head that has its placeholder from the skin at once, and the address for the real
// picture beside it.
std::shared_ptr<KRDrawItemHead> head(const ui::Rect& rect, const QString& placeholderKey,
                                     const KRImageAddress& address) {
  auto item = roundHead(rect, skinImage(placeholderKey));
  item->setOriginURL(address);
  return item;
}

std::shared_ptr<KRDrawItemHead> head(const ui::Rect& rect, const QString& placeholderKey,
                                     const std::optional<QUrl>& url) {
  // For ranks and messages, which give a URL already made, where Author gives a stored path and
  // host.
  return head(rect, placeholderKey, KRImageAddress(urlOr(url)));
}

// An item's author as a card shows it, read once: the name costs two text reads.
struct Author {
  // Keeps a reference to the item and reads the head, icon and colour keys from it later, so the
  // item has to outlive the Author. An item without a user gives an empty name and an empty
  // address, and the card is still laid out.
  explicit Author(const OMRestEntityProtocol& of)
      : item(of), user(of.author()), male(of.isMaleAuthor()), name(user ? user->fullUsername() : QString()) {}

  [[nodiscard]] QString headKey() const { return item.defaultHeadImage(); }
  [[nodiscard]] QString icon() const { return item.ownerIcon(); }
  [[nodiscard]] QString colourKey() const { return item.userTextColor(); }
  // The address OMRestUser::avatarURL gives, its URL made only when the view asks for it.
  [[nodiscard]] KRImageAddress avatar() const {
    // With no user the address stays empty, which leaves the head with the placeholder from
    // headKey().
    if (!user) return {};
    const auto [path, host] = user->avatarPathAndHost();
    return KRImageAddress::stored(path, host, size_code::kOriginal);
  }

  // The order of these members matters. They are initialised in the order they are declared, and
  // `name` reads `user`, so `user` has to stand before it.
  const OMRestEntityProtocol& item;
  std::shared_ptr<OMRestUser> user;
  bool male;
  QString name;
};

// The owner badge after a name in running text: a glyph's ink may reach its advance's end, where the badge's
// pill would touch or cover it.
void ownerBadge(KRLayoutText& layouter, const QString& icon) {
  // The gap before the picture is added here and the one after it by badge(), so the badge stands
  // 2 clear of the text on both sides.
  layouter.increaseX(kBadgeGap);
  badge(layouter, icon, true);
}

// An author's name on one line inside `room` and, with `withBadge`, the owner badge standing right after it,
// centred on the line as an inline icon is. A name too long for the room is cut with "..." before the badge's
// room, so the badge never wraps under the name nor covers it.
void nameWithBadge(KRLayoutInfo& info, const ui::Rect& room, const Author& writer, const ui::Font& font,
                   bool withBadge) {
  // A badge that is not wanted and one whose picture is not found are treated alike: no room is
  // kept for it and the name gets the full width.
  const auto image = withBadge ? ui::Image::named(writer.icon()) : nullptr;
  const double lineHeight = KRLayoutText::fontHeight(font);
  ui::Size drawn = image ? image->size() : ui::Size{0, 0};
  // A badge higher than the line is scaled down in proportion: 30 by 20 on a line of 16 becomes 24
  // by 16. A smaller one keeps its size and is centred further down.
  if (drawn.height > lineHeight && drawn.height > 0) drawn = {drawn.width * lineHeight / drawn.height, lineHeight};
  const double badgeRoom = image ? kBadgeGap + drawn.width : 0;
  // The badge's width and its gap are taken off before the name is laid out, so a long name is cut
  // early enough. In a room of 100, a badge 24 wide leaves 74 for the name. The lower bound of 0
  // covers a room narrower than the badge.
  KRLayoutText name({room.origin.x, room.origin.y, std::max(0.0, room.size.width - badgeRoom), 0}, 1);
  name.setString(writer.name, font, colorOf(writer.colourKey()));
  name.finish();
  // A cut name's item spans the whole free width; the badge follows the text it draws.
  double end = room.origin.x;
  for (const auto& item : name.layoutList()) {
    const ui::Rect& r = item->rect();
    const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item);
    // The smaller of the item's width and its text's width is used, so a short name draws the
    // badge close to it. With a name 40 wide in an item of 74 the badge starts at 42 from the
    // room's left, not at 76.
    end = std::max(end, r.origin.x + (text ? std::min(r.size.width, text->textSize().width) : r.size.width));
  }
  info.addItems(name.layoutList());
  if (!image) return;
  auto icon = std::make_shared<KRDrawItemIcon>();
  icon->setOriginImage(image);
  // Half of the height left over goes above the badge: one 10 high on a line of 16 starts 3 below
  // the room's top. The room's own height is not read, and the callers pass 0.
  icon->setRect({end + kBadgeGap, room.origin.y + (lineHeight - drawn.height) * 0.5, drawn.width, drawn.height});
  info.addItem(std::move(icon));
}

// The tag is how a screen tells which button was pressed; the rectangle is given in the card's own
// coordinates.
std::shared_ptr<KRDrawItemButton> button(const QString& imageName, const ui::Rect& rect, int buttonTag) {
  auto item = std::make_shared<KRDrawItemButton>();
  item->setOriginImage(ui::Image::named(imageName));
  item->setRect(rect);
  item->setTag(buttonTag);
  return item;
}

// Decides between the delete and the report button in the tree header and the bud screen's head.
// Both ids go through integerOf, so they are compared as numbers.
bool isMine(const QJsonValue& ownerUserId) {
  return integerOf(ownerUserId) == integerOf(OMCacheManager::shareManager()->currentUserId());
}

// Badges laid out on the same line as a title are in the list as well. They are passed over, so
// that the tag finds the text alone.
void tagTexts(const KRDrawItemList& items, int textTag) {
  for (const auto& item : items) {
    if (std::dynamic_pointer_cast<KRDrawItemText>(item)) item->setTag(textTag);
  }
}

// Pictures of a tree (left 15, section 0) or of a bud (left 50, its section, a smaller 3-column grid).
void layoutPhotos(KRLayoutInfo& info, const std::vector<std::shared_ptr<OMRestImage>>& resource,
                  const QJsonValue& resourceType, double left, int section, double smallSide, double smallPitch) {
  // The resource type decides the form. Type 1 stacks the pictures at their own sizes, type 2 sets
  // two or more in a grid, and anything else, a type 2 with one picture included, adds nothing and
  // leaves the cursor where it was.
  const double w = screenWidth();
  const qint64 kind = integerOf(resourceType);
  // Each address of a picture shares the one read of its path and host.
  struct Parts {
    QJsonValue path;
    QJsonValue host;
    [[nodiscard]] KRImageAddress at(int size) const { return KRImageAddress::stored(path, host, size); }
  };
  // What both forms share: the place, the index, the section and the original's address. The
  // smaller address and the placeholder differ between the forms and are set by the caller.
  const auto slot = [&](const Parts& parts, const ui::Rect& rect, int index) {
    auto item = photoSlot(rect, index);
    item->setSection(section);
    item->setOriginURL(parts.at(size_code::kOriginal));
    return item;
  };
  const auto partsOf = [](const OMRestImage& image) {
    return Parts{image.path(), image.host()};
  };
  if (kind == 1) {
    const auto placeholder = ui::Image::named(picture::kLoadingSingle);
    for (const auto& image : resource) {
      double width = image->width().toDouble();
      double height = image->height().toDouble();
      if (width > photos::kSingleMaxShare * w) {
        // The scale has to be taken before the width is overwritten. On a screen of 320 the limit
        // is 192, so a picture of 384 by 200 gets a scale of 0.5 and becomes 192 by 100. A
        // narrower picture is not enlarged.
        const double scale = photos::kSingleMaxShare * w / width;
        width = photos::kSingleMaxShare * w;
        height *= scale;
      }
      // The gap is added before each picture and its height after it, so the cursor ends right at
      // the bottom of the last one and the caller adds its own space below.
      info.advance(photos::kTopGap);
      const Parts parts = partsOf(*image);
      auto item = slot(parts, {left, info.curY(), width, height}, 0);
      item->setBigURL(parts.at(size_code::kWide250));
      item->setHoldPlaceImage(placeholder);
      info.addItem(item);
      info.advance(height);
    }
    return;
  }
  const std::size_t n = resource.size();
  if (kind != 2 || n < 2) return;
  // Two or four pictures fill whole rows of two, in larger slots. The other counts use three
  // columns with the caller's side and pitch, so those two arguments have no effect on a grid of
  // two or four.
  const bool twoColumns = n == 2 || n == 4;
  const int columns = twoColumns ? 2 : 3;
  const double side = twoColumns ? photos::kGridSide : smallSide;
  const double pitch = twoColumns ? photos::kGridPitch : smallPitch;
  const auto placeholder = ui::Image::named(twoColumns ? picture::kLoadingGrid : picture::kLoadingSmallGrid);
  info.advance(photos::kTopGap);
  for (std::size_t i = 0; i < n; ++i) {
    const Parts parts = partsOf(*resource[i]);
    // The cursor stands still during the loop and each slot is counted from it. For a bud with
    // five pictures, the one with index 4 falls in column 1 and row 1: x = 50 + 87 = 137, and y is
    // the cursor plus 87.
    auto item = slot(parts, {left + pitch * double(i % columns), info.curY() + pitch * double(i / columns), side, side},
                     int(i));
    item->setSmallURL(parts.at(twoColumns ? size_code::kGrid : size_code::kSmallGrid));
    item->setHoldPlaceImage(placeholder);
    info.addItem(item);
  }
  // Rows are rounded up: five pictures in three columns give 4 / 3 + 1 = 2 rows, and three give 2
  // / 3 + 1 = 1. A whole pitch is taken for each row, so the last row's gap of 7 stays below the
  // grid.
  info.advance(pitch * double((n - 1) / columns + 1));
}

// The grove and profile rows differ only in these points.
struct TreeRowStyle {
  // True shows the author's name, a time that follows the chosen sort order, and titles already
  // read in grey. False shows the grove's name and the time of planting.
  bool groveRow;
};

// Every place is counted from the card's top with the constants of `row`, and the cursor is
// neither read nor moved. The row is a fixed 56 high whatever the tree holds, which is why the
// title has a limit of one line.
void treeRow(const OMRestTree& tree, KRLayoutInfo& info, TreeRowStyle style) {
  const double w = screenWidth();
  info.addItem(separator({0, 0, w, kHairline}));
  info.addItem(band({0, 0, row::kBarWidth, row::kHeight}, color("kSkinOmelaMainColor")));

  // Badges and title share this one line, in the order of the calls below. Each badge therefore
  // takes width from the title.
  KRLayoutText title({row::kLeft, row::kTitleTop, w - 2 * row::kLeft, 0}, 1);
  if (tree.isNew()) badge(title, picture::kNew, false);
  const qint64 score = integerOf(tree.score());
  // A profile row marks any score from 1 up. A grove row also wants a last digit of 1, so 1, 11
  // and 21 get the badge there and 12 does not.
  if (score >= 1 && (!style.groveRow || score % 10 == 1)) badge(title, picture::kQuality, false);
  // The mark starts at 100 comments; 99 does not get it.
  if (style.groveRow && integerOf(tree.comments_count()) > 99) badge(title, picture::kBaby, false);
  if (tree.hasImage()) badge(title, picture::kPhoto, false);
  // Moves what is on the line so far, which is the badges alone. After the next call it would take
  // the title down with them.
  title.transformCurrentLine(0, row::kBadgeDrop);
  // A profile row stops at the style flag and does not ask the cache, so its titles keep the dark
  // colour.
  const bool read = style.groveRow && OMCacheManager::shareManager()->isReadWithTreeId(tree.id());
  title.setString(textOf(tree.title()), ui::Font::systemFontOfSize(row::kFontSize),
                  read ? ui::Color::lightGray() : ui::Color::darkText());
  title.finish();
  // Lets the grove screen find the title again among the row's items; the recommend card uses the
  // same tag. Profile titles get no tag.
  if (style.groveRow) tagTexts(title.layoutList(), tag::kTreeTitle);
  info.addItems(title.layoutList());

  const ui::Font small = ui::Font::systemFontOfSize(row::kSmallFontSize);
  const QString second =
      style.groveRow ? tree.fullUsername() : (tree.block() ? textOf(tree.block()->name()) : QString());
  (void)textBlock(info, second, {row::kLeft, row::kSecondLineTop, row::kAuthorWidth, 0}, INT_MAX, small,
                  ui::Color::lightGray());

  const QString count = tree.bud_count();
  // The second line is built from the right edge inwards, so the count is measured first. On a
  // width of 320 a count 12 wide starts at 320 - 12 - 15 = 293, and the icon and the time are
  // placed to the left of that.
  const double cw = textSize(count, small).width;
  const double countX = w - cw - row::kLeft;
  info.addItem(textItem(count, {countX, row::kSecondLineTop, cw, row::kTextHeight}, small, ui::Color::lightGray()));
  info.addItem(iconItem(picture::kReply, {{countX - row::kIconGap, row::kSecondLineTop}, row::kIconSize}));

  QString time;
  if (style.groveRow) {
    // The time shown is the one the grove is sorted by: last reply, planting or recommendation.
    // With any other sort type the time stays empty and its item gets a width of 0.
    switch (OMContentSortManager::shareInstance()->groveSortType()) {
      case 1:
        time = relativeTime(tree.last_reply_timestamp());
        break;
      case 2:
        time = relativeTime(tree.create_timestamp());
        break;
      case 3:
        time = relativeTime(tree.recommend_timestamp());
        break;
      default:
        break;
    }
  } else {
    time = explicitTime(tree.create_timestamp());
  }
  const double tw = textSize(time, small).width;
  info.addItem(textItem(time, {countX - row::kTimeGap - tw, row::kSecondLineTop, tw, row::kTextHeight}, small,
                        ui::Color::lightGray()));
  info.addItem(separator({0, row::kHeight - kHairline, w, kHairline}));
  info.setSize({w, row::kHeight});
}

// The skin's fonts and colours of sub-bud lines, looked up once per card.
struct SubBudStyle {
  const ui::Font& middle = font("kOMTextMiddleContentFont");
  const ui::Font& small = font("kOMTextSmallContentFont");
  ui::Color content = color("kOMTextContentColor");
  ui::Color time = color("kOMTextSubContentColor");
  ui::Color highlight = color("kHighlightColor");
  // The two name colours are looked up when the first author of that kind appears and then kept. A
  // card whose authors are all of one kind costs one lookup.
  std::optional<ui::Color> boy;
  std::optional<ui::Color> girl;

  // The first male and the first female author settle the colour for the whole card. This holds as
  // long as userTextColor depends on nothing but isMaleAuthor. The returned reference points into
  // this style, so it must not be kept longer than the style.
  const ui::Color& nameColour(const Author& author) {
    std::optional<ui::Color>& c = author.male ? boy : girl;
    if (!c) c = colorOf(author.colourKey());
    return *c;
  }
};

// A sub-bud's author and whether they are of the tree's couple.
struct SubBudAuthor {
  Author author;
  // The result of byPlanter, worked out once when the author is read and used again when a later
  // line answers this one.
  bool ownerBadge;
};

// One sub-bud line: name, the answered sub-bud's name, the text and its time, with its tap area first.
struct SubBudLine {
  // This struct holds references and a bare pointer and owns none of them. The sub-bud and both
  // authors have to live until subBudLine returns.
  const OMRestSubBud& sub;
  const SubBudAuthor& who;
  const SubBudAuthor* answered;  // none when the answered sub-bud is not known
  // Separate from `answered`, because a sub-bud may be known to be an answer while the one it
  // answers is not at hand. The line then has the word for a reply with no name after it.
  bool hasAnswer;                // " 回复 " is written
  QString content;
  // Goes to the tap area as its index: the line's number from 1 in a bud's card, and 0 when the
  // sub-bud is a row of its own.
  int index;
};

// Adds the line's items at the cursor but does not move it. The layouter is returned so that the
// caller can read its height and advance by that and the gap it wants.
KRLayoutText subBudLine(KRLayoutInfo& info, const SubBudLine& line, SubBudStyle& style) {
  const double w = screenWidth();
  const ui::Font& middle = style.middle;
  const ui::Color& content = style.content;
  KRLayoutText layouter({bud::kTextLeft, info.curY(), w - bud::kTextRightMargin, 0});
  layouter.setString(line.who.author.name, middle, style.nameColour(line.who.author));
  if (line.who.ownerBadge) ownerBadge(layouter, line.who.author.icon());
  if (line.hasAnswer) {
    layouter.setString(says::kReplyTo, middle, content);
    if (line.answered) {
      layouter.setString(line.answered->author.name, middle, style.nameColour(line.answered->author));
      if (line.answered->ownerBadge) ownerBadge(layouter, line.answered->author.icon());
    }
  }
  layouter.setString(says::kColon, middle, content);
  layouter.setString(line.content, middle, content);
  const QString time = relativeTime(line.sub.create_timestamp());
  const double tw = textSize(time, style.small).width;
  // The time stays on the last line if it fits with more than its gap to spare. On a width of 320
  // lines end at 300: text ending at 240 leaves 60, enough for a time 40 wide, while text ending
  // at 260 leaves 40, less than the 45 needed. In that case finish() closes the line and the time
  // starts the next one.
  if ((w - bud::kLineEnd) - layouter.layoutCurrentLineX() > tw + bud::kTimeGap) {
    layouter.increaseX(bud::kTimeGap);
  } else {
    layouter.finish();
  }
  layouter.setString(time, style.small, style.time);
  layouter.finish();
  // The area's height is known once the text is finished, so it is made here, but it goes into the
  // info ahead of the text items. The 5 extra points make it easier to hit.
  info.addItem(
      tapArea({bud::kTextLeft, info.curY(), w - bud::kTextRightMargin, layouter.totalHeight() + bud::kTapSlack},
              line.index, style.highlight));
  info.addItems(layouter.layoutList());
  return layouter;
}

// The planter's badge goes to an author of the planter's couple. A couple id of 0 (or none) is a user without a
// partner, who is nobody's partner: then only the planter himself has it.
bool byPlanter(const QJsonValue& plantersCouple, const QJsonValue& couple, const QJsonValue& planter,
               const QJsonValue& author) {
  // When the planter has a couple id, that id alone decides: 7 against 7 gives the badge and 7
  // against 0 does not, and the user ids are not looked at. Without one the user ids are compared,
  // and a planter id of 0 matches nobody.
  if (const qint64 c = integerOf(plantersCouple); c > 0) return c == integerOf(couple);
  return integerOf(planter) > 0 && integerOf(planter) == integerOf(author);
}

// Shared by the user's own card and the other rows, which have the name and the credit at the same
// places. Both are counted from the card's top and do not use the cursor.
void rankName(KRLayoutInfo& info, const OMRestRankModel& model) {
  const ui::Font f = ui::Font::systemFontOfSize(rank::kFontSize);
  (void)textBlock(info, textOf(model.full_username()), {rank::kTextLeft, rank::kNameTop, rank::kNameWidth, 0}, 1, f,
                  colorOf(model.userTextColor()));
  (void)textBlock(info, says::kMonthCredit.arg(textOf(model.total_credit())),
                  {rank::kTextLeft, rank::kCreditTop, rank::kCreditWidth, 0}, 1, f,
                  ui::Color::fromHex(rank::kCreditColour));
}

// A one-line text whose end is moved to `end`.
void rightAligned(KRLayoutInfo& info, const QString& text, const ui::Rect& rect, double end, const ui::Font& f,
                  const ui::Color& c) {
  KRLayoutText layouter(rect, 1);
  layouter.setString(text, f, c);
  layouter.finish();
  // The text is laid out from the left first, since its end is known after finish(), and then
  // moved as a whole. On a width of 320 the user's own rank starts at 175 with its end wanted at
  // 295: text that ends at 215 moves 80 to the right. Both callers pass a rectangle that ends
  // exactly at `end`.
  layouter.transform(end - layouter.layoutEndX(), 0);
  info.addItems(layouter.layoutList());
}

// A message's text, tagged for the screen to find; the cursor moves below it and `gap` further.
void messageText(KRLayoutInfo& info, const QString& text, const ui::Rect& rect, int maxLines, const ui::Font& f,
                 const ui::Color& c, double gap) {
  // The text is placed by `rect`, but the cursor moves from where it stood. Callers have to pass a
  // rectangle whose top is the cursor's place, or what follows will be too high or too low.
  KRLayoutText layouter(rect, maxLines);
  layouter.setString(text, f, c);
  layouter.finish();
  layouter.addTag(tag::kMessageText);
  info.addItems(layouter.layoutList());
  info.advance(layouter.totalHeight() + gap);
}

}  // namespace

// ---- Trees ----

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithGroveTreeModel(const OMRestTree& tree) const {
  auto info = std::make_shared<KRLayoutInfo>();
  // The flag asks for the grove's form of the row.
  treeRow(tree, *info, {true});
  info->setModel(tree.copy());
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithProfileTreeModel(const OMRestTree& tree) const {
  auto info = std::make_shared<KRLayoutInfo>();
  treeRow(tree, *info, {false});
  info->setModel(tree.copy());
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithRecommendTreeModel(const OMRestTree& tree) const {
  auto info = std::make_shared<KRLayoutInfo>();
  const double w = screenWidth();
  // The title and the summary share this width, narrowed when the tree has a picture so that
  // neither runs under it.
  const double a = w - (tree.hasImage() ? recommend::kWidthWithPicture : recommend::kWidthWithout);
  const bool read = OMCacheManager::shareManager()->isReadWithTreeId(tree.id());
  KRLayoutText title({recommend::kLeft, recommend::kTitleTop, a, 0}, 1);
  title.setString(trimmed(tree.title()), font("kOMTextContentFont"),
                  read ? ui::Color::lightGray() : ui::Color::darkText());
  title.finish();
  tagTexts(title.layoutList(), tag::kTreeTitle);
  info->addItems(title.layoutList());

  const ui::Font& middle = font("kOMTextMiddleContentFont");
  const ui::Color treeColour = color("kOMTreeContentColor");
  (void)textBlock(*info, trimmed(tree.summary()),
                  {recommend::kLeft, title.totalHeight() + recommend::kSummaryGap, a, 0}, 1, middle, treeColour);
  info->setCurY(recommend::kFooterTop);
  const KRLayoutText grove =
      textBlock(*info, tree.block() ? textOf(tree.block()->name()) : QString(),
                {recommend::kLeft, recommend::kFooterTop, recommend::kGroveWidth, 0}, 1, middle, treeColour);
  // The icon and the count follow the end of the grove's name and so move with its length. The
  // name has at most 100 points, so the icon starts at 120 at the latest: 10 + 100 + 10.
  const double iconX = grove.layoutEndX() + recommend::kIconGap;
  info->addItem(iconItem(picture::kComment, {{iconX, recommend::kIconTop}, recommend::kIconSize}));
  (void)textBlock(
      *info, QString::number(integerOf(tree.comments_count())),
      {iconX + recommend::kIconSize.width + recommend::kCountGap, recommend::kFooterTop, recommend::kCountWidth, 0}, 1,
      middle, treeColour);
  info->setCurY(recommend::kHeight);
  // Both conditions are needed. The flag alone decides how wide the text is, but front() on an
  // empty list is undefined, so the list itself is checked before its first picture is taken.
  if (tree.hasImage() && !tree.resource().empty()) {
    const OMRestImage& first = *tree.resource().front();
    auto item = photoSlot(
        {w - recommend::kPictureRight, recommend::kPictureTop, recommend::kPictureSide, recommend::kPictureSide}, 0);
    item->setHoldPlaceImage(ui::Image::named(picture::kLoadingSmallGrid));
    item->setOriginURL(KRImageAddress::stored(first.path(), first.host(), size_code::kOriginal));
    // The slot is a square of 60 and has a cropped picture as its small address; the original
    // stays beside it for the full view.
    item->setSmallURL(KRImageAddress::stored(first.path(), first.host(), size_code::kCrop120));
    info->addItem(item);
  }
  info->addItem(separator({0, 0, w, kHairline}));
  info->addItem(separator({0, recommend::kHeight - kHairline, w, kHairline}));
  info->setSize({w, recommend::kHeight});
  info->setModel(tree.copy());
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithTreeModel(const OMRestTree& tree) const {
  // Built with a running cursor from 10 down, as the title and the text may take any number of
  // lines: title, line of buttons, band, author, text and pictures. The card's size is taken from
  // the cursor at the end.
  auto info = std::make_shared<KRLayoutInfo>();
  const double w = screenWidth();
  info->setCurY(header::kTop);
  const ui::Font& titleFont = font("kOMTreeTitleContentFont");
  KRLayoutText title({header::kLeft, header::kTop, w - header::kRightMargin, 0});
  // An empty run first, so that badges measure against the title's line height.
  title.setString(QString(), titleFont, color("kOMTextContentColor"));
  // Any score above 0 gets this badge, without the last-digit rule of the grove rows, and it is
  // scaled to the line because the title's font decides the height here.
  if (integerOf(tree.score()) > 0) badge(title, picture::kQuality, true);
  if (integerOf(tree.comments_count()) > 99) badge(title, picture::kBaby, false);
  title.setString(textOf(tree.title()), titleFont, color("kOMTextContentColor"));
  title.finish();
  info->addItems(title.layoutList());
  info->advance(title.totalHeight() + header::kGap);

  const ui::Font& middle = font("kOMTextMiddleContentFont");
  const QString groveName = tree.block() ? textOf(tree.block()->name()) : QString();
  const ui::Size groveSize = textSize(groveName, middle);
  const auto groveImage = ui::Image::named(picture::kGrove);
  // Without the picture the height counts as 0, and the height of this line then comes from the
  // grove's name alone.
  const double groveImageHeight = groveImage ? groveImage->size().height : 0;
  const double y = info->curY();
  info->addItem(
      button(picture::kGrove,
             {header::kLeft, y + header::kGroveButtonTop, groveSize.width + header::kGroveButtonPad, groveImageHeight},
             tag::kGrove));
  // The name stands on the middle of the tag's picture by its glyphs, whose width differs from face to face.
  const auto ink = ui::TextMetrics::current().inkExtent(groveName, middle);
  const double groveMiddle = header::kLeft + (groveSize.width + header::kGroveButtonPad) / 2;
  // The box is moved so that the middle of the ink, not of the text's advance, falls on the middle
  // of the tag. With a name 44 wide the button is 74 wide and its middle is 15 + 37 = 52. Ink from
  // 1 to 41 puts the box at 52 - 21 = 31, and the ink then runs from 32 to 72.
  info->addItem(textItem(groveName,
                         {groveMiddle - (ink.left + ink.right) / 2, y + header::kGroveTextTop, groveSize.width,
                          groveSize.height},
                         middle, color("kOMTextSubContentColor")));
  // One place serves two buttons: the owner gets delete and everyone else gets report, each with
  // its own tag.
  const bool mine = isMine(tree.owner_user_id());
  const double actionX = w - header::kActionRight;
  info->addItem(button(mine ? picture::kDelete : picture::kReport,
                       {{actionX, y + header::kActionTop}, header::kActionSize}, mine ? tag::kDelete : tag::kReport));
  auto collect =
      button(picture::kCollect, {{actionX - header::kCollectPitch, y + header::kActionTop}, header::kActionSize},
             tag::kCollect);
  collect->setSelectedImage(ui::Image::named(picture::kCollected));
  // The button holds both pictures and this flag picks the one to start with, as the tree stood
  // when the card was built.
  collect->setIsSelected(tree.isCollected());
  info->addItem(collect);
  // The line ends below whichever of the tag's picture and its text's box ends lower.
  info->advance(std::max(groveImageHeight, header::kGroveTextTop + groveSize.height) + header::kGap);

  auto titleBand = std::make_shared<KRDrawItemIcon>();
  // The band's item and its height are kept even if the picture is not found, so the rest of the
  // card stands in the same place either way.
  if (const auto bandImage = ui::Image::named(picture::kTitleBackground)) {
    const ui::Size s = bandImage->size();
    // The insets are rounded down to whole points: a picture of 100 by 10 gets 1 and 90. The two
    // sides given as 0 have no protected edge.
    titleBand->setOriginImage(bandImage->resizableImageWithCapInsets(
        ui::EdgeInsets{std::floor(0.1 * s.height), std::floor(0.9 * s.width), 0, 0}));
  }
  titleBand->setRect({0, info->curY(), w, header::kTitleBandHeight});
  info->addItem(titleBand);
  info->advance(header::kTitleBandHeight + header::kAfterBand);

  // The head, the name, the count and the level line are all placed from this one value. The
  // cursor moves once, after the whole block.
  const double top = info->curY();
  const Author writer(tree);
  info->addItem(head({header::kHeadLeft, top, header::kHeadSide, header::kHeadSide}, writer.headKey(), writer.avatar()));
  const QString count = tree.bud_count();
  // Measured before the name, which gets what the count leaves. On a width of 320 a count 20 wide
  // gives the name 320 - 20 - 33 - 2 - 50 = 215, from 50 to 265, and the icon starts at 267.
  const double cw = textSize(count, middle).width;
  nameWithBadge(*info,
                {header::kAuthorLeft, top + header::kAuthorTop,
                 w - cw - header::kCountIconRight - kBadgeGap - header::kAuthorLeft, 0},
                writer, font("kOMTextContentFont"), true);
  (void)textBlock(*info, count, {w - cw - header::kCountRight, top + header::kAuthorTop, cw, 0}, INT_MAX, middle,
                  color("kOMTextSubContentColor"));
  info->addItem(iconItem(picture::kComment,
                         {{w - cw - header::kCountIconRight, top + header::kCountIconTop}, header::kCountIconSize}));
  info->addItem(
      textItem(says::kLevelAndTime.arg(tree.levelStr(), relativeTime(tree.create_timestamp())),
               {header::kAuthorLeft, top + header::kLevelTop, w - header::kLevelRightMargin, header::kLevelHeight},
               font("kOMTextSmallContentFont"), color("kOMTextSubContentColor")));
  info->advance(header::kHeadSide + header::kGap);

  (void)textBlockAdvancing(*info, textOf(tree.content()), {header::kLeft, info->curY(), w - header::kRightMargin, 0},
                           INT_MAX, font("kOMTextContentFont"), color("kOMTextContentColor"), 0);
  // Called after the text has moved the cursor, since the pictures are placed from it.
  layoutPhotos(*info, tree.resource(), tree.resource_type(), header::kLeft, 0, photos::kSmallGridSide,
               photos::kSmallGridPitch);
  info->advance(header::kGap);
  info->setSize({w, info->curY()});
  info->setModel(tree.copy());
  return info;
}

// ---- Buds ----

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithBudModel(const OMRestBud& model, bool withSubBud) const {
  auto info = std::make_shared<KRLayoutInfo>();
  const double w = screenWidth();
  const QString hot = textOf(model.hot_mark());
  // The mark for the top of the hot buds counts on the tree screen alone. Such a card starts with
  // a band of 10 and an icon of 19, so its content begins at 29; the others begin with a thin line
  // and leave the cursor at its start.
  if (withSubBud && hot == kOMRestBudHotMark_Top) {
    info->addItem(band({0, 0, w, bud::kHotBand}, color("kMainBackgroundColor")));
    info->addItem(iconItem(picture::kHot, {{0, bud::kHotBand}, bud::kHotIconSize}));
    info->setCurY(bud::kHotBand + bud::kHotIconSize.height);
  } else {
    info->addItem(separator({0, 0, w, kHairline}));
  }
  // The cursor's place after the optional hot heading. Everything in the bud's header is counted
  // from here, which is what lets one set of constants serve both kinds of card.
  const double top = info->curY();
  const Author writer(model);
  info->addItem(head({bud::kHeadLeft, top + bud::kHeadTop, bud::kHeadSide, bud::kHeadSide}, writer.headKey(),
                     writer.avatar()));
  nameWithBadge(*info, {bud::kTextLeft, top + bud::kHeadTop, w - bud::kNameRightMargin - bud::kTextLeft, 0}, writer,
                font("kOMTextContentFont"),
                byPlanter(model.post_owner_lover_id(), model.owner_lover_id(), model.post_owner_user_id(),
                          model.owner_user_id()));
  info->addItem(textItem(says::kLevelAndTime.arg(model.levelStr(), relativeTime(model.create_timestamp())),
                         {bud::kTextLeft, top + bud::kLevelTop, w - bud::kTextRightMargin, bud::kLevelHeight},
                         font("kOMTextSmallContentFont"), colorOf(model.levelColor())));
  if (withSubBud) {
    auto praise =
        button(picture::kPraise, {w - bud::kPraiseSide, top + bud::kPraiseTop, bud::kPraiseSide, bud::kPraiseSide},
               tag::kPraise);
    // Has to come before innerRect() is read below, as the count is placed beside what the inset
    // leaves of the button.
    praise->setInset({bud::kPraiseInset, bud::kPraiseInset, bud::kPraiseInset, bud::kPraiseInset});
    praise->setSelectedImage(ui::Image::named(picture::kPraised));
    const auto cache = OMCacheManager::shareManager();
    // The local record of praise is asked first. When it has nothing but the bud itself says it
    // was praised, that is written back, so that the next layout of this bud finds it in the
    // cache.
    bool praised = cache->isPraisedWithBudID(model.id());
    if (!praised && model.praised()) {
      praised = true;
      cache->writeToPraiseWithBudID(model.id());
    }
    praise->setIsSelected(praised);
    const ui::Rect inner = praise->innerRect();
    // An empty text of no size at the right end of the button's inner rectangle. It is an item of
    // the card like the others and is also linked to the button, through which setTitle gives the
    // count.
    auto title = textItem(QString(), {inner.origin.x + inner.size.width, inner.origin.y, 0, 0},
                          ui::Font::systemFontOfSize(12), color("kOMTextSubContentColor"));
    info->addItem(title);
    praise->setTextItem(title);
    const qint64 praises = integerOf(model.praise_count());
    // A count below 1 is shown as nothing and not as 0.
    praise->setTitle(praises < 1 ? QString() : QString::number(praises));
    // This index is the bud's id, while the tap areas of the same card carry small line numbers.
    praise->setIndex(int(integerOf(model.id())));
    info->addItem(praise);
  } else {
    const bool mine = isMine(model.owner_user_id());
    info->addItem(button(mine ? picture::kDelete : picture::kReport,
                         {{w - bud::kActionRight, top + bud::kActionTop}, header::kActionSize},
                         mine ? tag::kDelete : tag::kReport));
  }
  // The header has this fixed height, which clears the head: that one ends at 10 + 35 = 45. The
  // items above did not move the cursor.
  info->advance(bud::kHeaderHeight);

  KRLayoutText content({bud::kTextLeft, info->curY(), w - bud::kTextRightMargin, 0});
  content.setString(textOf(model.content()), font("kOMTextContentFont"), color("kOMTextContentColor"));
  content.finish();
  info->addItem(
      tapArea({bud::kTextLeft, info->curY(), w - bud::kTextRightMargin, content.totalHeight() + bud::kTapSlack}, 0,
              ui::Color::clear()));
  info->addItems(content.layoutList());
  info->advance(content.totalHeight());
  // The section is the bud's own, so that its pictures can be told from those of the other buds on
  // the screen; the tree's header passes 0.
  layoutPhotos(*info, model.resource(), model.resource_type(), bud::kTextLeft, model.layoutSection(),
               bud::kSmallGridSide, bud::kSmallGridPitch);

  const auto& subs = model.sub_comments();
  if (!subs.empty() && withSubBud) {
    info->advance(bud::kSubGap);
    info->addItem(separator({bud::kTextLeft, info->curY() - 2, w - bud::kTextLeft, kHairline}));
    SubBudStyle style;
    // Only earlier lines are answered here, so each author is read once, for its own line.
    std::vector<SubBudAuthor> authors;
    // Room for every author the loop can add, so the vector does not move its elements while the
    // card is built.
    authors.reserve(std::min(subs.size(), bud::kSubLines));
    for (std::size_t i = 0; i < subs.size() && i < bud::kSubLines; ++i) {
      const OMRestSubBud& sub = *subs[i];
      info->advance(bud::kSubLineGap);
      // The author goes into the list before the line is made, because the line refers to the
      // element in the list. Later lines look here for the author they answer, at the same index
      // as in `subs`.
      authors.push_back({Author(sub), byPlanter(model.post_owner_lover_id(), sub.owner_lover_id(),
                                                model.post_owner_user_id(), sub.owner_user_id())});
      SubBudLine line{sub, authors.back(), nullptr, false, trimmedLineFeeds(textOf(sub.content())), int(i) + 1};
      const qint64 answeredId = integerOf(sub.to_sub_comment_id());
      if (answeredId > 0) {
        // Looks back from the line just above to the first. For i = 2 it tries 1 and then 0, and
        // for i = 0 it does not run. An answer to a sub-bud that is not among the lines above
        // keeps hasAnswer false and is written as a plain line.
        for (std::size_t j = i; j-- > 0;) {
          if (integerOf(subs[j]->id()) == answeredId) {
            line.hasAnswer = true;
            line.answered = &authors[j];
            break;
          }
        }
      }
      const KRLayoutText layouter = subBudLine(*info, line, style);
      // subBudLine left the cursor at the line's top, so the height is added here. With 7 above
      // and 7 below each line, two neighbours stand 14 apart.
      info->advance(layouter.totalHeight() + bud::kSubLineGap);
    }
    // The bud's own count, not the size of the list, which may hold fewer than there are.
    const qint64 total = integerOf(model.sub_comment_count());
    if (total >= bud::kRemainderFrom) {
      info->advance(bud::kSubLineGap);
      KRLayoutText more({bud::kTextLeft, info->curY(), w - bud::kTextRightMargin, 0});
      more.setString(says::kRemainder.arg(total - qint64(bud::kSubLines)), style.middle, style.time);
      more.finish();
      // Read before the text is moved, as both the shift and the area's width come from it. On a
      // width of 320 text from 50 to 150 moves by 300 - 150 = 150, and the tap area runs from 200
      // to 300 with the text.
      const double end = more.layoutEndX();
      const double f = (w - bud::kLineEnd) - end;
      more.transform(f, 0);
      info->addItem(
          tapArea({bud::kTextLeft + f, info->curY(), end - bud::kTextLeft, more.totalHeight() + bud::kRemainderSlack},
                  4, style.highlight));
      info->addItems(more.layoutList());
      info->advance(more.totalHeight() + bud::kSubLineGap);
    }
  }
  info->advance(bud::kBottomGap);
  if (withSubBud) {
    // Closes the group of hot buds with the same band that opens it. A bud with this mark gets no
    // extra heading at its top.
    if (hot == kOMRestBudHotMark_Bottom) {
      info->addItem(band({0, info->curY(), w, bud::kHotBand}, color("kMainBackgroundColor")));
      info->advance(bud::kHotBand);
    }
  } else {
    info->addItem(separator({bud::kTextLeft, info->curY() - kHairline, w - bud::kTextLeft, kHairline}));
  }
  info->setSize({w, info->curY()});
  info->setModel(model.copy());
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithSubBudModel(const OMRestSubBud& sub) const {
  auto info = std::make_shared<KRLayoutInfo>();
  const double w = screenWidth();
  info->setCurY(bud::kSubLineGap);
  // A sub-bud on its own has no bud beside it, so the planter's ids are read from its own record.
  const SubBudAuthor who{Author(sub), byPlanter(sub.post_owner_lover_id(), sub.owner_lover_id(),
                                                sub.post_owner_user_id(), sub.owner_user_id())};
  // Here the id alone says that it is an answer, whether or not the answered sub-bud is at hand.
  // The card's loop is stricter and wants it among the lines above.
  SubBudLine line{sub, who, nullptr, integerOf(sub.to_sub_comment_id()) > 0, textOf(sub.content()), 0};
  const auto answered = sub.to_sub_comment();
  // Declared outside the block because the line keeps a pointer into it until subBudLine has run.
  // `answered` has to last as long, since the author inside refers to it.
  std::optional<SubBudAuthor> answeredWho;
  if (line.hasAnswer && answered) {
    answeredWho.emplace(
        SubBudAuthor{Author(*answered), byPlanter(sub.post_owner_lover_id(), answered->owner_lover_id(),
                                                  sub.post_owner_user_id(), answered->owner_user_id())});
    line.answered = &*answeredWho;
  }
  SubBudStyle style;
  const KRLayoutText layouter = subBudLine(*info, line, style);
  info->advance(layouter.totalHeight() + bud::kSubRowBottom);
  info->setSize({w, info->curY()});
  info->setModel(sub.copy());
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithMyBudModel(const OMRestGeneralBud& model) const {
  auto info = std::make_shared<KRLayoutInfo>();
  const double w = screenWidth();
  info->addItem(separator({0, 0, w, kHairline}));
  info->setCurY(mybud::kTop);
  const ui::Font& contentFont = font("kOMTextContentFont");
  // At most two lines, badges included; they come first and take their width from the first line.
  KRLayoutText content({mybud::kLeft, mybud::kTop, w - 2 * mybud::kLeft, 0}, 2);
  // The mark depends on the time of layout. A card built within the hour keeps it until the card
  // is built again.
  if (Tools::createTimeInOneHour(integerOf(model.create_timestamp()))) badge(content, picture::kNew, false);
  if (model.hasImage()) badge(content, picture::kPhoto, false);
  content.setString(textOf(model.content()), contentFont, color("kOMTextContentColor"));
  content.finish();
  info->addItems(content.layoutList());
  info->advance(content.totalHeight() + mybud::kGap);
  info->addItem(separator({mybud::kLeft, info->curY(), w - mybud::kLeft, kHairline}));
  info->advance(mybud::kTargetGap);
  (void)textBlockAdvancing(*info, textOf(model.target()),
                           {mybud::kLeft, info->curY() - mybud::kTargetRaise, w - 2 * mybud::kLeft, 0}, 1, contentFont,
                           color("kOMTextSubContentColor"), mybud::kTargetGap);
  const ui::Font& small = font("kOMTextSmallContentFont");
  const ui::Color sub = color("kOMTextSubContentColor");
  const QString time = explicitTime(model.create_timestamp());
  const double tw = textSize(time, small).width;
  // The footer is built from the right: the time's width gives its left edge, and the grove's name
  // ends 15 before that. A time 60.4 wide on 320 starts at 244.6; rounded down to 244, a name 40
  // wide starts at 189.
  const double timeX = w - tw - mybud::kLeft;
  (void)textBlock(*info, time, {timeX, info->curY() - mybud::kFooterRaise, w, 0}, 1, small, sub);
  // The time was added without moving the cursor and this name moves it, so the line they share is
  // counted once.
  const QString grove = textOf(model.block_name());
  const double bw = textSize(grove, small).width;
  (void)textBlockAdvancing(*info, grove,
                           {std::floor(timeX) - mybud::kGroveGap - bw, info->curY() - mybud::kFooterRaise, w, 0}, 1,
                           small, sub, mybud::kGap);
  // The bar runs the whole height of the card, so it can be made no earlier than here, when the
  // cursor has reached the end.
  info->addItem(band({0, 0, mybud::kBarWidth, info->curY()}, color("kSkinOmelaMainColor")));
  info->addItem(separator({0, info->curY() - kHairline, w, kHairline}));
  info->setSize({w, info->curY()});
  info->setModel(model.copy());
  return info;
}

// ---- Ranks and messages ----

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithRankModel(const OMRestRankModel& model, bool isMe) const {
  auto info = std::make_shared<KRLayoutInfo>();
  const double w = screenWidth();
  // The user's own card is a white band of 60 with a strip of 15 below it to set it off from the
  // list, 75 in all. The other rows are 58 high. Both heights are fixed.
  if (isMe) {
    info->addItem(band({0, 0, w, rank::kBandHeight}, ui::Color::white()));
    info->setCurY(rank::kBandHeight);
    info->addItem(separator({0, rank::kBandHeight - kHairline, w, kHairline}));
    info->advance(rank::kStrip);
    // The cursor is at 75 here, so the line lies at 74.5, along the strip's lower edge.
    info->addItem(separator({0, info->curY() - kHairline, w, kHairline}));
    info->addItem(head({rank::kHeadLeft, rank::kMyHeadTop, rank::kHeadSide, rank::kHeadSide}, model.defaultHeadImage(),
                       model.getURL()));
    rankName(*info, model);
    rightAligned(*info, says::kMonthRank.arg(textOf(model.order_str())),
                 {w - rank::kMyRankLeft, rank::kMyRankTop, rank::kCreditWidth, 0}, w - rank::kMyRankEnd,
                 ui::Font::systemFontOfSize(rank::kMyRankFontSize), colorOf(model.userTextColor()));
    info->setSize({w, rank::kBandHeight + rank::kStrip});
  } else {
    info->setCurY(rank::kHeadTop);
    info->addItem(head({rank::kHeadLeft, rank::kHeadTop, rank::kHeadSide, rank::kHeadSide}, model.defaultHeadImage(),
                       model.getURL()));
    rankName(*info, model);
    const qint64 order = integerOf(model.order());
    // The first three get a medal in place of a number. Any other order, 0 included, is written as
    // it is.
    if (order >= 1 && order <= 3) {
      info->addItem(iconItem(picture::kMedal.arg(order), {{w - rank::kMedalRight, rank::kNameTop}, rank::kMedalSize}));
    } else {
      rightAligned(*info, QString::number(order), {w - rank::kOrderLeft, rank::kOrderTop, rank::kOrderWidth, 0},
                   w - rank::kOrderEnd, ui::Font::systemFontOfSize(rank::kOrderFontSize),
                   colorOf(model.userTextColor()));
    }
    // From 10 this brings the cursor to 10 + 38 + 10 = 58, the row's fixed height.
    info->advance(rank::kHeadSide + rank::kHeadTop);
    info->addItem(separator({rank::kSeparatorLeft, rank::kRowHeight - kHairline, w - rank::kSeparatorLeft, kHairline}));
    info->setSize({w, rank::kRowHeight});
  }
  info->setModel(model.copy());
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithMessageModel(const OMRestMessage& model) const {
  auto info = std::make_shared<KRLayoutInfo>();
  const double w = screenWidth();
  const ui::Font& contentFont = font("kOMTextContentFont");
  const ui::Color subColour = color("kOMTextSubContentColor");
  // The message's real class chooses the form, not a field of it. A class that is neither of the
  // two gets no items and no size here, but its model is still set at the end.
  if (const auto* reply = dynamic_cast<const OMRestUserMessage*>(&model)) {
    info->addItem(head({message::kHeadLeft, message::kTop, message::kHeadSide, message::kHeadSide},
                       reply->defaultHeadImage(), reply->avatarURL()));
    info->addItem(textItem(reply->fullUsername(),
                           {message::kTextLeft, message::kTop, w - message::kTextRightMargin, message::kLineHeight},
                           contentFont, colorOf(reply->userTextColor())));
    info->addItem(textItem(relativeTime(reply->create_timestamp()),
                           {message::kTextLeft, message::kTimeTop, w - message::kTextRightMargin, message::kLineHeight},
                           font("kOMTextSmallContentFont"), subColour));
    // The head, the name and the time have fixed places and did not move the cursor. It is set to
    // the top that the next call passes in its rectangle.
    info->setCurY(message::kReplyTop);
    messageText(*info, reply->msg_summary(), {message::kTextLeft, message::kReplyTop, w - message::kTextRightMargin, 0},
                message::kReplyLines, contentFont, colorOf(reply->contentColor()), message::kGap);
    // Stands at the end of the gap below the reply and parts it from the text it answers, which
    // follows in a smaller font and a paler role colour.
    info->addItem(separator({message::kTextLeft, info->curY(), w - message::kTextLeft, kHairline}));
    info->advance(message::kSmallGap);
    (void)textBlockAdvancing(*info, reply->msg_to_summary(),
                             {message::kTextLeft, info->curY(), w - message::kTextRightMargin, 0}, message::kReplyLines,
                             font("kOMTextMiddleContentFont"), subColour, message::kSmallGap);
    info->addItem(separator({0, info->curY() - kHairline, w, kHairline}));
    info->setSize({w, info->curY()});
  } else if (const auto* notice = dynamic_cast<const OMRestSystemMessage*>(&model)) {
    // Folded, a notice shows one line of title and two of content; unfolded, it shows all of both.
    // Its height differs between the two, so a change of the flag needs a new layout.
    const bool folded = notice->isFold();
    info->setCurY(message::kTop);
    const double width = w - message::kNoticeRightMargin;
    messageText(*info, textOf(notice->title()), {message::kNoticeLeft, message::kTop, width, 0}, folded ? 1 : INT_MAX,
                contentFont, folded ? colorOf(notice->contentColor()) : color("kOMTextContentColor"),
                folded ? message::kGap : message::kUnfoldedTitleGap);
    messageText(*info, textOf(notice->content()), {message::kNoticeLeft, info->curY(), width, 0},
                folded ? message::kFoldedContentLines : INT_MAX, contentFont, subColour, message::kGap);
    // Drawn in the folded form alone, half a point above the end so that it stays inside the row.
    if (folded) info->addItem(separator({0, info->curY() - kHairline, w, kHairline}));
    info->setSize({w, info->curY()});
  }
  // Set for each kind of message. The cast is not checked at run time, so what copyWithZone
  // returns has to be a KRModel.
  info->setModel(std::static_pointer_cast<KRModel>(model.copyWithZone()));
  return info;
}
