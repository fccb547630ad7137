#include "Classes/layout/KRTextParser.h"

#include "Classes/shell/helpers/NSString+Regex.h"

#include <algorithm>

namespace {

// The length of the emoticon token starting at `at` ("[/" ideographs "]" or "[/ok]"), or 0: what the token
// pattern's first two alternatives match there. Ignoring case changes nothing in those except "ok", whose "k"
// also matches the Kelvin sign. No other alternative can start with "[", so this is the pattern's whole answer
// at a "[".
qsizetype emoticonAt(const QString& text, qsizetype at) {
  const qsizetype length = text.size();
  if (at + 2 >= length || text.at(at + 1) != u'/') return 0;
  qsizetype end = at + 2;
  while (end < length && text.at(end).unicode() >= 0x4E00 && text.at(end).unicode() <= 0x9FA5) ++end;
  if (end > at + 2) return end < length && text.at(end) == u']' ? end + 1 - at : 0;
  if (at + 5 > length) return 0;
  const char16_t o = text.at(at + 2).unicode();
  const char16_t k = text.at(at + 3).unicode();
  const bool ok = (o == u'o' || o == u'O') && (k == u'k' || k == u'K' || k == 0x212A);
  return ok && text.at(at + 4) == u']' ? 5 : 0;
}

// What the pattern's "." does not match.
bool isLineTerminator(char16_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

bool hasAt(QStringView text, qsizetype at, QStringView literal) { return KRTextParser::hasLiteralAt(text, at, literal); }

bool isHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// The first '}' at or after `from` on the same line, or -1.
qsizetype braceOnLine(QStringView text, qsizetype from) {
  for (qsizetype j = from; j < text.size(); ++j) {
    const char16_t c = text[j].unicode();
    if (c == u'}') return j;
    if (isLineTerminator(c)) return -1;
  }
  return -1;
}

// The length of the "{...}" token starting at `at`, or 0: what the token pattern's picture, colour and link
// alternatives match there. Their lazy parts stop at the first place the rest of the alternative matches, and
// none crosses a line end; the picture's optional size groups match nothing a plain run would not, so a picture
// ends at the first brace after its first character.
qsizetype braceTokenAt(QStringView text, qsizetype at) {
  const qsizetype length = text.size();
  if (hasAt(text, at, u"{src:")) {
    const qsizetype first = at + 5;
    if (first >= length || isLineTerminator(text[first].unicode())) return 0;
    const qsizetype end = braceOnLine(text, first + 1);
    return end < 0 ? 0 : end + 1 - at;
  }
  if (hasAt(text, at, u"{text:")) {
    for (qsizetype p = at + 6; p < length && !isLineTerminator(text[p].unicode()); ++p) {
      // A comma has no other case, so only a comma can begin the literal.
      if (text[p] != u',' || p + 15 > length || !hasAt(text, p, u",color:#")) continue;
      const QStringView hex = text.mid(p + 8, 6);
      if (std::all_of(hex.begin(), hex.end(), [](QChar c) { return isHexDigit(c.unicode()); }) &&
          text[p + 14] == u'}') {
        return p + 15 - at;
      }
    }
    return 0;
  }
  if (hasAt(text, at, u"{url:")) {
    for (qsizetype p = at + 5; p < length && !isLineTerminator(text[p].unicode()); ++p) {
      if (text[p] != u',' || !hasAt(text, p, u",text:")) continue;
      const qsizetype end = braceOnLine(text, p + 6);
      return end < 0 ? 0 : end + 1 - at;
    }
  }
  return 0;
}

// The length of the mention starting at `at` ("<uid:" digits ",nick:" name ">", after an optional "@"), or 0: what
// the token pattern's mention alternative matches there. The digits stop at the first non-digit, and the lazy
// name, which never crosses a line end, at the first ">" after its first character.
qsizetype mentionAt(QStringView text, qsizetype at) {
  const qsizetype length = text.size();
  qsizetype p = at;
  if (text[p] == u'@') ++p;
  if (!hasAt(text, p, u"<uid:")) return 0;
  p += 5;
  const qsizetype digits = p;
  while (p < length && text[p].unicode() >= u'0' && text[p].unicode() <= u'9') ++p;
  if (p == digits || !hasAt(text, p, u",nick:")) return 0;
  const qsizetype first = p + 6;
  if (first >= length || isLineTerminator(text[first].unicode())) return 0;
  for (qsizetype j = first + 1; j < length; ++j) {
    const char16_t c = text[j].unicode();
    if (c == u'>') return j + 1 - at;
    if (isLineTerminator(c)) return 0;
  }
  return 0;
}

// The first token at or after `from`. Every token starts with "[", "{", "<" or "@", and the pattern looks neither
// behind nor at the text's ends, so no match starts elsewhere: one scan for those characters, each tried by hand
// as the pattern would try it there.
std::optional<fnd::Range> nextToken(const QString& text, qsizetype from) {
  const qsizetype length = text.size();
  for (qsizetype i = from; i < length; ++i) {
    qsizetype n = 0;
    switch (text.at(i).unicode()) {
      case u'[':
        n = emoticonAt(text, i);
        break;
      case u'{':
        n = braceTokenAt(text, i);
        break;
      case u'<':
      case u'@':
        n = mentionAt(text, i);
        break;
      default:
        continue;
    }
    if (n > 0) return fnd::Range{i, n};
  }
  return std::nullopt;
}

QString replaced(QString text, std::initializer_list<std::pair<const char*, const char*>> pairs) {
  for (const auto& [from, to] : pairs) text.replace(QLatin1String(from), QLatin1String(to));
  return text;
}

}  // namespace

const QString& KRTextParser::tokenPattern() {
  static const QString pattern = QString::fromUtf8(
      R"((\[\/[一-龥]+?\])|(\[\/ok\])|(@?[<]uid:[0-9]+?,nick:.+?[>])|([{]src:.+?(,width:[0-9]*?)?(,height:[0-9]*?)?[}])|([{]text:.*?,color:#[0-9a-fA-F]{6}[}])|([{]url:.*?,text:.*?[}]))");
  return pattern;
}

std::optional<KRTextNodeList> KRTextParser::parseString(const QString& text) {
  KRTextNodeList list;
  // A card's text holds a few pieces; growing one by one would allocate for each doubling.
  list.reserve(8);
  if (!parseString(text, list)) return std::nullopt;
  return list;
}

bool KRTextParser::parseString(const QString& text, KRTextNodeList& list) {
  list.clear();
  if (text.isNull()) return false;
  const qsizetype length = text.size();
  qsizetype pos = 0;
  while (pos < length) {
    const auto token = nextToken(text, pos);
    if (!token) {
      processNormalText(text, {pos, length - pos}, list);
      break;
    }
    if (token->location > pos) processNormalText(text, {pos, token->location - pos}, list);
    addList(list, *token, getType(text, *token));
    pos = token->end();
  }
  return true;
}

// ASCII units fold to ASCII only, so they are compared directly; any other unit (the Kelvin sign, the long s) goes
// to Qt's folding.
bool KRTextParser::hasLiteralAt(QStringView text, qsizetype at, QStringView literal) {
  if (at < 0 || at + literal.size() > text.size()) return false;
  for (qsizetype i = 0; i < literal.size(); ++i) {
    const char16_t c = text[at + i].unicode();
    if (c >= 0x80) return text.mid(at, literal.size()).compare(literal, Qt::CaseInsensitive) == 0;
    if (asciiLower(c) != asciiLower(literal[i].unicode())) return false;
  }
  return true;
}

int KRTextParser::getType(const QString& text, const fnd::Range& range) {
  if (range.length < 1 || range.location < 0 || range.end() > text.size()) return KRTextNodeTypeNormal;
  const QChar first = text.at(range.location);
  const QChar second = range.length > 1 ? text.at(range.location + 1) : QChar();
  switch (first.unicode()) {
    case '[':
      return KRTextNodeTypeEmotion;
    case '@':
      return KRTextNodeTypeAtUser;
    case '<':
      return second == u'u' ? KRTextNodeTypeUser : KRTextNodeTypeNormal;
    case '{':
      if (second == u's') return KRTextNodeTypeImage;
      if (second == u't') return KRTextNodeTypeColorText;
      if (second == u'u') return KRTextNodeTypeURL;
      return KRTextNodeTypeNormal;
    default:
      return KRTextNodeTypeNormal;
  }
}

void KRTextParser::addList(KRTextNodeList& list, const fnd::Range& range, int type) { list.emplace_back(type, range); }

void KRTextParser::processNormalText(const QString& text, const fnd::Range& range, KRTextNodeList& list) {
  qsizetype start = range.location;
  const qsizetype end = range.end();
  for (qsizetype i = start; i < end; ++i) {
    const QChar c = text.at(i);
    if (c != u'\r' && c != u'\n') continue;
    if (i > start) addList(list, {start, i - start}, KRTextNodeTypeNormal);
    addList(list, {i, 1}, KRTextNodeTypeNewLine);
    start = i + 1;
  }
  if (end > start) addList(list, {start, end - start}, KRTextNodeTypeNormal);
}

std::optional<QString> KRTextParser::encodeAtString(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return replaced(*text, {{"%", "%25"}, {"}", "%7D"}, {":", "%3A"}, {",", "%2C"}});
}

std::optional<QString> KRTextParser::decodeAtString(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  // Every escape starts with "%"; most texts hold none.
  if (!text->contains(u'%')) return *text;
  return replaced(*text, {{"%3E", ">"}, {"%7B", "{"}, {"%7D", "}"}, {"%3A", ":"}, {"%2C", ","}, {"%25", "%"}});
}

QString KRTextParser::parseToReadableString(const QString& text) {
  QString out = NSString_Regex::translateOccurrencesOfRegex(text, QString::fromUtf8(R"((\[\/[一-龥]+?\])|(\[\/ok\]))"),
                                                            QString::fromUtf8("[表情]"));
  return NSString_Regex::translateOccurrencesOfRegex(
      out, QStringLiteral(R"([{]src:.+?(,width:[0-9]*?)?(,height:[0-9]*?)?[}])"), QString::fromUtf8("[图片]"));
}

QStringList KRTextParser::splitTextIntoSmallBlocks(const QString& text) {
  constexpr qsizetype kBlock = 2000;
  if (text.size() < kBlock) return {text};
  static const QString stops = QString::fromUtf8("。. ，;]");
  QStringList blocks;
  qsizetype start = 0;
  while (start < text.size()) {
    const qsizetype remaining = text.size() - start;
    if (remaining < kBlock) {
      blocks << text.mid(start);
      break;
    }
    qsizetype cut = kBlock;
    for (qsizetype off = 1899; off <= 2098 && start + off < text.size(); ++off) {
      if (stops.contains(text.at(start + off))) {
        cut = off + 1;
        break;
      }
    }
    blocks << text.mid(start, cut);
    start += cut;
  }
  return blocks;
}
