/*
 * Lists the albums of the photo library and hands the chosen one back to the grid at the root of
 * the navigation stack. Each appearance starts a load in setupGroup, whose callbacks collect
 * matching albums in the list the table methods read, then reload the table. A failed or empty
 * load puts a full-size page into the table's header instead. When the controller is made with a
 * list of assets, a strip of chosen pictures sits at the bottom and is brought up to date before
 * the screen shows.
 */
#include "Libraries/KRAssetsPicker/KRAssetsGroupViewController.h"

#include "Classes/shell/services/KRSkinManager.h"
#include "Libraries/KRAssetsPicker/KRAssetsGroupViewCell.h"
#include "Libraries/KRAssetsPicker/KRAssetsSelectedAssetsView.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewController.h"

#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"

namespace {

// The given frame sets the width the text wraps in. sizeToFit then shrinks the label to its text,
// so callers read the resulting size and place the label themselves.
std::shared_ptr<ui::Label> pageLabel(const ui::Rect& frame, const QString& text, const ui::Font& font,
                                     const ui::Color& color) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setBackgroundColor(ui::Color::clear());
  label->setTextColor(color);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setNumberOfLines(5);
  label->setFont(font);
  label->setText(text);
  label->sizeToFit();
  // A point either side for glyphs that reach past their advance (a bold "T").
  label->setFrame(label->frame().insetBy(-1, 0));
  return label;
}

}  // namespace

KRAssetsGroupViewController::KRAssetsGroupViewController(const std::optional<KRAssetList>& assets)
    : KRTableViewController(ui::TableViewStyle::Plain) {
  // Without a list strip_ stays null, and the later steps test for that.
  if (assets) {
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    strip_ = KRAssetsSelectedAssetsView::create({0, screen.height() - KRAssetsSelectedAssetsView::kSide,
                                                 screen.width(), KRAssetsSelectedAssetsView::kSide});
    strip_->setAssets(*assets);
  }
}

std::shared_ptr<ui::AssetsLibrary> KRAssetsGroupViewController::defaultAssetsLibrary() {
  return KRAssetsPickerController::defaultAssetsLibrary();
}

// Null while the controller is in no navigation stack, or in one of another type, so callers need
// a fallback.
std::shared_ptr<KRAssetsPickerController> KRAssetsGroupViewController::picker() const {
  return std::dynamic_pointer_cast<KRAssetsPickerController>(navigationController());
}

void KRAssetsGroupViewController::viewDidLoad() {
  KRTableViewController::viewDidLoad();
  view()->setBackgroundColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")));
  const auto& table = tableView();
  table->setBackgroundColor(ui::Color::clear());
  table->setRowHeight(kRowHeight);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->registerClass([](const QString& id) { return KRAssetsGroupViewCell::create(id); },
                       kCellIdentifier);
  // The top inset the table already has is kept. The bottom grows by the strip's height, so the
  // last album can be scrolled clear of it.
  ui::EdgeInsets inset{table->contentInset().top, 0, 0, 0};
  if (strip_) {
    inset.bottom = KRAssetsSelectedAssetsView::kSide;
    view()->addSubview(strip_);
  }
  table->setContentInset(inset);
  setTitle(QStringLiteral("相册"));
}

void KRAssetsGroupViewController::viewWillAppear(bool animated) {
  KRTableViewController::viewWillAppear(animated);
  // The constructor filled the strip before it was in any view, where it cannot reach the picker
  // and counts against a fallback maximum of 9. Now the picker can be reached, so its HD setting
  // and its real maximum are taken over.
  if (strip_) {
    if (const auto p = picker()) strip_->setShowHDImageButton(p->showHDButton());
    strip_->refreshDoneTitle();
    strip_->tableView()->reloadData();
  }
}

void KRAssetsGroupViewController::viewDidAppear(bool animated) {
  KRTableViewController::viewDidAppear(animated);
  setupGroup();
}

void KRAssetsGroupViewController::setupGroup() {
  if (!library_) library_ = defaultAssetsLibrary();
  groups_.clear();
  const int generation = ++generation_;
  // The callbacks hold the controller weakly: this object owns the library, and a load still
  // running must not keep a popped list alive.
  const std::weak_ptr<KRAssetsGroupViewController> weakSelf =
      std::static_pointer_cast<KRAssetsGroupViewController>(sharedController());
  const auto p = picker();
  // Without a picker the filter is the same as the picker's own default.
  const ui::AssetsFilter filter = p ? p->assetsFilter() : ui::AssetsFilter::AllPhotos;
  // Handles both enumerations below. A non-null group is one album; a null group marks the end of
  // an enumeration and is the moment to show what was gathered.
  const auto result = [weakSelf, generation, filter](const std::shared_ptr<ui::AssetsGroup>& group, bool&) {
    const auto self = weakSelf.lock();
    if (!self || self->generation_ != generation) return;
    if (group) {
      // The filter goes on before the count is read, so an album holding nothing but filtered-out
      // items counts as empty and is left out.
      group->setAssetsFilter(filter);
      if (group->numberOfAssets() > 0) self->groups_.push_back(group);
      return;
    }
    if (self->groups_.empty()) self->showNoAssets();
    self->tableView()->reloadData();
  };
  const auto failure = [weakSelf, generation](const fnd::Error&) {
    const auto self = weakSelf.lock();
    if (self && self->generation_ == generation) self->showNotAllowed();
  };
  // Rows appear in the order their albums are added, so the camera roll is asked for ahead of the
  // rest. Both calls carry the same generation number and belong to one load.
  library_->enumerateGroupsWithTypes(ui::AssetsLibrary::kGroupSavedPhotos, result, failure);
  library_->enumerateGroupsWithTypes(ui::AssetsLibrary::kGroupLibrary | ui::AssetsLibrary::kGroupAlbum |
                                         ui::AssetsLibrary::kGroupEvent | ui::AssetsLibrary::kGroupFaces |
                                         ui::AssetsLibrary::kGroupPhotoStream,
                                     result, failure);
}

