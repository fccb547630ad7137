#include "Libraries/KRCamera/KRCameraContainerViewController.h"

#include "Platform/UI/Animation/ViewAnimation.h"

KRCameraContainerViewController::Ptr KRCameraContainerViewController::initWithDelegate(
    std::weak_ptr<KRCameraViewControllerDelegate> delegate, KRCameraSettingsBlock settingsBlock) {
  Ptr container(new KRCameraContainerViewController());
  container->delegate_ = std::move(delegate);
  container->settingsBlock_ = std::move(settingsBlock);
  return container;
}

KRCameraViewController::Ptr KRCameraContainerViewController::defaultCameraViewController() {
  if (camera_ != nullptr) return camera_;
  if (default_ == nullptr) {
    default_ = KRCameraViewController::initWithDelegate(delegate_);
    if (tint_) default_->setTintColor(*tint_);
    if (selectedTint_) default_->setSelectedTintColor(*selectedTint_);
  }
  auto made = default_;
  setCameraViewController(made);
  return made;
}

void KRCameraContainerViewController::setCameraViewController(const KRCameraViewController::Ptr& controller) {
  camera_ = controller;
  if (controller != nullptr) {
    controller->setIsContained(true);
    controller->setContainerDelegate(std::dynamic_pointer_cast<KRCameraContainerDelegate>(shared_from_this()));
  }
  default_ = nullptr;
}

void KRCameraContainerViewController::viewDidLoad() {
  view()->setBackgroundColor(ui::Color(0, 0, 0, 1));
  const auto camera = defaultCameraViewController();
  addChildViewController(camera);
  camera->view()->setFrame(view()->bounds());
  view()->addSubview(camera->view());
  camera->didMoveToParentViewController(sharedController());
  if (settingsBlock_) settingsBlock_(*camera->cameraView(), *this);
}

void KRCameraContainerViewController::backFromController(const ui::ViewController::Ptr& controller) {
  switchFromController(controller, defaultCameraViewController());
}

void KRCameraContainerViewController::switchFromController(const ui::ViewController::Ptr& from,
                                                           const ui::ViewController::Ptr& to) {
  if (from == nullptr || to == nullptr) return;
  to->view()->setAlpha(1);
  to->view()->setTransform(ui::AffineTransform::makeScale(1, 1));
  to->view()->setFrame(view()->bounds());
  addChildViewController(to);
  from->willMoveToParentViewController(nullptr);
  transitionFromViewController(from, to, 0.2, ui::ViewAnimationOptionTransitionCrossDissolve, {},
                               [from, to, weak = std::weak_ptr<ui::ViewController>(sharedController())](bool) {
                                 from->removeFromParentViewController();
                                 if (const auto self = weak.lock()) to->didMoveToParentViewController(self);
                               });
}
