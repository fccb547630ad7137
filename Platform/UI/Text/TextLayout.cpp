/*
 * Breaks attributed text into lines for a width and a line limit, then draws them or reports their
 * ink. The text is cut into clusters with advances and break chances, the clusters are broken
 * greedily into lines grouped by paragraph, and the lines are stacked last. Pieces of lines count
 * UTF-16 units while reaches and paragraphs count clusters, so an edit shifts the two by different
 * amounts. A layout made after an edit can copy the unaffected parts of the previous one, and must
 * come out as a full build would. lines_ and reaches_ run in parallel, one entry per line.
 */
#include "Platform/UI/Text/TextLayout.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Text/GraphemeClusters.h"
#include "Platform/UI/Text/TextMetrics.h"

#include <QPainter>

#include <algorithm>

namespace ui {

namespace {
// Where a line of this width starts in the box, by the alignment (drawing and ink bounds must agree).
double lineStartX(const Rect& rect, double width, TextAlignment align) {
  const double room = rect.size.width - width;
  if (align == TextAlignment::Center) return rect.origin.x + room / 2;
  if (align == TextAlignment::Right) return rect.origin.x + room;
  return rect.origin.x;
}

// Looks at the first unit only, so a carriage return and line feed joined in one cluster count as
// a single line break.
bool isNewline(QStringView s) {
  if (s.isEmpty()) {
    return false;
  }
  const char16_t c = s.front().unicode();
  return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// Units around which neither clusters nor line breaks look further: Latin letters and common CJK ideographs.
bool isQuiet(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= 0x4E00 && u <= 0x9FFF);
}

bool holdsNewline(QStringView s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) { return isNewline(QStringView(&c, 1)); });
}

bool isTruncating(LineBreakMode m) {
  return m == LineBreakMode::TruncatingHead || m == LineBreakMode::TruncatingMiddle ||
         m == LineBreakMode::TruncatingTail;
}
}  // namespace

TextLayout::TextLayout(AttributedString text, Options options) : text_(std::move(text)), options_(std::move(options)) {
  build();
}

TextLayout::TextLayout(const QString& text, const Font& font, Options options)
    : text_(text), options_(std::move(options)) {
  // The font argument wins over the one in the options, and must be in place before build()
  // measures anything.
  options_.defaultFont = font;
  build();
}

TextLayout::TextLayout(AttributedString text, Options options, const TextLayout& previous)
    : text_(std::move(text)), options_(std::move(options)) {
  // Set before either path: canReuse() compares it with the previous layout's metrics, and
  // appendClusters() measures through it.
  metrics_ = &TextMetrics::current();
  if (canReuse(previous)) {
    buildReusing(previous);
  } else {
    build();
  }
}

// Line spacing is not compared because placeLines() stacks all lines anew, nor is alignment, which
// is read only when drawing. Without a line limit breakLine() never truncates, so the copied lines
// hold no ellipsis and truncated_ needs no carrying over.
bool TextLayout::canReuse(const TextLayout& previous) const {
  // A paragraph's lines depend on nothing outside it only without a line limit, and only where every cluster
  // is measured in the same font by the same metrics.
  const auto ownFont = [](const AttributedString& text) {
    return std::any_of(text.runs().begin(), text.runs().end(), [](const auto& run) { return run.attributes.font; });
  };
  const Options& o = previous.options_;
  return options_.maxLines == 0 && o.maxLines == 0 && options_.maxWidth == o.maxWidth &&
         options_.lineBreakMode == o.lineBreakMode && options_.defaultFont == o.defaultFont &&
         metrics_ == previous.metrics_ && !ownFont(text_) && !ownFont(previous.text_);
}

