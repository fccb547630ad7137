#pragma once

#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Text/DrawnText.h"

#include <QStringList>

#include <vector>

namespace ui {

// A row of equal segments, each a title or an image; one is selected (or none, -1). A touch that ends on
// another segment selects it and sends value-changed; a momentary control selects nothing.
class SegmentedControl : public Control, public DrawsText {
 public:
  static constexpr int kNoSegment = -1;

  SegmentedControl();
  explicit SegmentedControl(const QStringList& items);

  [[nodiscard]] int numberOfSegments() const { return int(segments_.size()); }
  void insertSegmentWithTitle(const QString& title, int index);
  void insertSegmentWithImage(Image::Ptr image, int index);
  void removeSegmentAtIndex(int index);
  void removeAllSegments();
  void setTitle(const QString& title, int segment);
  [[nodiscard]] QString titleForSegmentAtIndex(int segment) const;
  void setImage(Image::Ptr image, int segment);
  [[nodiscard]] Image::Ptr imageForSegmentAtIndex(int segment) const;
  void setEnabled(bool enabled, int segment);
  [[nodiscard]] bool isEnabledForSegmentAtIndex(int segment) const;
  using Control::setEnabled;

  [[nodiscard]] int selectedSegmentIndex() const { return selected_; }
  // Out-of-range values select nothing.
  void setSelectedSegmentIndex(int index);
  [[nodiscard]] bool isMomentary() const { return momentary_; }
  void setMomentary(bool on) { momentary_ = on; }
  [[nodiscard]] const Font& font() const { return font_; }
  void setFont(const Font& font);

  // The segment under a point in this control's coordinates, or -1.
  [[nodiscard]] int segmentAtPoint(const Point& p) const;
  [[nodiscard]] Size sizeThatFits(const Size& size) const override;
  void drawRect(const Rect& rect) override;
  [[nodiscard]] std::vector<DrawnText> drawnTexts() override;
  void tintColorDidChange() override { setNeedsDisplay(); }

 protected:
  void didEndTracking(const Point& p, bool inside) override;

 private:
  struct Segment {
    QString title;
    Image::Ptr image;
    bool enabled = true;
  };
  [[nodiscard]] Rect cellOfSegment(int segment) const;
  // A title centred on its segment, on one line shortened with "…".
  [[nodiscard]] DrawnText titleOfSegment(int segment, const Color& color) const;

  std::vector<Segment> segments_;
  int selected_ = kNoSegment;
  bool momentary_ = false;
  Font font_ = Font::systemFontOfSize(13);
};

}  // namespace ui
