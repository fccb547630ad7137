#include "Classes/layout/KRLayoutText.h"

#include "Classes/layout/KRDrawItemEmotion.h"
#include "Classes/layout/KRDrawItemIcon.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/layout/KRDrawItemURL.h"
#include "Classes/layout/KRTextParser.h"
#include "Classes/notes/helpers/KREmotionManager.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/Foundation/Regex.h"
#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Text/TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const QString kEllipsis = QStringLiteral("...");

// Index k of the cluster [bounds[k], bounds[k + 1]) that holds pos.
std::size_t clusterIndexAt(const std::vector<int>& bounds, qsizetype pos) {
  const auto it = std::upper_bound(bounds.begin(), bounds.end(), int(pos));
  return std::size_t(std::max<std::ptrdiff_t>(0, (it - bounds.begin()) - 1));
}

std::vector<int> clusterBoundaries(QStringView text) { return ui::GraphemeClusters::boundaries(text); }

// The same into a buffer the caller keeps, so measuring a run allocates nothing once the buffer has grown.
void clusterBoundaries(QStringView text, std::vector<int>& out) {
  if (!ui::GraphemeClusters::isSimple(text)) {
    out = ui::GraphemeClusters::boundaries(text);
    return;
  }
  out.resize(std::size_t(text.size()) + 1);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = int(i);
}

// The cluster bounds of a run whose every unit is a cluster of its own: 0, 1, ..., n, without making them.
struct UnitBounds {
  std::size_t n = 0;
  int operator[](std::size_t k) const { return int(k); }
  [[nodiscard]] std::size_t size() const { return n + 1; }
  // What clusterIndexAt answers for these bounds.
  [[nodiscard]] std::size_t indexAt(qsizetype pos) const {
    return std::size_t(std::clamp<qsizetype>(pos, 0, qsizetype(n)));
  }
};

// Cluster bounds as found.
struct ListedBounds {
  const std::vector<int>& list;
  int operator[](std::size_t k) const { return list[k]; }
  [[nodiscard]] std::size_t size() const { return list.size(); }
  [[nodiscard]] std::size_t indexAt(qsizetype pos) const { return clusterIndexAt(list, pos); }
};

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// A single-unit cluster starting at pos that is a letter.
template <class Bounds>
bool isSingleLetter(QStringView text, const Bounds& bounds, qsizetype pos) {
  if (pos < 0 || pos >= text.size()) return false;
  const std::size_t k = bounds.indexAt(pos);
  return bounds[k] == pos && k + 1 < bounds.size() && bounds[k + 1] - bounds[k] == 1 && isAsciiLetter(text.at(pos));
}

// Moves a cut at p inside a run of ASCII letters back to the word's start; a word that starts the run goes whole
// to the next line unless the line is already full width.
template <class Bounds>
qsizetype englishWordBreak(QStringView text, const Bounds& bounds, qsizetype p, double freeWidth, double lineWidth) {
  if (p <= 0 || p >= text.size()) return p;
  if (!isSingleLetter(text, bounds, p - 1) || !isSingleLetter(text, bounds, p)) return p;
  qsizetype pos = p - 2;
  while (pos >= 0 && isSingleLetter(text, bounds, pos)) --pos;
  if (pos < 0) {
    if (std::trunc(freeWidth) < std::trunc(lineWidth)) return 0;
    return p;
  }
  return pos + 1;
}

// Ascender minus descender of the font, kept for the last font asked for: runs of one card come in a few
// fonts, and each answer locks the provider. Keyed by the provider too, as tests install their own.
double cachedFontHeight(const ui::Font& font) {
  struct Last {
    const ui::TextMetrics* provider = nullptr;
    QString key;
    double height = 0;
  };
  thread_local Last last;
  const ui::TextMetrics* provider = &ui::TextMetrics::current();
  const QString& key = font.key();
  if (last.provider == provider && ((last.key.constData() == key.constData() && last.key.size() == key.size()) ||
                                    last.key == key)) {
    return last.height;
  }
  last = {provider, key, font.ascender() - font.descender()};
  return last.height;
}

