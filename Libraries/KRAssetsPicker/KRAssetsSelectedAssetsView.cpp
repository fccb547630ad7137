/*
 * Shows the chosen pictures in a horizontal strip, made from a table turned a quarter, with an
 * optional HD switch at the left and a confirm button at the right. The asset list is the single
 * source for the table rows, the count on the button and the full-screen viewer, so each change
 * updates the list first and the views after it. The picker is looked up through the view
 * hierarchy when needed, not stored. Confirming hands the list to the picker's delegate and then
 * ends the picker.
 */
#include "Libraries/KRAssetsPicker/KRAssetsSelectedAssetsView.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/shell/helpers/ALAsset+Extension.h"
#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Libraries/KRAssetsPicker/KRAssetsTableViewCell.h"
#include "Libraries/KRFullImageViewer/UIImageView+KRFullImageViewer.h"

#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"

#include <numbers>

std::shared_ptr<KRAssetsSelectedAssetsView> KRAssetsSelectedAssetsView::create(const ui::Rect& frame) {
  auto strip = std::make_shared<KRAssetsSelectedAssetsView>(frame);
  // build asks for a shared pointer to this view, which cannot be had while the constructor runs,
  // so it waits until make_shared has returned.
  strip->build();
  return strip;
}

KRAssetsSelectedAssetsView::KRAssetsSelectedAssetsView(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::white());
}

void KRAssetsSelectedAssetsView::build() {
  // Several methods call build first so that the subviews are sure to exist, and this makes the
  // repeats harmless. The flag is raised before any subview is made, so a nested call returns at
  // once.
  if (built_) return;
  built_ = true;
  const auto self = std::static_pointer_cast<KRAssetsSelectedAssetsView>(sharedView());
  table_ = std::make_shared<ui::TableView>(ui::Rect{0, 0, kSide, kSide}, ui::TableViewStyle::Plain);
  table_->setBackgroundColor(ui::Color::clear());
  table_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table_->setShowsVerticalScrollIndicator(false);
  table_->setShowsHorizontalScrollIndicator(false);
  // Turned a quarter back, so row 0 sits at the left and the rows follow to the right.
  table_->setTransform(ui::AffineTransform::makeRotation(-std::numbers::pi / 2));
  table_->registerClass([](const QString& id) { return KRAssetsTableViewCell::create(id); }, kCellIdentifier);
  table_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
  table_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
  addSubview(table_);

  quality_ = std::make_shared<ui::Button>(ui::Rect{0, 0, kSide, kSide});
  quality_->setTitle(QStringLiteral("高清"), ui::ControlStateNormal);
  quality_->setTitleColor(ui::Color::lightGray(), ui::ControlStateNormal);
  quality_->titleLabel()->setNumberOfLines(2);
  quality_->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
  quality_->setImage(ui::Image::named(QStringLiteral("chat_btn_messages_normal")), ui::ControlStateNormal);
  quality_->setImage(ui::Image::named(QStringLiteral("chat_btn_messages_down")), ui::ControlStateSelected);
  quality_->setHidden(!showHD_);
  const std::weak_ptr<const void> target = self;
  // The view owns the button and the button owns its handler, so a shared pointer captured here
  // would keep the view alive for good. The handler takes a raw pointer, and the weak target is
  // passed alongside it.
  const auto raw = this;
  quality_->addTarget(target, [raw](ui::Control&) { raw->toggleQuality(); }, ui::ControlEventTouchUpInside);
  addSubview(quality_);

  done_ = std::make_shared<ui::Button>(ui::Rect{0, 0, kSide, kSide});
  const auto color = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSkinMainTextColor"));
  // A skin without this colour gives a grey button.
  done_->setBackgroundImage(UIImage_Extension::imageWithColor(color.value_or(ui::Color::gray())),
                            ui::ControlStateNormal);
  done_->titleLabel()->setNumberOfLines(2);
  done_->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
  done_->addTarget(target, [raw](ui::Control&) { raw->finishPickingAssets(); }, ui::ControlEventTouchUpInside);
  addSubview(done_);
  refreshDoneTitle();
  setNeedsLayout();
}

