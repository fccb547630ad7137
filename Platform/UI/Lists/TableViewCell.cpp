/*
 * Builds a table row from subviews and places them by hand. The setters mostly record state and
 * ask for a layout; layoutSubviews then derives the frames in one pass, from the outer edges
 * inward: editing gap, delete button, accessory, content view, and last the image and labels for
 * the cell's style. Selection and highlight take a separate path through updateSelectionLook,
 * which changes the look at once. ensureParts joins the basic parts to the cell on first need, so
 * code that adds or orders subviews calls it first.
 */
#include "Platform/UI/Lists/TableViewCell.h"

#include "Platform/Foundation/Locale.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Views/ChangeValue.h"
#include "Platform/UI/Views/Screen.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The accessory marks are drawn, not images, so a cell needs no resources.
class AccessoryMark final : public View {
 public:
  explicit AccessoryMark(TableViewCellAccessoryType type) : type_(type) {
    // Without a fill of its own the mark lets the cell's normal or selected background show
    // through.
    setBackgroundColor(std::nullopt);
    setOpaque(false);
  }
  void drawRect(const Rect&) override {
    auto* ctx = DrawingContext::current();
    if (!ctx) {
      return;
    }
    // Points are relative to the bounds. In the 18 by 20 frame layoutSubviews gives, the checkmark
    // runs (2,10), (6,14), (16,5); any other type gets the chevron (7,4), (12,10), (7,16).
    const Rect b = bounds();
    ctx->setLineWidth(2);
    if (type_ == TableViewCellAccessoryType::Checkmark) {
      ctx->setStrokeColor(Color::fromHex(0x007AFF));
      ctx->beginPath();
      ctx->moveToPoint(b.minX() + 2, b.midY());
      ctx->addLineToPoint(b.minX() + 6, b.midY() + 4);
      ctx->addLineToPoint(b.maxX() - 2, b.midY() - 5);
      ctx->strokePath();
    } else {
      ctx->setStrokeColor(Color::colorWithWhite(0.78));
      ctx->beginPath();
      ctx->moveToPoint(b.midX() - 2, b.midY() - 6);
      ctx->addLineToPoint(b.midX() + 3, b.midY());
      ctx->addLineToPoint(b.midX() - 2, b.midY() + 6);
      ctx->strokePath();
    }
  }

 private:
  TableViewCellAccessoryType type_;
};

// The round mark in the gap that editing opens at the left: red with a bar for delete, green with a cross for
// insert. Drawn, like the accessory marks.
class EditingControl final : public View {
 public:
  explicit EditingControl(TableViewCellEditingStyle style) : style_(style) {
    setBackgroundColor(std::nullopt);
    setOpaque(false);
    setUserInteractionEnabled(false);  // the table takes the tap on the gap
  }
  // Lets layoutSubviews tell whether an existing control still matches the cell's editing style.
  [[nodiscard]] TableViewCellEditingStyle style() const { return style_; }
  void drawRect(const Rect&) override {
    auto* ctx = DrawingContext::current();
    if (!ctx) {
      return;
    }
    const Rect b = bounds();
    constexpr double kDiameter = 22;
    // The circle keeps its size and stays centred however wide the gap or tall the row.
    const Rect circle{b.midX() - kDiameter / 2, b.midY() - kDiameter / 2, kDiameter, kDiameter};
    ctx->setFillColor(style_ == TableViewCellEditingStyle::Insert ? Color::fromHex(0x4CD964) : Color::fromHex(0xFF3B30));
    ctx->fillEllipseInRect(circle);
    ctx->setFillColor(Color::white());
    // A bar 12 wide and 2 high, 5 in from either side of the circle; insert adds the same bar
    // upright to make the cross.
    ctx->fillRect({circle.minX() + 5, circle.midY() - 1, kDiameter - 10, 2});
    if (style_ == TableViewCellEditingStyle::Insert) {
      ctx->fillRect({circle.midX() - 1, circle.minY() + 5, 2, kDiameter - 10});
    }
  }

 private:
  TableViewCellEditingStyle style_;
};

}  // namespace

// Matching on the prefix covers regional and script variants such as zh-Hans; other languages get
// the English title.
QString TableViewCell::deleteConfirmationTitle() {
  return fnd::Locale::current().identifier().startsWith(QLatin1String("zh")) ? QStringLiteral("删除")
                                                                             : QStringLiteral("Delete");
}

