/*
 * Gives card layouts their fonts and colours by key, turns loosely typed JSON values into numbers
 * and text, and builds ready-made draw items. The item builders only fill in and return an item,
 * so the caller must add it to a card. The text block functions instead run a KRLayoutText from
 * start to finish and hand its items to the KRLayoutInfo themselves. Font and colour lookups keep
 * their answers in per-thread maps, so threads share no entries.
 */
#include "Classes/layout/KRLayoutSupport.h"

#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Platform/Foundation/Numbers.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Views/Screen.h"

#include <optional>
#include <unordered_map>

namespace KRLayoutSupport {

double screenWidth() { return ui::Screen::mainScreen().bounds().size.width; }

const ui::Font& font(const char* key) {
  // Nodes never move, so the answer stays valid; the keys are the callers' literals.
  thread_local std::unordered_map<const char*, ui::Font> cache;
  // The map compares the pointer, not the characters: equal literals at two addresses get two
  // entries, and a key in a reused buffer would find the font of its earlier text.
  auto it = cache.find(key);
  if (it == cache.end()) {
    // The 15 point fallback is kept like a found font, so a key that fails on its first lookup
    // stays on it for this thread.
    it = cache
             .emplace(key, KRSkinManager::shareInstance()
                               ->fontWithKey(QLatin1String(key))
                               .value_or(ui::Font::systemFontOfSize(15)))
             .first;
  }
  return it->second;
}

ui::Color color(const char* key) {
  // Most card colours never change, and those are kept with their key; the others follow the theme and the
  // user's gender, so the skin is asked each time.
  struct Kept {
    QString name;
    // Empty means the colour can change and has to come from the skin at each call.
    std::optional<ui::Color> constant;
  };
  thread_local std::unordered_map<const char*, Kept> keys;
  auto it = keys.find(key);
  if (it == keys.end()) {
    const QString name = QLatin1String(key);
    // An empty answer is kept too, so the search for a constant runs once per key and thread.
    it = keys.emplace(key, Kept{name, KRSkinManager::constantColorWithKey(name)}).first;
  }
  if (it->second.constant) return *it->second.constant;
  return KRSkinManager::shareInstance()->colorWithKey(it->second.name).value_or(ui::Color::black());
}

double fontHeight(const ui::Font& f) { return KRLayoutText::fontHeight(f); }

// A record's value is read once for its type: its first touch is the costly one.
qint64 integerOf(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      // " 42 " gives 42, while text that is no whole number, such as "12.5", gives 0 and looks the
      // same as a real zero.
      return value.toString().trimmed().toLongLong();
    case QJsonValue::Double:
      return fnd::integerFromJson<qint64>(value).value_or(0);
    default:
      return 0;
  }
}

QString textOf(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Double: {
      const auto n = fnd::integerFromJson<qint64>(value);
      // A number that does not convert to qint64 becomes a null string, not "0".
      return n ? QString::number(*n) : QString();
    }
    default:
      return {};
  }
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
  return text.isEmpty() ? ui::Size{0, 0} : ui::StringDrawing::sizeWithFont(text, f);
}

QUrl urlOr(const std::optional<QUrl>& url) { return url.value_or(QUrl()); }

KRLayoutText textBlock(KRLayoutInfo& info, const QString& text, const ui::Rect& rect, int maxLine, const ui::Font& f,
                       const ui::Color& c) {
  KRLayoutText layouter(rect, maxLine);
  layouter.setString(text, f, c);
  // Closes the last, partly filled line. moveItemsInto takes only closed lines, so without this a
  // short text would add nothing to the card.
  layouter.finish();
  layouter.moveItemsInto(info);
  return layouter;
}

KRLayoutText textBlockAdvancing(KRLayoutInfo& info, const QString& text, const ui::Rect& rect, int maxLine,
                                const ui::Font& f, const ui::Color& c, double gap) {
  KRLayoutText layouter = textBlock(info, text, rect, maxLine, f, c);
  // Up to one line counts as the font's point size, so even empty text moves the cursor: a 15
  // point font with a gap of 10 advances 25.
  info.advance(layouter.totalHeight() + gap);
  return layouter;
}

QString explicitTime(const QJsonValue& timestamp) {
  return Tools::translateTimestampToExplicitTime(integerOf(timestamp)).value_or(QString());
}

std::shared_ptr<KRDrawItem> band(const ui::Rect& rect, const ui::Color& c) {
  auto item = std::make_shared<KRDrawItem>();
  item->setBgColor(c);
  item->setRect(rect);
  return item;
}

std::shared_ptr<KRDrawItemImage> photoSlot(const ui::Rect& rect, int index) {
  auto item = std::make_shared<KRDrawItemImage>();
  item->setType(KRDrawItemImageTypePhoto);
  item->setIndex(index);
  item->setRect(rect);
  return item;
}

std::shared_ptr<KRDrawItemHead> roundHead(const ui::Rect& rect, const ui::Image::Ptr& placeholder) {
  auto item = std::make_shared<KRDrawItemHead>();
  item->setRect(rect);
  // Half the width makes a circle only when the rectangle is square: 40 by 40 gets a radius of 20.
  item->setCornerRadius(rect.size.width / 2);
  item->setHoldPlaceImage(placeholder);
  return item;
}

std::shared_ptr<KRDrawItemInteractionRect> tapArea(const ui::Rect& rect, int index,
                                                   std::optional<ui::Color> highlight) {
  auto item = std::make_shared<KRDrawItemInteractionRect>();
  item->setBgColor(ui::Color::clear());
  item->setHighlightColor(std::move(highlight));
  item->setIsHighlight(false);
  item->setIndex(index);
  item->setRect(rect);
  return item;
}

}  // namespace KRLayoutSupport
