#include "Libraries/KRCamera/KRCameraLibraryViewController.h"

#include "Libraries/KRCamera/KRCameraLibraryManager.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"
#include "Libraries/KRCamera/KRCameraStrings.h"

#include "Classes/shell/helpers/UIImage+Asset.h"
#include "Classes/shell/helpers/UIImage+TintColor.h"
#include "Classes/shell/helpers/UIView+Extension.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Text/Font.h"

KRCameraLibraryViewController::Ptr KRCameraLibraryViewController::initWithDelegate(
    std::weak_ptr<KRCameraContainerDelegate> container) {
  Ptr screen(new KRCameraLibraryViewController());
  screen->container_ = std::move(container);
  return screen;
}

KRCameraLibraryViewController::~KRCameraLibraryViewController() {
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
}

const ui::View::Ptr& KRCameraLibraryViewController::topContainerBar() {
  if (topBar_ == nullptr) {
    const double width = view()->bounds().width();
    topBar_ = std::make_shared<ui::View>(ui::Rect(0, 0, width, 65));
    topBar_->setBackgroundColor(ui::Color::black());
    auto closeButton = std::make_shared<ui::Button>(ui::Rect(10, 10, 45, 45), ui::ButtonType::Custom);
    closeButton->setBackgroundColor(ui::Color::clear());
    if (const auto picture = ui::Image::named(QStringLiteral("close"))) {
      closeButton->setImage(UIImage_TintColor::tintImageWithColor(*picture, tint_), ui::ControlStateNormal);
    }
    closeButton->addTarget(weak_from_this(), [this](ui::Control&) { close(); }, ui::ControlEventTouchUpInside);
    topBar_->addSubview(closeButton);
    const double buttonWidth = closeButton->frame().width();
    titleLabel()->setFrame({closeButton->frame().maxX(), 0, width - 2 * buttonWidth, 65});
    topBar_->addSubview(titleLabel());
  }
  return topBar_;
}

const ui::View::Ptr& KRCameraLibraryViewController::bottomContainerBar() {
  if (bottomBar_ == nullptr) {
    const ui::Rect b = view()->bounds();
    bottomBar_ = std::make_shared<ui::View>(ui::Rect(0, b.height() - 30, b.width(), 30));
    bottomBar_->setBackgroundColor(ui::Color::black());
    pageLabel()->setFrame(bottomBar_->bounds());
    bottomBar_->addSubview(pageLabel());
  }
  return bottomBar_;
}

const std::shared_ptr<ui::Label>& KRCameraLibraryViewController::titleLabel() {
  if (titleLabel_ == nullptr) {
    titleLabel_ = std::make_shared<ui::Label>();
    titleLabel_->setBackgroundColor(ui::Color::clear());
    titleLabel_->setTextColor(tint_);
    titleLabel_->setFont(ui::Font::systemFontOfSize(12));
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  }
  return titleLabel_;
}

const std::shared_ptr<ui::Label>& KRCameraLibraryViewController::pageLabel() {
  if (pageLabel_ == nullptr) {
    pageLabel_ = std::make_shared<ui::Label>();
    pageLabel_->setBackgroundColor(ui::Color::clear());
    pageLabel_->setTextColor(tint_);
    pageLabel_->setFont(ui::Font::systemFontOfSize(12));
    pageLabel_->setTextAlignment(ui::TextAlignment::Center);
  }
  return pageLabel_;
}

const std::shared_ptr<KRCameraLoadingView>& KRCameraLibraryViewController::loading() {
  if (loading_ == nullptr) {
    const ui::Point c = view()->bounds().center();
    loading_ = KRCameraLoadingView::create({c.x - 50, c.y - 50, 100, 100});
  }
  return loading_;
}

void KRCameraLibraryViewController::viewDidLoad() {
  view()->setBackgroundColor(ui::Color::black());
  view()->addSubview(topContainerBar());
  view()->addSubview(bottomContainerBar());
  pager_ = std::make_shared<ui::PageViewController>(ui::PageViewControllerTransitionStyle::Scroll,
                                                    ui::PageViewControllerNavigationOrientation::Horizontal);
  pager_->setDataSource(std::dynamic_pointer_cast<ui::PageViewControllerDataSource>(shared_from_this()));
  pager_->setDelegate(std::dynamic_pointer_cast<ui::PageViewControllerDelegate>(shared_from_this()));
  addChildViewController(pager_);
  const ui::Rect b = view()->bounds();
  const double top = topContainerBar()->frame().maxY();
  pager_->view()->setFrame(
      {0, top, b.width(), b.height() - (topContainerBar()->frame().height() + bottomContainerBar()->frame().height())});
  view()->addSubview(pager_->view());
  pager_->didMoveToParentViewController(sharedController());
  view()->addSubview(loading());
  loadLibraryGroups();
}