bool isHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// The parts of a colour token "{text:T,color:#RRGGBB}" as the parser cut it: the parser's pattern ends the token
// at the first colour that completes it, so T is all between the prefix and the last 15 units. Answers nothing
// for any other shape, which goes to the pattern.
std::optional<std::pair<QStringView, QStringView>> colourTokenParts(QStringView token) {
  static constexpr QStringView kHead = u"{text:";
  static constexpr QStringView kTail = u",color:#";
  constexpr qsizetype kTailLength = 8 + 6 + 1;
  const qsizetype n = token.size();
  if (n < kHead.size() + kTailLength || !KRTextParser::hasLiteralAt(token, 0, kHead) || token.back() != u'}') {
    return std::nullopt;
  }
  if (!KRTextParser::hasLiteralAt(token, n - kTailLength, kTail)) return std::nullopt;
  const QStringView hex = token.mid(n - 7, 6);
  if (!std::all_of(hex.begin(), hex.end(), isHexDigit)) return std::nullopt;
  return std::pair{token.mid(kHead.size(), n - kHead.size() - kTailLength), hex};
}

// The parts of a link token "{url:U,text:T}" as the parser cut it: U runs to the first ",text:" and T to the
// token's closing brace, the first one after it. Answers nothing for any other shape.
std::optional<std::pair<QStringView, QStringView>> linkTokenParts(QStringView token) {
  static constexpr QStringView kHead = u"{url:";
  static constexpr QStringView kMiddle = u",text:";
  const qsizetype n = token.size();
  if (!KRTextParser::hasLiteralAt(token, 0, kHead)) return std::nullopt;
  // The first ",text:"; a comma has no other case, so only a comma can begin it.
  qsizetype middle = kHead.size();
  while (middle < n && (token[middle] != u',' || !KRTextParser::hasLiteralAt(token, middle, kMiddle))) ++middle;
  if (middle >= n) return std::nullopt;
  const qsizetype textStart = middle + kMiddle.size();
  if (token.indexOf(u'}', textStart) != n - 1) return std::nullopt;
  return std::pair{token.mid(kHead.size(), middle - kHead.size()), token.mid(textStart, n - 1 - textStart)};
}

ui::Color linkColor() {
  static const ui::Color color =
      KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kLinkColor")).value_or(ui::Color(0, 0.5, 1, 1));
  return color;
}

}  // namespace

KRLayoutText::KRLayoutText(const ui::Rect& rect, int maxLine)
    : rect_(rect), maxLine_(maxLine), width_(rect.size.width), curX_(rect.origin.x), curY_(rect.origin.y) {}

double KRLayoutText::fontHeight(const ui::Font& font) { return cachedFontHeight(font); }

void KRLayoutText::setString(const QString& text, const ui::Font& font, const ui::Color& color) {
  setString(text, 0, font, color);
}

void KRLayoutText::setString(const QString& text, int maxCharCount, const ui::Font& font, const ui::Color& color) {
  string_ = text;
  if (string_.contains(u'\r')) string_.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  if (maxCharCount > 0 && maxCharCount < string_.size()) string_ = cutWithEllipsis(string_, maxCharCount);
  // Runs of a flow mostly share a font; the same key is the same face and size.
  if (!font_ || !(*font_ == font)) font_ = font;
  color_ = color;
  fontHeight_ = fontHeight(font);
  lineHeight_ = fontHeight_;
  currentLineMaxHeigth_ = std::max(currentLineMaxHeigth_, lineHeight_);
  if (lineHeight_ < lastItemLineHeight_) {
    currentLineYOffset_ = (lastItemLineHeight_ - lineHeight_) * 0.5;
  } else if (lineHeight_ > lastItemLineHeight_) {
    currentLineYOffset_ = 0;
  }
  lastItemLineHeight_ = lineHeight_;
  layoutString();
}

QString KRLayoutText::cutWithEllipsis(QStringView text, qsizetype count) {
  // Keeps whole characters: the cut never splits a surrogate pair or a cluster.
  const std::vector<int> bounds = clusterBoundaries(text);
  const qsizetype limit = std::max<qsizetype>(0, count - 1);
  qsizetype keep = 0;
  for (const int b : bounds) {
    if (b > limit) break;
    keep = b;
  }
  return text.left(keep).toString() + kEllipsis;
}

QString KRLayoutText::cutToFitWithEllipsis(QStringView text, qsizetype count) const {
  // "..." is often wider than the character it replaces; a cut wider than the line would wrap out of sight
  // with its dots, so whole characters go until it fits.
  QString shown = cutWithEllipsis(text, count);
  const ui::TextMetrics& metrics = ui::TextMetrics::current();
  while (shown.size() > kEllipsis.size() && metrics.width(shown, *font_) > width_) {
    shown = cutWithEllipsis(shown, shown.size() - kEllipsis.size());
  }
  return shown;
}

