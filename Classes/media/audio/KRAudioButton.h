#pragma once

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <QtGlobal>

#include <memory>

// The round record-and-play button of the voice panel: an icon over a label, restyled for each state of the
// panel (the values of KRAudioViewState).
class KRAudioButton final : public ui::Button {
 public:
  using Ptr = std::shared_ptr<KRAudioButton>;

  [[nodiscard]] static Ptr buttonWithType(ui::ButtonType type);
  explicit KRAudioButton(ui::ButtonType type = ui::ButtonType::Custom);

  [[nodiscard]] int recordState() const { return recordState_; }
  void setRecordState(int state);
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& stateImageView() const { return stateImageView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& stateLabel() const { return stateLabel_; }
  // Seconds shown while a clip is recorded or playing.
  [[nodiscard]] qint64 audioLength() const { return audioLength_; }
  void setAudioLength(qint64 seconds) { audioLength_ = seconds; }

 private:
  int recordState_ = 0;
  qint64 audioLength_ = 0;
  std::shared_ptr<ui::ImageView> stateImageView_;
  std::shared_ptr<ui::Label> stateLabel_;
};
