#pragma once

#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/UI/Controls/Button.h"

#include <QString>

#include <memory>

// The entry for a code nobody has written yet: write a private QR note, write an open one, or read the
// introduction page. The level chosen last is kept in the screen's tag.
class KRQRNoteViewController final : public KRSecondViewController, public KRCreateNoteViewControllerDelegate {
 public:
  [[nodiscard]] const QString& url() const { return url_; }
  void setUrl(const QString& url) { url_ = url; }
  [[nodiscard]] int tag() const { return tag_; }

  [[nodiscard]] const std::shared_ptr<ui::Button>& privateQRNoteButton() const { return privateButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& publicQRNoteButton() const { return publicButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& aboutQRNoteButton() const { return aboutButton_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void recordPrivateNote();
  void recordPublicNote();
  void aboutQRNote();

  void createNoteViewController(KRCreateNoteViewController& composer,
                                const std::shared_ptr<KRRestNote>& note) override;

 private:
  void record(int level);
  void placeButtons();

  QString url_;
  int tag_ = 0;
  std::shared_ptr<ui::Button> privateButton_;
  std::shared_ptr<ui::Button> publicButton_;
  std::shared_ptr<ui::Button> aboutButton_;
};
