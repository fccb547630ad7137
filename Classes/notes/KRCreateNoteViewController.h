#pragma once

#include "Classes/Model/KRRestNote.h"
#include "Classes/shell/KRSkinViewController.h"

#include "Platform/UI/Input/TextView.h"
#include "Platform/UI/Photos/Asset.h"

#include <memory>
#include <vector>

class KRCreateNoteViewController;

// Who receives a finished note. The composer never dismisses itself: its delegate does, and posts the note.
class KRCreateNoteViewControllerDelegate {
 public:
  virtual ~KRCreateNoteViewControllerDelegate() = default;
  // The composer and a copy of its note.
  virtual void createNoteViewController(KRCreateNoteViewController& composer,
                                        const std::shared_ptr<KRRestNote>& note) = 0;
  // The user left without sending.
  virtual void createNoteViewControllerDismiss(KRCreateNoteViewController& composer) { (void)composer; }
};

// The note composer, presented inside a navigation controller. So far it edits the text of a note and sends the
// note as it holds it; media notes handed in (from the drafts box, or built by a caller) travel unchanged.
class KRCreateNoteViewController final : public KRSecondViewController {
 public:
  enum Mode { ModeText = 0, ModeTimePicker = 1, ModeEmoticons = 2, ModeVoice = 3, ModePictures = 4, ModeVideo = 5 };

  // A new empty note in that input mode.
  explicit KRCreateNoteViewController(int mode);
  // A copy of the note, its text and media restored.
  explicit KRCreateNoteViewController(const std::shared_ptr<KRRestNote>& note);

  [[nodiscard]] int mode() const { return mode_; }
  [[nodiscard]] const std::shared_ptr<KRRestNote>& note() const { return note_; }
  [[nodiscard]] std::shared_ptr<KRCreateNoteViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRCreateNoteViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] const std::shared_ptr<ui::TextView>& textView() const { return textView_; }

  // Pictures picked in the photo picker, handed over once the composer is on screen.
  void assetsPickerControllerDidFinishPickingAssets(const ui::ViewController::Ptr& picker,
                                                    const std::vector<std::shared_ptr<ui::Asset>>& assets);
  [[nodiscard]] const std::vector<std::shared_ptr<ui::Asset>>& pickedAssets() const { return assets_; }

  // The send button: hands a copy of the note to the delegate.
  void send();
  // The cancel button.
  void cancel();

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;

 private:
  int mode_ = ModeText;
  std::shared_ptr<KRRestNote> note_;
  std::weak_ptr<KRCreateNoteViewControllerDelegate> delegate_;
  std::shared_ptr<ui::TextView> textView_;
  std::vector<std::shared_ptr<ui::Asset>> assets_;
};
