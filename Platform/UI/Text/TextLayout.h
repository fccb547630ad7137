#pragma once

#include "Platform/UI/Text/AttributedString.h"
#include "Platform/UI/Geometry/Rect.h"
#include "Platform/UI/Text/TextStyle.h"

#include <vector>

namespace ui {

class DrawingContext;
class TextMetrics;

// Lines of attributed text within a width: breaks at word boundaries (or any grapheme cluster in character
// wrap), never inside a cluster, honours explicit line breaks, stops at a line limit and shortens the last
// line with "…" by the truncation mode. Every advance comes from the text metrics provider, so measuring and
// drawing agree and tests see fixed metrics.
class TextLayout final {
 public:
  struct Options {
    double maxWidth = 0;  // 0 or less: no wrapping
    int maxLines = 0;     // 0: no limit
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    TextAlignment alignment = TextAlignment::Left;
    double lineSpacing = 0;
    Font defaultFont = Font::systemFontOfSize(12);
    Color defaultColor = Color::black();
  };

  // A stretch of the text drawn on a line; an ellipsis piece draws "…" in the attributes at `start`.
  struct Piece {
    int start = 0;
    int length = 0;
    bool ellipsis = false;
  };

  struct Line {
    std::vector<Piece> pieces;
    double width = 0;
    double ascent = 0;
    double descent = 0;
    double height = 0;
    double top = 0;
    double baseline = 0;
  };

  TextLayout(AttributedString text, Options options);
  TextLayout(const QString& text, const Font& font, Options options);
  // The same layout as TextLayout(text, options), reusing the paragraphs of `previous` that an edit left as they
  // were: an edit lays out only the paragraphs it touched. Without a line limit, with the same options, metrics
  // and no font of its own in either text; otherwise everything is laid out.
  TextLayout(AttributedString text, Options options, const TextLayout& previous);

  [[nodiscard]] const std::vector<Line>& lines() const { return lines_; }
  [[nodiscard]] Size size() const { return size_; }
  // Some text was left out (line limit) or shortened.
  [[nodiscard]] bool isTruncated() const { return truncated_; }
  [[nodiscard]] const AttributedString& text() const { return text_; }
  [[nodiscard]] const Options& options() const { return options_; }
  // The text of a line as drawn, with any ellipsis.
  [[nodiscard]] QString lineText(std::size_t index) const;

  // Lines from the rectangle's top, aligned in its width, clipped to it.
  void draw(DrawingContext& ctx, const Rect& rect) const;
  // The same with a clip of the caller's: lines starting above the rectangle's bottom are drawn, whatever of
  // their glyphs lies inside `clip` shows.
  void draw(DrawingContext& ctx, const Rect& rect, const Rect& clip) const;
  // Where draw(ctx, rect) puts ink: the bounds of every run's glyphs as placed on its line. Empty when nothing is
  // inked.
  [[nodiscard]] Rect inkBounds(const Rect& rect) const;

  [[nodiscard]] static QString ellipsis() { return QStringLiteral("\u2026"); }

 private:
  struct Cluster {
    int start = 0;
    int length = 0;
    double advance = 0;
    bool space = false;
    bool newline = false;
    bool breakAfter = false;
  };

  // Paragraph by paragraph: clusters [clusterBegin, clusterEnd) with their line break, and their lines.
  struct Paragraph {
    std::size_t clusterBegin = 0;
    std::size_t clusterEnd = 0;
    std::size_t lineBegin = 0;
    std::size_t lineEnd = 0;
  };

  // A line's first cluster and the furthest cluster its break looked at: a line whose look stopped before an
  // edit breaks as it did.
  struct LineReach {
    std::size_t begin = 0;
    std::size_t reach = 0;
  };

  void build();
  [[nodiscard]] bool canReuse(const TextLayout& previous) const;
  void buildReusing(const TextLayout& previous);
  // Within one long paragraph: clusters are measured again only between two quiet points around the edit, and
  // lines are broken again only from the first line that looked at a changed cluster until a line starts where
  // an old one did past the edit. False (nothing built) where no such points are found.
  bool reuseWithinParagraph(const TextLayout& previous, qsizetype prefix, qsizetype suffix);
  // Clusters of text units [from, to), which start a paragraph and end one (or the text), appended. Break
  // chances are found with the text of [contextFrom, contextTo) around them.
  void appendClusters(int from, int to, int contextFrom, int contextTo);
  void appendClusters(int from, int to) { appendClusters(from, to, from, to); }
  // Lines of clusters [from, to), appended with their paragraphs.
  void breakLines(std::size_t from, std::size_t to);
  // One line from cluster k of a paragraph ending before n, appended; returns where the next line starts.
  std::size_t breakLine(std::size_t k, std::size_t n);
  void placeLines();
  [[nodiscard]] Font fontAt(int index) const;
  [[nodiscard]] Color colorAt(int index) const;
  [[nodiscard]] Line makeLine(std::size_t from, std::size_t to) const;
  [[nodiscard]] Line truncatedLine(std::size_t from, std::size_t to) const;
  void finishLine(Line& line, std::size_t from, std::size_t to, double extraWidth, int ellipsisIndex) const;

  AttributedString text_;
  Options options_;
  std::vector<Cluster> clusters_;
  std::vector<Line> lines_;
  std::vector<Paragraph> paragraphs_;
  std::vector<LineReach> reaches_;  // one per line
  const TextMetrics* metrics_ = nullptr;
  Size size_;
  bool truncated_ = false;
};

}  // namespace ui