void KRAssetsSelectedAssetsView::layoutSubviews() {
  build();
  const ui::Rect b = bounds();
  // The table gets what the buttons leave. If kSide were 50, a strip 320 wide would leave it 220
  // points with the HD switch showing and 270 without.
  const double left = showHD_ ? kSide : 0;
  table_->setFrame({left, 0, b.width() - left - kSide, b.height()});
  quality_->setFrame({0, 0, kSide, kSide});
  done_->setFrame({ui::Screen::mainScreen().bounds().width() - kSide, 0, kSide, kSide});
}

void KRAssetsSelectedAssetsView::didMoveToWindow() {
  // This also runs when the view leaves its window, and then there is nothing to refresh.
  if (!window()) return;
  refreshDoneTitle();
  // Laid out along its final length now that it is on screen.
  layoutIfNeeded();
  table_->reloadData();
}

void KRAssetsSelectedAssetsView::setShowHDImageButton(bool on) {
  build();
  showHD_ = on;
  quality_->setHidden(!on);
  // The layout is done at once, not on the next pass, so the table already has its new length when
  // a caller reloads it straight afterwards.
  setNeedsLayout();
  layoutIfNeeded();
}

std::shared_ptr<KRAssetsPickerController> KRAssetsSelectedAssetsView::picker() const {
  // Climbs from the strip to the nearest view that a controller owns and asks that controller for
  // its navigation controller. The search ends there: if the stack is not a picker, or no such
  // view is found, the result is null.
  for (auto view = std::const_pointer_cast<ui::View>(sharedView()); view; view = view->superview()) {
    if (const auto screen = std::dynamic_pointer_cast<ui::ViewController>(view->owningController())) {
      return std::dynamic_pointer_cast<KRAssetsPickerController>(screen->navigationController());
    }
  }
  return nullptr;
}

void KRAssetsSelectedAssetsView::refreshDoneTitle() {
  if (!done_) return;
  const auto p = picker();
  // The fallback of 9 equals the picker's default and serves while the strip is in no controller's
  // view. Three pictures then read 3/9 on the button's second line.
  const int maximum = p ? p->maximumNumberOfSelection() : 9;
  done_->setTitle(QStringLiteral("确认\n%1/%2").arg(assets_.size()).arg(maximum), ui::ControlStateNormal);
}

bool KRAssetsSelectedAssetsView::containsAsset(const ui::Asset& asset) const {
  for (const auto& a : assets_) {
    // Compared by isEqualToAsset, not by pointer, so one photo can be recognised through two
    // different objects.
    if (a && ALAsset_Extension::isEqualToAsset(*a, asset)) return true;
  }
  return false;
}

void KRAssetsSelectedAssetsView::setAssets(const KRAssetList& assets) {
  build();
  // The list is taken over as given, without the duplicate check of addAsset, and the whole table
  // is reloaded because any row may have changed.
  assets_ = assets;
  refreshDoneTitle();
  table_->reloadData();
}

void KRAssetsSelectedAssetsView::addAsset(const std::shared_ptr<ui::Asset>& asset) {
  build();
  // A null asset, or one already in the strip, changes nothing.
  if (!asset || containsAsset(*asset)) return;
  assets_.push_back(asset);
  refreshDoneTitle();
  // The asset must be in assets_ before the table hears of the row, because the row count and the
  // cell are read from there. With four assets after the push, the new row is 3.
  const auto path = ui::IndexPath::indexPathForRow(static_cast<int>(assets_.size()) - 1, 0);
  table_->insertRowsAtIndexPaths({path}, ui::TableViewRowAnimation::Left);
  // In the turned table the bottom edge lies at the right, so this brings the new picture in at
  // the right end.
  table_->scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::Bottom, true);
}

void KRAssetsSelectedAssetsView::removeAsset(const std::shared_ptr<ui::Asset>& asset) {
  build();
  if (!asset) return;
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    if (assets_[i] && ALAsset_Extension::isEqualToAsset(*assets_[i], *asset)) {
      // The entry goes first and the row after it, both by the same index. Returning straight away
      // ends the loop before it meets the shortened list, so one call removes at most one asset.
      assets_.erase(assets_.begin() + static_cast<std::ptrdiff_t>(i));
      refreshDoneTitle();
      table_->deleteRowsAtIndexPaths({ui::IndexPath::indexPathForRow(static_cast<int>(i), 0)},
                                     ui::TableViewRowAnimation::Fade);
      return;
    }
  }
}

