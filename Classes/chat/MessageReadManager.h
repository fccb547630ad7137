#pragma once

#include "Classes/chat/rows/MessageModel.h"
#include "Platform/Clients/IM/IMClient.h"

#include <functional>
#include <memory>

// The one place that knows which voice message is marked as playing: starting one unmarks the one before, and a
// message played once is remembered as played in its ext. Main thread; defaultManager() from any thread.
class MessageReadManager final {
 public:
  using Model = std::shared_ptr<MessageModel>;
  // The model that was marked before the call and the one marked now (nil when playback stops).
  using UpdateViewCompletion = std::function<void(const Model& previous, const Model& current)>;

  [[nodiscard]] static std::shared_ptr<MessageReadManager> defaultManager();

  // Whether the caller should start playing the model's voice: NO for anything but a voice message (the
  // completion is not called) and for the voice message that is playing now (it stops). The played mark is
  // saved through the client, the program's own unless given.
  bool prepareMessageAudioModel(const Model& model, const UpdateViewCompletion& updateViewCompletion,
                                const std::shared_ptr<clients::IMClient>& client = nullptr);
  // Unmarks the voice message that is playing and answers it; nil when none was.
  Model stopMessageAudioModel();

  [[nodiscard]] const Model& audioMessageModel() const { return audioMessageModel_; }
  void setAudioMessageModel(Model model) { audioMessageModel_ = std::move(model); }

 private:
  Model audioMessageModel_;
};