// Finds the changed stretch as what is left between the common start and the common end, then
// tries the narrowest reuse first: a window inside one paragraph, and failing that, whole
// paragraphs. Inserting a line break between c and d in the lines "ab", "cd", "ef" keeps the first
// and last paragraphs and breaks only units 3 to 7 of the new text again.
void TextLayout::buildReusing(const TextLayout& previous) {
  const QString& now = text_.string();
  const QString& before = previous.text_.string();
  const qsizetype common = std::min(now.size(), before.size());
  qsizetype prefix = 0;
  while (prefix < common && now[prefix] == before[prefix]) {
    ++prefix;
  }
  qsizetype suffix = 0;
  // The end may not overlap the start already matched. From "aa" to "aaa" the prefix takes both
  // old units, so the suffix stays 0 instead of counting them twice.
  while (suffix < common - prefix && now[now.size() - 1 - suffix] == before[before.size() - 1 - suffix]) {
    ++suffix;
  }
  // A failed attempt may leave clusters_ partly filled; the assignments further down overwrite it,
  // so nothing may read it before them.
  if (reuseWithinParagraph(previous, prefix, suffix)) {
    return;
  }
  const int delta = int(now.size() - before.size());
  const auto& old = previous.paragraphs_;
  const auto startOf = [&](const Paragraph& p) { return previous.clusters_[p.clusterBegin].start; };
  const auto endOf = [&](const Paragraph& p) {
    return p.clusterEnd < previous.clusters_.size() ? previous.clusters_[p.clusterEnd].start : int(before.size());
  };
  // Kept in front: paragraphs that end with their line break before the first changed unit, with one unit to
  // spare so that a carriage return cannot gain a line feed. Kept behind: paragraphs whose line break before
  // them lies in the unchanged end.
  std::size_t front = 0;
  while (front < old.size() && old[front].clusterEnd > old[front].clusterBegin &&
         previous.clusters_[old[front].clusterEnd - 1].newline && endOf(old[front]) < prefix) {
    ++front;
  }
  std::size_t back = old.size();
  while (back > front && startOf(old[back - 1]) >= 1 && startOf(old[back - 1]) - 1 >= before.size() - suffix) {
    --back;
  }
  // The stretch to lay out again, in units of the new text. Kept paragraphs in front have the same
  // positions in both texts, while those behind moved by delta.
  const int from = front > 0 ? endOf(old[front - 1]) : 0;
  const int to = back < old.size() ? startOf(old[back]) + delta : int(now.size());

  const std::size_t frontClusters = front > 0 ? old[front - 1].clusterEnd : 0;
  const std::size_t frontLines = front > 0 ? old[front - 1].lineEnd : 0;
  clusters_.assign(previous.clusters_.begin(), previous.clusters_.begin() + std::ptrdiff_t(frontClusters));
  lines_.assign(previous.lines_.begin(), previous.lines_.begin() + std::ptrdiff_t(frontLines));
  reaches_.assign(previous.reaches_.begin(), previous.reaches_.begin() + std::ptrdiff_t(frontLines));
  paragraphs_.assign(old.begin(), old.begin() + std::ptrdiff_t(front));
  const std::size_t middle = clusters_.size();
  appendClusters(from, to);
  breakLines(middle, clusters_.size());
  if (back < old.size()) {
    const std::size_t backClusters = old[back].clusterBegin;
    const std::size_t backLines = old[back].lineBegin;
    // Copied indices are rebased from the old first kept cluster or line to the place where the
    // copies begin now. The old base is subtracted first, which cannot wrap below zero since the
    // kept entries start at it.
    const std::size_t clusterBase = clusters_.size();
    const std::size_t lineBase = lines_.size();
    for (std::size_t i = backClusters; i < previous.clusters_.size(); ++i) {
      clusters_.push_back(previous.clusters_[i]);
      clusters_.back().start += delta;
    }
    for (std::size_t i = backLines; i < previous.lines_.size(); ++i) {
      lines_.push_back(previous.lines_[i]);
      for (Piece& piece : lines_.back().pieces) {
        piece.start += delta;
      }
      const LineReach& r = previous.reaches_[i];
      reaches_.push_back({r.begin - backClusters + clusterBase, r.reach - backClusters + clusterBase});
    }
    for (std::size_t i = back; i < old.size(); ++i) {
      Paragraph p = old[i];
      p.clusterBegin = p.clusterBegin - backClusters + clusterBase;
      p.clusterEnd = p.clusterEnd - backClusters + clusterBase;
      p.lineBegin = p.lineBegin - backLines + lineBase;
      p.lineEnd = p.lineEnd - backLines + lineBase;
      paragraphs_.push_back(p);
    }
  }
  // Copied lines still carry their old tops, so all of them are stacked again.
  placeLines();
}