// Only creates the parts; ensureParts puts them into the view tree later. The content view and
// labels have no background, so the cell's own and the selected one stay visible behind them.
TableViewCell::TableViewCell(TableViewCellStyle style, QString reuseIdentifier)
    : View(Rect(0, 0, 320, 44)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<View>()),
      textLabel_(std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()),
      separatorView_(std::make_shared<View>()) {
  setBackgroundColor(Color::white());
  contentView_->setBackgroundColor(std::nullopt);
  textLabel_->setBackgroundColor(std::nullopt);
  textLabel_->setHighlightedTextColor(Color::white());
  // The Default style leaves detailTextLabel_ null, so code shared by the styles must test it. The
  // other style branches in layoutSubviews use it untested and rely on its being made here.
  if (style != TableViewCellStyle::Default) {
    detailTextLabel_ = std::make_shared<Label>();
    detailTextLabel_->setBackgroundColor(std::nullopt);
    detailTextLabel_->setHighlightedTextColor(Color::white());
    if (style == TableViewCellStyle::Subtitle) {
      detailTextLabel_->setFont(Font::systemFontOfSize(12));
    } else {
      detailTextLabel_->setTextColor(Color::fromHex(0x8E8E93));
      textLabel_->setFont(Font::systemFontOfSize(17));
    }
    if (style == TableViewCellStyle::Value1) {
      detailTextLabel_->setTextAlignment(TextAlignment::Right);
    }
  }
  separatorView_->setBackgroundColor(Color::colorWithWhite(0.78));
}

// Runs its body once per cell. Because the content view goes in by index, it must be in place
// before a background is inserted relative to it.
void TableViewCell::ensureParts() {
  if (partsAdded_) {
    return;
  }
  // Set before the insertions, so a call that comes back here while they run returns at once.
  partsAdded_ = true;
  insertSubview(contentView_, backgroundView_ ? 1 : 0);
  contentView_->addSubview(imageView_);
  contentView_->addSubview(textLabel_);
  if (detailTextLabel_) {
    contentView_->addSubview(detailTextLabel_);
  }
  addSubview(separatorView_);
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  ensureParts();
  accessoryType_ = type;
  // A mark's type is fixed when it is built, so a change of type replaces the mark rather than
  // updating it.
  if (accessoryMark_) {
    accessoryMark_->removeFromSuperview();
    accessoryMark_.reset();
  }
  if (type != TableViewCellAccessoryType::None) {
    accessoryMark_ = std::make_shared<AccessoryMark>(type);
    addSubview(accessoryMark_);
  }
  setNeedsLayout();
}

void TableViewCell::setAccessoryView(View::Ptr view) {
  ensureParts();
  if (accessoryView_) {
    accessoryView_->removeFromSuperview();
  }
  accessoryView_ = std::move(view);
  if (accessoryView_) {
    addSubview(accessoryView_);
  }
  setNeedsLayout();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  updateSelectionLook();
}

void TableViewCell::setBackgroundView(View::Ptr view) {
  ensureParts();
  if (backgroundView_) {
    backgroundView_->removeFromSuperview();
  }
  backgroundView_ = std::move(view);
  if (backgroundView_) {
    // Index 0 keeps it beneath the content and the selected background; its frame comes with the
    // next layout.
    insertSubview(backgroundView_, 0);
  }
  setNeedsLayout();
}

// Makes the grey default on first request, without adding it to the cell. With selection style
// None nothing is created, so the result can be null.
View::Ptr TableViewCell::selectedBackgroundView() {
  if (!selectedBackgroundView_ && selectionStyle_ != TableViewCellSelectionStyle::None) {
    selectedBackgroundView_ = std::make_shared<View>();
    selectedBackgroundView_->setBackgroundColor(Color::colorWithWhite(0.85));
  }
  return selectedBackgroundView_;
}

// The old view leaves the tree first; updateSelectionLook then inserts the new one if the cell is
// lit. After a null, the grey default is made again when next needed.
void TableViewCell::setSelectedBackgroundView(View::Ptr view) {
  if (selectedBackgroundView_) {
    selectedBackgroundView_->removeFromSuperview();
  }
  selectedBackgroundView_ = std::move(view);
  updateSelectionLook();
}

void TableViewCell::setIndentationLevel(int level) {
  if (!changeValue(indentationLevel_, level)) {
    return;
  }
  setNeedsLayout();
}

void TableViewCell::setIndentationWidth(double width) {
  if (!changeValue(indentationWidth_, width)) {
    return;
  }
  setNeedsLayout();
}

void TableViewCell::setSeparatorInset(const EdgeInsets& insets) {
  if (!changeValue(separatorInset_, insets)) {
    return;
  }
  setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool animated) {
  if (selected_ == selected) {
    return;
  }
  selected_ = selected;
  updateSelectionLook();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
  if (highlighted_ == highlighted) {
    return;
  }
  highlighted_ = highlighted;
  updateSelectionLook();
}

