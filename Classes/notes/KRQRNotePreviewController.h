#pragma once

#include "Classes/Model/KRRestNote.h"
#include "Classes/shell/KRSkinViewController.h"
#include "Classes/shell/Tools.h"

#include "Platform/UI/Views/Label.h"

#include <QString>

#include <memory>
#include <optional>

// The preview of a QR note before it is stored on its code, and its storing. It shows the note's text, not the
// note detail's card.
class KRQRNotePreviewController final : public KRSecondViewController {
 public:
  explicit KRQRNotePreviewController(std::shared_ptr<KRRestNote> note) : note_(std::move(note)) {}

  [[nodiscard]] int level() const { return level_; }
  void setLevel(int level) { level_ = level; }
  [[nodiscard]] const QString& url() const { return url_; }
  void setUrl(const QString& url) { url_ = url; }
  [[nodiscard]] const std::shared_ptr<KRRestNote>& note() const { return note_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
  // A note read from a code (not one to store): no send button.
  [[nodiscard]] bool isScanned() const { return scanned_; }
  void setScanned(bool scanned) { scanned_ = scanned; }

  // Where the note is stored: the code's path with "/" at its end. Nothing for a code that is not on one of the
  // service's own hosts, or whose path climbs or carries a query or fragment: the code is outside input and
  // never picks the endpoint of a signed-in request.
  [[nodiscard]] static std::optional<QString> storePathOfCode(const QString& url);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  // Text is stored at once; pictures, a voice clip or a video are uploaded first (those without a stored path).
  void commit();
  void uploadResources(KRResourceFileKind kind);
  void commitNote();

 private:
  std::shared_ptr<KRRestNote> note_;
  int level_ = 0;
  bool scanned_ = false;
  QString url_;
  std::shared_ptr<ui::Label> textLabel_;
};
