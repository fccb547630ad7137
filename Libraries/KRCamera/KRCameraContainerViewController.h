#pragma once

#include "Libraries/KRCamera/KRCameraProtocols.h"
#include "Libraries/KRCamera/KRCameraView.h"
#include "Libraries/KRCamera/KRCameraViewController.h"

#include "Platform/UI/Controllers/ViewController.h"

#include <functional>
#include <memory>
#include <optional>

class KRCameraContainerViewController;

using KRCameraSettingsBlock = std::function<void(KRCameraView& cameraView, KRCameraContainerViewController& container)>;

// The screen callers present for a photo: it hosts the camera or the library pager, one at a time, and
// cross-fades between them. Callers put it at the root of a navigation controller with a hidden bar, hide the
// status bar and present that; the result screen is pushed on the same stack.
class KRCameraContainerViewController final : public ui::ViewController,
                                              public KRCameraContainerDelegate,
                                              public KRCameraViewControllerSettings {
 public:
  using Ptr = std::shared_ptr<KRCameraContainerViewController>;

  [[nodiscard]] static Ptr initWithDelegate(std::weak_ptr<KRCameraViewControllerDelegate> delegate,
                                            KRCameraSettingsBlock settingsBlock = {});

  void viewDidLoad() override;
  [[nodiscard]] bool prefersStatusBarHidden() const override { return true; }

  // The camera, made on first demand with the container's delegate and colours.
  [[nodiscard]] KRCameraViewController::Ptr defaultCameraViewController();
  void setDefaultCameraViewController(KRCameraViewController::Ptr controller) { default_ = std::move(controller); }
  [[nodiscard]] const KRCameraViewController::Ptr& cameraViewController() const { return camera_; }
  void setCameraViewController(const KRCameraViewController::Ptr& controller);

  void backFromController(const ui::ViewController::Ptr& controller) override;
  void switchFromController(const ui::ViewController::Ptr& from, const ui::ViewController::Ptr& to) override;

  [[nodiscard]] ui::Color tintColor() const override { return tint_.value_or(ui::Color::white()); }
  void setTintColor(const ui::Color& color) override { tint_ = color; }
  [[nodiscard]] ui::Color selectedTintColor() const override { return selectedTint_.value_or(ui::Color(0, 1, 1, 1)); }
  void setSelectedTintColor(const ui::Color& color) override { selectedTint_ = color; }
  [[nodiscard]] std::shared_ptr<KRCameraViewControllerDelegate> delegate() const { return delegate_.lock(); }

 private:
  KRCameraContainerViewController() = default;

  KRCameraSettingsBlock settingsBlock_;
  std::optional<ui::Color> tint_;
  std::optional<ui::Color> selectedTint_;
  std::weak_ptr<KRCameraViewControllerDelegate> delegate_;
  KRCameraViewController::Ptr camera_;
  KRCameraViewController::Ptr default_;
};
