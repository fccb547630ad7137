#pragma once

#include "Classes/layout/KRDrawItemTappable.h"
#include "Classes/layout/KRDrawItemText.h"

// A tappable run of a link; every line of a wrapped link is one item with the same address.
class KRDrawItemURL final : public KRDrawItemText, public KRDrawItemTappable {
 public:
  KRDrawItemURL();
  KRDrawItemURL(const QString& text, const ui::Rect& rect, const ui::Font& font, const ui::Color& color);

  [[nodiscard]] const QString& url() const { return url_; }
  void setUrl(const QString& url) { url_ = url; }

  KRDrawItemTappable* tappable() override { return this; }
  bool sendTap(KRModelCellDelegate& delegate) override;

 private:
  QString url_;
};
