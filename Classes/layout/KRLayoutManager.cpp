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
#include "Classes/chat/KRChatViewCell.h"
#include "Classes/chat/MessageModelManager.h"
#include "Classes/layout/KRDrawItemButton.h"
#include "Classes/layout/KRDrawItemHead.h"
#include "Classes/layout/KRDrawItemIcon.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemInteractionRect.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/layout/KRLayoutText.h"
#include "Classes/shell/KRSkinManager.h"
#include "Classes/shell/NSDate+Extension.h"
#include "Classes/shell/Tools.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Views/Screen.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

const QString kUpgradeText = QString::fromUtf8("您使用的版本过低，请升级新版本后查看~");

double screenWidth() { return ui::Screen::mainScreen().bounds().size.width; }

// Skin fonts do not change while the program runs, and making one resolves its family: keep each once.
ui::Font font(const char* key) {
  static QMutex mutex;
  static QHash<const char*, ui::Font> cache;
  QMutexLocker lock(&mutex);
  if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  const ui::Font f =
      KRSkinManager::shareInstance()->fontWithKey(QLatin1String(key)).value_or(ui::Font::systemFontOfSize(15));
  cache.insert(key, f);
  return f;
}

ui::Color color(const char* key) {
  return KRSkinManager::shareInstance()->colorWithKey(QLatin1String(key)).value_or(ui::Color::black());
}

double fontHeight(const ui::Font& f) { return KRLayoutText::fontHeight(f); }

qint64 integerOf(const QJsonValue& value) {
  if (value.isString()) return value.toString().trimmed().toLongLong();
  if (value.isDouble()) return value.toInteger(qint64(value.toDouble()));
  return 0;
}

QString textOf(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isDouble()) return QString::number(value.toInteger(qint64(value.toDouble())));
  return {};
}

QString explicitTime(const QJsonValue& timestamp) {
  return Tools::translateTimestampToExplicitTime(integerOf(timestamp)).value_or(QString());
}

std::shared_ptr<KRDrawItemText> textItem(const QString& text, const ui::Rect& rect, const ui::Font& f,
                                         const ui::Color& c) {
  return std::make_shared<KRDrawItemText>(text, rect, f, c);
}

std::shared_ptr<KRDrawItemIcon> iconItem(const QString& imageName, const ui::Rect& rect) {
  auto icon = std::make_shared<KRDrawItemIcon>();
  icon->setOriginImage(ui::Image::named(imageName));
  icon->setRect(rect);
  return icon;
}

ui::Size textSize(const QString& text, const ui::Font& f) {
  return KRDrawItemText(text, {}, f, ui::Color::black()).textSize();
}

QUrl urlOr(const std::optional<QUrl>& url) { return url.value_or(QUrl()); }

QUrl localFile(const KRRestResource& resource) { return QUrl::fromLocalFile(textOf(resource.localPath())); }

// Cuts at most `count` units without splitting a character.
qsizetype wholeCharacterCut(const QString& text, qsizetype count) {
  qsizetype cut = 0;
  for (const int b : ui::GraphemeClusters::boundaries(text)) {
    if (b > count) break;
    cut = b;
  }
  return cut;
}

// Lays a block of text out at (x, y) in a width and adds its items; answers the layouter for its results.
KRLayoutText textBlock(KRLayoutInfo& info, const QString& text, const ui::Rect& rect, int maxLine, const ui::Font& f,
                       const ui::Color& c) {
  KRLayoutText layouter(rect, maxLine);
  layouter.setString(text, f, c);
  layouter.finish();
  info.addItems(layouter.layoutList());
  return layouter;
}

// An empty record stands in for a partner the account state does not hold.
std::shared_ptr<KRRestUser> userOf(const std::shared_ptr<KRRestUser>& user) {
  return user ? user : std::make_shared<KRRestUser>(QJsonValue());
}

std::shared_ptr<KRDrawItemIcon> bullet(double x, double rowTop, double labelHeight) {
  auto item = std::make_shared<KRDrawItemIcon>();
  item->setOriginImage(ui::Image::imageWithColor(color("kFeedTextFlagColor")));
  item->setCornerRadius(2);
  item->setRect({x, rowTop + labelHeight / 2 - 2, 4, 4});
  return item;
}

