#pragma once

#include "Classes/Model/KRRestNote.h"
#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/shell/services/Tools.h"

#include <QString>

#include <memory>
#include <optional>

class KRDropDown;

// A QR note shown as the note detail shows a note: before it is stored on its code (with a send button that
// stores it), or as read from a code (with a menu to copy its text or save it into the couple's feed; a private
// one also with its comments and the reply bar).
class KRQRNotePreviewController final : public KRNoteDetailViewController {
 public:
  // A note written for a code, to store.
  explicit KRQRNotePreviewController(std::shared_ptr<KRRestNote> note);
  // A note read from a code.
  explicit KRQRNotePreviewController(std::shared_ptr<KRLayoutInfo> layoutInfo);

  [[nodiscard]] int level() const { return level_; }
  void setLevel(int level) { level_ = level; }
  [[nodiscard]] const QString& url() const { return url_; }
  void setUrl(const QString& url) { url_ = url; }
  // The note to store; empty for a note read from a code.
  [[nodiscard]] const std::shared_ptr<KRRestNote>& note() const { return note_; }
  [[nodiscard]] bool isScanned() const { return !note_; }
  [[nodiscard]] const std::shared_ptr<KRDropDown>& dropDownView() const { return dropDown_; }

  // Where the note is stored: the code's path with "/" at its end. Nothing for a code that is not on one of the
  // service's own hosts, or whose path climbs or carries a query or fragment: the code is outside input and
  // never picks the endpoint of a signed-in request.
  [[nodiscard]] static std::optional<QString> storePathOfCode(const QString& url);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // Text is stored at once; pictures, a voice clip or a video are uploaded first (those without a stored path).
  void commit();
  void uploadResources(KRResourceFileKind kind);
  void commitNote();
  // A read note's menu: "复制文字" and "保存到点滴".
  void operation();
  void saveToFeed();

 private:
  [[nodiscard]] std::shared_ptr<KRRestNote> shownNote() const;

  std::shared_ptr<KRRestNote> note_;
  std::shared_ptr<KRDropDown> dropDown_;
  int level_ = 0;
  QString url_;
};