void KRLayoutText::layoutString() {
  if (string_.isNull() || !font_) return;
  // The nodes are parsed into a list kept per thread, so a run costs no allocation once the list has grown; a
  // layout started while another is parsing (none does today) gets a list of its own.
  thread_local KRTextNodeList shared;
  thread_local bool sharedInUse = false;
  KRTextNodeList own;
  KRTextNodeList& nodes = sharedInUse ? own : shared;
  const bool usesShared = &nodes == &shared;
  if (usesShared) sharedInUse = true;
  struct Release {
    bool on;
    ~Release() {
      if (on) sharedInUse = false;
    }
  } release{usesShared};
  if (!KRTextParser::parseString(string_, nodes)) return;

  // The piece being placed: a node of the text, or the rest of a wrapped run, which goes before the next node.
  std::optional<Piece> current;
  std::size_t next = 0;
  for (;;) {
    if (!current) {
      if (next >= nodes.size()) break;
      current.emplace(Piece{nodes[next++], std::nullopt, std::nullopt});
    }
    bool placed = true;
    std::optional<Piece> rest;
    switch (current->node.nodeType()) {
      case KRTextNodeTypeNormal:
      case KRTextNodeTypeColorText:
        placed = layoutTextRun(*current, rest);
        break;
      case KRTextNodeTypeEmotion:
        placed = layoutEmotion(*current);
        break;
      case KRTextNodeTypeURL:
        layoutLink(*current);
        break;
      case KRTextNodeTypeNewLine:
        breakNewLine();
        break;
      default:  // mentions and pictures draw nothing
        break;
    }
    if (finishLayout_) {
      hasmore_ = true;
      break;
    }
    if (placed) current = std::move(rest);
  }
}

bool KRLayoutText::lineIsFresh() const { return lineList_.empty() && curX_ == rect_.origin.x; }

bool KRLayoutText::layoutTextRun(const Piece& piece, std::optional<Piece>& rest) {
  // The run is measured as a slice of the source where it can be, and a string is made only for what an item
  // shows.
  const KRTextNode& node = piece.node;
  const bool carried = piece.text.has_value();
  QString owned;  // the run's text when it is no slice of the source: a carried rest or a decoded coloured run
  QStringView text;
  ui::Color color = color_;
  if (carried) {
    owned = *piece.text;
    if (piece.color) color = *piece.color;
    text = owned;
  } else {
    text = QStringView(string_).mid(node.range().location, node.range().length);
    if (node.nodeType() == KRTextNodeTypeColorText) {
      std::optional<QString> shown;
      std::optional<QString> hex;
      if (const auto parts = colourTokenParts(text)) {
        shown = parts->first.toString();
        hex = parts->second.toString();
      } else {
        static const auto regex = fnd::Regex::compile(QStringLiteral("[{]text:(.*?),color:#([0-9a-fA-F]{6}?)[}]"),
                                                      fnd::Regex::kCaseInsensitive);
        const QString token = text.toString();
        if (const auto match = regex->firstMatch(token)) {
          shown = match->captured(token, 1);
          hex = match->captured(token, 2);
        }
      }
      if (shown) {
        const QString code = KRTextParser::decodeAtString(hex).value_or(QString());
        owned = KRTextParser::decodeAtString(shown).value_or(QString());
        text = owned;
        if (const auto parsed = ui::Color::fromHexString(code); parsed && code.size() == 6) color = *parsed;
      }
    }
  }
  // The whole run as a string, shared with the source or the owned text when it is all of either.
  const auto wholeRun = [&]() -> QString {
    if (text.size() == owned.size() && text.data() == owned.constData()) return owned;
    if (text.size() == string_.size() && text.data() == string_.constData()) return string_;
    return text.toString();
  };

  const Fit fit = fitCount(text, width_, true);
  if (fit.all) {
    const double itemWidth = fit.leftover > 0 ? fit.textWidth : width_;
    lineList_.push_back(std::make_shared<KRDrawItemText>(
        wholeRun(), ui::Rect(curX_, curY_ + currentLineYOffset_, itemWidth, lineHeight_), *font_, color));
    if (fit.leftover > 0) {
      width_ = fit.leftover;
      curX_ = rect_.origin.x + rect_.size.width - fit.leftover;
    } else {
      breakNewLine();
    }
    return true;
  }
  if (fit.count > 0) {
    QString shown = lastLineAllowed() ? cutToFitWithEllipsis(text, fit.count) : text.left(fit.count).toString();
    lineList_.push_back(std::make_shared<KRDrawItemText>(
        std::move(shown), ui::Rect(curX_, curY_ + currentLineYOffset_, width_, lineHeight_), *font_, color));
    breakNewLine();
    if (finishLayout_) {
      hasmore_ = true;
    } else if (fit.count >= text.size()) {
      // An over-wide character was the whole run: nothing is left for the next line.
    } else if (carried || node.nodeType() == KRTextNodeTypeColorText) {
      rest.emplace(Piece{KRTextNode(KRTextNodeTypeNormal, node.range()), text.mid(fit.count).toString(), color});
    } else {
      const fnd::Range r = node.range();
      rest.emplace(Piece{KRTextNode(KRTextNodeTypeNormal, {r.location + fit.count, r.length - fit.count}),
                         std::nullopt, std::nullopt});
    }
    return true;
  }
  breakNewLine();
  return false;
}

