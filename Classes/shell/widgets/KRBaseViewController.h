#pragma once

#include "Platform/UI/Controllers/ViewController.h"

#include <QString>

#include <memory>

// Screens report to analytics that they came on screen (begin) or left it (end), under their class name.
class KRPageViews final {
 public:
  static void record(bool begin, const QString& page);
  // The most derived class name of a live object.
  [[nodiscard]] static QString classNameOf(const void* object, const std::type_info& type);
};

// The base of every screen: portrait only, and a page view recorded while it is on screen.
class KRBaseViewController : public ui::ViewController {
 public:
  ~KRBaseViewController() override;

  [[nodiscard]] bool shouldAutorotate() const override { return false; }
  [[nodiscard]] unsigned supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  [[nodiscard]] static bool shouldAutorotateToInterfaceOrientation(unsigned orientationMask) {
    return orientationMask == ui::InterfaceOrientationMaskPortrait;
  }

  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // The screen's class name, as page views record it.
  [[nodiscard]] QString pageName() const;

 private:
  mutable QString pageName_;
};

// The first responder within a screen: its view itself, or what the view tree holds.
[[nodiscard]] std::shared_ptr<ui::Responder> KRFindFirstResponder(ui::ViewController& controller);
