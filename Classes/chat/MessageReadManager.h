#pragma once

#include "Classes/chat/rows/MessageModel.h"
#include "Libraries/KRPhotoBrowser/KRBrowserPhoto.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/UI/Views/View.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

// The one place that knows which voice message is marked as playing: starting one unmarks the one before, and a
// message played once is remembered as played in its ext. It also offers a full-screen browser of message
// pictures. Main thread; defaultManager() from any thread.
class MessageReadManager final {
 public:
  using Model = std::shared_ptr<MessageModel>;
  // A picture for the browser: one in hand or its address.
  using BrowserImage = std::variant<ui::Image::Ptr, QUrl>;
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

  // The photo browser over the top screen, at the first photo with its counter, zooming out of `views`. The
  // photos replace the last ones (a picture in hand is tagged with its place in the list; a null picture or an
  // empty address is skipped); an empty list shows the last ones again.
  void showBrowserWithImages(const std::vector<BrowserImage>& images, const std::vector<ui::View::Ptr>& views);
  [[nodiscard]] std::vector<KRBrowserPhoto::Ptr>& photos() { return photos_; }

  // Kept for whoever shows the browser; the chat sets none.
  std::function<void()> finishBlock;

 private:
  Model audioMessageModel_;
  std::vector<KRBrowserPhoto::Ptr> photos_;
};