// Measures only a window [a, b) around the edit again and breaks lines from the first one the
// change can affect until the breaks fall in with the old ones. Returns false whenever the window
// cannot be fitted between old clusters or the paragraph structure might change; paragraphs_,
// lines_ and reaches_ are untouched until success is certain.
bool TextLayout::reuseWithinParagraph(const TextLayout& previous, qsizetype prefix, qsizetype suffix) {
  const QString& now = text_.string();
  const QString& before = previous.text_.string();
  const qsizetype delta = now.size() - before.size();
  const qsizetype editEnd = now.size() - suffix;
  // A quiet point p: units p-2 to p+1 are quiet and unchanged, so the clusters and break chances on each side of
  // it are those of the whole text, and the chance at p is the pair's own.
  const auto quietAt = [&](qsizetype p) {
    if (p < 2 || p + 2 > now.size()) {
      return false;
    }
    for (qsizetype i = p - 2; i <= p + 1; ++i) {
      if (!isQuiet(now[i])) {
        return false;
      }
    }
    return true;
  };
  // Failing a quiet point, the window reaches the edge of the paragraph, where nothing looks across.
  constexpr qsizetype kSearch = 64;
  // Searching starts two units before the edit, so that the units up to a + 1 are still unchanged,
  // and gives up after 64 more steps to keep the cost of an edit bounded.
  const qsizetype aLimit = std::max<qsizetype>(0, prefix - 2 - kSearch);
  qsizetype a = prefix - 2;
  while (a >= aLimit && !quietAt(a)) {
    --a;
  }
  // Break chances are worked out over two more units on each side than the window itself, as those
  // at its edges depend on the neighbours.
  qsizetype contextFrom = a - 2;
  // No quiet point was found: walk back from the edit to just after a line break or to the start
  // of the text. A paragraph edge beyond the search limit means giving up.
  if (a < aLimit) {
    a = std::max<qsizetype>(0, prefix);
    while (a > 0 && a >= aLimit && !isNewline(QStringView(now).mid(a - 1, 1))) {
      --a;
    }
    if (a < aLimit) {
      return false;
    }
    contextFrom = a;
  }
  const qsizetype bLimit = std::min<qsizetype>(now.size(), editEnd + 2 + kSearch);
  qsizetype b = editEnd + 2;
  while (b <= bLimit && !quietAt(b)) {
    ++b;
  }
  qsizetype contextTo = b + 2;
  bool quietEnd = true;
  if (b > bLimit) {
    b = editEnd;
    while (b < now.size() && b <= bLimit && !isNewline(QStringView(now).mid(b, 1))) {
      ++b;
    }
    if (b > bLimit) {
      return false;
    }
    // The context takes in the line break after the window, if there is one, so the chance before
    // it is judged with it in view.
    contextTo = std::min<qsizetype>(now.size(), b + 2);
    quietEnd = false;
  }
  // Paragraphs keep their number and places only when no line break comes or goes.
  if (a >= b || holdsNewline(QStringView(now).mid(a, b - a)) ||
      holdsNewline(QStringView(before).mid(a, b - delta - a))) {
    return false;
  }
  const auto& oc = previous.clusters_;
  // Index of the old cluster starting at this unit, the cluster count for the end of the text, or
  // one more than the count when the unit lies inside a cluster. The last value fails the checks
  // below, so a window never cuts an old cluster.
  const auto clusterAt = [&](qsizetype pos) -> std::size_t {
    if (pos == before.size()) {
      return oc.size();
    }
    const auto it =
        std::lower_bound(oc.begin(), oc.end(), pos, [](const Cluster& c, qsizetype p) { return c.start < p; });
    return it != oc.end() && it->start == pos ? std::size_t(it - oc.begin()) : oc.size() + 1;
  };
  const std::size_t ia = clusterAt(a);
  const std::size_t ib = clusterAt(b - delta);
  if (ia >= oc.size() || ib > oc.size() || ib <= ia) {
    return false;
  }
  const auto& op = previous.paragraphs_;
  // The first paragraph starting after cluster ia; the one before it holds the window.
  const auto paragraph =
      std::upper_bound(op.begin(), op.end(), ia, [](std::size_t i, const Paragraph& p) { return i < p.clusterBegin; });
  if (paragraph == op.begin()) {
    return false;
  }
  const std::size_t pi = std::size_t(paragraph - op.begin()) - 1;
  const Paragraph& p = op[pi];

  clusters_.assign(oc.begin(), oc.begin() + std::ptrdiff_t(ia));
  appendClusters(int(a), int(b), int(contextFrom), int(contextTo));
  const std::size_t windowEnd = clusters_.size();
  // At a quiet end the old clusters follow directly, so the break chance at the seam has to agree
  // with the one they were broken by.
  if (windowEnd == ia || (quietEnd && clusters_.back().breakAfter != oc[ib - 1].breakAfter)) {
    return false;
  }
  clusters_.reserve(windowEnd + oc.size() - ib);
  for (std::size_t i = ib; i < oc.size(); ++i) {
    clusters_.push_back(oc[i]);
    clusters_.back().start += int(delta);
  }
  // Change in the number of clusters, which can differ from delta: a letter with a combining
  // accent adds two units but one cluster.
  const std::ptrdiff_t dc = std::ptrdiff_t(windowEnd) - std::ptrdiff_t(ib);
  const auto same = [](const Cluster& x, const Cluster& y) {
    return x.start == y.start && x.length == y.length && x.advance == y.advance && x.space == y.space &&
           x.newline == y.newline && x.breakAfter == y.breakAfter;
  };
  // The window starts before the edit, so its first clusters are usually equal to the old ones.
  // Skipping them lets more lines in front be kept.
  std::size_t firstChanged = ia;
  while (firstChanged < windowEnd && firstChanged < ib && same(clusters_[firstChanged], oc[firstChanged])) {
    ++firstChanged;
  }

  // Lines that looked only at clusters before the first change break as they did.
  const auto& reaches = previous.reaches_;
  // A line's reach is the cluster that made it end, which may lie in the next line. If a line of
  // clusters 0 to 9 ended because cluster 12 did not fit, a change at 12 must break it again, as a
  // narrower cluster there might fit now.
  std::size_t restart = p.lineBegin;
  while (restart < p.lineEnd && reaches[restart].reach < firstChanged) {
    ++restart;
  }
  if (restart == p.lineEnd) {
    return false;
  }
  lines_.assign(previous.lines_.begin(), previous.lines_.begin() + std::ptrdiff_t(restart));
  reaches_.assign(reaches.begin(), reaches.begin() + std::ptrdiff_t(restart));
  // Past the edit, a line that starts where an old one did is that line, and so are all after it.
  const std::size_t paragraphEnd = std::size_t(std::ptrdiff_t(p.clusterEnd) + dc);
  std::size_t keptFrom = p.lineEnd;
  // Clusters before the first change have the same index in both layouts, so the old start of the
  // line can be used as it is.
  std::size_t k = reaches[restart].begin;
  while (k < paragraphEnd) {
    k = breakLine(k, clusters_.size());
    // From windowEnd on, the clusters are copies of the old ones, and only there can a new start
    // be turned into an old index by taking off dc.
    if (k >= windowEnd && k < paragraphEnd) {
      const std::size_t oldK = std::size_t(std::ptrdiff_t(k) - dc);
      const auto first = reaches.begin() + std::ptrdiff_t(restart);
      const auto last = reaches.begin() + std::ptrdiff_t(p.lineEnd);
      const auto it =
          std::lower_bound(first, last, oldK, [](const LineReach& r, std::size_t c) { return r.begin < c; });
      if (it != last && it->begin == oldK) {
        keptFrom = std::size_t(it - reaches.begin());
        break;
      }
    }
  }
  // Change in the number of lines, taken after breaking and before copying. If the breaks never
  // met, keptFrom is the paragraph's lineEnd and only the lines of later paragraphs are copied.
  const std::ptrdiff_t dl = std::ptrdiff_t(lines_.size()) - std::ptrdiff_t(keptFrom);
  const int shift = int(delta);
  lines_.reserve(lines_.size() + previous.lines_.size() - keptFrom);
  reaches_.reserve(lines_.capacity());
  for (std::size_t i = keptFrom; i < previous.lines_.size(); ++i) {
    lines_.push_back(previous.lines_[i]);
    for (Piece& piece : lines_.back().pieces) {
      piece.start += shift;
    }
    reaches_.push_back(
        {std::size_t(std::ptrdiff_t(reaches[i].begin) + dc), std::size_t(std::ptrdiff_t(reaches[i].reach) + dc)});
  }
  // Paragraphs before the edit stay as they are, the edited one keeps its beginnings and moves its
  // ends, and later ones move whole.
  paragraphs_.assign(op.begin(), op.begin() + std::ptrdiff_t(pi));
  paragraphs_.push_back({p.clusterBegin, paragraphEnd, p.lineBegin, std::size_t(std::ptrdiff_t(p.lineEnd) + dl)});
  for (std::size_t i = pi + 1; i < op.size(); ++i) {
    const Paragraph& q = op[i];
    paragraphs_.push_back({std::size_t(std::ptrdiff_t(q.clusterBegin) + dc),
                           std::size_t(std::ptrdiff_t(q.clusterEnd) + dc),
                           std::size_t(std::ptrdiff_t(q.lineBegin) + dl), std::size_t(std::ptrdiff_t(q.lineEnd) + dl)});
  }
  placeLines();
  return true;
}

