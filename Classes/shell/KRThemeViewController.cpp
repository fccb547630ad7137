/*
 * Shows the themes as a water-flow grid and lets a tap choose one. viewDidLoad fills the theme
 * list, registers the cell and connects this controller to the layout, which then asks it for
 * heights while the grid asks for counts and cells. The chosen theme is not stored here: cells
 * compare their theme with the name held by KRSkinManager, so a tap changes that name and reloads
 * the grid.
 */
#include "Classes/shell/KRThemeViewController.h"

#include "Classes/shell/KRThemeCollectionViewCell.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/Screen.h"

namespace {

const QString kCellIdentifier = QStringLiteral("KRThemeCollectionViewCell");

}  // namespace

KRThemeViewController::KRThemeViewController() : KRCollectionViewController(std::make_shared<KRWaterFlowLayout>()) {
  setTitle(QStringLiteral("主题"));
}

std::shared_ptr<KRWaterFlowLayout> KRThemeViewController::waterFlowLayout() const {
  // The unchecked cast relies on the constructor having passed a KRWaterFlowLayout to the base
  // class. Giving the base another layout type would make this undefined behaviour.
  return std::static_pointer_cast<KRWaterFlowLayout>(collectionViewLayout());
}

void KRThemeViewController::viewDidLoad() {
  KRCollectionViewController::viewDidLoad();
  const auto& grid = collectionView();
  grid->setBackgroundColor(ui::Color::clear());
  const ui::Rect frame = grid->frame();
  // Moves the grid in by 5 on the left and right: a frame 320 wide becomes 310 wide starting at 5.
  // The height is kept as it was.
  grid->setFrame({5, 5, frame.size.width - 10, frame.size.height});

  // The second text is an identifier, used both for the cover's file name and for the comparison
  // with the current theme. Changing it requires renaming the cover image too.
  themes_ = {{QStringLiteral("默认主题"), QStringLiteral("default")},
             {QStringLiteral("喵喵物语"), QStringLiteral("cat")},
             {QStringLiteral("喜乐羊羊"), QStringLiteral("sheep")}};
  grid->registerClass([] { return KRThemeCollectionViewCell::create(); }, kCellIdentifier);
  const auto self = std::dynamic_pointer_cast<KRThemeViewController>(sharedController());
  const auto layout = waterFlowLayout();
  // The controller inherits both layout interfaces, so one shared pointer is cast to each base.
  // Both results share ownership with the controller's own pointer.
  layout->setLayoutDelegate(std::static_pointer_cast<KRCollecitonViewDelegateWaterFlowLayout>(self));
  layout->setLayoutDataSource(std::static_pointer_cast<KRCollectionViewDataSourceWaterFlowLayout>(self));
}

int KRThemeViewController::numberOfItemsInSection(ui::CollectionView& /*collectionView*/, int /*section*/) {
  return static_cast<int>(themes_.size());
}

double KRThemeViewController::flowLayout(KRWaterFlowLayout& /*layout*/, int index) {
  // On a screen 320 wide this is 80 + 20 plus the system font size, and one less for index 0. That
  // makes the first column the shorter one when the third theme is placed.
  const double height = ui::Screen::mainScreen().bounds().size.width / 4 + 20 + ui::Font::systemFontSize();
  return index == 0 ? height - 1 : height;
}

ui::CollectionViewCell::Ptr KRThemeViewController::cellForItemAtIndexPath(ui::CollectionView& grid,
                                                                          const ui::IndexPath& indexPath) {
  auto cell = grid.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath);
  const auto themeCell = std::dynamic_pointer_cast<KRThemeCollectionViewCell>(cell);
  // A cell of another type or a row outside the list is returned as dequeued, without indexing
  // themes_.
  if (!themeCell || indexPath.row < 0 || indexPath.row >= static_cast<int>(themes_.size())) return cell;
  const Theme& theme = themes_[static_cast<std::size_t>(indexPath.row)];
  const auto& skin = *KRSkinManager::shareInstance();
  themeCell->themePreview()->setImage(skin.loadImageWithName(QStringLiteral("theme_cover_%1").arg(theme.name)));
  themeCell->themeName()->setText(theme.title);
  const auto& apply = themeCell->applyLabel();
  apply->setText(skin.currentThemeName() == theme.name ? QStringLiteral("使用中") : QStringLiteral("使用"));
  apply->setTextColor(ui::Color::gray());
  return cell;
}

void KRThemeViewController::didSelectItemAtIndexPath(ui::CollectionView& grid, const ui::IndexPath& indexPath) {
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(themes_.size())) return;
  KRSkinManager::shareInstance()->applySkinWithName(themes_[static_cast<std::size_t>(indexPath.row)].name);
  // Reloading asks for the cells again, which updates the label of the theme just left as well as
  // that of the new one.
  grid.reloadData();
}