bool KRLayoutText::layoutEmotion(const Piece& piece) {
  const double h = lineHeight_;
  const QStringView token = QStringView(string_).mid(piece.node.range().location, piece.node.range().length);
  const KREmotionManager::Placement placement = KREmotionManager::shareManager()->placementWithHeight(h, token);
  const double w = placement.width;
  const bool fits = w <= width_ - 4;
  // One that can never fit still takes the empty line, clipped to it, so the flow always moves on.
  if (!fits && !lineIsFresh()) {
    breakNewLine();
    return false;
  }
  auto item = std::make_shared<KRDrawItemEmotion>();
  item->setRect({curX_ + 2, curY_, fits ? w : std::max(0.0, width_ - 4), h});
  item->setEmotionName(placement.pictureName.value_or(QString()));
  lineList_.push_back(std::move(item));
  if (!fits) {
    breakNewLine();
    return true;
  }
  curX_ += w + 4;
  width_ -= w + 4;
  return true;
}

void KRLayoutText::layoutLink(const Piece& piece) {
  const QString token = string_.mid(piece.node.range().location, piece.node.range().length);
  static const auto regex =
      fnd::Regex::compile(QStringLiteral("[{]url:(.*?),text:(.*?)[}]"), fnd::Regex::kCaseInsensitive);
  QString url;
  QString rest;
  if (const auto parts = linkTokenParts(token)) {
    url = KRTextParser::decodeAtString(parts->first.toString()).value_or(QString());
    rest = KRTextParser::decodeAtString(parts->second.toString()).value_or(QString());
  } else if (const auto match = regex->firstMatch(token)) {
    url = KRTextParser::decodeAtString(match->captured(token, 1)).value_or(QString());
    rest = KRTextParser::decodeAtString(match->captured(token, 2)).value_or(QString());
  }
  const ui::Color color = handleTouch_ ? linkColor() : color_;
  KRDrawItemList run;
  const auto place = [&](const QString& text, double w) {
    auto item = std::make_shared<KRDrawItemURL>(text, ui::Rect(curX_, curY_, w, lineHeight_), *font_, color);
    item->setUrl(url);
    item->setHandleTouch(handleTouch_);
    lineList_.push_back(item);
  };
  for (;;) {
    const Fit fit = fitCount(rest, width_, false);
    if (fit.all) {
      if (fit.leftover > 0) {
        place(rest, fit.textWidth);
        width_ = fit.leftover;
        curX_ = rect_.origin.x + rect_.size.width - fit.leftover;
      } else {
        place(rest, width_);
        breakNewLine();
      }
      return;
    }
    if (fit.count > 0) place(lineNumber_ + 1 >= maxLine_ ? rest : rest.left(fit.count), width_);
    breakNewLine();
    rest = rest.mid(fit.count);
    if (finishLayout_) {
      hasmore_ = true;
      return;
    }
    if (rest.isEmpty()) return;
  }
}

