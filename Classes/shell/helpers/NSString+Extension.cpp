#include "Classes/shell/helpers/NSString+Extension.h"

#include "Classes/notes/helpers/KREmotionManager.h"
#include "Platform/Foundation/PercentEncoding.h"

#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace NSString_Extension {
namespace {

// The chat's wire codes, applied in this order in both directions.
constexpr std::array<std::pair<const char*, const char*>, 35> kEmoticons{{
    {"😊", "[):]"},  {"😃", "[:D]"},  {"😉", "[;)]"},  {"😮", "[:-o]"}, {"😋", "[:p]"},  {"😎", "[(H)]"}, {"😡", "[:@]"},
    {"😖", "[:s]"},  {"😳", "[:$]"},  {"😞", "[:(]"},  {"😭", "[:'(]"}, {"😐", "[:|]"},  {"😇", "[(a)]"}, {"😬", "[8o|]"},
    {"😆", "[8-|]"}, {"😱", "[+o(]"}, {"🎅", "[<o)]"}, {"😴", "[|-)]"}, {"😕", "[*-)]"}, {"😷", "[:-#]"}, {"😯", "[:-*]"},
    {"😏", "[^o)]"}, {"😑", "[8-)]"}, {"💖", "[(|)]"}, {"💔", "[(u)]"}, {"🌙", "[(S)]"}, {"🌟", "[(*)]"}, {"🌞", "[(#)]"},
    {"🌈", "[(R)]"}, {"😚", "[(})]"}, {"😍", "[({)]"}, {"💋", "[(k)]"}, {"🌹", "[(F)]"}, {"🍂", "[(W)]"}, {"👍", "[(D)]"},
}};

enum class Direction { ToCodes, ToEmoji };

QString convert(const QString& text, Direction direction) {
  QString out = text;
  // The list is used only while the emoticon keyboard has emoji to offer.
  if (KREmotionManager::allEmoji().isEmpty()) {
    return out;
  }
  for (const auto& [emoji, code] : kEmoticons) {
    const QString e = QString::fromUtf8(emoji);
    const QString c = QString::fromUtf8(code);
    if (direction == Direction::ToCodes) {
      out.replace(e, c);
    } else {
      out.replace(c, e);
    }
  }
  return out;
}

}  // namespace

QString encodeToPercentEscapeString(const QString& text) {
  return fnd::PercentEncoding::encode(text, QLatin1String(fnd::PercentEncoding::kReservedAll));
}

std::optional<QString> decodeFromPercentEscapeString(const QString& text) {
  QString plus = text;
  plus.replace(QLatin1Char('+'), QLatin1Char(' '));
  return fnd::PercentEncoding::decode(plus);
}

QSizeF sizeWithFont(const QString& text, const QFont& font, double width) {
  if (text.isEmpty()) {
    return {};
  }
  QString laidOut = text;
  laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(laidOut, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setCacheEnabled(false);
  double height = 0;
  double widest = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Without a width the line still needs one; a huge one keeps it on one line.
    line.setLineWidth(width > 0 ? width : 1.0e7);
    // Line fragments are a font's full line height, leading included.
    line.setLeadingIncluded(true);
    line.setPosition(QPointF(0, height));
    height += line.height();
    widest = std::max(widest, line.naturalTextWidth());
  }
  layout.endLayout();
  return {widest, height};
}

std::optional<fnd::URL> URLByAppendingQueryString(const QString& text, const QString& query) {
  return fnd::URL::URLWithString(fnd::URL::appendQuery(text, query));
}

QString convertToCommonEmoticons(const QString& text) { return convert(text, Direction::ToCodes); }

QString convertToSystemEmoticons(const QVariant& object) {
  if (object.metaType().id() != QMetaType::QString) {
    return QString();
  }
  const QString text = object.toString();
  if (text.isEmpty()) {
    return QString();
  }
  return convert(text, Direction::ToEmoji);
}

}  // namespace NSString_Extension

namespace NSString_Extension {

std::optional<QString> decimalID(const QJsonValue& id) {
  if (id.isDouble()) {
    const double d = id.toDouble();
    if (d >= 0 && std::floor(d) == d && d < 9.0e15) {
      return QString::number(static_cast<qint64>(d));
    }
    return std::nullopt;
  }
  if (!id.isString()) {
    return std::nullopt;
  }
  const QString text = id.toString();
  if (text.isEmpty() || text.size() > 18) {
    return std::nullopt;
  }
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      return std::nullopt;
    }
  }
  return text;
}

}  // namespace NSString_Extension
