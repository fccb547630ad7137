#pragma once

#include "Classes/shell/widgets/KRTipsButton.h"
#include "Libraries/input-bar/KRPlusOperationView.h"
#include "Libraries/input-bar/KRRecordView.h"
#include "Libraries/input-bar/UIExpandingTextView.h"
#include "Platform/Foundation/Notification.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controls/BarButtonItem.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class UIInputToolbar;

enum UIInputToolbarMode : int {
  UIInputToolbarModeNone = 0,
  UIInputToolbarModeKeyboard = 1,
  UIInputToolbarModeEmotion = 2,
  UIInputToolbarModePlus = 3,
  UIInputToolbarModeVoice = 4,
};

// The owner screen's side of the input bar. Questions default to yes; inputToolbarShouldReturn answers nullopt
// when the owner has no opinion (yes), and a plus tap reaches an owner that says it takes them.
class UIInputToolbarDelegate {
 public:
  virtual ~UIInputToolbarDelegate() = default;
  virtual std::optional<bool> inputToolbarShouldReturn(UIInputToolbar&) { return std::nullopt; }
  virtual bool inputToolbarShouldBeginEditing(UIInputToolbar&) { return true; }
  virtual bool inputToolbarShouldEndEditing(UIInputToolbar&) { return true; }
  virtual void inputToolbarDidBeginEditing(UIInputToolbar&) {}
  virtual void inputToolbarDidEndEditing(UIInputToolbar&) {}
  virtual bool inputToolbarShouldChangeTextInRange(UIInputToolbar&, const fnd::Range&, const QString&) { return true; }
  virtual void inputToolbarViewDidChange(UIInputToolbar&) {}
  virtual void inputToolbarViewDidChangeSelection(UIInputToolbar&) {}
  virtual void inputToolbarHeightForInputTool(UIInputToolbar&, double) {}
  [[nodiscard]] virtual bool takesPlusOperations() const { return false; }
  virtual void inputToolbarPlusOperationViewPressButtonWithKey(UIInputToolbar&, const QString&) {}
  virtual void didSendText(const QString&) {}
  virtual void didSendExpressionWithPackage(const QString&, int) {}
  virtual void didStartRecordingVoiceAction(KRRecordView&) {}
  virtual void didCancelRecordingVoiceAction(KRRecordView&) {}
  virtual void didFinishRecodingVoiceAction(KRRecordView&) {}
  virtual void didDragOutsideAction(KRRecordView&) {}
  virtual void didDragInsideAction(KRRecordView&) {}
};

// The message input bar of every writing screen: up to three buttons (voice, emoticons, plus) around the
// growing text view. It follows the keyboard, opens the emoticon page or the plus panel in an input area below
// itself, swaps the text view for a hold-to-talk button, grows upward with the text, and reports every change
// of its total height. Sending is the owner's: everything goes to the delegate.
//
// The emoticon page is the application's emoticon keyboard (KRLibrariesHost), reporting through
// emotionWithString, emotionWithPackage and emotionDidSend.
class UIInputToolbar : public ui::View, public UIExpandingTextViewDelegate, public KRPlusOperationViewDelegate {
 public:
  using Ptr = std::shared_ptr<UIInputToolbar>;
  static constexpr double kBarHeight = 46;
  static constexpr double kInputAreaHeight = 216;
  static constexpr double kButtonWidth = 31;
  static constexpr double kButtonHeight = 39;

  // Every owner passes (0, its height - 46, screen width, 46).
  [[nodiscard]] static Ptr create(const ui::Rect& frame);
  ~UIInputToolbar() override;