KRLayoutText::Fit KRLayoutText::fitCount(QStringView text, double freeWidth, bool englishWords) const {
  const ui::TextMetrics& metrics = ui::TextMetrics::current();
  const qsizetype length = text.size();
  // Kept per thread: a card measures dozens of runs, and these only grow to the longest run's clusters.
  thread_local std::vector<int> bounds;
  thread_local std::vector<double> prefix;
  bounds.clear();
  prefix.clear();
  // A run is measured in one pass only as far as the first prefix that passes the free width by a margin: every
  // later prefix is wider still, and the search below takes those as too wide without their values. Every width
  // the search asks for is a difference of two prefixes, so the run is measured once. A run measured to its end
  // without passing is its own whole width, as width() adds the same advances in the same order. A tab is shaped
  // with what precedes it, so such text is measured whole. Most runs are of single-unit clusters, whose bounds
  // are their unit indices and need not be made. Only the units measured, and the two after them (which could
  // join the last one's cluster or decide its word break), need to be such: a long run wrapped over lines is
  // then looked at line by line, not whole again for every line.
  metrics.unitPrefixWidthsUpTo(text, *font_, freeWidth + 1, prefix);
  if (const QStringView seen = text.left(std::min<qsizetype>(length, qsizetype(prefix.size()) + 1));
      !seen.contains(u'\t') && ui::GraphemeClusters::isSimple(seen)) {
    if (prefix.size() == std::size_t(length) + 1 && prefix.back() <= freeWidth) {
      const double whole = prefix.back();
      return {length, true, freeWidth - whole, whole};
    }
    return cutRun(text, UnitBounds{std::size_t(length)}, prefix, freeWidth, englishWords);
  }
  prefix.clear();
  const double guess = std::max(0.0, freeWidth) / std::max(font_->pointSize() / 3, 1.0) + 2;
  if (guess < double(length) && !text.contains(u'\t')) {
    clusterBoundaries(text, bounds);
    metrics.prefixWidthsUpTo(text, bounds, *font_, freeWidth + 1, prefix);
    if (prefix.size() == bounds.size() && prefix.back() <= freeWidth) {
      const double whole = prefix.back();
      return {text.size(), true, freeWidth - whole, whole};
    }
  } else {
    const double whole = metrics.width(text, *font_);
    if (whole <= freeWidth) return {text.size(), true, freeWidth - whole, whole};
    clusterBoundaries(text, bounds);
    metrics.prefixWidthsUpTo(text, bounds, *font_, freeWidth + 1, prefix);
  }
  return cutRun(text, ListedBounds{bounds}, prefix, freeWidth, englishWords);
}

template <class Bounds>
KRLayoutText::Fit KRLayoutText::cutRun(QStringView text, const Bounds& bounds, const std::vector<double>& prefix,
                                       double freeWidth, bool englishWords) const {
  const qsizetype length = text.size();
  const double stopBelow = font_->pointSize() / 3;
  qsizetype accepted = 0;
  std::size_t acceptedIndex = 0;
  qsizetype upper = length;
  double left = freeWidth;
  qsizetype probe = length / 2;
  bool closeEnough = false;
  while (upper > accepted) {
    const std::size_t k = bounds.indexAt(probe);
    const qsizetype start = bounds[k];
    if (k + 1 >= prefix.size() || prefix[k + 1] - prefix[acceptedIndex] > left) {
      upper = start;
    } else {
      left -= prefix[k + 1] - prefix[acceptedIndex];
      accepted = k + 1 < bounds.size() ? bounds[k + 1] : length;
      acceptedIndex = k + 1;
      if (left < stopBelow) {
        closeEnough = true;
        break;
      }
    }
    probe = accepted + (upper - accepted) / 2;
  }
  if (!closeEnough) {
    std::size_t k = bounds.indexAt(accepted);
    while (accepted < length && k + 1 < std::min(bounds.size(), prefix.size())) {
      left -= prefix[k + 1] - prefix[k];
      if (left < 0) break;
      accepted = bounds[k + 1];
      ++k;
    }
  }
  if (englishWords) accepted = englishWordBreak(text, bounds, accepted, freeWidth, rect_.size.width);
  qsizetype n = std::min(accepted, length);
  if (n == 0 && bounds.size() > 1) {
    const qsizetype first = bounds[1];
    // An over-wide character takes a line of its own; so does anything on an empty line, so every run moves on.
    if (ui::TextMetrics::current().width(text.left(first), *font_) > rect_.size.width || lineIsFresh()) n = first;
  }
  return {n, false, 0, 0};
}

