/*
 * Keeps track of the one voice message marked as playing and shows message pictures full screen.
 * It plays no sound itself: prepareMessageAudioModel flips the marks, and the caller acts on its
 * result and on the completion. The photos stay between calls, so the browser can be opened again
 * without a new list.
 */
#include "Classes/chat/MessageReadManager.h"

#include "Classes/shell/KRAppDelegate.h"
#include "Libraries/KRPhotoBrowser/KRPhotoBrowser.h"
#include "Platform/Clients/IM/IMMessageBody.h"

#include <mutex>

namespace {

constexpr int kVoiceType = static_cast<int>(clients::IMMessageBodyType::Voice);

}  // namespace

std::shared_ptr<MessageReadManager> MessageReadManager::defaultManager() {
  static std::once_flag once;
  static std::shared_ptr<MessageReadManager> manager;
  std::call_once(once, [] { manager = std::make_shared<MessageReadManager>(); });
  return manager;
}

bool MessageReadManager::prepareMessageAudioModel(const Model& model, const UpdateViewCompletion& updateViewCompletion,
                                                  const std::shared_ptr<clients::IMClient>& client) {
  if (!model || model->type() != kVoiceType) {
    return false;
  }
  // The old model is taken out as the new one goes in, because the completion needs both. On a
  // second tap they are the same model.
  const Model previous = std::exchange(audioMessageModel_, model);
  Model current;
  bool play = false;
  if (model->isPlaying()) {
    model->setIsPlaying(false);
    audioMessageModel_ = nullptr;
    current = nullptr;
  } else {
    model->setIsPlaying(true);
    // A model that is still held but no longer marked can be started again; without the comparison
    // it would be unmarked right after being marked.
    if (previous && previous != model) {
      previous->setIsPlaying(false);
    }
    if (!model->isPlayed()) {
      model->setIsPlayed(true);
      const auto& message = model->message();
      // Saved only when the message has an ext that does not yet say true, which spares a database
      // write on later plays.
      if (message && message->ext() && message->ext()->value(QStringLiteral("isPlayed")) != QJsonValue(true)) {
        // The whole ext is copied and set back, so its other keys survive.
        QJsonObject ext = *message->ext();
        ext.insert(QStringLiteral("isPlayed"), true);
        message->setExt(ext);
        (client ? client : clients::IMClient::sharedClient())->updateMessageExtToDB(*message);
      }
    }
    current = model;
    play = true;
  }
  // Called last, when the marks and the held model have settled.
  if (updateViewCompletion) {
    updateViewCompletion(previous, current);
  }
  return play;
}

MessageReadManager::Model MessageReadManager::stopMessageAudioModel() {
  if (!audioMessageModel_ || audioMessageModel_->type() != kVoiceType) {
    return nullptr;
  }
  // A held model that is not marked as playing is let go too, but the answer is then nil.
  Model playing = audioMessageModel_->isPlaying() ? audioMessageModel_ : nullptr;
  audioMessageModel_->setIsPlaying(false);
  audioMessageModel_ = nullptr;
  return playing;
}

void MessageReadManager::showBrowserWithImages(const std::vector<BrowserImage>& images,
                                               const std::vector<ui::View::Ptr>& views) {
  if (!images.empty()) {
    photos_.clear();
    // The tag counts places in the given list, not in photos_: of a picture, a null and a picture,
    // the last gets tag 2 although it is the second photo.
    for (std::size_t i = 0; i < images.size(); ++i) {
      KRBrowserPhoto::Ptr photo;
      if (const auto* image = std::get_if<ui::Image::Ptr>(&images[i])) {
        if (*image) {
          photo = KRBrowserPhoto::photoWithImage(*image);
          if (photo) photo->tag = static_cast<int>(i);
        }
      } else if (const auto& url = std::get<QUrl>(images[i]); !url.isEmpty()) {
        photo = KRBrowserPhoto::photoWithURL(url);
      }
      if (photo) photos_.push_back(std::move(photo));
    }
  }
  const auto top = KRAppDelegate::topVC();
  if (!top || photos_.empty()) return;
  const auto browser = KRPhotoBrowser::create(photos_, KRPhotoBrowserModeView, views);
  browser->setInitialPageIndex(0);
  browser->displayCounterLabel = true;
  top->presentViewController(browser, true);
}