void KRCameraLibraryViewController::viewDidAppear(bool) {
  auto& center = fnd::NotificationCenter::defaultCenter();
  center.removeObserver(this, fnd::Application::kDidBecomeActiveNotification);
  center.addObserver(sharedController(), fnd::Application::kDidBecomeActiveNotification,
                     [weak = weak_from_this(), this](const fnd::Notification&) {
                       if (!weak.expired()) loadLibraryGroups();
                     });
  if (!observingBackground_) {
    observingBackground_ = true;
    center.addObserver(sharedController(), fnd::Application::kDidEnterBackgroundNotification,
                       [weak = weak_from_this(), this](const fnd::Notification&) {
                         if (!weak.expired() && pager_ != nullptr) pager_->view()->setAlpha(0);
                       });
  }
}

void KRCameraLibraryViewController::viewDidDisappear(bool) {
  fnd::NotificationCenter::defaultCenter().removeObserver(this, fnd::Application::kDidBecomeActiveNotification);
}

void KRCameraLibraryViewController::loadLibraryGroups() {
  const std::weak_ptr<KRCameraLibraryViewController> weak =
      std::static_pointer_cast<KRCameraLibraryViewController>(shared_from_this());
  KRCameraLibraryManager::sharedInstance()->loadGroupsAssetWithBlock([weak](bool success,
                                                                           const QList<QVariantMap>& groups) {
    const auto self = weak.lock();
    if (self == nullptr || !success) return;
    self->loading()->removeFromSuperview();
    if (groups.isEmpty()) {
      fnd::DispatchQueue::mainQueue()->async([] {
        auto alert = std::make_shared<ui::AlertView>(KRCameraText(QStringLiteral("general.error.title")),
                                                     KRCameraText(QStringLiteral("pickerimage.nophoto")),
                                                     QStringLiteral("Ok"));
        UIView_Extension::showWithCompletionHandler(alert, {});
      });
      return;
    }
    self->items_ = groups;
    self->containersMapping_.clear();
    for (int i = 0; i < int(groups.size()); ++i) {
      auto page = std::make_shared<KRCameraCollectionViewController>();
      page->collectionIdentifier = kItemIdentifier;
      page->currentIndex = i;
      page->items = groups[i].value(KRCameraLibraryManager::kGroupAssets).toStringList();
      page->collectionControllerDelegate =
          std::dynamic_pointer_cast<KRCameraCollectionControllerDelegate>(self->shared_from_this());
      self->containersMapping_[i] = page;
    }
    const int index = self->indexForSelectedItem();
    self->setNavigationTitleAtIndex(index);
    self->selectedItemID_ = groups[index].value(KRCameraLibraryManager::kPropertyID).toString();
    self->pager_->setViewControllers({self->containersMapping_[index]},
                                     ui::PageViewControllerNavigationDirection::Forward, false);
    const auto pagerView = self->pager_->view();
    ui::ViewAnimation::animateWithDuration(0.3, [pagerView] { pagerView->setAlpha(1); });
  });
}

int KRCameraLibraryViewController::indexForSelectedItem() const {
  for (int i = 0; i < int(items_.size()); ++i) {
    if (items_[i].value(KRCameraLibraryManager::kPropertyID).toString() == selectedItemID_) return i;
  }
  return 0;
}

void KRCameraLibraryViewController::setNavigationTitleAtIndex(int index) {
  if (index < 0 || index >= int(items_.size())) return;
  titleLabel()->setText(items_[index].value(KRCameraLibraryManager::kGroupTitle).toString().toUpper());
  pageLabel()->setText(
      KRCameraText(QStringLiteral("pagecontrol.text")).arg(unsigned(index + 1)).arg(unsigned(items_.size())));
}