QString datingTimeText(const KRRestDating& dating) {
  const double value = double(integerOf(dating.dating_time()));
  fnd::DateFormatter formatter(fnd::Localization::localizedString(QStringLiteral("yyyy.MM.dd HH:mm")));
  return formatter.stringFromDate(NSDate_Extension::dateWithTimeIntervalInMilliSecondSince1970(value));
}

}  // namespace

std::shared_ptr<KRLayoutManager> KRLayoutManager::shareManager() {
  static const auto instance = std::make_shared<KRLayoutManager>();
  return instance;
}

// ---- Feed rows and note cards ----

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithNewFeedModel(const std::shared_ptr<KRRestFeed>& feed) const {
  auto info = std::make_shared<KRLayoutInfo>();
  if (!feed) return info;
  const auto& content = feed->content();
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
  info->setModel(feed);
  return info;
}

void KRLayoutManager::noteHeader(const KRRestNote& note, KRLayoutInfo& info, const QString& time,
                                 bool showComments) const {
  const double w = screenWidth();
  const ui::Font f = font("kFeedTextTimeFont");
  const ui::Color c = color("kFeedTextTimeColor");
  const double fh = fontHeight(f);
  const double top = info.curY();
  auto timeItem = textItem(time, {48, top + (47 - fh) / 2, w - 79, 12}, f, c);
  info.addItem(timeItem);
  const QString place = textOf(note.location_name());
  if (!place.isEmpty()) {
    timeItem->setRect({48, top + 9, w - 79, 12});
    info.addItem(textItem(place, {48, top + 47 - 9 - fh, w, 12}, f, c));
  }
  const qint64 comments = integerOf(note.comments_count());
  if (showComments && comments >= 1) {
    const QString count = QString::number(comments);
    const double x = w - 30 - textSize(count, f).width;
    info.addItem(textItem(count, {x, top + (47 - fh) / 2 - 1, 100, fh}, f, c));
    info.addItem(iconItem(QStringLiteral("feed_icon_comments"), {x - 17, top + 18, 13, 11}));
  }
  info.advance(47);
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithFeedNoteModel(const KRRestNote& note, InfoPtr info) const {
  const double w = screenWidth();
  noteHeader(note, *info, explicitTime(note.last_update_timestamp()), true);
  layoutWithNoteModel(note, info, true);
  const qint64 resourceType = integerOf(note.resource_type());
  if (resourceType == KRNoteResourceTypeText) info->advance(-10);
  const ui::Font f = font("kFeedTextFlagFont");
  const ui::Color c = color("kFeedTextFlagColor");
  if (integerOf(note.type()) == KRNoteTypeUserPicked) {
    const QString when =
        NSDate_Extension::getDateTimeString(fnd::Date(double(integerOf(note.event_happen_datetime()))));
    info->addItem(textItem(QString::fromUtf8("补充点滴至%1").arg(when), {10, info->curY() + 10, w - 50, 12}, f, c));
    info->advance(20);
  }
  if (resourceType == KRNoteResourceTypeChatRecord) {
    info->addItem(textItem(QString::fromUtf8("记录了%1条聊天对话").arg(note.resource().size()),
                           {10, info->curY() + 10, w - 50, 12}, f, c));
    info->advance(20);
  }
  info->advance(10);
  info->setSize({w - 20, info->curY()});
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithNoteModel(const KRRestNote& note) const {
  auto info = std::make_shared<KRLayoutInfo>();
  noteHeader(note, *info, note.happened_time().value_or(QString()), true);
  layoutWithNoteModel(note, info, true);
  if (integerOf(note.resource_type()) != KRNoteResourceTypeText) info->advance(10);
  info->setSize({screenWidth() - 20, info->curY()});
  info->setModel(note.copy());
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithDetailNoteModel(const KRRestNote& note) const {
  auto info = std::make_shared<KRLayoutInfo>();
  noteHeader(note, *info, explicitTime(note.event_happen_datetime()), false);
  layoutWithNoteModel(note, info, false);
  if (integerOf(note.resource_type()) != KRNoteResourceTypeText) info->advance(10);
  info->setSize({screenWidth() - 20, info->curY()});
  info->setModel(note.copy());
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithNoteModel(const KRRestNote& note, InfoPtr info,
                                                              bool needFold) const {
  const double w = screenWidth();
  const ui::Font f = font("kFeedTextContentFont");
  const ui::Color c = color("kFeedTextContentColor");
  const auto& resources = note.resource();
  const auto first = resources.empty() ? nullptr : resources.front();
  const auto text = [&](const QString& s, int foldedLines, const ui::Color& textColor) {
    const KRLayoutText layouter =
        textBlock(*info, s, {10, info->curY(), w - 38, 0}, needFold ? foldedLines : INT_MAX, f, textColor);
    info->advance(layouter.totalHeight() + 10);
  };

  if (first && first->desc().isString() && !first->desc().toString().isEmpty()) {
    text(first->desc().toString(), 2, c);
  }
  const bool local = note.isLocal();
  switch (integerOf(note.resource_type())) {
    case KRNoteResourceTypeText: {
      const auto textResource = std::dynamic_pointer_cast<KRRestText>(first);
      text(textResource ? textOf(textResource->content()) : QString(), 5, c);
      break;
    }
    case KRNoteResourceTypeImage: {
      const auto image = std::dynamic_pointer_cast<KRRestImage>(first);
      double pw = image ? image->width().toDouble() : 0;
      double ph = image ? image->height().toDouble() : 0;
      if (pw > 0.6 * w) {
        ph = ph / pw * 0.6 * w;
        pw = 0.6 * w;
      }
      auto slot = std::make_shared<KRDrawItemImage>();
      slot->setType(KRDrawItemImageTypePhoto);
      slot->setIndex(0);
      slot->setRect({10, info->curY(), pw, ph});
      slot->setHoldPlaceImage(ui::Image::named(QStringLiteral("common_pic_loading_image_1")));
      if (first && local) {
        slot->setOriginURL(localFile(*first));
        slot->setBigURL(localFile(*first));
      } else if (first) {
        slot->setOriginURL(urlOr(KRCloudStoreUtils::imageURLWithPath(first->path(), first->host(), 6)));
        slot->setBigURL(urlOr(KRCloudStoreUtils::imageURLWithPath(first->path(), first->host(), 3)));
      }
      info->addItem(slot);
      info->advance(ph);
      break;
    }
    case KRNoteResourceTypeAudio: {
      auto slot = std::make_shared<KRDrawItemImage>();
      slot->setType(KRDrawItemImageTypeAudio);
      slot->setRect({10, info->curY(), w - 40, 100});
      if (first) {
        slot->setOriginURL(local ? localFile(*first)
                                 : urlOr(KRCloudStoreUtils::audioURLWithPath(first->path(), first->host())));
      }
      info->addItem(slot);
      info->advance(100);
      break;
    }
    case KRNoteResourceTypeVideo: {
      auto slot = std::make_shared<KRDrawItemImage>();
      slot->setType(KRDrawItemImageTypeVideo);
      slot->setRect({10, info->curY(), w - 40, (w - 40) / 2});
      if (first) slot->setOriginURL(local ? localFile(*first) : urlOr(first->getURL()));
      info->addItem(slot);
      info->advance((w - 40) / 2);
      break;
    }
    case KRNoteResourceTypeMultiImage: {
      const int n = int(std::min<std::size_t>(resources.size(), 9));
      if (n == 0) break;
      const double cell = (w - 40) / 3;
      const auto placeholder = ui::Image::named(QStringLiteral("common_pic_loading_image_2"));
      for (int i = 0; i < n; ++i) {
        const auto& resource = resources[std::size_t(i)];
        auto slot = std::make_shared<KRDrawItemImage>();
        slot->setType(KRDrawItemImageTypePhoto);
        slot->setIndex(i);
        const double sw = cell - ((i + 1) % 3 == 0 ? 0 : 1);
        const double sh = cell - (i / 3 == n / 3 ? 0 : 1);
        slot->setRect({10 + (i % 3) * cell, info->curY() + (i / 3) * cell, sw, sh});
        if (resource) {
          slot->setSmallURL(local ? localFile(*resource)
                                  : urlOr(KRCloudStoreUtils::imageURLWithPath(resource->path(), resource->host(), 1)));
        }
        slot->setHoldPlaceImage(placeholder);
        info->addItem(slot);
      }
      info->advance(((n + 2) / 3) * cell);
      break;
    }
    case KRNoteResourceTypeChatRecord: {
      double h = 0;
      const std::size_t count = std::min<std::size_t>(resources.size(), 5);
      for (std::size_t i = 0; i < count; ++i) {
        const auto saved = std::dynamic_pointer_cast<KRRestChatMessage>(resources[i]);
        if (!saved) continue;
        const auto message = saved->toIMMessage();
        if (!message) continue;
        h += KRChatViewCell::heightForRowAtIndexPath(*MessageModelManager::modelWithMessage(*message));
      }
      auto slot = std::make_shared<KRDrawItemImage>();
      slot->setType(KRDrawItemImageTypeChatRecord);
      slot->setRect({10, info->curY(), w - 40, h});
      info->addItem(slot);
      info->advance(h);
      break;
    }
    default:
      text(kUpgradeText, 2, color("kFeedTextFlagColor"));
      break;
  }
  info->setSize({w - 20, info->curY()});
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithVisibleMediaResourceModel(const KRRestResource& resource) const {
  auto info = std::make_shared<KRLayoutInfo>();
  const double half = (screenWidth() - 20) / 2;
  const auto* media = dynamic_cast<const KRRestVisibleMedia*>(&resource);
  const double rw = media ? media->width().toDouble() : 0;
  const double rh = media ? media->height().toDouble() : 0;
  // A picture without both sides has no aspect: it keeps the square slot.
  const bool square = rw <= 0 || rh <= 0 || rh / rw > 2;
  const double hh = square ? half : half * rh / rw;
  auto slot = std::make_shared<KRDrawItemImage>();
  slot->setType(dynamic_cast<const KRRestVideo*>(&resource) != nullptr ? KRDrawItemImageTypeVideo
                                                                       : KRDrawItemImageTypePhoto);
  slot->setBgColor(ui::Color::gray());
  slot->setRect({0, 0, half, hh});
  slot->setMiddleURL(urlOr(KRCloudStoreUtils::mediaThumbnailsURLWithObj(resource, square ? 1 : 3)));
  info->addItem(slot);
  info->setCurY(hh);

  const QString desc = textOf(resource.desc());
  if (!desc.isEmpty()) {
    const KRLayoutText layouter =
        textBlock(*info, desc.left(wholeCharacterCut(desc, 60)), {7.5, info->curY() + 5, 140, 0}, 3,
                  ui::Font::systemFontOfSize(12), color("kFeedTextContentColor"));
    info->advance(layouter.totalHeight() + 10);
  }

  const double y = info->curY();
  auto band = std::make_shared<KRDrawItem>();
  band->setRect({0, y, half, 40});
  band->setBgColor(color("kSkinMainTextColor").withAlphaComponent(0.7));
  info->addItem(band);
  const fnd::Date when(double(integerOf(resource.event_happen_datetime())));
  const ui::Color white = ui::Color::white();
  info->addItem(textItem(QStringLiteral("%1/").arg(NSDate_Extension::getDay(when), 2, 10, QLatin1Char('0')),
                         {7.5, y + 5, 30, 20}, ui::Font::fontWithName(QStringLiteral("HelveticaNeue-Thin"), 20),
                         white));
  info->addItem(textItem(QStringLiteral("%1").arg(NSDate_Extension::getMonth(when), 2, 10, QLatin1Char('0')),
                         {38, y + 12, 20, 20}, ui::Font::fontWithName(QStringLiteral("HelveticaNeue-Thin"), 12),
                         white));
  info->addItem(textItem(NSDate_Extension::getDayOfWeekString(when), {half - 44, y + 7, 50, 12},
                         ui::Font::boldSystemFontOfSize(12), white));
  info->addItem(iconItem(QStringLiteral("album_icon_comment"), {half - 20, y + 25, 11, 11}));
  info->advance(40);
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
  info->setCurY(10);
  const auto account = KRUserInfo::shareInfo();
  const int myGender = account->gender();
  const auto me = userOf(account->me());
  const bool mine = !comment.owner_user_id().isUndefined() && textOf(comment.owner_user_id()) == textOf(me->id());
  const auto user = mine ? me : userOf(account->other());
  const bool boyPlaceholder = mine ? myGender == 1 : myGender != 1;
  auto head = std::make_shared<KRDrawItemHead>();
  head->setRect({19, 9, 30, 30});
  head->setCornerRadius(15);
  if (user->avatar()) head->setSmallURL(urlOr(user->avatar()->getURL()));
  head->setHoldPlaceImage(KRSkinManager::shareInstance()->imageWithKey(
      boyPlaceholder ? QStringLiteral("kCommonBoyDefaultHeadImage") : QStringLiteral("kCommonGirlDefaultHeadImage")));
  info->addItem(head);

  const QString text =
      integerOf(comment.type()) == 2 ? QString::fromUtf8("此版本不支持语音对话,请升级") : textOf(comment.content());
  const KRLayoutText layouter = textBlock(*info, text, {58, 10, w - 78, 0}, INT_MAX,
                                          font("kFeedCommentTextContentFont"), color("kFeedTextContentColor"));
  info->advance(layouter.totalHeight() + 10);
  info->addItem(textItem(explicitTime(comment.create_timestamp()), {58, info->curY(), 150, 12},
                         font("kFeedTextTimeFont"), color("kFeedTextTimeColor")));
  info->advance(22);
  auto upper = std::make_shared<KRDrawItem>();
  upper->setRect({10, info->curY() + 2.5, w - 20, 0.5});
  upper->setBgColor(ui::Color::fromHex(0xDDDDDD));
  auto lower = std::make_shared<KRDrawItem>();
  lower->setRect({10, info->curY() + 4, w - 20, 0.5});
  lower->setBgColor(ui::Color::fromHex(0xEEEEEE));
  info->addItem(upper);
  info->addItem(lower);
  info->advance(3.5);
  if (info->curY() < 48) info->setCurY(48);
  info->setSize({w, info->curY()});
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithFeedFavoriteModel(const KRRestFavorite& favorite,
                                                                      InfoPtr info) const {
  const double w = screenWidth();
  const ui::Font timeFont = font("kFeedTextTimeFont");
  info->addItem(textItem(explicitTime(favorite.last_update_timestamp()),
                         {48, (47 - fontHeight(timeFont)) / 2, w - 79, 12}, timeFont, color("kFeedTextTimeColor")));
  info->advance(47);
  const KRLayoutText layouter = textBlock(*info, textOf(favorite.desc()), {10, info->curY(), w - 30, 0}, INT_MAX,
                                          font("kFeedTextContentFont"), color("kFeedTextContentColor"));
  info->advance(layouter.totalHeight() + 10);
  info->addItem(iconItem(QStringLiteral("feed_icon_memorial"), {11, info->curY(), 9, 9}));
  const qint64 status = integerOf(favorite.status());
  fnd::DateFormatter formatter(QString::fromUtf8("yyyy年MM月dd日"));
  const QString day = formatter.stringFromDate(NSDate_Extension::dateFromNumber(int(integerOf(favorite.date()))));
  const QString flag = (status == 31 || status == 32) ? QString::fromUtf8("修改了%1的描述").arg(day)
                                                      : QString::fromUtf8("添加了%1为纪念日").arg(day);
  info->addItem(
      textItem(flag, {22, info->curY() - 2, w - 50, 12}, font("kFeedTextFlagFont"), color("kFeedTextFlagColor")));
  info->advance(12 + 10);
  info->setSize({w - 20, info->curY()});
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithQuoteModel(const KRRestQuote& quote, InfoPtr info) const {
  const double w = screenWidth();
  const ui::Color gender = color("kGenderColor");
  auto badge = std::make_shared<KRDrawItemIcon>();
  badge->setRect({10, 10, 65, 65});
  badge->setOriginImage(ui::Image::imageWithColor(gender));
  badge->setCornerRadius(37.5);

  const fnd::Date day = NSDate_Extension::dateFromNumber(int(integerOf(quote.date())));
  fnd::DateFormatter formatter(QStringLiteral("dd"));
  formatter.setLocale(fnd::Locale(QStringLiteral("en_US")));
  const ui::Font dayFont = font("kFeedQuoteDayFont");
  const ui::Font titleFont = font("kFeedQuoteTitleFont");
  auto dayLabel =
      textItem(formatter.stringFromDate(day), {26, 15, w, fontHeight(dayFont)}, dayFont, ui::Color::white());
  dayLabel->setTag(21001);
  formatter.setDateFormat(QStringLiteral("MMM.yyyy"));
  auto monthLabel =
      textItem(formatter.stringFromDate(day), {19, 15 + fontHeight(dayFont), w, fontHeight(titleFont) + 5}, titleFont,
               ui::Color::white());
  auto title = textItem(QString::fromUtf8("每日一句"), {20, 80, w, fontHeight(titleFont) + 5}, titleFont, gender);
  info->addItem(badge);
  info->addItem(dayLabel);
  info->addItem(monthLabel);
  info->addItem(title);

  const ui::Font contentFont = font("kFeedTextContentFont");
  KRLayoutText layouter({85, info->curY(), w - 115, 0});
  layouter.setString(textOf(quote.content()), contentFont, color("kFeedTextContentColor"));
  layouter.finish();
  info->addItems(layouter.layoutList());
  info->advance(layouter.totalHeight());
  info->setTextLines(unsigned(std::max(0, layouter.lineNumber())));
  const int lines = layouter.lineNumber();
  const double shift = lines > 3 ? 10 : (5 - lines) * 0.5 * fontHeight(contentFont);
  layouter.transform(0, shift);
  info->advance(lines > 3 ? 20 : shift);
  const ui::Rect& t = title->rect();
  info->setSize({w, std::max(info->curY(), t.origin.y + t.size.height + 10)});
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithFeedUndefineModel(InfoPtr info) const {
  const double w = screenWidth();
  const KRLayoutText layouter = textBlock(*info, kUpgradeText, {10, info->curY() + 13, w - 38, 0}, INT_MAX,
                                          font("kFeedTextContentFont"), color("kFeedTextFlagColor"));
  info->advance(layouter.totalHeight() + 10);
  info->setSize({w - 20, info->curY() + 20});
  return info;
}

// ---- Date cards ----

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithDatingModel(const KRRestDating& dating) const {
  return datingCard(dating, false);
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithDetailDatingModel(const KRRestDating& dating) const {
  return datingCard(dating, true);
}

KRLayoutManager::InfoPtr KRLayoutManager::datingCard(const KRRestDating& dating, bool detail) const {
  const double s = screenWidth();
  auto info = std::make_shared<KRLayoutInfo>();
  info->setCurY(40);
  const ui::Font f = font("kFeedTextContentFont");
  const ui::Color c = color("kFeedTextContentColor");
  const double fh = fontHeight(f);
  const auto skin = KRSkinManager::shareInstance();

  // Pictures that failed to load have no aspect: their slots keep no derived height.
  const auto waves = skin->loadGenderImageWithName(QStringLiteral("date_bg_waves"));
  auto background = std::make_shared<KRDrawItemIcon>();
  background->setOriginImage(waves);
  const ui::Size wavesSize = waves ? waves->size() : ui::Size{};
  background->setRect({0, 0, s - 20, wavesSize.width > 0 ? (s - 20) * wavesSize.height / wavesSize.width : 0});
  info->addItem(background);

  const auto deleteImage = ui::Image::named(QStringLiteral("date_btn_delete_normal"));
  const ui::Size deleteSize = deleteImage ? deleteImage->size() : ui::Size{};
  auto deleteButton = std::make_shared<KRDrawItemButton>();
  deleteButton->setRect(
      {s - 40, 5, 15, deleteSize.width > 0 && deleteSize.height > 0 ? 15 * deleteSize.height / deleteSize.width : 15});
  info->addItem(deleteButton);

  KRLayoutText remark({58, 40, s - 89, 0});
  remark.setString(textOf(dating.remark()), f, c);
  remark.finish();
  remark.transform(0, (60 - remark.totalHeight()) / 2);
  info->addItems(remark.layoutList());
  info->setCurY(100);
  const double top = info->curY();

  // Theme.
  const QString themeLabel = QString::fromUtf8("主题");
  const double themeWidth = textSize(themeLabel, f).width;
  info->addItem(textItem(themeLabel, {39, info->curY(), themeWidth, fh}, f, c));
  const QString theme = dating.translateTheme();
  const ui::Size themeSize = textSize(theme, f);
  info->addItem(textItem(theme, {s - 59 - themeSize.width, info->curY(), themeSize.width, fh}, f, c));
  info->addItem(bullet(27, info->curY(), fh));
  info->advance(fh + 10);

  // Time.
  info->addItem(textItem(QString::fromUtf8("时间"), {39, info->curY(), s - 46, fh}, f, c));
  info->addItem(bullet(27, info->curY(), fh));
  const QString time = datingTimeText(dating);
  const ui::Size timeSize = textSize(time, f);
  info->addItem(textItem(time, {s - 59 - timeSize.width, info->curY(), timeSize.width, timeSize.height}, f, c));
  info->advance(fh + 10);

  // Place: long addresses take two lines, split without cutting a character.
  info->addItem(textItem(QString::fromUtf8("地点"), {39, info->curY(), s - 46, fh}, f, c));
  info->addItem(bullet(27, info->curY(), fh));
  const QString address = textOf(dating.address());
  if (address.size() > 10) {
    const qsizetype cut = wholeCharacterCut(address, 10);
    const QString head = address.left(cut);
    const QString rest = address.mid(cut);
    const ui::Size headSize = textSize(head, f);
    const ui::Size restSize = textSize(rest, f);
    info->addItem(textItem(head, {s - 60 - headSize.width, info->curY(), headSize.width, headSize.height}, f, c));
    const double secondY = info->curY() + headSize.height + 5;
    info->addItem(textItem(rest, {s - 60 - restSize.width, secondY, restSize.width, restSize.height}, f, c));
    info->setCurY(secondY + restSize.height + 10);
  } else {
    const ui::Size size = textSize(address, f);
    info->addItem(textItem(address, {s - 60 - size.width, info->curY(), size.width, size.height}, f, c));
    info->advance(size.height + 10);
  }

  const QString content = textOf(dating.content());
  const qint64 imageCount = integerOf(dating.image_count());
  const auto separator = [&](double y) {
    auto line = std::make_shared<KRDrawItem>();
    line->setRect({29, y, s - 69, 0.5});
    line->setBgColor(color("kSepLineColor"));
    info->addItem(line);
  };
  if (!content.isEmpty() || imageCount > 0) {
    const double separatorY = info->curY();
    separator(separatorY);
    info->advance(10.5);
    auto area = std::make_shared<KRDrawItemInteractionRect>();
    area->setBgColor(ui::Color::clear());
    info->addItem(area);
    if (!content.isEmpty()) {
      const KRLayoutText memory = textBlock(*info, content, {39, info->curY(), s - 98, 0}, 2, f, c);
      info->advance(memory.totalHeight() + 10);
    }
    if (imageCount > 0) {
      const auto& images = dating.images();
      const qint64 wanted = detail ? imageCount : std::min<qint64>(imageCount, 8);
      const int placed = int(std::min<qint64>(wanted, qint64(images.size())));
      const double u = (s - 98) / 4 - 10;
      const auto placeholder = detail ? ui::Image::named(QStringLiteral("common_pic_loading_image_2")) : nullptr;
      for (int i = 0; i < placed; ++i) {
        const auto& image = images[std::size_t(i)];
        auto slot = std::make_shared<KRDrawItemImage>();
        slot->setRect({38 + (u + 10) * (i % 4), info->curY() + (u + 10) * (i / 4), u, u});
        slot->setType(KRDrawItemImageTypePhoto);
        slot->setIndex(i);
        slot->setCornerRadius(5);
        if (image) {
          slot->setSmallURL(urlOr(KRCloudStoreUtils::imageURLWithPath(image->path(), image->host(), 1)));
          slot->setOriginURL(urlOr(KRCloudStoreUtils::imageURLWithPath(image->path(), image->host(), 6)));
        }
        if (placeholder) slot->setHoldPlaceImage(placeholder);
        info->addItem(slot);
      }
      const double rows = std::ceil((detail ? double(images.size()) : double(placed)) / 4);
      info->advance((u + 10) * rows);
    }
    area->setRect({29, separatorY, s - 69, info->curY() - separatorY});
    info->advance(10);
  } else if (NSDate_Extension::dateWithTimeIntervalInMilliSecondSince1970(double(integerOf(dating.dating_time())))
                 .timeIntervalSinceDate(fnd::Date(fnd::Clock::now())) < 0) {
    separator(info->curY());
    info->advance(0.5);
    auto area = std::make_shared<KRDrawItemInteractionRect>();
    area->setBgColor(ui::Color::clear());
    area->setRect({29, info->curY(), s - 69, 60});
    info->addItem(area);
    const QString prompt = QString::fromUtf8("点击补充你的约会回忆吧");
    const ui::Size promptSize = textSize(prompt, f);
    info->addItem(textItem(prompt, {39, info->curY() + (60 - fh) / 2, promptSize.width, promptSize.height}, f,
                           color("kFeedTextFlagColor")));
    if (detail) {
      info->addItem(iconItem(QStringLiteral("video_next"), {s - 60, info->curY() + 20, 20, 20}));
    } else {
      const auto arrow = ui::Image::named(QStringLiteral("date_icon_arrow"));
      const ui::Size a = arrow ? arrow->size() : ui::Size{};
      auto icon = std::make_shared<KRDrawItemIcon>();
      icon->setOriginImage(arrow);
      icon->setRect({s - 60, info->curY() + 20, a.height > 0 ? 20 * a.width / a.height : 20, 20});
      info->addItem(icon);
    }
    info->advance(60);
  }

  auto timeline = std::make_shared<KRDrawItem>();
  timeline->setRect({29, top - 10, 0.5, info->curY() - (top - 10)});
  timeline->setBgColor(color("kSepLineColor"));
  info->addItem(timeline);
  info->setSize({s - 20, info->curY()});
  info->setModel(dating.copy());
  return info;
}

KRLayoutManager::InfoPtr KRLayoutManager::layoutWithFeedDatingModel(const KRRestDating& dating, InfoPtr info) const {
  const double s = screenWidth();
  const ui::Font flagFont = font("kFeedTextFlagFont");
  const double flagHeight = fontHeight(flagFont);
  info->addItem(textItem(explicitTime(dating.last_update_timestamp()),
                         {48, info->curY() + (47 - flagHeight) / 2, s - 79, flagHeight}, flagFont,
                         color("kFeedTextFlagColor")));
  info->advance(47);
  const ui::Font f = font("kFeedTextContentFont");
  const ui::Color c = color("kFeedTextContentColor");
  const double fh = fontHeight(f);
  const KRLayoutText remark = textBlock(*info, textOf(dating.remark()), {10, info->curY(), s - 40, 0}, INT_MAX, f, c);
  info->advance(remark.totalHeight() + 10);
  auto line = std::make_shared<KRDrawItem>();
  line->setRect({10, info->curY(), s - 40, 0.5});
  line->setBgColor(color("kFeedTextFlagColor"));
  info->addItem(line);
  info->advance(10.5);
  const QString rows[3][2] = {{QString::fromUtf8("约会主题"), dating.translateTheme()},
                              {QString::fromUtf8("时间"), datingTimeText(dating)},
                              {QString::fromUtf8("地点"), textOf(dating.address())}};
  for (const auto& row : rows) {
    info->addItem(textItem(row[0], {16, info->curY(), s - 46, fh}, f, c));
    info->addItem(bullet(10, info->curY(), fh));
    const ui::Size size = textSize(row[1], f);
    info->addItem(textItem(row[1], {s - 30 - size.width, info->curY(), size.width, size.height}, f, c));
    info->advance(fh + 10);
  }
  info->setSize({s - 20, info->curY()});
  return info;
}
