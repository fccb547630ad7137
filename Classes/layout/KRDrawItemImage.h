#pragma once

#include "Classes/layout/KRDrawItemIcon.h"

#include <QUrl>

// Kinds of media slot a card leaves for the content view.
enum KRDrawItemImageType : int {
  KRDrawItemImageTypeInline = 0,
  KRDrawItemImageTypePhoto = 1,
  KRDrawItemImageTypeAudio = 2,
  KRDrawItemImageTypeVideo = 3,
  KRDrawItemImageTypeChatRecord = 4,
};

// A picture slot: an inline picture drawn by the item, or a remote one that the content view shows in an image
// view laid over the slot. Every address setter also makes that address the current one.
class KRDrawItemImage : public KRDrawItemIcon {
 public:
  [[nodiscard]] const QUrl& smallURL() const { return smallURL_; }
  void setSmallURL(const QUrl& url) { smallURL_ = url, currentURL_ = url; }
  [[nodiscard]] const QUrl& middleURL() const { return middleURL_; }
  void setMiddleURL(const QUrl& url) { middleURL_ = url, currentURL_ = url; }
  [[nodiscard]] const QUrl& bigURL() const { return bigURL_; }
  void setBigURL(const QUrl& url) { bigURL_ = url, currentURL_ = url; }
  [[nodiscard]] const QUrl& originURL() const { return originURL_; }
  void setOriginURL(const QUrl& url) { originURL_ = url, currentURL_ = url; }
  [[nodiscard]] const QUrl& currentURL() const { return currentURL_; }

  [[nodiscard]] const ui::Image::Ptr& holdPlaceImage() const { return holdPlaceImage_; }
  void setHoldPlaceImage(ui::Image::Ptr image) { holdPlaceImage_ = std::move(image); }
  [[nodiscard]] int type() const { return type_; }
  void setType(int type) { type_ = type; }
  [[nodiscard]] int index() const { return index_; }
  void setIndex(int index) { index_ = index; }
  [[nodiscard]] int section() const { return section_; }
  void setSection(int section) { section_ = section; }

 private:
  QUrl smallURL_;
  QUrl middleURL_;
  QUrl bigURL_;
  QUrl originURL_;
  QUrl currentURL_;
  ui::Image::Ptr holdPlaceImage_;
  int type_ = KRDrawItemImageTypeInline;
  int index_ = 0;
  int section_ = 0;
};
