#pragma once

#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Drawing/Image.h"

#include <QString>
#include <QVariantMap>

#include <functional>

class KRCameraSegueViewController;

// The key every photo's metadata carries, with where the photo came from.
inline const QString kKRCameraSourceKey = QStringLiteral("KRCameraSource");
inline const QString kKRCameraSourceCamera = QStringLiteral("Camera");
inline const QString kKRCameraSourceLibrary = QStringLiteral("Library");

using KRCameraSegueConfigureBlock = std::function<void(KRCameraSegueViewController& screen)>;

// The opener of the camera or of the photo result screen.
class KRCameraViewControllerDelegate {
 public:
  virtual ~KRCameraViewControllerDelegate() = default;
  // The finished photo, from the screen that made it.
  virtual void camera(ui::ViewController& sender, const ui::Image::Ptr& image, const QVariantMap& metadata) {}
  // The user closed the camera, or the application went to the background.
  virtual void dismissCamera(ui::ViewController& sender) {}
};

// The camera's container, which swaps the camera and the library pager.
class KRCameraContainerDelegate {
 public:
  virtual ~KRCameraContainerDelegate() = default;
  virtual void backFromController(const ui::ViewController::Ptr& controller) = 0;
  virtual void switchFromController(const ui::ViewController::Ptr& from, const ui::ViewController::Ptr& to) = 0;
};

class KRCameraViewControllerSettings {
 public:
  virtual ~KRCameraViewControllerSettings() = default;
  [[nodiscard]] virtual ui::Color tintColor() const = 0;
  virtual void setTintColor(const ui::Color& color) = 0;
  [[nodiscard]] virtual ui::Color selectedTintColor() const = 0;
  virtual void setSelectedTintColor(const ui::Color& color) = 0;
};

class KRCameraSegueSettings {
 public:
  virtual ~KRCameraSegueSettings() = default;
  [[nodiscard]] virtual bool forceQuadCrop() const = 0;
  virtual void setForceQuadCrop(bool on) = 0;
  [[nodiscard]] virtual bool useCameraSegue() const = 0;
  virtual void setUseCameraSegue(bool on) = 0;
  [[nodiscard]] virtual const KRCameraSegueConfigureBlock& cameraSegueConfigureBlock() const = 0;
  virtual void setCameraSegueConfigureBlock(KRCameraSegueConfigureBlock block) = 0;
};
