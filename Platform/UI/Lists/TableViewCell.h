#pragma once

#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <QString>

namespace ui {

enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellAccessoryType {
  None = 0,
  DisclosureIndicator,
  DetailDisclosureButton,
  Checkmark,
  DetailButton
};
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1, SingleLineEtched = 2 };

// A row of a table: a content view with the labels and image of its style, an accessory at the right, the
// background and selected background, the separator along its bottom edge, and in editing the delete control
// (left) or the swiped-in delete confirmation (right). Cells are recycled by their reuse identifier.
class TableViewCell : public View {
 public:
  using Ptr = std::shared_ptr<TableViewCell>;

  static constexpr double DeleteConfirmationWidth = 74;
  static constexpr double EditingIndent = 38;

  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, QString reuseIdentifier = {});

  // The delete button's own title, in the phone's language (the current locale): "删除" in Chinese, else
  // "Delete".
  [[nodiscard]] static QString deleteConfirmationTitle();

  [[nodiscard]] TableViewCellStyle style() const { return style_; }
  [[nodiscard]] const QString& reuseIdentifier() const { return reuseIdentifier_; }
  [[nodiscard]] const View::Ptr& contentView() {
    ensureParts();
    return contentView_;
  }
  [[nodiscard]] const std::shared_ptr<Label>& textLabel() {
    ensureParts();
    return textLabel_;
  }
  // None in the default style.
  [[nodiscard]] const std::shared_ptr<Label>& detailTextLabel() {
    ensureParts();
    return detailTextLabel_;
  }
  [[nodiscard]] const std::shared_ptr<ImageView>& imageView() {
    ensureParts();
    return imageView_;
  }

  [[nodiscard]] TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type);
  [[nodiscard]] const View::Ptr& accessoryView() const { return accessoryView_; }
  void setAccessoryView(View::Ptr view);
  [[nodiscard]] TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style);
  [[nodiscard]] const View::Ptr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(View::Ptr view);
  // A grey one is made on first use for the selection styles that show one.
  [[nodiscard]] View::Ptr selectedBackgroundView();
  void setSelectedBackgroundView(View::Ptr view);
  [[nodiscard]] int indentationLevel() const { return indentationLevel_; }
  void setIndentationLevel(int level);
  [[nodiscard]] double indentationWidth() const { return indentationWidth_; }
  void setIndentationWidth(double width);
  [[nodiscard]] const EdgeInsets& separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& insets);

  [[nodiscard]] bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  [[nodiscard]] bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);
  [[nodiscard]] bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated = false);
  [[nodiscard]] bool showingDeleteConfirmation() const { return deleteConfirmation_ != nullptr; }
  // In the cell's coordinates; empty when not shown.
  [[nodiscard]] Rect deleteConfirmationRect() const;
  // Where a tap shows the delete confirmation in editing mode; empty otherwise.
  [[nodiscard]] Rect editingControlRect() const;

  // Called when the cell leaves the table for the reuse pool; subclasses clear row-specific state.
  virtual void prepareForReuse() {}
  void layoutSubviews() override;

  // Set by the table that shows the cell.
  void setSeparator(TableViewCellSeparatorStyle style, const Color& color);
  void setEditingStyle(TableViewCellEditingStyle style) { editingStyle_ = style; }
  void showDeleteConfirmation(const QString& title);
  void hideDeleteConfirmation();

 protected:
  // Subviews join the cell once it lives in a shared pointer.
  void ensureParts();

 private:
  void updateSelectionLook();
  [[nodiscard]] double accessoryWidth() const;

  TableViewCellStyle style_ = TableViewCellStyle::Default;
  QString reuseIdentifier_;
  View::Ptr contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  View::Ptr accessoryView_;
  View::Ptr accessoryMark_;  // drawn for the accessory types
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
  TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::Delete;
  View::Ptr backgroundView_;
  View::Ptr selectedBackgroundView_;
  View::Ptr separatorView_;
  View::Ptr editingControl_;  // in the editing gap while editing
  std::shared_ptr<Label> deleteConfirmation_;
  int indentationLevel_ = 0;
  double indentationWidth_ = 10;
  EdgeInsets separatorInset_{0, 15, 0, 0};
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
  bool partsAdded_ = false;
};

}  // namespace ui
