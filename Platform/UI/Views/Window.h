#pragma once

#include "Platform/UI/Views/View.h"

#include <QImage>

#include <memory>
#include <vector>

namespace ui {

class FrameDamageTracker;
class ViewController;

// The root of a view tree on the screen. One window is the key window: it holds the first responder, and
// views added to it last lie above everything (overlays). A window renders its tree into an image at the
// screen's scale; the desktop runner and the tests show or probe that image.
class Window : public View {
 public:
  Window();
  explicit Window(const Rect& frame);
  ~Window() override;

  [[nodiscard]] static std::shared_ptr<Window> keyWindow();
  // Windows alive, in the order they were first made visible.
  [[nodiscard]] static std::vector<std::shared_ptr<Window>> windows();

  void makeKeyAndVisible();
  void makeKeyWindow();
  [[nodiscard]] bool isKeyWindow() const;

  // The content view that fills the window below any overlays (the root controller's view goes here).
  [[nodiscard]] View::Ptr rootView() const { return rootView_.lock(); }
  void setRootView(const View::Ptr& view);

  // The root controller's view fills the window; swapping it makes the old one disappear and the new appear.
  [[nodiscard]] const std::shared_ptr<ViewController>& rootViewController() const { return rootController_; }
  void setRootViewController(const std::shared_ptr<ViewController>& controller);

  [[nodiscard]] std::shared_ptr<Responder> firstResponder() const { return firstResponder_.lock(); }
  void setFirstResponder(std::weak_ptr<Responder> responder) { firstResponder_ = std::move(responder); }

  // Runs any pending layout, then paints the tree at the screen's scale over black, as the screen shows it: over the
  // last frame's pixels, only what changed since (FrameDamage::lastDrawn tells what). The key window's first frame
  // after a launch lets the work the launch kept for it start (Application::afterFirstFrame).
  [[nodiscard]] QImage renderImage();
  [[nodiscard]] QImage renderImage(double scale);
  // A layout pass on the next turn of the main loop, once however many views asked.
  void scheduleLayoutPass();

 private:
  void draw(QImage& target, const QRegion& part, bool whole, double scale);
  void check(const QRegion& part, double scale);

  // The last frame's pixels, reused when nobody else holds them.
  QImage frameBuffer_;
  // Where the part of a frame is drawn before it is copied into the frame; the frame's size, kept.
  QImage partBuffer_;
  std::unique_ptr<FrameDamageTracker> damage_;
  std::weak_ptr<View> rootView_;
  std::shared_ptr<ViewController> rootController_;
  std::weak_ptr<Responder> firstResponder_;
  bool layoutScheduled_ = false;
};

}  // namespace ui
