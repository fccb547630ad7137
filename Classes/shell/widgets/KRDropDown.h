#pragma once

#include "Classes/shell/widgets/KRBlockView.h"

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/View.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// Keys of a menu row. Images are stored as ui::Image::Ptr; the separator key counts by its presence alone.
// Callers may keep keys of their own in a row.
inline const QString kKRDropDownTitleText = QStringLiteral("kKRDropDownTitleText");
inline const QString kKRDropDownImageIcon = QStringLiteral("kKRDropDownImageIcon");
inline const QString kKRDropDownImageIconSelected = QStringLiteral("kKRDropDownImageIconSelected");
inline const QString kKRDropDownSelected = QStringLiteral("kKRDropDownSelected");
inline const QString kKRDropDownSepLine = QStringLiteral("kKRDropDownSepLine");

// The small menu that drops under the navigation bar from a bar button or the title. It covers the first
// window with a faint veil; a tapped row is reported by index and closes the menu, a tap elsewhere closes it
// quietly. Made for one use. Main thread only.
class KRDropDown final : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  using CompletionHandler = std::function<void(int row)>;

  static constexpr double kTop = 64;
  static constexpr double kTableTop = 12;
  static constexpr double kExtraHeight = 20;
  static constexpr double kFadeSeconds = 0.3;
  static constexpr double kMiddleWidth = 153;
  static constexpr double kRightWidth = 125;
  static constexpr double kRightMargin = 10;
  static constexpr double kSecondButtonMargin = 42;

  [[nodiscard]] static std::shared_ptr<KRDropDown> initWithData(QList<QVariantMap> data);
  explicit KRDropDown(QList<QVariantMap> data);

  // 1 centred, 2 under the right-most bar button, 3 under the second one from the right; any other value
  // keeps `width` and puts the menu at the left edge without a background.
  void showPosition(int position, CompletionHandler completionHandler);
  // Closes without reporting a row: at once, or faded out first.
  void dismissWithAnimation(bool animated);

  [[nodiscard]] const ui::TableView::Ptr& tableView() const { return tableView_; }
  [[nodiscard]] const std::shared_ptr<KRBlockView>& blockView() const { return blockView_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& backgroundView() const { return backgroundView_; }

  [[nodiscard]] bool showIndicator() const { return showIndicator_; }
  void setShowIndicator(bool on) { showIndicator_ = on; }
  [[nodiscard]] double heightForCell() const { return heightForCell_; }
  void setHeightForCell(double height) { heightForCell_ = height; }
  [[nodiscard]] const ui::Font& textFont() const { return textFont_; }
  void setTextFont(const ui::Font& font) { textFont_ = font; }
  [[nodiscard]] const ui::Color& textColor() const { return textColor_; }
  void setTextColor(const ui::Color& color) { textColor_ = color; }
  [[nodiscard]] double width() const { return width_; }
  void setWidth(double width) { width_ = width; }
  [[nodiscard]] const QList<QVariantMap>& data() const { return data_; }

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  ui::TableView::Ptr tableView_;
  std::shared_ptr<KRBlockView> blockView_;
  CompletionHandler theCompletionHandler_;
  std::shared_ptr<ui::ImageView> backgroundView_;
  bool showIndicator_ = false;
  double heightForCell_ = 44;
  ui::Font textFont_;
  ui::Color textColor_;
  double width_ = 150;
  QList<QVariantMap> data_;
};