void KRAssetsSelectedAssetsView::toggleQuality() {
  // Flipped before the event is sent, so the event names the new state.
  quality_->setSelected(!quality_->isSelected());
  KRHttpHooks::event(QStringLiteral("4_imagePicker_quality_switch"),
                     quality_->isSelected() ? QStringLiteral("高清") : QStringLiteral("标清"));
}

void KRAssetsSelectedAssetsView::finishPickingAssets() {
  // A copy, so the list given to the delegate stays whole even if the strip changes during the
  // call.
  const KRAssetList chosen = assets_;
  const auto p = picker();
  if (!p) return;
  // A hidden switch cannot have been turned on.
  p->setHDImage(!quality_->isHidden() && quality_->isSelected());
  KRHttpHooks::event(QStringLiteral("4_imagePicker_select_confirm"),
                     p->isHDImage() ? QStringLiteral("高清") : QStringLiteral("标清"));
  // The result goes out before the picker closes. A delegate may dismiss the picker itself, which
  // finishAnimated checks for, and p keeps the picker alive until both calls are done.
  if (const auto d = p->pickerDelegate()) d->assetsPickerControllerDidFinishPickingAssets(*p, chosen);
  p->finishAnimated();
}

int KRAssetsSelectedAssetsView::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(assets_.size()); }

std::optional<double> KRAssetsSelectedAssetsView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  // Because the table is turned, a row's height is the width its picture takes up along the strip.
  return kRowHeight;
}

ui::TableViewCell::Ptr KRAssetsSelectedAssetsView::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  const auto row = std::dynamic_pointer_cast<KRAssetsTableViewCell>(cell);
  if (!row || indexPath.row < 0 || indexPath.row >= static_cast<int>(assets_.size())) return cell;
  const auto& asset = assets_[static_cast<std::size_t>(indexPath.row)];
  // An asset without a thumbnail sets a null image, which clears whatever a reused cell showed
  // before.
  const auto thumb = asset->thumbnail();
  // Turned back against the table's quarter turn, so the picture stands upright.
  row->thumbImageView()->setImage(
      thumb ? ui::Image::make(thumb->uprightBitmap(), ui::Screen::mainScreen().scale(), ui::ImageOrientation::Right)
            : nullptr);
  const auto self = std::static_pointer_cast<KRAssetsSelectedAssetsView>(sharedView());
  // Set up on every binding, since a reused cell now stands for another index. The viewer asks
  // this same object for its pictures, by positions in assets_.
  UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(
      row->thumbImageView(), std::static_pointer_cast<KRFullImageViewerDatasource>(self),
      std::static_pointer_cast<KRFullImageViewerDelegate>(self), indexPath.row);
  return cell;
}

void KRAssetsSelectedAssetsView::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // Selecting a row has no effect of its own here, so the highlight is simply taken away.
  tableView.deselectRowAtIndexPath(indexPath, true);
}

int KRAssetsSelectedAssetsView::numberImagesForImageViewer(KRFullImageViewer&) {
  return static_cast<int>(assets_.size());
}

// No URL is offered for any index; the pictures come from imageDefaultAtIndex.
std::optional<QUrl> KRAssetsSelectedAssetsView::imageURLAtIndex(int, KRFullImageViewer&) { return std::nullopt; }

ui::Image::Ptr KRAssetsSelectedAssetsView::imageDefaultAtIndex(int index, KRFullImageViewer&) {
  if (index < 0 || index >= static_cast<int>(assets_.size())) return nullptr;
  // The larger picture is fetched only when asked for, while the strip itself uses thumbnails. An
  // index out of range or an asset without a representation gives null.
  const auto representation = assets_[static_cast<std::size_t>(index)]->defaultRepresentation();
  return representation ? representation->fullScreenImage() : nullptr;
}