  void setInputDelegate(std::weak_ptr<UIInputToolbarDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] const UIExpandingTextView::Ptr& textView() const { return textView_; }
  [[nodiscard]] const std::shared_ptr<KRTipsButton>& voiceButton() const { return voiceButton_; }
  [[nodiscard]] const std::shared_ptr<KRTipsButton>& emotionButton() const { return emotionButton_; }
  [[nodiscard]] const std::shared_ptr<KRTipsButton>& plusButton() const { return plusButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& voicePressBtn() const { return voicePressBtn_; }
  [[nodiscard]] const ui::View::Ptr& customView() const { return customView_; }
  [[nodiscard]] const ui::View::Ptr& emotionView() const { return emotionView_; }
  [[nodiscard]] const KRPlusOperationView::Ptr& plusOperationView() const { return plusOperationView_; }
  [[nodiscard]] const KRRecordView::Ptr& recordView() const { return recordView_; }
  [[nodiscard]] int mode() const { return mode_; }
  [[nodiscard]] double inputHeight() const { return inputHeight_; }
  [[nodiscard]] double containerBottom() const { return containerBottom_; }
  [[nodiscard]] bool animateHeightChanges() const { return animateHeightChanges_; }
  void setAnimateHeightChanges(bool on) { animateHeightChanges_ = on; }

  [[nodiscard]] bool isVoiceButtonVisible() const { return voiceVisible_; }
  void setIsVoiceButtonVisible(bool on);
  [[nodiscard]] bool isEmotionButtonVisible() const { return emotionVisible_; }
  void setIsEmotionButtonVisible(bool on);
  [[nodiscard]] bool isPlusButtonVisible() const { return plusVisible_; }
  void setIsPlusButtonVisible(bool on);
  // Which send button and package column the emoticon page shows (read by the page's factory).
  [[nodiscard]] bool showsEmotionSendButton() const { return showSendButton_; }
  void setShowsEmotionSendButton(bool on) { showSendButton_ = on; }
  [[nodiscard]] bool showsEmotionMenu() const { return showEmotionMenu_; }
  void setShowsEmotionMenu(bool on) { showEmotionMenu_ = on; }

  void setMoreButtonKeys(const QStringList& keys);
  [[nodiscard]] KRPlusViewItem::Ptr plusViewItemWithKey(const QString& key);
  void setPlusButtonNumber(int number);
  void setPlusButtonDot();
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  [[nodiscard]] bool isFirstResponder() const;
  void hideInputToolbar();
  void cancelTouchRecord();
  void setMode(int mode);

  void emotionButtonPress();
  void plusButtonPressed();
  void voiceButtonPressed();
  void textViewDidTouched();
  void keyboardWillShow(const fnd::Notification& notification);
  void keyboardWillHide(const fnd::Notification& notification);

  // The emoticon page's side.
  void emotionWithString(const QString& token);
  void emotionWithPackage(const QString& packageId, int index);
  void emotionDidSend();

  void layoutSubviews() override;
  [[nodiscard]] ui::Rect textSlotFrame() const { return textView_->frame(); }

  // The growing text view's side.
  bool expandingTextViewShouldBeginEditing(UIExpandingTextView&) override;
  bool expandingTextViewShouldEndEditing(UIExpandingTextView&) override;
  void expandingTextViewDidBeginEditing(UIExpandingTextView&) override;
  void expandingTextViewDidEndEditing(UIExpandingTextView&) override;
  bool expandingTextViewShouldChangeTextInRange(UIExpandingTextView&, const fnd::Range&, const QString&) override;
  void expandingTextViewDidChange(UIExpandingTextView&) override;
  void expandingTextViewWillChangeHeight(UIExpandingTextView&, double height) override;
  void expandingTextViewDidChangeSelection(UIExpandingTextView&) override;
  std::optional<bool> expandingTextViewShouldReturn(UIExpandingTextView&) override;
  // The plus panel's side.
  void plusOperationView(KRPlusOperationView& view, const QString& key) override;

 private:
  UIInputToolbar() = default;
  void build();
  std::shared_ptr<KRTipsButton> makeButton(const QString& image, void (UIInputToolbar::*action)());
  void adjustVisibleItems();
  void layoutExpandingTextView();
  void adjustViewsFrame();
  void inputViewHeightChanged();
  void changePosition(double inputHeight, double barHeight);
  void setTextSlot(bool talkButton);
  void showInInputArea(const ui::View::Ptr& view);
  [[nodiscard]] ui::View::Ptr& inputArea();
  [[nodiscard]] const KRPlusOperationView::Ptr& plusPanel();
  [[nodiscard]] const std::shared_ptr<ui::Button>& talkButton();
  [[nodiscard]] const KRRecordView::Ptr& recorder();
  [[nodiscard]] std::shared_ptr<UIInputToolbarDelegate> delegate() const { return delegate_.lock(); }

  std::weak_ptr<UIInputToolbarDelegate> delegate_;
  UIExpandingTextView::Ptr textView_;
  std::shared_ptr<ui::ImageView> background_;
  std::shared_ptr<KRTipsButton> voiceButton_;
  std::shared_ptr<KRTipsButton> emotionButton_;
  std::shared_ptr<KRTipsButton> plusButton_;
  std::shared_ptr<ui::Button> voicePressBtn_;
  ui::View::Ptr customView_;
  ui::View::Ptr emotionView_;
  KRPlusOperationView::Ptr plusOperationView_;
  KRRecordView::Ptr recordView_;
  // The row left to right: buttons and the text slot (null marks the slot).
  std::vector<std::shared_ptr<KRTipsButton>> items_;
  std::vector<fnd::NotificationCenter::ObserverId> observers_;
  bool voiceVisible_ = true;
  bool emotionVisible_ = true;
  bool plusVisible_ = true;
  bool showSendButton_ = false;
  bool showEmotionMenu_ = false;
  bool animateHeightChanges_ = true;
  bool talkShown_ = false;
  bool reloadingInputViews_ = false;
  int mode_ = UIInputToolbarModeNone;
  double lastInputHeight_ = -1;
  double inputHeight_ = 0;
  std::optional<QString> putAsideText_;
  double textViewBaseHeight_ = 0;
  double containerBottom_ = 0;
};
