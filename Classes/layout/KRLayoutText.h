#pragma once

#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/layout/KRTextNode.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Drawing/Image.h"

#include <QString>

#include <climits>
#include <optional>
#include <vector>

// Lays marked-up text out line by line inside a rectangle and makes the draw items of it: text and link runs,
// emoticons, inline icons and pictures. One layouter is one flow of lines; runs fed one after another continue
// where the previous one stopped. Everything is measured through the text-metrics provider.
class KRLayoutText final {
 public:
  explicit KRLayoutText(const ui::Rect& rect, int maxLine = INT_MAX);

  void setString(const QString& text, const ui::Font& font, const ui::Color& color);
  // A limit above 0 and below the text's length keeps the first (limit − 1) characters and adds "...".
  void setString(const QString& text, int maxCharCount, const ui::Font& font, const ui::Color& color);
  void setLineScaleFitIcon(const ui::Image::Ptr& image);
  void setImage(const ui::Image::Ptr& image);
  void increaseX(double dx);
  void finish();
  void clear();
  void transform(double dx, double dy);
  void transformCurrentLine(double dx, double dy);
  void addTag(int tag);
  [[nodiscard]] double layoutEndX() const;
  [[nodiscard]] double layoutCurrentLineX() const;
  ui::Rect keepSize(const ui::Size& size);
  void addVerticalOffset(double dy);
  void skipCurrentLine();

  [[nodiscard]] int lineNumber() const { return lineNumber_; }
  [[nodiscard]] double totalHeight() const;
  [[nodiscard]] const KRDrawItemList& layoutList() const { return layoutList_; }
  // Hands the finished lines' items to the card, which keeps them; layoutEndX() still answers for them.
  void moveItemsInto(KRLayoutInfo& info);
  [[nodiscard]] const KRDrawItemList& lineList() const { return lineList_; }
  [[nodiscard]] bool hasmore() const { return hasmore_; }
  [[nodiscard]] bool handleTouch() const { return handleTouch_; }
  void setHandleTouch(bool on) { handleTouch_ = on; }
  [[nodiscard]] const ui::Rect& rect() const { return rect_; }
  [[nodiscard]] int maxLine() const { return maxLine_; }
  [[nodiscard]] double width() const { return width_; }
  [[nodiscard]] double curX() const { return curX_; }
  [[nodiscard]] double curY() const { return curY_; }
  [[nodiscard]] double lineHeight() const { return lineHeight_; }
  [[nodiscard]] double currentLineYOffset() const { return currentLineYOffset_; }

  // Ascender minus descender.
  [[nodiscard]] static double fontHeight(const ui::Font& font);

 private:
  // A node of the run, or the rest of a wrapped run that carries its own text and colour (a coloured run's rest
  // is its decoded text, never the token's raw characters).
  struct Piece {
    KRTextNode node;
    std::optional<QString> text;
    std::optional<ui::Color> color;
  };
  struct Fit {
    qsizetype count = 0;
    bool all = false;
    double leftover = 0;
    double textWidth = 0;
  };

  void layoutString();
  // Places what fits of the run; what is left of it for the next line goes to `rest`.
  bool layoutTextRun(const Piece& piece, std::optional<Piece>& rest);
  bool layoutEmotion(const Piece& piece);
  void layoutLink(const Piece& piece);
  void breakNewLine();
  [[nodiscard]] Fit fitCount(QStringView text, double freeWidth, bool englishWords) const;
  // The part of fitCount() for a run that does not fit whole, over its cluster bounds and measured prefixes.
  template <class Bounds>
  [[nodiscard]] Fit cutRun(QStringView text, const Bounds& bounds, const std::vector<double>& prefix,
                           double freeWidth, bool englishWords) const;
  [[nodiscard]] bool lineIsFresh() const;
  [[nodiscard]] bool lastLineAllowed() const { return maxLine_ == lineNumber_ + 1; }
  [[nodiscard]] static QString cutWithEllipsis(QStringView text, qsizetype count);
  [[nodiscard]] QString cutToFitWithEllipsis(QStringView text, qsizetype count) const;

  ui::Rect rect_;
  int maxLine_ = INT_MAX;
  QString string_;
  std::optional<ui::Font> font_;
  double fontHeight_ = 0;  // of font_, asked for on every line
  ui::Color color_;
  double width_ = 0;
  double curX_ = 0;
  double curY_ = 0;
  double lineHeight_ = 0;
  KRDrawItemList lineList_;
  KRDrawItemList layoutList_;
  double movedEndX_ = 0;  // layoutEndX() of the items handed on
  bool finishLayout_ = false;
  double lastItemLineHeight_ = 0;
  double currentLineMaxHeigth_ = 0;
  double currentLineYOffset_ = 0;
  bool hasmore_ = false;
  bool handleTouch_ = true;
  int lineNumber_ = 0;
  double totalHeight_ = 0;
};