// Brings background, labels and image in line with the current flags. ensureParts has to come
// first: a content view inserted later at the same index would end up beneath the selected
// background.
void TableViewCell::updateSelectionLook() {
  ensureParts();
  // Either flag is enough, so a selected cell stays lit when its highlight ends. Style None
  // suppresses the label and image highlight as well as the background.
  const bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  if (on) {
    if (auto sb = selectedBackgroundView()) {
      if (sb->superview().get() != this) {
        // Above the background, below the content.
        insertSubview(sb, backgroundView_ ? 1 : 0);
      }
      sb->setFrame(bounds());
    }
  } else if (selectedBackgroundView_) {
    selectedBackgroundView_->removeFromSuperview();
  }
  textLabel_->setHighlighted(on);
  if (detailTextLabel_) {
    detailTextLabel_->setHighlighted(on);
  }
  imageView_->setHighlighted(on);
}

// Leaving editing also takes down the delete button. The early return means that passing false to
// a cell not in editing leaves a swiped row's button showing; hideDeleteConfirmation removes that.
void TableViewCell::setEditing(bool editing, bool animated) {
  if (editing_ == editing) {
    return;
  }
  editing_ = editing;
  if (!editing) {
    hideDeleteConfirmation();
  }
  setNeedsLayout();
}

// Space taken from the content's right end. A custom view counts before the type: one 20 wide
// takes 35, including its 15 margin, while a drawn mark takes 33.
double TableViewCell::accessoryWidth() const {
  if (accessoryView_) {
    return accessoryView_->frame().width() + 15;
  }
  return accessoryType_ == TableViewCellAccessoryType::None ? 0 : 33;
}

// In the cell's own coordinates, as of the last layout; empty while no button is showing.
Rect TableViewCell::deleteConfirmationRect() const {
  return deleteConfirmation_ ? deleteConfirmation_->frame() : Rect();
}

// The whole gap at full row height, not just the circle. It is worked out from the state, under
// the same condition as editingShift in layoutSubviews, so it holds even before the control
// exists.
Rect TableViewCell::editingControlRect() const {
  if (!editing_ || editingStyle_ == TableViewCellEditingStyle::None) {
    return {};
  }
  return {0, 0, EditingIndent, bounds().height()};
}

// A repeated call keeps the button and only changes its title.
void TableViewCell::showDeleteConfirmation(const QString& title) {
  ensureParts();
  if (!deleteConfirmation_) {
    deleteConfirmation_ = std::make_shared<Label>();
    deleteConfirmation_->setBackgroundColor(Color::fromHex(0xFF3B30));
    deleteConfirmation_->setTextColor(Color::white());
    deleteConfirmation_->setTextAlignment(TextAlignment::Center);
    addSubview(deleteConfirmation_);
  }
  deleteConfirmation_->setText(title);
  setNeedsLayout();
  // Laying out now makes deleteConfirmationRect valid as soon as this returns.
  layoutIfNeeded();
}

void TableViewCell::hideDeleteConfirmation() {
  if (deleteConfirmation_) {
    deleteConfirmation_->removeFromSuperview();
    deleteConfirmation_.reset();
    setNeedsLayout();
  }
}

void TableViewCell::setSeparator(TableViewCellSeparatorStyle style, const Color& color) {
  ensureParts();
  separatorView_->setHidden(style == TableViewCellSeparatorStyle::None);
  separatorView_->setBackgroundColor(color);
}