Font TextLayout::fontAt(int index) const {
  const auto& a = text_.attributesAtIndex(index);
  return a.font ? *a.font : options_.defaultFont;
}

Color TextLayout::colorAt(int index) const {
  const auto& a = text_.attributesAtIndex(index);
  return a.foregroundColor ? *a.foregroundColor : options_.defaultColor;
}

// The order matters: clusters need the metrics, lines need the clusters, and the vertical places
// need the height of each line.
void TextLayout::build() {
  metrics_ = &TextMetrics::current();
  appendClusters(0, text_.length());
  breakLines(0, clusters_.size());
  placeLines();
}

// Appends the clusters of units [from, to), with break chances judged over the wider context
// range. `from` has to be a cluster boundary, since the clusters are found within the window
// alone.
void TextLayout::appendClusters(int from, int to, int contextFrom, int contextTo) {
  const QString& s = text_.string();
  const QStringView text = QStringView(s).mid(from, to - from);
  const TextMetrics& metrics = *metrics_;
  // Break chances by position from `from`, looked up once per cluster.
  std::vector<char> breakAt(std::size_t(text.size()) + 1, 0);
  const QStringView context = QStringView(s).mid(contextFrom, contextTo - contextFrom);
  for (const int b : GraphemeClusters::lineBreakOpportunities(context)) {
    // Turns a position in the context into one in the window. With from 10 and contextFrom 8, a
    // chance at 5 is unit 13 of the text and position 3 here. Chances outside the window are
    // dropped, while the one at its very end is kept for the last cluster.
    const int at = b + contextFrom - from;
    if (at >= 0 && at <= text.size()) {
      breakAt[std::size_t(at)] = 1;
    }
  }
  std::vector<std::pair<int, int>> spans;
  GraphemeClusters::forEach(text, [&](int start, int length) { spans.emplace_back(from + start, length); });
  const std::size_t base = clusters_.size();
  clusters_.resize(base + spans.size());
  // Advances are asked run by run, one font at a time.
  std::vector<std::pair<int, int>> group;
  std::vector<double> widths;
  std::size_t next = 0;
  const auto& runs = text_.runs();
  std::size_t runIndex = 0;
  while (next < spans.size()) {
    // Runs and clusters both go forwards, so the run index never has to go back. A cluster belongs
    // to the run in which it starts, even if it reaches into the next.
    while (runIndex < runs.size() && runs[runIndex].start + runs[runIndex].length <= spans[next].first) {
      ++runIndex;
    }
    const int runEnd = runIndex < runs.size() ? runs[runIndex].start + runs[runIndex].length : to;
    const Font font = runIndex < runs.size() && runs[runIndex].attributes.font ? *runs[runIndex].attributes.font
                                                                               : options_.defaultFont;
    group.clear();
    const std::size_t first = next;
    while (next < spans.size() && spans[next].first < runEnd) {
      group.push_back(spans[next]);
      ++next;
    }
    // At least one cluster is taken each round, so the loop is sure to advance.
    if (group.empty()) {
      group.push_back(spans[next]);
      ++next;
    }
    metrics.advances(s, group, font, widths);
    for (std::size_t i = 0; i < group.size(); ++i) {
      Cluster& c = clusters_[base + first + i];
      c.start = group[i].first;
      c.length = group[i].second;
      const QStringView view = QStringView(s).mid(c.start, c.length);
      c.newline = isNewline(view);
      c.space = !c.newline && view.front().isSpace();
      // A line break takes no room, whatever advance the font gives for it.
      c.advance = c.newline ? 0 : widths[i];
      c.breakAfter = breakAt[std::size_t(c.start + c.length - from)] != 0;
    }
  }
}

