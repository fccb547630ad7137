/*
 * Builds a pop-up menu, shows it over the first window and reports the tapped row. showPosition
 * sizes the menu from its row count, nests it in a full-window catcher and fades both in. The menu
 * is its own table's data source and delegate, so a row tap arrives in didSelectRowAtIndexPath,
 * which calls the stored handler and then closes the menu. A touch elsewhere reaches
 * dismissWithAnimation through the catcher. Row height is read while showing, so it has to be set
 * before.
 */
#include "Classes/shell/widgets/KRDropDown.h"

#include "Classes/shell/widgets/KRDropDownCell.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <QVariant>

namespace {

const QString kCellIdentifier = QStringLiteral("Cell");

// A missing key or a value of another type yields a null image, which leaves the row without an
// icon.
ui::Image::Ptr imageAt(const QVariantMap& item, const QString& key) { return item.value(key).value<ui::Image::Ptr>(); }

}  // namespace

std::shared_ptr<KRDropDown> KRDropDown::initWithData(QList<QVariantMap> data) {
  return std::make_shared<KRDropDown>(std::move(data));
}

KRDropDown::KRDropDown(QList<QVariantMap> data)
    : textFont_(ui::Font::boldSystemFontOfSize(14)), textColor_(ui::Color::darkGray()), data_(std::move(data)) {}

void KRDropDown::showPosition(int position, CompletionHandler completionHandler) {
  const auto windows = ui::Window::windows();
  if (windows.empty()) {
    return;
  }
  const auto& window = windows.front();
  // Shown again while up: the earlier catcher goes, or it would hold the window's touches with no menu.
  if (blockView_) {
    blockView_->removeFromSuperview();
    blockView_.reset();
  }
  const double screenWidth = ui::Screen::mainScreen().bounds().width();
  // Starts invisible so that the fade at the end has something to change.
  setAlpha(0);

  double x = 0;
  QString backgroundName;
  switch (position) {
    case 1:
      width_ = kMiddleWidth;
      // On a screen 375 points wide, position 1 gives x = 111, position 2 gives 240 and position 3
      // gives 208.
      x = (screenWidth - kMiddleWidth) / 2;
      backgroundName = QStringLiteral("common_dropdown_middle");
      break;
    case 2:
      width_ = kRightWidth;
      x = screenWidth - kRightWidth - kRightMargin;
      backgroundName = QStringLiteral("common_dropdown_right");
      break;
    case 3:
      width_ = kRightWidth;
      x = screenWidth - kRightWidth - kSecondButtonMargin;
      backgroundName = QStringLiteral("common_dropdown_right");
      break;
    default:
      break;
  }
  ui::Image::Ptr background;
  if (!backgroundName.isEmpty()) {
    if (const auto image = ui::Image::named(backgroundName)) {
      // Only the part between the caps stretches, so one image fits menus of different heights.
      background = image->resizableImageWithCapInsets({15, 0, 10, 0});
    }
  }

  const double rowsHeight = static_cast<double>(data_.size()) * heightForCell_;
  // Three rows of 44 make 132 points of rows and a menu 152 high; the table runs from 12 to 144,
  // leaving 8 points below it.
  setFrame({x, kTop, width_, rowsHeight + kExtraHeight});

  backgroundView_ = std::make_shared<ui::ImageView>(bounds());
  backgroundView_->setImage(background);
  backgroundView_->setAlpha(0.95);
  addSubview(backgroundView_);

  const auto self = std::static_pointer_cast<KRDropDown>(sharedView());
  tableView_ = std::make_shared<ui::TableView>(ui::Rect{0, kTableTop, width_, rowsHeight});
  tableView_->setDelegate(self);
  tableView_->setDataSource(self);
  tableView_->layer()->setCornerRadius(5);
  tableView_->setClipsToBounds(true);
  tableView_->setBackgroundColor(ui::Color::clear());
  tableView_->setScrollEnabled(false);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);

  blockView_ = std::make_shared<KRBlockView>(window->bounds());
  blockView_->setBackgroundColor(ui::Color::clear());
  blockView_->setUserInteractionEnabled(true);
  blockView_->setToShow(self);
  addSubview(tableView_);
  blockView_->addSubview(self);
  window->addSubview(blockView_);

  theCompletionHandler_ = std::move(completionHandler);
  const auto catcher = blockView_;
  ui::ViewAnimation::animateWithDuration(kFadeSeconds, [self, catcher] {
    catcher->setBackgroundColor(ui::Color::black().withAlphaComponent(0.1));
    self->setAlpha(1);
  });
}

void KRDropDown::dismissWithAnimation(bool animated) {
  const auto self = std::static_pointer_cast<KRDropDown>(sharedView());
  // The local copies keep the menu and its catcher alive until the fade is over, even if the owner
  // lets go of the menu. The catcher is null when the menu was never shown.
  const auto catcher = blockView_;
  const auto remove = [self, catcher] {
    if (catcher) {
      catcher->removeFromSuperview();
    }
    // Undoes the nesting made in showPosition; otherwise the menu would remain a subview of the
    // catcher after that left the window.
    self->removeFromSuperview();
    // A closed menu never reports again; the caller's block often holds the screen that holds the menu.
    self->theCompletionHandler_ = nullptr;
  };
  if (!animated) {
    remove();
    return;
  }
  ui::ViewAnimation::animateWithDuration(
      kFadeSeconds,
      [self, catcher] {
        if (catcher) {
          catcher->setBackgroundColor(ui::Color::clear());
        }
        self->setAlpha(0);
      },
      [remove](bool /*finished*/) { remove(); });
}

int KRDropDown::numberOfRowsInSection(ui::TableView& /*tableView*/, int /*section*/) {
  return static_cast<int>(data_.size());
}

ui::TableViewCell::Ptr KRDropDown::cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KRDropDownCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
  // Font, text colour and separator width are applied only when a cell is created, so a later
  // change does not reach reused cells.
  if (!cell) {
    cell = KRDropDownCell::make(ui::TableViewCellStyle::Default, kCellIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::clear());
    cell->textLabel()->setFont(textFont_);
    cell->textLabel()->setTextColor(textColor_);
    // In a menu 125 wide the separator is 115 wide and runs from 6 to 121.
    cell->sepView()->setFrame({6, cell->frame().height() - 1, width_ - 10, 1});
  }
  if (indexPath.row < 0 || indexPath.row >= data_.size()) {
    return cell;
  }
  const QVariantMap& item = data_.at(indexPath.row);
  cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
  cell->textLabel()->setText(item.value(kKRDropDownTitleText).toString());
  const bool selected = item.value(kKRDropDownSelected).toBool();
  // Image and separator are set for every valid row, even to null or hidden, so a reused cell does
  // not keep those of its former row.
  cell->imageView()->setImage(imageAt(item, selected ? kKRDropDownImageIconSelected : kKRDropDownImageIcon));
  cell->sepView()->setHidden(!item.contains(kKRDropDownSepLine));
  return cell;
}

void KRDropDown::didSelectRowAtIndexPath(ui::TableView& /*tableView*/, const ui::IndexPath& indexPath) {
  // The caller's block may drop its reference to this menu.
  const auto self = std::static_pointer_cast<KRDropDown>(sharedView());
  if (theCompletionHandler_) {
    // Runs a copy, because a handler that closes the menu without animation clears the stored one
    // while it is still executing.
    const CompletionHandler handler = theCompletionHandler_;
    handler(indexPath.row);
  }
  // Comes after the report, since closing drops the handler.
  dismissWithAnimation(false);
}