void TableViewCell::layoutSubviews() {
  ensureParts();
  const Rect b = bounds();
  const double w = b.width();
  const double h = b.height();
  // Editing style None opens no gap, though the accessory is still hidden while editing.
  const bool editingShift = editing_ && editingStyle_ != TableViewCellEditingStyle::None;
  double left = editingShift ? EditingIndent : 0;
  double right = w;
  if (editingShift) {
    // The cast gives null when there is no control yet, so one test covers both a missing control
    // and one of the wrong style.
    const auto* control = dynamic_cast<const EditingControl*>(editingControl_.get());
    if (!control || control->style() != editingStyle_) {
      if (editingControl_) {
        editingControl_->removeFromSuperview();
      }
      editingControl_ = std::make_shared<EditingControl>(editingStyle_);
      addSubview(editingControl_);
    }
    editingControl_->setFrame({0, 0, EditingIndent, h});
  } else if (editingControl_) {
    editingControl_->removeFromSuperview();
    editingControl_.reset();
  }
  if (deleteConfirmation_) {
    // A swipe slides the content left to make room for the button; in editing, where the gap and its mark
    // stay, the content gives up its right end instead.
    if (!editingShift) {
      left -= DeleteConfirmationWidth;
    }
    // In a swipe both edges move by the same amount, so the content keeps its width and the
    // accessory, placed from the right edge, travels with it.
    right -= DeleteConfirmationWidth;
    deleteConfirmation_->setFrame({w - DeleteConfirmationWidth, 0, DeleteConfirmationWidth, h});
  }
  const double accessory = editing_ ? 0 : accessoryWidth();
  if (accessoryView_) {
    const Rect f = accessoryView_->frame();
    accessoryView_->setFrame({right - 15 - f.width(), (h - f.height()) / 2, f.width(), f.height()});
    accessoryView_->setHidden(editing_);
  } else if (accessoryMark_) {
    // The mark spans 18 of the 33 reserved: in a 320 wide cell it runs from 290 to 308, and the
    // content ends at 287.
    accessoryMark_->setFrame({right - 30, (h - 20) / 2, 18, 20});
    accessoryMark_->setHidden(editing_);
  }
  contentView_->setFrame({left, 0, std::max(0.0, right - accessory - left), h});
  if (backgroundView_) {
    backgroundView_->setFrame(b);
  }
  // The view may exist without being in the tree, since the getter creates it and deselecting only
  // removes it.
  if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this) {
    selectedBackgroundView_->setFrame(b);
  }
  // One device pixel: at scale 2 that is 0.5, so in a 44 high row the line sits at 43.5. The inner
  // max keeps a scale below 1 from thickening it or dividing by zero.
  const double thin = 1.0 / std::max(1.0, Screen::mainScreen().scale());
  separatorView_->setFrame(
      {separatorInset_.left, h - thin, std::max(0.0, w - separatorInset_.left - separatorInset_.right), thin});

  // The content: image at the left, labels after it.
  const double cw = contentView_->bounds().width();
  // Relative to the content view, whose frame is already final here. Level 2 with width 10 starts
  // at 35.
  double x = 15 + indentationLevel_ * indentationWidth_;
  if (const auto& image = imageView_->image()) {
    const Size s = image->size();
    imageView_->setFrame({x, (h - s.height) / 2, s.width, s.height});
    x += s.width + 15;
  } else {
    imageView_->setFrame({x, 0, 0, 0});
  }
  // With x at 15 and an image 29 wide, text starts at 59; a content width of 320 then leaves 246.
  // Clamped because a narrow cell could make it negative.
  const double textWidth = std::max(0.0, cw - x - 15);
  switch (style_) {
    case TableViewCellStyle::Default:
      textLabel_->setFrame({x, 0, textWidth, h});
      break;
    case TableViewCellStyle::Value1: {
      // The title is served first and the detail gets the rest. With content 320, x 15 and a title
      // 100 wide, the detail starts at 125 and is 180 wide; a title that fills the line leaves it
      // 0.
      const Size ts = textLabel_->sizeThatFits({textWidth, h});
      const double tw = std::min(ts.width, textWidth);
      textLabel_->setFrame({x, 0, tw, h});
      const double dx = x + tw + 10;
      detailTextLabel_->setFrame({dx, 0, std::max(0.0, cw - 15 - dx), h});
      break;
    }
    case TableViewCellStyle::Value2: {
      // Applied at each layout, so it overrides an alignment set from outside. Title and detail
      // meet at a fixed column with a gap of 6 between them.
      textLabel_->setTextAlignment(TextAlignment::Right);
      textLabel_->setFrame({x, 0, 76, h});
      const double dx = x + 82;
      detailTextLabel_->setFrame({dx, 0, std::max(0.0, cw - 15 - dx), h});
      break;
    }
    case TableViewCellStyle::Subtitle: {
      // One-line labels are a line high; only wrapping labels need measuring.
      auto heightOf = [&](const std::shared_ptr<Label>& label) {
        // An empty label takes no height, so a title without a detail is centred alone.
        if (label->text().isEmpty() && !label->attributedText()) {
          return 0.0;
        }
        return label->numberOfLines() == 1 && !label->attributedText() ? std::ceil(label->font().lineHeight())
                                                                       : label->sizeThatFits({textWidth, h}).height;
      };
      const double th = heightOf(textLabel_);
      const double dh = heightOf(detailTextLabel_);
      // Centres the two as one block: heights 21 and 15 in a 44 high row give a top of 4. If they
      // exceed the row, top is negative and they overflow equally at both ends.
      const double top = (h - th - dh) / 2;
      textLabel_->setFrame({x, top, textWidth, th});
      detailTextLabel_->setFrame({x, top + th, textWidth, dh});
      break;
    }
  }
}

}  // namespace ui
