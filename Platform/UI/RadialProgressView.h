#pragma once

#include "Platform/UI/Color.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/View.h"

namespace ui {

// A ring that fills clockwise from the top as its counter rises toward its total, with the percentage in
// the middle.
class RadialProgressView : public View {
 public:
  struct Theme {
    Color completedColor = Color::fromRGBA255(90, 200, 250);
    Color incompletedColor = Color::fromRGBA255(220, 220, 220);
    Color centerColor = Color::fromRGBA255(0, 0, 0, 0);
    double thickness = 15;
    double sliceDividerThickness = 1;
    Color sliceDividerColor = Color::white();
    bool sliceDividerHidden = false;
    Color labelColor = Color::black();
    Color labelShadowColor = Color::fromRGBA255(0, 0, 0, 0.5);
    bool dropLabelShadow = true;
    Font font = Font::systemFontOfSize(12);
    // The grey rest of the ring also while nothing is done yet.
    bool drawIncompleteArcIfNoProgress = false;
    bool labelHidden = false;

    [[nodiscard]] static Theme standardTheme() { return {}; }
  };

  explicit RadialProgressView(const Rect& frame);
  RadialProgressView(const Rect& frame, const Theme& theme);

  [[nodiscard]] const Theme& theme() const { return theme_; }
  void setTheme(const Theme& theme);
  [[nodiscard]] unsigned progressTotal() const { return progressTotal_; }
  void setProgressTotal(unsigned total);
  [[nodiscard]] unsigned progressCounter() const { return progressCounter_; }
  void setProgressCounter(unsigned counter);
  [[nodiscard]] double progress() const;
  // The text in the middle.
  [[nodiscard]] QString labelText() const;

  void drawRect(const Rect& rect) override;

 private:
  Theme theme_;
  unsigned progressTotal_ = 1;
  unsigned progressCounter_ = 0;
};

}  // namespace ui