// Groups the lines into paragraphs as it goes; a paragraph includes its closing line break. A
// break at the very end of the text adds no empty line after it, whereas two in a row in the
// middle give one.
void TextLayout::breakLines(std::size_t from, std::size_t to) {
  const std::size_t n = to;
  const int maxLines = options_.maxLines;
  std::size_t k = from;
  std::size_t paragraphStart = k;
  std::size_t paragraphLines = lines_.size();
  while (k < n) {
    if (maxLines > 0 && int(lines_.size()) == maxLines) {
      truncated_ = true;
      break;
    }
    const std::size_t resume = breakLine(k, n);
    if (resume >= n || clusters_[resume - 1].newline) {
      paragraphs_.push_back({paragraphStart, resume, paragraphLines, lines_.size()});
      paragraphStart = resume;
      paragraphLines = lines_.size();
    }
    k = resume;
  }
  if (k < n && maxLines > 0 && int(lines_.size()) >= maxLines) {
    truncated_ = true;
  }
}

// Appends one line starting at cluster k, with its reach, and returns where the next starts, past
// a line break if one ends this line. The result is greater than k for any k below n, which the
// calling loops rely on to finish.
std::size_t TextLayout::breakLine(std::size_t k, std::size_t n) {
  const LineBreakMode mode = options_.lineBreakMode;
  const double maxWidth = options_.maxWidth;
  const int maxLines = options_.maxLines;
  // One-line text in a truncating or clipping mode is not wrapped: it is cut instead.
  const bool wraps = maxWidth > 0 && !(maxLines == 1 && (isTruncating(mode) || mode == LineBreakMode::Clip));
  std::size_t paragraphEnd = k;
  while (paragraphEnd < n && !clusters_[paragraphEnd].newline) {
    ++paragraphEnd;
  }
  std::size_t end = paragraphEnd;
  std::size_t reach = paragraphEnd;
  if (wraps) {
    double x = 0;
    std::size_t lastBreak = n;  // index of the cluster after which the last break chance lies
    for (std::size_t j = k; j < paragraphEnd; ++j) {
      const Cluster& c = clusters_[j];
      // The first cluster of a line is taken even when too wide, so no line is empty for lack of
      // room, and spaces never wrap. With a width of 50 and advances of 10, "abc defg" overflows
      // at e, cluster 5: the line ends after the space at cluster 3, or right before e in CharWrap
      // mode. lastBreak still at n means no chance so far, and the word is cut where it overflows.
      if (x + c.advance > maxWidth && j > k && !c.space) {
        end = (mode != LineBreakMode::CharWrap && lastBreak != n) ? lastBreak + 1 : j;
        reach = j;
        break;
      }
      x += c.advance;
      if (c.breakAfter) {
        lastBreak = j;
      }
    }
  }
  std::size_t resume = end;
  if (resume < n && clusters_[resume].newline) {
    ++resume;
  }
  // True when the line about to be added is the last one the limit allows.
  const bool lastAllowed = maxLines > 0 && int(lines_.size()) + 1 == maxLines;
  const bool moreText = resume < n;
  if (!wraps) {
    const Line line = makeLine(k, paragraphEnd);
    const bool tooWide = maxWidth > 0 && line.width > maxWidth;
    // An unwrapped line needs an ellipsis if it is too wide or if paragraphs after it are left
    // out. In other modes it stays whole, and being too wide only marks the layout as truncated.
    if (isTruncating(mode) && (tooWide || (lastAllowed && moreText))) {
      lines_.push_back(truncatedLine(k, paragraphEnd));
      truncated_ = true;
    } else {
      lines_.push_back(line);
      truncated_ = truncated_ || tooWide;
    }
  } else if (lastAllowed && moreText && isTruncating(mode)) {
    // Takes the rest of the paragraph instead of stopping at the word break, so the ellipsis mode
    // itself decides what is left out.
    lines_.push_back(truncatedLine(k, paragraphEnd));
    truncated_ = true;
  } else {
    lines_.push_back(makeLine(k, end));
  }
  reaches_.push_back({k, reach});
  return resume;
}

