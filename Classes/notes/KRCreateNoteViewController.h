#pragma once

#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/media/audio/KRAudioView.h"
#include "Classes/media/video/KRVideoPreviewView.h"
#include "Classes/media/video/KRVideoRecordViewController.h"
#include "Classes/notes/KRControlBar.h"
#include "Classes/notes/KREmotionView.h"
#include "Classes/notes/KRPictureView.h"
#include "Classes/shell/widgets/KRPickerView.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Classes/shell/widgets/KRTextView.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRCamera/KRCameraProtocols.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/UI/Input/TextView.h"
#include "Platform/UI/Photos/Asset.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KRCreateNoteViewController;

// Who receives a finished note. The composer never dismisses itself after a send: its delegate does, and posts
// the note.
class KRCreateNoteViewControllerDelegate {
 public:
  virtual ~KRCreateNoteViewControllerDelegate() = default;
  // The composer and a copy of its note.
  virtual void createNoteViewController(KRCreateNoteViewController& composer,
                                        const std::shared_ptr<KRRestNote>& note) = 0;
  // Declared for the delegates' sake; the composer never sends it.
  virtual void createNoteViewControllerDismiss(KRCreateNoteViewController& composer) { (void)composer; }
};

// The note composer, presented inside a navigation controller: a text of at most 10,000 UTF-16 units with
// emoticons, one kind of media (one to nine pictures, a voice clip or a video), a mood, a place and an event
// time. It keeps the unsent note as one draft row (every 30 s on the clock and on leaving, when asked) and hands
// the finished note to its delegate.
class KRCreateNoteViewController : public KRSecondViewController,
                                   public KRControlBarTarget,
                                   public KRPickerViewTarget,
                                   public KRAudioViewDelegate,
                                   public KRPictureDelegate,
                                   public KRVideoPreviewViewDelegate,
                                   public KRVideoRecordViewControllerDelegate,
                                   public KRAssetsPickerControllerDelegate,
                                   public KRCameraViewControllerDelegate,
                                   public KREmotionViewDelegate,
                                   public ui::TextViewDelegate {
 public:
  enum Mode { ModeText = 0, ModeTimePicker = 1, ModeEmoticons = 2, ModeVoice = 3, ModePictures = 4, ModeVideo = 5 };
  using ConfigurationBlock = std::function<void(KRCreateNoteViewController&)>;
  static constexpr int kMaxTextLength = 10000;
  static constexpr double kAutoSaveInterval = 30.0;
  static constexpr double kPanelHeight = 216;
  static constexpr int kMaxPictures = 9;

  // A new empty note in that input mode.
  explicit KRCreateNoteViewController(int mode, ConfigurationBlock configuration = {});
  // A copy of the note (nil: a new empty note), its text, media, mood and place restored.
  explicit KRCreateNoteViewController(const std::shared_ptr<KRRestNote>& note);
  ~KRCreateNoteViewController() override;

  [[nodiscard]] int mode() const { return mode_; }
  void setMode(int mode);
  [[nodiscard]] const std::shared_ptr<KRRestNote>& note() const { return note_; }
  void setNote(std::shared_ptr<KRRestNote> note) { note_ = std::move(note); }
  [[nodiscard]] int mood() const { return mood_; }
  void setMood(int mood);
  [[nodiscard]] bool located() const { return located_; }
  void setLocated(bool located);
  [[nodiscard]] bool isDraftSupported() const { return draftSupported_; }
  void setIsDraftSupported(bool on) { draftSupported_ = on; }
  [[nodiscard]] std::shared_ptr<KRCreateNoteViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRCreateNoteViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // The text view; made with the view.
  [[nodiscard]] std::shared_ptr<ui::TextView> textView() const { return textView_; }
  [[nodiscard]] const KRControlBar::Ptr& controlBar();
  [[nodiscard]] const KREmotionView::Ptr& emotionView();
  [[nodiscard]] const KRPickerView::Ptr& pickerView();
  [[nodiscard]] const KRAudioView::Ptr& audioView();
  [[nodiscard]] const KRPictureView::Ptr& pictureView();
  [[nodiscard]] const KRVideoPreviewView::Ptr& videoView();
  [[nodiscard]] const ui::View::Ptr& currentInputView() const { return currentInputView_; }
  [[nodiscard]] const std::shared_ptr<fnd::Timer>& saveTimer() const { return saveTimer_; }

  // Pictures picked in the photo picker (also handed over by the main interface once the composer is shown).
  void assetsPickerControllerDidFinishPickingAssets(const ui::ViewController::Ptr& picker,
                                                    const std::vector<std::shared_ptr<ui::Asset>>& assets);
  [[nodiscard]] const std::vector<std::shared_ptr<ui::Asset>>& pickedAssets() const { return assets_; }
  void setPictureViewAsset(const std::vector<std::shared_ptr<ui::Asset>>& assets);
  [[nodiscard]] const std::vector<std::shared_ptr<KRRestImage>>& imageResources() const { return imageResources_; }

  // Writes the composed content into the note; false when there is nothing valid to save.
  bool save();
  // The send button.
  void commit();
  // The back button: leaves at once when there is nothing to keep, else asks whether to keep a draft.
  virtual void back();
  // True when the draft was written.
  bool saveToDraft();
  void autoSaveToDraft();
  void getTextViewPlaceholdText();
  void getUserLocation();
  void chooseMood();
  // One backward deletion: the selection, else a whole emoticon token right before the caret, else one character.
  void expandDeleteBackward();
  void insertEmoticon(const QString& token);

  // The compatible names of send and back.
  void send() { commit(); }
  void cancel() { back(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;

  // Tool bar.
  void timePressed() override;
  void emotionPressed() override;
  void voicePressed() override;
  void picturePressed() override;
  void cameraPressed() override;
  // Time picker.
  void donePicker(ui::Button& sender) override;
  void cancelPicker(ui::Button& sender) override;
  // Voice panel.
  void endRecordWithError(KRAudioView& view, const std::optional<fnd::Error>& error) override;
  void deleteAudioWithError(KRAudioView& view, const std::optional<fnd::Error>& error) override;
  void beginPlayWithError(KRAudioView& view, const std::optional<fnd::Error>& error) override;
  // Camera: the photo is saved to the library first and joins the pictures as that asset.
  void camera(ui::ViewController& sender, const ui::Image::Ptr& image, const QVariantMap& metadata) override;
  void dismissCamera(ui::ViewController& sender) override;
  // Emoticon keyboard: a token is inserted, "del" deletes backwards.
  void emotionWithString(const QString& text) override;
  // Picture panel.
  void pictureDidSelected(KRPictureView& view, int index) override;
  void addDidSelected(KRPictureView& view, int index) override;
  // Video tile and recorder.
  void videoPreviewDidTouched(KRVideoPreviewView& preview, const std::optional<fnd::Error>& error) override;
  void videoPreviewDidDeleteVideo(KRVideoPreviewView& preview, const std::optional<fnd::Error>& error) override;
  void videoPreviewWillReShoot(KRVideoPreviewView& preview, const std::optional<fnd::Error>& error) override;
  void videoRecordViewControllerDismissWithError(KRVideoRecordViewController& recorder,
                                                 const std::optional<fnd::Error>& error) override;
  void videoRecordViewControllerDismissWithVideoPath(KRVideoRecordViewController& recorder,
                                                     const QString& path) override;
  // Album picker.
  void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                    const KRAssetList& assets) override;
  void assetsPickerControllerDidCancel(KRAssetsPickerController& picker) override;
  // Text view.
  void textViewDidBeginEditing(ui::TextView& textView) override;
  void textViewDidChange(ui::TextView& textView) override;
  bool shouldChangeTextInRange(ui::TextView& textView, const fnd::Range& range, const QString& text) override;

 protected:
  // For the QR composer, which sets note, drafts and mode itself.
  KRCreateNoteViewController();
  // Leaves without a sheet: dismissed when presented, popped when pushed.
  void leave();
  void stopTimer();

 private:
  void restoreNote();
  // Panels at the bottom, the bar above the panel or the keyboard, the text down to the bar.
  void layoutInputArea();
  void keyboardWillShow(const fnd::Notification& notification);
  void keyboardWillHide(const fnd::Notification& notification);
  void showWarningForMode(int mode);
  void refreshControlBar();
  bool writeDraft();
  void dropDraft();
  // Every local file the note names or the panels hold.
  [[nodiscard]] QStringList mediaFiles() const;
  void autoSaveToDraftTimer(fnd::Timer& timer);
  [[nodiscard]] int resourceType() const;
  void setResourceType(int type);
  [[nodiscard]] QString text() const;
  void rememberPanel(const ui::View::Ptr& panel);
  [[nodiscard]] double viewHeight();
  [[nodiscard]] std::shared_ptr<KRCreateNoteViewController> self();

  int mode_ = ModeText;
  int mood_ = 0;
  bool located_ = false;
  bool draftSupported_ = true;
  bool hdImage_ = false;
  // Made on a note: its media, mood and place are restored when the view loads.
  bool restoreOnLoad_ = false;
  std::optional<double> keyboardTop_;
  std::shared_ptr<KRRestNote> note_;
  ConfigurationBlock configuration_;
  std::weak_ptr<KRCreateNoteViewControllerDelegate> delegate_;
  KRTextView::Ptr textView_;
  KRControlBar::Ptr controlBar_;
  KREmotionView::Ptr emotionView_;
  KRPickerView::Ptr pickerView_;
  KRAudioView::Ptr audioView_;
  KRPictureView::Ptr pictureView_;
  KRVideoPreviewView::Ptr videoView_;
  ui::View::Ptr currentInputView_;
  std::vector<ui::View::Ptr> inputViews_;
  std::shared_ptr<fnd::Timer> saveTimer_;
  std::vector<std::shared_ptr<ui::Asset>> assets_;
  std::vector<std::shared_ptr<KRRestImage>> imageResources_;
  std::vector<fnd::NotificationCenter::ObserverId> observers_;
};
