#pragma once

#include "Classes/media/audio/KRAudioButton.h"
#include "Classes/media/audio/KRWaveAnimationView.h"
#include "Platform/Foundation/Error.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/View.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

enum KRAudioViewState : int {
  KRAudioViewStateEmpty = 0,
  KRAudioViewStateRecording = 1,
  KRAudioViewStateRecorded = 2,
  KRAudioViewStatePlaying = 3,
};

class KRAudioView;

// What the voice panel tells its owner; the error is empty unless stated.
class KRAudioViewDelegate {
 public:
  virtual ~KRAudioViewDelegate() = default;
  virtual void beginRecordWithError(KRAudioView& view, const std::optional<fnd::Error>& error) {}
  // A "KRAudioErrorDomain" error when the recording failed or was too short.
  virtual void endRecordWithError(KRAudioView& view, const std::optional<fnd::Error>& error) {}
  virtual void beginPlayWithError(KRAudioView& view, const std::optional<fnd::Error>& error) {}
  // The voice handler's error, if any.
  virtual void endPlayWithError(KRAudioView& view, const std::optional<fnd::Error>& error) {}
  virtual void deleteAudioWithError(KRAudioView& view, const std::optional<fnd::Error>& error) {}
};

// The composer's voice panel: one round button that records while held (at least 3 whole seconds count) and
// plays the clip when tapped afterwards, a clear button, rings while recording or playing, and a notice in
// place of the buttons when the microphone may not be used. Records and plays through KRAudioHandler. Main
// thread only.
class KRAudioView final : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRAudioView>;

  static constexpr double kButtonSide = 137;
  static constexpr qint64 kShortestSeconds = 3;

  [[nodiscard]] static Ptr initWithFrame(const ui::Rect& frame);
  explicit KRAudioView(const ui::Rect& frame);

  [[nodiscard]] std::shared_ptr<KRAudioViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRAudioViewDelegate> delegate) { delegate_ = std::move(delegate); }

  [[nodiscard]] const QString& audioPath() const { return audioPath_; }
  // The owner moves a finished file away and writes its new path back here.
  void setAudioPath(const QString& path) { audioPath_ = path; }
  // Shows an existing clip: stores it and goes to state 2.
  void setAudioPath(const QString& path, qint64 duration);
  [[nodiscard]] qint64 audioDuration() const { return audioDuration_; }

  [[nodiscard]] int state() const { return state_; }
  void setState(int state);

  // Null once the microphone was refused.
  [[nodiscard]] const KRAudioButton::Ptr& audioButton() const { return audioButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& clearButton() const { return clearButton_; }
  [[nodiscard]] const KRWaveAnimationView::Ptr& waveView() const { return waveView_; }
  [[nodiscard]] const ui::View::Ptr& notAllowedView() const { return notAllowedView_; }

  // State 0 and no clip; the delegate is not told.
  void clear();
  // The clear button: clear, then tell the delegate. The file stays.
  void deleteAudio();

  // The record button's actions: touch down, touch up inside (stop, then play/pause), touch up outside.
  void beginRecord();
  void stopRecord();
  void cancelRecord();
  void playPause();

  void showNotAllowed();

 private:
  void build();
  void recordingEnded(const QString& path, qint64 seconds, const std::optional<fnd::Error>& error);

  std::weak_ptr<KRAudioViewDelegate> delegate_;
  QString audioPath_;
  qint64 audioDuration_ = 0;
  int state_ = KRAudioViewStateEmpty;
  KRAudioButton::Ptr audioButton_;
  std::shared_ptr<ui::Button> clearButton_;
  KRWaveAnimationView::Ptr waveView_;
  ui::View::Ptr notAllowedView_;
};