std::shared_ptr<KRCameraCollectionViewController> KRCameraLibraryViewController::pageAt(int index) const {
  const auto it = containersMapping_.find(index);
  return it != containersMapping_.end() ? it->second : nullptr;
}

ui::ViewController::Ptr KRCameraLibraryViewController::viewControllerBeforeViewController(
    ui::PageViewController&, const ui::ViewController::Ptr& page) {
  const auto current = std::dynamic_pointer_cast<KRCameraCollectionViewController>(page);
  if (current == nullptr) return nullptr;
  vcIndex_ = current->currentIndex;
  if (vcIndex_ == 0) return nullptr;
  const auto before = pageAt(vcIndex_ - 1);
  if (before != nullptr && before->isViewLoaded()) before->collectionView()->reloadData();
  return before;
}

ui::ViewController::Ptr KRCameraLibraryViewController::viewControllerAfterViewController(
    ui::PageViewController&, const ui::ViewController::Ptr& page) {
  const auto current = std::dynamic_pointer_cast<KRCameraCollectionViewController>(page);
  if (current == nullptr) return nullptr;
  vcIndex_ = current->currentIndex;
  if (vcIndex_ + 1 >= int(items_.size())) return nullptr;
  const auto after = pageAt(vcIndex_ + 1);
  if (after != nullptr && after->isViewLoaded()) after->collectionView()->reloadData();
  return after;
}

void KRCameraLibraryViewController::willTransitionToViewControllers(ui::PageViewController&,
                                                                    const std::vector<ui::ViewController::Ptr>& pending) {
  if (pending.empty()) return;
  const auto next = std::dynamic_pointer_cast<KRCameraCollectionViewController>(pending.front());
  if (next == nullptr || next->currentIndex >= int(items_.size())) return;
  setNavigationTitleAtIndex(next->currentIndex);
  selectedItemID_ = items_[next->currentIndex].value(KRCameraLibraryManager::kPropertyID).toString();
}

void KRCameraLibraryViewController::collectionViewItemURL(ui::CollectionView&, const QString& itemURL) {
  const std::weak_ptr<KRCameraLibraryViewController> weak =
      std::static_pointer_cast<KRCameraLibraryViewController>(shared_from_this());
  fnd::DispatchQueue::mainQueue()->async([weak, itemURL] {
    const auto self = weak.lock();
    const auto address = fnd::URL::URLWithString(itemURL);
    if (self == nullptr || !address) return;
    self->view()->addSubview(self->loading());
    KRCameraLibraryManager::defaultAssetsLibrary()->assetForURL(
        *address,
        [weak](const std::shared_ptr<ui::Asset>& asset) {
          const auto me = weak.lock();
          if (me == nullptr || asset == nullptr) return;
          const auto representation = asset->defaultRepresentation();
          QVariantMap metadata = representation != nullptr ? representation->metadata() : QVariantMap();
          metadata.insert(kKRCameraSourceKey, kKRCameraSourceLibrary);
          const ui::Image::Ptr image = UIImage_Asset::imageForAsset(*asset, me->libraryMaxImageSize_);
          if (image != nullptr && me->useCameraSegue_) {
            auto result = KRCameraSegueViewController::initWithImage(image, asset->aspectRatioThumbnail());
            result->setTintColor(me->tint_);
            result->setSelectedTintColor(me->selectedTint_);
            result->setForceQuadCrop(me->forceQuadCrop_);
            result->enableGestures(true);
            result->setCapturedImageMetadata(metadata);
            result->setDelegate(me->delegate_);
            result->setCameraSegueConfigureBlock(me->configure_);
            if (const auto nav = me->navigationController()) nav->pushViewController(result, true);
          } else if (image != nullptr) {
            if (const auto d = me->delegate()) d->camera(*me, image, metadata);
          }
          me->loading()->removeFromSuperview();
        },
        [](const fnd::Error&) {});
  });
}

void KRCameraLibraryViewController::close() {
  const auto container = container_.lock();
  if (container == nullptr) {
    dismissViewControllerAnimated(true);
    return;
  }
  ui::ViewAnimation::animateWithDuration(
      0.3,
      [this] {
        view()->setAlpha(0);
        view()->setTransform(ui::AffineTransform::makeScale(0.8, 0.8));
      },
      [weak = weak_from_this(), this](bool) {
        if (weak.expired()) return;
        if (const auto c = container_.lock()) c->backFromController(sharedController());
      });
}
