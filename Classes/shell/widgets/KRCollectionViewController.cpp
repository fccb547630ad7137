/*
 * Gives grid screens a skinned background, page views under their class name, and a grid built
 * only when first asked for. collectionView() loads the view, creates the grid with the stored
 * layout and connects the screen to it before handing it out.
 */
#include "Classes/shell/widgets/KRCollectionViewController.h"

#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRBaseViewController.h"

#include <typeinfo>

KRCollectionViewController::~KRCollectionViewController() {
  KRLogger::instance()->log(
      QStringLiteral("dealloc %1").arg(pageName_.isEmpty() ? QStringLiteral("KRCollectionViewController") : pageName_));
}

QString KRCollectionViewController::pageName() const {
  if (pageName_.isEmpty()) pageName_ = KRPageViews::classNameOf(this, typeid(*this));
  return pageName_;
}

const ui::CollectionView::Ptr& KRCollectionViewController::collectionView() {
  // Loading the view first: a subclass's viewDidLoad may already ask for the grid.
  const auto root = view();
  // Tested only after view() has run: a viewDidLoad that asks for the grid has already built it by
  // now, and an earlier test would lead to a second one.
  if (!collectionView_) {
    auto grid = std::make_shared<ui::CollectionView>(root->bounds(), layout_);
    grid->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    const auto self = sharedController();
    // Roles are found by casting at run time, so a subclass takes one by inheriting its interface.
    // Without it, that role is left unset.
    if (auto dataSource = std::dynamic_pointer_cast<ui::CollectionViewDataSource>(self)) grid->setDataSource(dataSource);
    if (auto delegate = std::dynamic_pointer_cast<ui::CollectionViewDelegate>(self)) grid->setDelegate(delegate);
    root->addSubview(grid);
    collectionView_ = std::move(grid);
  }
  return collectionView_;
}

void KRCollectionViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")));
}

void KRCollectionViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  KRPageViews::record(true, pageName());
}

void KRCollectionViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  KRPageViews::record(false, pageName());
}