void TextLayout::placeLines() {
  double y = 0;
  double width = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Line& line = lines_[i];
    if (i > 0) {
      y += options_.lineSpacing;
    }
    line.top = y;
    line.baseline = y + line.ascent;
    y += line.height;
    width = std::max(width, line.width);
  }
  size_ = {width, y};
}

// Makes a line of one piece covering the clusters, trailing spaces included. An empty range gives
// no piece, but finishLine() still gives the line a height.
TextLayout::Line TextLayout::makeLine(std::size_t from, std::size_t to) const {
  Line line;
  if (to > from) {
    line.pieces.push_back(
        {clusters_[from].start, clusters_[to - 1].start + clusters_[to - 1].length - clusters_[from].start, false});
  }
  finishLine(line, from, to, 0, -1);
  return line;
}

// Fills in the width and vertical metrics of a line whose pieces are set. extraWidth is the room
// the ellipsis takes; ellipsisIndex is the unit whose font it uses, or -1 without one.
void TextLayout::finishLine(Line& line, std::size_t from, std::size_t to, double extraWidth, int ellipsisIndex) const {
  const TextMetrics& metrics = TextMetrics::current();
  // Spaces at the end of a line hang past its width.
  std::size_t visibleEnd = to;
  while (visibleEnd > from && clusters_[visibleEnd - 1].space) {
    --visibleEnd;
  }
  double width = extraWidth;
  for (const Piece& p : line.pieces) {
    if (p.ellipsis) {
      continue;
    }
    for (std::size_t j = from; j < visibleEnd; ++j) {
      const Cluster& c = clusters_[j];
      // Only clusters inside a piece count, so those replaced by an ellipsis add no width.
      if (c.start >= p.start && c.start < p.start + p.length) {
        width += c.advance;
      }
    }
  }
  line.width = width;
  // Each measure is the largest among the line's fonts, taken separately. The metrics give the
  // descender as a negative number, hence the sign.
  const auto account = [&](const Font& f) {
    line.ascent = std::max(line.ascent, metrics.ascender(f));
    line.descent = std::max(line.descent, -metrics.descender(f));
    line.height = std::max(line.height, metrics.lineHeight(f));
  };
  bool any = false;
  // Clusters of one run share its font, so each run's font is asked for once.
  const TextAttributes* last = nullptr;
  for (std::size_t j = from; j < to; ++j) {
    const TextAttributes* a = &text_.attributesAtIndex(clusters_[j].start);
    if (a != last) {
      account(a->font ? *a->font : options_.defaultFont);
      last = a;
    }
    any = true;
  }
  if (ellipsisIndex >= 0) {
    account(fontAt(ellipsisIndex));
    any = true;
  }
  if (!any) {
    // An empty line (two line breaks in a row) is as high as the font there.
    const int at = from < clusters_.size() ? clusters_[from].start : std::max(0, text_.length() - 1);
    account(fontAt(at));
  }
}

