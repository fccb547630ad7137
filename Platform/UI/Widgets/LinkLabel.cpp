/*
 * Finds links and emoticon tokens in a text, lays the text out cluster by cluster, and draws it
 * and answers taps from that one layout. Setters that affect the layout call changed(), which
 * drops the caches; detectLinks() and currentLayout() rebuild them on demand. Detection has to run
 * before layoutForWidth() and linkAtIndex(), since both are const and read emojis_ and links_ as
 * they stand. Positions throughout are QString indices, which count UTF-16 units, and item frames
 * leave out the vertical alignment until they are used.
 */
#include "Platform/UI/Widgets/LinkLabel.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/ChangeValue.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

const QRegularExpression& urlPattern() {
  static const QRegularExpression re(QStringLiteral(R"(((https?|ftp)://|www\.)[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=%]+)"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

const QRegularExpression& emailPattern() {
  static const QRegularExpression re(QStringLiteral(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})"));
  return re;
}

// Takes a digit, at least five digits, hyphens or spaces, then a digit, so seven characters at the
// least: 555-0100 matches and 12345 does not. The lookarounds keep a match from starting or ending
// inside a longer run of digits.
const QRegularExpression& phonePattern() {
  static const QRegularExpression re(QStringLiteral(R"((?<![\d])(\+?\d[\d\- ]{5,}\d)(?![\d]))"));
  return re;
}

}  // namespace

LinkLabel::LinkLabel(const Rect& frame) : View(frame) {
  setBackgroundColor(std::nullopt);
  setOpaque(false);
  lookup_ = [](const QString& name) { return Image::named(name); };
}

// For changes that can move items or alter what is detected. Colours and vertical alignment ask
// for a redraw alone, because the cached layout holds neither.
void LinkLabel::changed() {
  linksValid_ = false;
  layout_.reset();
  setNeedsDisplay();
}

void LinkLabel::setText(const QString& text) {
  text_ = text;
  changed();
}

void LinkLabel::setFont(const Font& font) {
  font_ = font;
  changed();
}

void LinkLabel::setTextColor(const Color& color) {
  if (!changeValue(textColor_, color)) {
    return;
  }
  setNeedsDisplay();
}

void LinkLabel::setLinkColor(const Color& color) {
  if (!changeValue(linkColor_, color)) {
    return;
  }
  setNeedsDisplay();
}

void LinkLabel::setNumberOfLines(int lines) {
  // Zero means no limit, and negative counts are folded into it.
  if (!changeValue(numberOfLines_, std::max(0, lines))) {
    return;
  }
  changed();
}

void LinkLabel::setLineBreakMode(LineBreakMode mode) {
  if (!changeValue(lineBreakMode_, mode)) {
    return;
  }
  changed();
}

void LinkLabel::setLineSpacing(double spacing) {
  if (!changeValue(lineSpacing_, spacing)) {
    return;
  }
  changed();
}

void LinkLabel::setVerticalAlignment(LinkLabelVerticalAlignment alignment) {
  if (!changeValue(verticalAlignment_, alignment)) {
    return;
  }
  setNeedsDisplay();
}

void LinkLabel::setDisableEmoji(bool disabled) {
  if (!changeValue(emojiDisabled_, disabled)) {
    return;
  }
  changed();
}

void LinkLabel::setDisableLinkDetection(bool disabled) {
  linksDisabled_ = disabled;
  changed();
}

void LinkLabel::setCustomEmojiRegex(const QString& pattern) {
  emojiPattern_ = QRegularExpression(pattern);
  if (!emojiPattern_.isValid()) {
    qWarning("LinkLabel: emoticon pattern does not compile: %s", qPrintable(emojiPattern_.errorString()));
    // An empty pattern makes detectLinks() skip the emoticon pass, so a bad expression leaves the
    // tokens as plain text.
    emojiPattern_ = QRegularExpression();
  }
  changed();
}

void LinkLabel::setCustomEmojiTable(const QVariantMap& table) {
  emojiTable_ = table;
  changed();
}

bool LinkLabel::setCustomEmojiPlistName(const QString& name) {
  QString base = name;
  if (base.endsWith(QStringLiteral(".plist"))) {
    // Drops the six characters of the suffix, as the bundle lookup takes the extension separately.
    // When the file is not found or is not a dictionary, the previous table stays in use.
    base.chop(6);
  }
  const auto path = fnd::Bundle::mainBundle().pathForResource(base, QStringLiteral("plist"));
  if (!path) {
    return false;
  }
  const auto value = fnd::PropertyList::readFile(*path);
  if (!value || value->typeId() != QMetaType::QVariantMap) {
    return false;
  }
  setCustomEmojiTable(value->toMap());
  return true;
}

void LinkLabel::setImageLookup(ImageLookup lookup) {
  lookup_ = std::move(lookup);
  setNeedsDisplay();
}

// Fills emojis_ and emojiLengths_, two parallel lists in text order, then links_. Runs once per
// change of content, guarded by linksValid_.
void LinkLabel::detectLinks() {
  if (linksValid_) {
    return;
  }
  linksValid_ = true;
  links_.clear();
  emojis_.clear();
  emojiLengths_.clear();
  if (!emojiDisabled_ && !emojiPattern_.pattern().isEmpty()) {
    auto it = emojiPattern_.globalMatch(text_);
    while (it.hasNext()) {
      const auto m = it.next();
      const QString image = emojiTable_.value(m.captured(0)).toString();
      // A token that matches the pattern but has no image in the table stays in the text as
      // ordinary characters.
      if (!image.isEmpty()) {
        emojis_.emplace_back(static_cast<int>(m.capturedStart(0)), image);
        emojiLengths_.push_back(static_cast<int>(m.capturedLength(0)));
      }
    }
  }
  // Placed after the emoticon pass, so turning links off still leaves the pictures.
  if (linksDisabled_) {
    return;
  }
  // Compares half-open ranges: a link at 4 with length 6 covers 4 to 9, so a candidate starting at
  // 9 clashes and one starting at 10 is free. Emoticons count too, so no link contains one.
  auto overlaps = [&](int start, int length) {
    for (const auto& l : links_) {
      if (start < l.start + l.length && l.start < start + length) {
        return true;
      }
    }
    for (std::size_t i = 0; i < emojis_.size(); ++i) {
      if (start < emojis_[i].first + emojiLengths_[i] && emojis_[i].first < start + length) {
        return true;
      }
    }
    return false;
  };
  // Addresses first, so a number inside one is not taken for a phone.
  const std::pair<const QRegularExpression*, LinkKind> kinds[] = {
      {&urlPattern(), LinkKind::URL}, {&emailPattern(), LinkKind::Email}, {&phonePattern(), LinkKind::PhoneNumber}};
  for (const auto& [re, kind] : kinds) {
    auto it = re->globalMatch(text_);
    while (it.hasNext()) {
      const auto m = it.next();
      const int group = kind == LinkKind::PhoneNumber ? 1 : 0;
      const int start = static_cast<int>(m.capturedStart(group));
      const int length = static_cast<int>(m.capturedLength(group));
      if (!overlaps(start, length)) {
        links_.push_back({kind, m.captured(group), start, length});
      }
    }
  }
  // The links were gathered kind by kind, so they are put back into text order here.
  std::sort(links_.begin(), links_.end(), [](const LabelLink& a, const LabelLink& b) { return a.start < b.start; });
}

const std::vector<LabelLink>& LinkLabel::links() {
  detectLinks();
  return links_;
}

std::optional<LabelLink> LinkLabel::linkAtIndex(int index) const {
  for (const auto& l : links_) {
    if (index >= l.start && index < l.start + l.length) {
      return l;
    }
  }
  return std::nullopt;
}

// Places items from left to right and breaks between any two clusters, not at words. An emoticon
// token becomes one item as wide as the line is high. A width of zero or less means unlimited.
LinkLabel::Layout LinkLabel::layoutForWidth(double width) const {
  Layout layout;
  const auto& metrics = TextMetrics::current();
  const double lineHeight = metrics.lineHeight(font_);
  const double maxWidth = width > 0 ? width : 1e9;
  double x = 0;
  double y = 0;
  int line = 0;
  double widest = 0;
  bool stopped = false;
  std::size_t nextEmoji = 0;
  auto newLine = [&]() {
    widest = std::max(widest, x);
    ++line;
    if (numberOfLines_ > 0 && line >= numberOfLines_) {
      // Returns before x and y move on, so y stays at the last permitted line and the height comes
      // out right: two lines of 18 with spacing 4 give 22 + 18 = 40.
      stopped = true;
      return;
    }
    x = 0;
    y += lineHeight + lineSpacing_;
  };
  int i = 0;
  const auto bounds = GraphemeClusters::boundaries(text_);
  std::size_t b = 0;
  while (i < text_.size() && !stopped) {
    Item item;
    item.start = i;
    double w = 0;
    if (nextEmoji < emojis_.size() && emojis_[nextEmoji].first == i) {
      item.length = emojiLengths_[nextEmoji];
      item.emoji = emojis_[nextEmoji].second;
      w = lineHeight;
      ++nextEmoji;
    } else {
      // An emoticon token may span several clusters, so boundaries already passed are skipped to
      // find the first one after i.
      while (b < bounds.size() && bounds[b] <= i) {
        ++b;
      }
      const int end = b < bounds.size() ? bounds[b] : static_cast<int>(text_.size());
      item.length = end - i;
      if (text_.at(i) == QChar('\n')) {
        // A line feed makes no item but still opens a line, so a trailing one adds an empty line
        // to the height.
        i = end;
        newLine();
        continue;
      }
      w = metrics.advance(QStringView(text_).mid(i, item.length), font_);
    }
    // With 96 of 100 used, a cluster 8 wide moves to the next line. The test on x lets an item
    // wider than the label stay on an empty line instead of leaving a blank one above it, and the
    // tiny margin absorbs rounding in the summed widths.
    if (x > 0 && x + w > maxWidth + 1e-9) {
      newLine();
      if (stopped) {
        break;
      }
    }
    item.frame = {x, y, w, lineHeight};
    item.line = line;
    layout.items.push_back(item);
    x += w;
    i = item.start + item.length;
  }
  widest = std::max(widest, x);
  // Text made up of line feeds alone has no items but still has height; empty text has none.
  const double height = layout.items.empty() && text_.isEmpty() ? 0 : (y + lineHeight);
  layout.size = {std::ceil(widest), std::ceil(height)};
  return layout;
}

const LinkLabel::Layout& LinkLabel::currentLayout() {
  detectLinks();
  // A resize does not go through changed(), so the width is compared here as well.
  if (!layout_ || layoutWidth_ != bounds().width()) {
    layoutWidth_ = bounds().width();
    layout_ = layoutForWidth(layoutWidth_);
  }
  return *layout_;
}

// The free space is negative when the text is taller than the label: Center then overflows at both
// ends and Bottom at the top. Center rounds down, so 31 spare gives 15.
double LinkLabel::verticalOffset(const Layout& layout) const {
  const double free = bounds().height() - layout.size.height;
  switch (verticalAlignment_) {
    case LinkLabelVerticalAlignment::Top:
      return 0;
    case LinkLabelVerticalAlignment::Center:
      return std::floor(free / 2);
    case LinkLabelVerticalAlignment::Bottom:
      return free;
  }
  return 0;
}

// Measures without storing the result, so asking about another width leaves the cached layout for
// drawing alone.
Size LinkLabel::preferredSizeWithMaxWidth(double maxWidth) {
  detectLinks();
  return layoutForWidth(maxWidth).size;
}

Size LinkLabel::sizeThatFits(const Size& size) const {
  // Links and emoticons are found on a copy, as this is a const query.
  LinkLabel copy(Rect(0, 0, size.width, size.height));
  // Any new property that affects the layout must be copied here too, or the measured size will
  // differ from the drawn one. Colours, alignment and image lookup do not change the size.
  copy.text_ = text_;
  copy.font_ = font_;
  copy.numberOfLines_ = numberOfLines_;
  copy.lineSpacing_ = lineSpacing_;
  copy.emojiDisabled_ = emojiDisabled_;
  copy.linksDisabled_ = linksDisabled_;
  copy.emojiPattern_ = emojiPattern_;
  copy.emojiTable_ = emojiTable_;
  return copy.preferredSizeWithMaxWidth(size.width);
}

std::optional<LabelLink> LinkLabel::linkAtPoint(const Point& point) {
  const Layout& layout = currentLayout();
  const double dy = verticalOffset(layout);
  for (const auto& item : layout.items) {
    if (item.frame.offsetBy(0, dy).contains(point)) {
      return linkAtIndex(item.start);
    }
  }
  return std::nullopt;
}

// Returns true for a hit even when no delegate is set. The link is a copy, so the delegate may
// change the label's text during the callback.
bool LinkLabel::tapAtPoint(const Point& point) {
  const auto link = linkAtPoint(point);
  if (!link) {
    return false;
  }
  if (auto d = delegate_.lock()) {
    d->didSelectLink(*this, link->text, link->kind);
  }
  return true;
}

std::vector<LinkLabel::Run> LinkLabel::textRuns() {
  std::vector<Run> runs;
  const Layout& layout = currentLayout();
  const double dy = verticalOffset(layout);
  // Runs of plain text on one line with one colour are drawn together.
  std::size_t i = 0;
  while (i < layout.items.size()) {
    const Item& first = layout.items[i];
    if (!first.emoji.isEmpty()) {
      ++i;
      continue;
    }
    const bool isLink = linkAtIndex(first.start).has_value();
    std::size_t j = i + 1;
    // The run grows while the next item is text on the same line, of the same link state, and
    // directly follows in the string. "Call 555-0100 now" on one line gives three runs, with the
    // number at 5 to 12 as the link. Two links that touch share one run.
    while (j < layout.items.size() && layout.items[j].emoji.isEmpty() && layout.items[j].line == first.line &&
           linkAtIndex(layout.items[j].start).has_value() == isLink &&
           layout.items[j].start == layout.items[j - 1].start + layout.items[j - 1].length) {
      ++j;
    }
    const Item& last = layout.items[j - 1];
    runs.push_back({DrawnText::atPoint(text_.mid(first.start, last.start + last.length - first.start),
                                       {first.frame.minX(), first.frame.minY() + dy}, font_,
                                       isLink ? linkColor_ : textColor_),
                    isLink, last.frame.maxX() - first.frame.minX()});
    i = j;
  }
  return runs;
}

std::vector<DrawnText> LinkLabel::drawnTexts() {
  std::vector<DrawnText> texts;
  for (Run& run : textRuns()) {
    texts.push_back(std::move(run.text));
  }
  return texts;
}

void LinkLabel::drawRect(const Rect&) {
  auto* ctx = DrawingContext::current();
  if (!ctx) {
    return;
  }
  const Layout& layout = currentLayout();
  const double dy = verticalOffset(layout);
  if (lookup_) {
    for (const Item& item : layout.items) {
      if (!item.emoji.isEmpty()) {
        // When no image comes back nothing is drawn, but the space stays reserved because the
        // layout does not depend on the lookup.
        if (auto image = lookup_(item.emoji)) {
          image->drawInRect(item.frame.offsetBy(0, dy));
        }
      }
    }
  }
  const double ascent = TextMetrics::current().ascender(font_);
  for (const Run& run : textRuns()) {
    run.text.draw(*ctx);
    if (run.link) {
      const Point origin = run.text.rect.origin;
      ctx->setFillColor(linkColor_);
      // The underline hangs from the baseline, not the line's bottom: an ascent of 14 puts it 15.5
      // below the top of the run.
      ctx->fillRect({origin.x, origin.y + ascent + 1.5, run.width, 0.5});
    }
  }
}

}  // namespace ui
