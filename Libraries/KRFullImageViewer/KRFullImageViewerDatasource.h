#pragma once

#include "Platform/UI/Drawing/Image.h"

#include <QString>
#include <QUrl>

#include <optional>

class KRFullImageViewer;

// The series of pictures a full-screen viewer shows, indexed from 0.
class KRFullImageViewerDatasource {
 public:
  virtual ~KRFullImageViewerDatasource() = default;
  [[nodiscard]] virtual int numberImagesForImageViewer(KRFullImageViewer& viewer) = 0;
  // None when only a local picture exists.
  [[nodiscard]] virtual std::optional<QUrl> imageURLAtIndex(int index, KRFullImageViewer& viewer) = 0;
  // Shown at once: the placeholder while downloading, or the picture itself without an address.
  [[nodiscard]] virtual ui::Image::Ptr imageDefaultAtIndex(int index, KRFullImageViewer& viewer) = 0;
  [[nodiscard]] virtual std::optional<QString> captionAtIndex(int index, KRFullImageViewer& viewer) {
    return std::nullopt;
  }
  // A picture's index in the whole series from its index within one item; for the data sources' own use.
  [[nodiscard]] virtual int imageIndexInFullImageAtIndex(int index, int section) { return index; }
};

// What the viewer tells and asks its owner; every method is optional.
class KRFullImageViewerDelegate {
 public:
  virtual ~KRFullImageViewerDelegate() = default;
  [[nodiscard]] virtual bool imageViewerShouldOpen(KRFullImageViewer& viewer) { return true; }
  virtual void imageViewerDidOpen(KRFullImageViewer& viewer) {}
  [[nodiscard]] virtual bool imageViewerShouldShowDownloadButton(KRFullImageViewer& viewer) { return true; }
  [[nodiscard]] virtual bool imageViewerShouldShowNoteButton(KRFullImageViewer& viewer) { return false; }
  virtual void imageViewerNoteButtonDidClicked(KRFullImageViewer& viewer, int index) {}
  // The page at rest is the last one: fetch more, then post the viewer's refresh notification.
  virtual void imageViewerLoadMoreData(KRFullImageViewer& viewer) {}
  virtual void imageViewerDismissAtIndex(KRFullImageViewer& viewer, int index) {}
  virtual void imageViewerScrollImageToIndex(KRFullImageViewer& viewer, int index) {}
};