void KRLayoutText::breakNewLine() {
  // A block holds a few lines of a few items; room for them at once spares the early doublings.
  if (const std::size_t needed = layoutList_.size() + lineList_.size(); needed > layoutList_.capacity()) {
    layoutList_.reserve(std::max<std::size_t>(8, 2 * needed));
  }
  layoutList_.insert(layoutList_.end(), std::make_move_iterator(lineList_.begin()),
                     std::make_move_iterator(lineList_.end()));
  lineList_.clear();
  currentLineYOffset_ = 0;
  currentLineMaxHeigth_ = 0;
  totalHeight_ += lineHeight_ + 4;
  ++lineNumber_;
  if (lineNumber_ == maxLine_) finishLayout_ = true;
  curX_ = rect_.origin.x;
  curY_ += lineHeight_ + 4;
  width_ = rect_.size.width;
}

void KRLayoutText::setLineScaleFitIcon(const ui::Image::Ptr& image) {
  if (font_) lineHeight_ = fontHeight_;
  const ui::Size own = image ? image->size() : ui::Size{0, 0};
  if (own.width > width_ && !lineIsFresh()) breakNewLine();
  ui::Size drawn = own;
  if (own.height > lineHeight_ && own.height > 0) drawn = {own.width * lineHeight_ / own.height, lineHeight_};
  if (drawn.width > width_) drawn.width = std::max(0.0, width_);
  auto item = std::make_shared<KRDrawItemIcon>();
  item->setOriginImage(image);
  item->setRect({curX_, curY_ + (lineHeight_ - drawn.height) * 0.5, drawn.width, drawn.height});
  lineList_.push_back(std::move(item));
  curX_ += drawn.width;
  width_ -= drawn.width;
}

void KRLayoutText::setImage(const ui::Image::Ptr& image) {
  if (font_) lineHeight_ = fontHeight_;
  const ui::Size own = image ? image->size() : ui::Size{0, 0};
  if (own.width > width_ && !lineIsFresh()) breakNewLine();
  const double w = own.width > width_ ? std::max(0.0, width_) : own.width;
  auto item = std::make_shared<KRDrawItemImage>();
  item->setOriginImage(image);
  item->setRect({curX_, curY_, w, std::max(lineHeight_, own.height)});
  lineList_.push_back(std::move(item));
  curX_ += w;
  width_ -= w;
}

void KRLayoutText::increaseX(double dx) {
  curX_ += dx;
  width_ -= dx;
}

void KRLayoutText::finish() {
  if (!lineList_.empty()) breakNewLine();
}

void KRLayoutText::clear() {
  curX_ = rect_.origin.x;
  curY_ = rect_.origin.y;
  width_ = rect_.size.width;
  lineList_.clear();
  layoutList_.clear();
  lineNumber_ = 0;
  totalHeight_ = 0;
  finishLayout_ = false;
  hasmore_ = false;
}

void KRLayoutText::transform(double dx, double dy) {
  for (const auto& item : layoutList_) item->offsetBy(dx, dy);
}

void KRLayoutText::transformCurrentLine(double dx, double dy) {
  for (const auto& item : lineList_) item->offsetBy(dx, dy);
}

void KRLayoutText::addTag(int tag) {
  for (const auto& item : layoutList_) item->setTag(tag);
}

void KRLayoutText::moveItemsInto(KRLayoutInfo& info) {
  movedEndX_ = layoutEndX();
  info.addItems(std::move(layoutList_));
  layoutList_.clear();
}

double KRLayoutText::layoutEndX() const {
  if (layoutList_.empty()) return movedEndX_;
  const ui::Rect& r = layoutList_.back()->rect();
  return r.origin.x + r.size.width;
}

double KRLayoutText::layoutCurrentLineX() const {
  if (lineList_.empty()) return rect_.origin.x;
  const ui::Rect& r = lineList_.back()->rect();
  return r.origin.x + r.size.width;
}

ui::Rect KRLayoutText::keepSize(const ui::Size& size) {
  if (size.width > width_ && !lineIsFresh()) breakNewLine();
  auto item = std::make_shared<KRDrawItem>();
  item->setRect({curX_, curY_, size.width, std::max(lineHeight_, size.height)});
  const ui::Rect r = item->rect();
  lineList_.push_back(std::move(item));
  curX_ += size.width;
  width_ -= size.width;
  return r;
}

void KRLayoutText::addVerticalOffset(double dy) {
  breakNewLine();
  curY_ += dy;
}

void KRLayoutText::skipCurrentLine() { breakNewLine(); }

double KRLayoutText::totalHeight() const {
  if (!font_) return lineNumber_ <= 1 ? 0 : totalHeight_;
  if (lineNumber_ <= 1) return font_->pointSize();
  return totalHeight_ - (fontHeight_ - font_->pointSize());
}