// Fits the clusters and an ellipsis into the width by the truncating mode. An ellipsis is a piece
// of length 0 whose start only tells which attributes it is drawn with. If the ellipsis alone is
// wider than the room, no cluster fits and it stands by itself.
TextLayout::Line TextLayout::truncatedLine(std::size_t from, std::size_t to) const {
  const TextMetrics& metrics = TextMetrics::current();
  const LineBreakMode mode = options_.lineBreakMode;
  // Without a width everything fits, and the ellipsis only marks that more text follows.
  const double maxWidth = options_.maxWidth > 0 ? options_.maxWidth : 1e300;
  const auto pieceOf = [&](std::size_t a, std::size_t b) {
    return Piece{clusters_[a].start, clusters_[b - 1].start + clusters_[b - 1].length - clusters_[a].start, false};
  };
  Line line;
  if (mode == LineBreakMode::TruncatingHead) {
    const int at = clusters_[to - 1].start;
    const double avail = maxWidth - metrics.width(ellipsis(), fontAt(at));
    double w = 0;
    std::size_t start = to;
    // Head mode fills the line from its end backwards, then drops spaces that would come right
    // after the ellipsis.
    while (start > from && w + clusters_[start - 1].advance <= avail) {
      w += clusters_[start - 1].advance;
      --start;
    }
    while (start < to && clusters_[start].space) {
      w -= clusters_[start].advance;
      ++start;
    }
    line.pieces.push_back({at, 0, true});
    if (start < to) {
      line.pieces.push_back(pieceOf(start, to));
    }
    finishLine(line, start, to, metrics.width(ellipsis(), fontAt(at)), at);
    return line;
  }
  if (mode == LineBreakMode::TruncatingMiddle) {
    const int at = clusters_[from].start;
    const double ew = metrics.width(ellipsis(), fontAt(at));
    const double avail = maxWidth - ew;
    double front = 0;
    std::size_t frontEnd = from;
    // The front gets at most half of the room and the back all that is left. With 90 available and
    // advances of 30, the front takes one cluster, as two would pass 45, and the back takes two.
    while (frontEnd < to && front + clusters_[frontEnd].advance <= avail / 2) {
      front += clusters_[frontEnd].advance;
      ++frontEnd;
    }
    double back = 0;
    std::size_t backStart = to;
    while (backStart > frontEnd && front + back + clusters_[backStart - 1].advance <= avail) {
      back += clusters_[backStart - 1].advance;
      --backStart;
    }
    if (frontEnd > from) {
      line.pieces.push_back(pieceOf(from, frontEnd));
    }
    line.pieces.push_back({frontEnd < to ? clusters_[frontEnd].start : at, 0, true});
    if (backStart < to) {
      line.pieces.push_back(pieceOf(backStart, to));
    }
    Line measured = line;
    // Called for the vertical metrics, which here cover the left-out clusters too. Its width is
    // replaced because it leaves out trailing spaces, while the back part was fitted with them.
    finishLine(measured, from, to, ew, at);
    measured.width = front + back + ew;
    return measured;
  }
  // Tail: as much as fits before the ellipsis, without trailing spaces.
  std::size_t end = from;
  double w = 0;
  // The last visible cluster is not known yet, so room is set aside by the ellipsis in the font of
  // the first; the final width uses the font it is drawn in. With a width of 100, an ellipsis of
  // 10 and advances of 20, four clusters stay and the line is 90 wide.
  const double ewFirst = metrics.width(ellipsis(), fontAt(clusters_[from].start));
  while (end < to && w + clusters_[end].advance <= maxWidth - ewFirst) {
    w += clusters_[end].advance;
    ++end;
  }
  while (end > from && clusters_[end - 1].space) {
    --end;
  }
  const int at = end > from ? clusters_[end - 1].start : clusters_[from].start;
  if (end > from) {
    line.pieces.push_back(pieceOf(from, end));
  }
  line.pieces.push_back({at, 0, true});
  finishLine(line, from, end, metrics.width(ellipsis(), fontAt(at)), at);
  return line;
}

QString TextLayout::lineText(std::size_t index) const {
  QString out;
  if (index >= lines_.size()) {
    return out;
  }
  for (const Piece& p : lines_[index].pieces) {
    out += p.ellipsis ? ellipsis() : text_.string().mid(p.start, p.length);
  }
  return out;
}

void TextLayout::draw(DrawingContext& ctx, const Rect& rect) const { draw(ctx, rect, rect); }

