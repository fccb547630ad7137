#pragma once

#include "Classes/layout/KRDrawItemIcon.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <utility>

// Kinds of media slot a card leaves for the content view.
enum KRDrawItemImageType : int {
  KRDrawItemImageTypeInline = 0,
  KRDrawItemImageTypePhoto = 1,
  KRDrawItemImageTypeAudio = 2,
  KRDrawItemImageTypeVideo = 3,
  KRDrawItemImageTypeChatRecord = 4,
};

// Where a slot's picture comes from: a URL, or a stored picture's path, host and processing size. A list lays out
// far more pictures than it shows, so a stored picture's URL is made only when it is asked for.
class KRImageAddress {
 public:
  KRImageAddress() = default;
  KRImageAddress(QUrl url) : url_(std::move(url)) {}  // NOLINT(google-explicit-constructor): a URL is an address
  [[nodiscard]] static KRImageAddress stored(const QString& path, const QString& host, int size);
  // Parts as a record gives them (texts or numbers); no address otherwise.
  [[nodiscard]] static KRImageAddress stored(const QJsonValue& path, const QJsonValue& host, int size);

  [[nodiscard]] QUrl url() const;

 private:
  QUrl url_;
  // The record's own parts, kept as they are (shared, not copied out) until the URL is asked for.
  QJsonValue path_;
  QJsonValue host_;
  int size_ = 0;
  bool stored_ = false;
};

// A picture slot: an inline picture drawn by the item, or a remote one that the content view shows in an image
// view laid over the slot. Every address setter also makes that address the current one.
class KRDrawItemImage : public KRDrawItemIcon {
 public:
  [[nodiscard]] QUrl smallURL() const { return small_.url(); }
  void setSmallURL(const KRImageAddress& address) { small_ = address, current_ = address; }
  [[nodiscard]] QUrl middleURL() const { return middle_.url(); }
  void setMiddleURL(const KRImageAddress& address) { middle_ = address, current_ = address; }
  [[nodiscard]] QUrl bigURL() const { return big_.url(); }
  void setBigURL(const KRImageAddress& address) { big_ = address, current_ = address; }
  [[nodiscard]] QUrl originURL() const { return origin_.url(); }
  void setOriginURL(const KRImageAddress& address) { origin_ = address, current_ = address; }
  [[nodiscard]] QUrl currentURL() const { return current_.url(); }

  [[nodiscard]] const ui::Image::Ptr& holdPlaceImage() const { return holdPlaceImage_; }
  void setHoldPlaceImage(ui::Image::Ptr image) { holdPlaceImage_ = std::move(image); }
  [[nodiscard]] int type() const { return type_; }
  void setType(int type) { type_ = type; }
  [[nodiscard]] int index() const { return index_; }
  void setIndex(int index) { index_ = index; }
  [[nodiscard]] int section() const { return section_; }
  void setSection(int section) { section_ = section; }

 private:
  KRImageAddress small_;
  KRImageAddress middle_;
  KRImageAddress big_;
  KRImageAddress origin_;
  KRImageAddress current_;
  ui::Image::Ptr holdPlaceImage_;
  int type_ = KRDrawItemImageTypeInline;
  int index_ = 0;
  int section_ = 0;
};
