#include "Classes/chat/MessageReadManager.h"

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
  const Model previous = std::exchange(audioMessageModel_, model);
  Model current;
  bool play = false;
  if (model->isPlaying()) {
    model->setIsPlaying(false);
    audioMessageModel_ = nullptr;
    current = nullptr;
  } else {
    model->setIsPlaying(true);
    if (previous && previous != model) {
      previous->setIsPlaying(false);
    }
    if (!model->isPlayed()) {
      model->setIsPlayed(true);
      const auto& message = model->message();
      if (message && message->ext() && message->ext()->value(QStringLiteral("isPlayed")) != QJsonValue(true)) {
        QJsonObject ext = *message->ext();
        ext.insert(QStringLiteral("isPlayed"), true);
        message->setExt(ext);
        (client ? client : clients::IMClient::sharedClient())->updateMessageExtToDB(*message);
      }
    }
    current = model;
    play = true;
  }
  if (updateViewCompletion) {
    updateViewCompletion(previous, current);
  }
  return play;
}

MessageReadManager::Model MessageReadManager::stopMessageAudioModel() {
  if (!audioMessageModel_ || audioMessageModel_->type() != kVoiceType) {
    return nullptr;
  }
  Model playing = audioMessageModel_->isPlaying() ? audioMessageModel_ : nullptr;
  audioMessageModel_->setIsPlaying(false);
  audioMessageModel_ = nullptr;
  return playing;
}