void TextLayout::draw(DrawingContext& ctx, const Rect& rect, const Rect& clip) const {
  if (lines_.empty()) {
    return;
  }
  const TextMetrics& metrics = TextMetrics::current();
  QPainter& p = ctx.painter();
  p.save();
  // Intersecting can only narrow a clip the caller has already set; the save and restore around
  // the drawing bring it back.
  p.setClipRect(clip.standardized().toQt(), Qt::IntersectClip);
  const QString& s = text_.string();
  const auto& paragraph = text_.attributesAtIndex(0);
  const TextAlignment align = paragraph.alignment ? *paragraph.alignment : options_.alignment;
  // Draws one stretch with uniform attributes and moves x on by its measured width, so the next
  // stretch begins where the layout expects it.
  const auto drawSegment = [&](const QString& segment, int attrIndex, double& x, const Line& line) {
    const auto& attrs = text_.attributesAtIndex(attrIndex);
    const Font font = attrs.font ? *attrs.font : options_.defaultFont;
    const Color color = attrs.foregroundColor ? *attrs.foregroundColor : options_.defaultColor;
    const double w = metrics.width(segment, font);
    if (attrs.backgroundColor && !attrs.backgroundColor->isInvisible()) {
      p.fillRect(QRectF(x, rect.origin.y + line.top, w, line.height), attrs.backgroundColor->brush());
    }
    p.setFont(font.qfont());
    p.setPen(QPen(color.brush(), 0));
    const double baseline = rect.origin.y + line.baseline;
    p.drawText(QPointF(x, baseline), segment);
    if (attrs.underline) {
      // A sixteenth of the font size, but at least 0.5: 12 points give 0.75, with the line's top
      // 1.125 below the baseline.
      const double thickness = std::max(0.5, font.pointSize() / 16);
      p.fillRect(QRectF(x, baseline + thickness * 1.5, w, thickness), color.brush());
    }
    x += w;
  };
  // Lines wholly outside the clip show nothing; a line's height of slack keeps glyphs that reach past their
  // line's box (accents, emoji) where they were.
  const Rect visible = clip.standardized();
  for (const Line& line : lines_) {
    // A line starting at or below the bottom of the box is left out. One that starts inside is
    // drawn even if it reaches past, and the clip cuts it.
    if (line.top >= rect.height()) {
      break;
    }
    const double top = rect.origin.y + line.top;
    if (top - line.height > visible.origin.y + visible.size.height) {
      break;
    }
    if (top + 2 * line.height < visible.origin.y) {
      continue;
    }
    double x = lineStartX(rect, line.width, align);
    for (const Piece& piece : line.pieces) {
      if (piece.ellipsis) {
        drawSegment(ellipsis(), piece.start, x, line);
        continue;
      }
      // Split the piece where the runs change.
      int pos = piece.start;
      const int end = piece.start + piece.length;
      while (pos < end) {
        int segEnd = end;
        // If no run covers the position, segEnd stays at the end of the piece and the rest is
        // drawn in one go, so the loop still ends.
        for (const auto& run : text_.runs()) {
          const int runEnd = run.start + run.length;
          if (pos >= run.start && pos < runEnd) {
            segEnd = std::min(end, runEnd);
            break;
          }
        }
        drawSegment(s.mid(pos, segEnd - pos), pos, x, line);
        pos = segEnd;
      }
    }
  }
  p.restore();
}

// Joins the ink of all segments, placed as draw() places them. The result is not cut to the box,
// so glyphs reaching past it are counted whole.
Rect TextLayout::inkBounds(const Rect& rect) const {
  const TextMetrics& metrics = TextMetrics::current();
  const QString& s = text_.string();
  const auto& paragraph = text_.attributesAtIndex(0);
  const TextAlignment align = paragraph.alignment ? *paragraph.alignment : options_.alignment;
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool inked = false;
  const auto addSegment = [&](QStringView segment, int attrIndex, double& x, const Line& line) {
    const auto& attrs = text_.attributesAtIndex(attrIndex);
    const Font font = attrs.font ? *attrs.font : options_.defaultFont;
    const double w = metrics.width(segment, font);
    const TextMetrics::InkExtent ink = metrics.inkExtent(segment, font);
    if (!ink.isEmpty()) {
      const double baseline = rect.origin.y + line.baseline;
      // The first inked segment sets the bounds; starting from the zeros above would wrongly pull
      // the box's origin in.
      if (!inked) {
        left = x + ink.left;
        right = x + ink.right;
        top = baseline + ink.top;
        bottom = baseline + ink.bottom;
        inked = true;
      } else {
        left = std::min(left, x + ink.left);
        right = std::max(right, x + ink.right);
        top = std::min(top, baseline + ink.top);
        bottom = std::max(bottom, baseline + ink.bottom);
      }
    }
    // Segments without ink, such as spaces, still move the pen on.
    x += w;
  };
  // The same lines and pieces as draw().
  for (const Line& line : lines_) {
    if (line.top >= rect.height()) {
      break;
    }
    double x = lineStartX(rect, line.width, align);
    for (const Piece& piece : line.pieces) {
      if (piece.ellipsis) {
        const QString e = ellipsis();
        addSegment(e, piece.start, x, line);
        continue;
      }
      int pos = piece.start;
      const int end = piece.start + piece.length;
      while (pos < end) {
        int segEnd = end;
        for (const auto& run : text_.runs()) {
          const int runEnd = run.start + run.length;
          if (pos >= run.start && pos < runEnd) {
            segEnd = std::min(end, runEnd);
            break;
          }
        }
        addSegment(QStringView(s).mid(pos, segEnd - pos), pos, x, line);
        pos = segEnd;
      }
    }
  }
  if (!inked) {
    return {};
  }
  return {left, top, right - left, bottom - top};
}

}  // namespace ui
