#pragma once

#include "Classes/discover/KRWebViewController.h"

// The mall page: the service's goods page; opening it clears the mall's "new" mark in the plug-in table.
class KRBookViewController final : public KRWebViewController {
 public:
  KRBookViewController();
  [[nodiscard]] static QString mallAddress();
  void viewDidLoad() override;
};

// A discover plug-in's page; its title comes from the page.
class KRActivityViewController final : public KRWebViewController {
 public:
  using KRWebViewController::KRWebViewController;
};

// The help page: "使用帮助" on every appearance until the page's own title arrives.
class KRQuestionViewController final : public KRWebViewController {
 public:
  using KRWebViewController::KRWebViewController;
  void viewWillAppear(bool animated) override;
};