// Covers the list with a page as large as the view, set as the table's header. Scrolling is
// switched off so the page stays put.
void KRAssetsGroupViewController::showNotAllowed() {
  notAllowed_ = true;
  setTitle(QStringLiteral("没有访问权限T_T"));
  const ui::Rect b = view()->bounds();
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, b.width(), b.height()});
  const ui::Color grey = ui::Color::fromRGBA255(129, 136, 148);
  auto padlock = std::make_shared<ui::ImageView>(ui::Image::named(QStringLiteral("KRAssetsPickerLocked")));
  padlock->setCenter({b.width() / 2, b.height() / 2 - 50});
  const ui::Rect inset = b.insetBy(8, 8);
  auto title = pageLabel(inset, QStringLiteral("阿笺没有权限访问您的相册T_T"), ui::Font::boldSystemFontOfSize(17), grey);
  auto message = pageLabel(inset, QStringLiteral("您可以在系统的[设置]-[隐私]-[照片]中开放权限"),
                           ui::Font::systemFontOfSize(14), grey);
  // Both labels are centred on the padlock: with its middle at x = 160, a label 200 wide starts at
  // 60.
  const ui::Rect lock = padlock->frame();
  ui::Rect f = title->frame();
  title->setFrame({lock.midX() - f.width() / 2, lock.maxY() - 50, f.width(), f.height()});
  f = message->frame();
  message->setFrame({lock.midX() - f.width() / 2, title->frame().maxY() - 55, f.width(), f.height()});
  header->addSubview(padlock);
  header->addSubview(title);
  header->addSubview(message);
  tableView()->setTableHeaderView(header);
  tableView()->setScrollEnabled(false);
}

void KRAssetsGroupViewController::showNoAssets() {
  noAssets_ = true;
  const ui::Rect b = view()->bounds();
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, b.width(), b.height()});
  const ui::Color grey = ui::Color::colorWithWhite(0.6);
  const ui::Rect inset = b.insetBy(10, 10);
  auto title = pageLabel(inset, QStringLiteral("没有图片和视频"), ui::Font::systemFontOfSize(26), grey);
  auto message = pageLabel(inset, QStringLiteral("您可以使用iTunes同步图片和视频到您的iPhone."),
                           ui::Font::systemFontOfSize(18), grey);
  // The title ends 50 points above the middle and the message starts 30 above it, which leaves 20
  // between them. In a view 480 high that is 190 and 210.
  const double midY = b.height() / 2;
  ui::Rect f = title->frame();
  title->setFrame({(b.width() - f.width()) / 2, midY - 50 - f.height(), f.width(), f.height()});
  f = message->frame();
  message->setFrame({(b.width() - f.width()) / 2, midY - 30, f.width(), f.height()});
  header->addSubview(title);
  header->addSubview(message);
  tableView()->setTableHeaderView(header);
  tableView()->setScrollEnabled(false);
}

int KRAssetsGroupViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(groups_.size()); }

ui::TableViewCell::Ptr KRAssetsGroupViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  const auto row = std::dynamic_pointer_cast<KRAssetsGroupViewCell>(cell);
  // A load empties groups_ while the table may still show its old rows, so an index can lie past
  // the end. Such a cell is returned unbound.
  if (row && indexPath.row >= 0 && indexPath.row < static_cast<int>(groups_.size())) {
    row->bind(groups_[static_cast<std::size_t>(indexPath.row)]);
  }
  return cell;
}

void KRAssetsGroupViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  // The same applies to a tap: a row whose album is gone does nothing.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(groups_.size())) return;
  const auto nav = navigationController();
  if (!nav) return;
  const auto stack = nav->viewControllers();
  // The grid gets its album before the pop, so it already holds the new one when it comes back on
  // screen. If the root is some other controller, only the pop happens.
  if (const auto grid = stack.empty() ? nullptr : std::dynamic_pointer_cast<KRAssetsViewController>(stack.front())) {
    grid->setAssetsGroup(groups_[static_cast<std::size_t>(indexPath.row)]);
  }
  nav->popViewControllerAnimated(true);
}
