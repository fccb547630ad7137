/*
 * Declares a controller that sits between a pager and its grid pages: it supplies the neighbouring
 * pages, is told when a swipe begins, and receives the URL of a tapped item through
 * collectionViewItemURL. Pages live in a map keyed by index, beside the list of album entries. The
 * crop, segue, tint and size settings are stored values with defaults, so setting one here does no
 * other work. Both the container and the delegate are held weakly, so this controller keeps
 * neither of them alive.
 */
#pragma once

#include "Libraries/KRCamera/KRCameraCollectionViewController.h"
#include "Libraries/KRCamera/KRCameraLoadingView.h"
#include "Libraries/KRCamera/KRCameraProtocols.h"

#include "Platform/UI/Controllers/PageViewController.h"
#include "Platform/UI/Views/Label.h"

#include <QList>
#include <QVariantMap>

#include <map>
#include <memory>

// The camera's library: one page per album, swiped sideways, each a grid of the album's photos, newest first;
// the album's name and a close button above, the page position below. A tapped photo is read at a bounded
// size and goes to the photo result screen, or straight to the delegate.
class KRCameraLibraryViewController final : public ui::ViewController,
                                            public ui::PageViewControllerDataSource,
                                            public ui::PageViewControllerDelegate,
                                            public KRCameraCollectionControllerDelegate,
                                            public KRCameraSegueSettings,
                                            public KRCameraViewControllerSettings {
 public:
  using Ptr = std::shared_ptr<KRCameraLibraryViewController>;
  // Being inline, this has one shared definition however many sources include the header.
  static inline const QString kItemIdentifier = QStringLiteral("ItemIdentifier");

  [[nodiscard]] static Ptr initWithDelegate(std::weak_ptr<KRCameraContainerDelegate> container);
  ~KRCameraLibraryViewController() override;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  [[nodiscard]] bool prefersStatusBarHidden() const override { return true; }

  void loadLibraryGroups();
  void setNavigationTitleAtIndex(int index);
  [[nodiscard]] int indexForSelectedItem() const;
  void close();
  void collectionViewItemURL(ui::CollectionView& view, const QString& itemURL) override;

  [[nodiscard]] ui::ViewController::Ptr viewControllerBeforeViewController(ui::PageViewController& pager,
                                                                          const ui::ViewController::Ptr& page) override;
  [[nodiscard]] ui::ViewController::Ptr viewControllerAfterViewController(ui::PageViewController& pager,
                                                                         const ui::ViewController::Ptr& page) override;
  void willTransitionToViewControllers(ui::PageViewController& pager,
                                       const std::vector<ui::ViewController::Ptr>& pending) override;

  // Returns a reference to the member, so it shows later changes and must not outlive the
  // controller; copy the list to keep a snapshot.
  [[nodiscard]] const QList<QVariantMap>& items() const { return items_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel();
  [[nodiscard]] const std::shared_ptr<ui::Label>& pageLabel();
  [[nodiscard]] const ui::View::Ptr& topContainerBar();
  [[nodiscard]] const ui::View::Ptr& bottomContainerBar();
  [[nodiscard]] const std::shared_ptr<KRCameraLoadingView>& loading();
  // Hands back the stored pointer without creating anything, so it is null until a pager has been
  // assigned.
  [[nodiscard]] const ui::PageViewController::Ptr& pageViewController() const { return pager_; }
  [[nodiscard]] std::shared_ptr<KRCameraCollectionViewController> pageAt(int index) const;
  [[nodiscard]] const QString& selectedItemID() const { return selectedItemID_; }

  // Gives null when no delegate was set or it has since gone. Keep the result in a local while
  // using it, as that holds the delegate alive between the test and the call.
  [[nodiscard]] std::shared_ptr<KRCameraViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRCameraViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] unsigned libraryMaxImageSize() const { return libraryMaxImageSize_; }
  // 0 keeps the current size.
  void setLibraryMaxImageSize(unsigned size) {
    // Starting from 1900, a call with 800 followed by one with 0 leaves 800. The size therefore
    // starts above zero and cannot be made zero through this setter.
    if (size != 0) libraryMaxImageSize_ = size;
  }
  [[nodiscard]] bool forceQuadCrop() const override { return forceQuadCrop_; }
  void setForceQuadCrop(bool on) override { forceQuadCrop_ = on; }
  [[nodiscard]] bool useCameraSegue() const override { return useCameraSegue_; }
  void setUseCameraSegue(bool on) override { useCameraSegue_ = on; }
  // Refers to the stored block, which stays default-constructed until one is set, so test it
  // before calling.
  [[nodiscard]] const KRCameraSegueConfigureBlock& cameraSegueConfigureBlock() const override { return configure_; }
  void setCameraSegueConfigureBlock(KRCameraSegueConfigureBlock block) override { configure_ = std::move(block); }
  [[nodiscard]] ui::Color tintColor() const override { return tint_; }
  void setTintColor(const ui::Color& color) override { tint_ = color; }
  [[nodiscard]] ui::Color selectedTintColor() const override { return selectedTint_; }
  void setSelectedTintColor(const ui::Color& color) override { selectedTint_ = color; }

 private:
  // Private, so outside code has to go through initWithDelegate. std::make_shared cannot reach a
  // private constructor either.
  KRCameraLibraryViewController() = default;

  QList<QVariantMap> items_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> pageLabel_;
  // Shares ownership of its pages, so a page stays alive while its entry is here. Indexes may have
  // gaps: look them up with find, since operator[] would insert a null page.
  std::map<int, std::shared_ptr<KRCameraCollectionViewController>> containersMapping_;
  ui::PageViewController::Ptr pager_;
  int vcIndex_ = 0;
  bool forceQuadCrop_ = false;
  bool useCameraSegue_ = false;
  KRCameraSegueConfigureBlock configure_;
  ui::Color tint_ = ui::Color::white();
  ui::Color selectedTint_ = ui::Color(0, 1, 1, 1);
  // Weak, so a container that owns this controller does not form a reference cycle with it.
  std::weak_ptr<KRCameraContainerDelegate> container_;
  std::weak_ptr<KRCameraViewControllerDelegate> delegate_;
  unsigned libraryMaxImageSize_ = 1900;
  QString selectedItemID_;
  ui::View::Ptr topBar_;
  ui::View::Ptr bottomBar_;
  std::shared_ptr<KRCameraLoadingView> loading_;
  bool observingBackground_ = false;
};
