#pragma once

#include "Platform/UI/Geometry/Rect.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <memory>
#include <vector>

namespace ui {

// Text a person sees cut: a label's (a button's title included) or a text field's glyphs, laid out in their
// font at their view's width as the view draws them, or any text a view draws itself (DrawsText: each piece in
// the box it is drawn into), reaching past what shows of the view: its own box (its drawing ends there), the
// box a piece is clipped to, or the box of an ancestor that clips. Not cuts, by design: a line shortened with "…" or
// lines left out by the line limit (the glyphs drawn are whole), text scrolled past a scroll view's edge or
// the window's, text wholly clipped away, hidden or transparent views and their subviews, and text views
// (their text scrolls).
// Also a cut: glyphs that the edge of a picture drawn over them runs through (an image view that is a later
// sibling of the text's view or of one of its ancestors, its opaque part covering some of the glyph box, not all,
// and reaching past it). A picture placed among the glyphs (an emoticon) and one covering the text whole (an
// overlay) are not cuts.
class TextFit final {
 public:
  struct Cut {
    std::shared_ptr<const View> view;
    // From the nearest view a controller owns (or the root): class names, with the subview index where a
    // parent has more than one subview, e.g. "KRDraftViewController.view > TableView > KRDraftCell[2] > Label".
    QString path;
    QString text;
    // In the view's own coordinates: what shows of it, and where its glyphs are.
    Rect shown;
    Rect ink;
    // The picture whose edge runs through the glyphs, when that is the cut (then `shown` is its frame in the
    // view's coordinates).
    std::shared_ptr<const View> picture;
  };

  // Ink may pass the box by this much: the antialiased fringe, under half a pixel at twice the scale.
  static constexpr double kTolerance = 0.25;

  // A one-line text box as designed, made as high as the font's line where it is lower, on the same middle.
  [[nodiscard]] static Rect lineBox(const Rect& designed, const Font& font);

  // Every cut in the tree from `root`, depth first. Lays the tree out first, as a render would.
  [[nodiscard]] static std::vector<Cut> check(View& root);
  // One line: path, text and how far the glyphs pass what shows, e.g. `KRShowOffViewController.view > Label[3]
  // "相恋第4687天": glyphs 118.0 x 17.4 pass the 118.0 x 15.0 that shows by 2.6 below`.
  [[nodiscard]] static QString describe(const Cut& cut);
  // Every cut described, one a line; empty when there are none.
  [[nodiscard]] static QString describe(const std::vector<Cut>& cuts);
};

}  // namespace ui
