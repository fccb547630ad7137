// The chat screen's sending: text, stickers, voice, pictures and videos through the sending helper, the
// account check before the input bar may send, the send reports and the retry of a failed row.

#include "Classes/chat/KRChatViewController.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountInfoCompletionViewController.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/KRChatSendHelper.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/discover/services/KRPushManager.h"
#include "Classes/notes/helpers/KREmotionManager.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRCamera/KRCameraContainerViewController.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMDeviceManager.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"

#include <QFileInfo>

namespace {

}  // namespace

// ---- the account check

void KRChatViewController::finishInfo(const std::function<void()>& block) {
  if (!KRUserInfo::shareInfo()->email().isEmpty()) {
    if (block) block();
    return;
  }
  auto sheet = std::make_shared<ui::ActionSheet>(QStringLiteral("绑定邮箱后才可以和另一半共同使用哦～"),
                                                 QStringLiteral("取消"), QString(),
                                                 QStringList{QStringLiteral("绑定邮箱")});
  const auto weak = weakSelf();
  const int bind = sheet->firstOtherButtonIndex();
  UIView_Extension::showWithCompletionHandler(sheet, [weak, bind](int index) {
    const auto chat = weak.lock();
    if (!chat || index != bind) return;
    const auto nav = KRNavManager::shareInstance()->createNavControllerWithRootController(
        std::make_shared<KRAccountInfoCompletionViewController>());
    chat->presentViewController(nav, true);
  });
}

// ---- input bar

void KRChatViewController::didSendText(const QString& text) {
  if (text.size() > kMaxTextLength) {
    KRToast::showErrorWithString(QStringLiteral("消息内容太长"));
    return;
  }
  // Spaces and line breaks alone would be an empty bubble on both phones.
  if (text.trimmed().isEmpty()) return;
  const auto weak = weakSelf();
  finishInfo([weak, text] {
    const auto chat = weak.lock();
    if (!chat) return;
    chat->sendTextMessage(text, std::nullopt);
    KRHttpHooks::event(QStringLiteral("4_chat_send_text"), genderLabel());
    chat->inputToolbar()->textView()->clearText();
  });
}

void KRChatViewController::didSendExpressionWithPackage(const QString& package, int index) {
  if (package.isNull()) return;
  const auto info = KREmotionManager::shareManager()->getPackageInfo(package);
  const QJsonArray items = info ? info->value(QStringLiteral("items")).toArray() : QJsonArray();
  if (index < 0 || index >= items.size()) return;
  const QJsonObject item = items.at(index).toObject();
  const QString name = item.value(QStringLiteral("name")).toString();
  // A package that lacks one of the values sends it as absent rather than a guessed one.
  QJsonObject content{{QStringLiteral("package"), package}};
  if (item.value(QStringLiteral("name")).isString()) content.insert(QStringLiteral("name"), name);
  if (item.value(QStringLiteral("desc")).isString()) content.insert(QStringLiteral("desc"), item.value(QStringLiteral("desc")));
  const QJsonValue host = info->value(QStringLiteral("url_host"));
  if (host.isString() && item.value(QStringLiteral("name")).isString()) {
    content.insert(QStringLiteral("url"), QStringLiteral("http://%1/%2/%3").arg(host.toString(), package, name));
  }
  if (info->contains(QStringLiteral("type"))) content.insert(QStringLiteral("type"), info->value(QStringLiteral("type")));
  const auto weak = weakSelf();
  finishInfo([weak, package, content] {
    const auto chat = weak.lock();
    if (!chat) return;
    KRHttpHooks::event(QStringLiteral("4_chat_send_expression"), package);
    chat->sendTextMessage(QString(), QJsonObject{{QStringLiteral("type"), 1}, {QStringLiteral("content"), content}});
  });
}

void KRChatViewController::didStartRecordingVoiceAction(KRRecordView& view) {
  const std::weak_ptr<ui::View> weakView = view.sharedView();
  const auto weak = weakSelf();
  finishInfo([weak, weakView] {
    const auto chat = weak.lock();
    const auto indicator = weakView.lock();
    if (!chat) return;
    if (Tools::AVAudioSessionAuthorizationStatusDenied()) {
      auto alert = std::make_shared<ui::AlertView>(QStringLiteral("阿笺没有权限访问您的麦克风T_T"),
                                                   QStringLiteral("您可以在系统的[设置]-[隐私]-[麦克风]中开放权限"),
                                                   QStringLiteral("确定"));
      UIView_Extension::showWithCompletionHandler(alert, [](int) {});
      return;
    }
    if (indicator) {
      indicator->setCenter(chat->view()->bounds().center());
      chat->view()->addSubview(indicator);
      chat->view()->bringSubviewToFront(indicator);
    }
    chat->client()->deviceManager()->asyncStartRecordingAudio([](const std::optional<fnd::Error>& error) {
      if (error) KRLOG(4, "UI", QStringLiteral("failure to start recording"));
    });
  });
}

void KRChatViewController::didCancelRecordingVoiceAction(KRRecordView&) {
  client()->deviceManager()->asyncCancelRecordingAudio();
}

void KRChatViewController::didFinishRecodingVoiceAction(KRRecordView&) {
  const auto weak = weakSelf();
  client()->deviceManager()->asyncStopRecordingAudio(
      [weak](const std::shared_ptr<clients::IMVoiceMessageBody>& voice, const std::optional<fnd::Error>& error) {
        if (error) {
          KRToast::showErrorWithString(error->code == static_cast<int>(clients::IMErrorCode::RecordingTooShort)
                                           ? QStringLiteral("声音太短了")
                                           : QStringLiteral("声音没有开始"));
          return;
        }
        if (const auto chat = weak.lock(); chat && voice) chat->sendAudioMessage(voice);
      });
}

void KRChatViewController::inputToolbarPlusOperationViewPressButtonWithKey(UIInputToolbar&, const QString& key) {
  const auto weak = weakSelf();
  finishInfo([weak, key] {
    const auto chat = weak.lock();
    if (!chat) return;
    if (key == UIInputToolBarMoreCameraKey) {
      const auto camera = KRCameraContainerViewController::initWithDelegate(
          std::static_pointer_cast<KRCameraViewControllerDelegate>(chat));
      auto nav = ui::NavigationController::withRootViewController(camera);
      nav->setNavigationBarHidden(true);
      ui::StatusBar::shared().setHidden(true, ui::StatusBarAnimation::Slide);
      chat->presentViewController(nav, true);
    } else if (key == UIInputToolBarMorePictureKey) {
      auto picker = KRAssetsPickerController::create(KRAssetList{});
      picker->setMode(KRAssetsPickerModeMultiple);
      picker->setMaximumNumberOfSelection(kMaxAlbumPictures);
      picker->setAssetsFilter(ui::AssetsFilter::AllPhotos);
      picker->setPickerDelegate(std::static_pointer_cast<KRAssetsPickerControllerDelegate>(chat));
      chat->presentViewController(picker, true);
    } else if (key == UIInputToolBarMoreVideoKey) {
      auto recorder = KRVideoRecordViewController::create();
      recorder->setDelegate(std::static_pointer_cast<KRVideoRecordViewControllerDelegate>(chat));
      auto nav = ui::NavigationController::withRootViewController(recorder);
      nav->setNavigationBarHidden(true);
      chat->presentViewController(nav, true);
    } else if (key == UIInputToolBarMoreDateKey) {
      chat->handleMoreDateKey();
    }
  });
}

// ---- picker, camera and recorder

void KRChatViewController::assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                                        const KRAssetList& assets) {
  std::vector<ui::Image::Ptr> images;
  for (const auto& asset : assets) {
    const auto representation = asset ? asset->defaultRepresentation() : nullptr;
    if (auto image = representation ? representation->fullScreenImage() : nullptr) images.push_back(std::move(image));
  }
  picker.finishAnimated();
  sendImagesMessage(images);
}

void KRChatViewController::camera(ui::ViewController&, const ui::Image::Ptr& image, const QVariantMap&) {
  sendImageMessage(image);
  dismissViewControllerAnimated(true);
  ui::StatusBar::shared().setHidden(false, ui::StatusBarAnimation::Slide);
}

void KRChatViewController::dismissCamera(ui::ViewController&) {
  dismissViewControllerAnimated(true);
  ui::StatusBar::shared().setHidden(false, ui::StatusBarAnimation::Slide);
}

void KRChatViewController::videoRecordViewControllerDismissWithVideoPath(KRVideoRecordViewController&,
                                                                        const QString& path) {
  auto video = std::make_shared<clients::IMVideoMessageBody>();
  video->setLocalPath(path);
  video->setDisplayName(QStringLiteral("video-chat.mp4"));
  sendVideoMessage(video);
}

void KRChatViewController::videoRecordViewControllerDismissWithError(KRVideoRecordViewController&,
                                                                    const std::optional<fnd::Error>&) {}

// ---- sending operations

KRChatViewController::IMMessagePtr KRChatViewController::sendTextMessage(const QString& text,
                                                                         const std::optional<QJsonObject>& ext) {
  auto message = KRChatSendHelper::sendTextMessageWithString(text, chatter_, isChatGroup_, false, ext);
  if (message) appendMessages({message}, true);
  return message;
}

void KRChatViewController::sendImagesMessage(const std::vector<ui::Image::Ptr>& images) {
  KRHttpHooks::event(QStringLiteral("4_chat_send_image"), QString::number(images.size()));
  std::vector<IMMessagePtr> sent;
  for (const auto& image : images) {
    if (auto m = KRChatSendHelper::sendImageMessageWithImage(image, chatter_, isChatGroup_, false, std::nullopt)) {
      sent.push_back(std::move(m));
    }
  }
  appendMessages(sent, true);
}

void KRChatViewController::sendImageMessage(const ui::Image::Ptr& image) {
  KRHttpHooks::event(QStringLiteral("4_chat_send_image"), genderLabel());
  if (auto m = KRChatSendHelper::sendImageMessageWithImage(image, chatter_, isChatGroup_, false, std::nullopt)) {
    appendMessages({m}, true);
  }
}

void KRChatViewController::sendAudioMessage(const std::shared_ptr<clients::IMVoiceMessageBody>& voice) {
  KRHttpHooks::event(QStringLiteral("4_chat_send_audio"), genderLabel());
  if (auto m = KRChatSendHelper::sendVoice(voice, chatter_, isChatGroup_, false, std::nullopt)) appendMessages({m}, true);
}

void KRChatViewController::sendVideoMessage(const std::shared_ptr<clients::IMVideoMessageBody>& video) {
  KRHttpHooks::event(QStringLiteral("4_chat_send_video"), genderLabel());
  if (auto m = KRChatSendHelper::sendVideo(video, chatter_, isChatGroup_, false, std::nullopt)) appendMessages({m}, true);
}

// ---- send reports and retries

void KRChatViewController::didSendMessage(const Message& message, const OptionalError& error) {
  if (!message) return;
  // Only a message that reached the server is worth a push: the partner would look for one that never came.
  if (!error && !KRChatManager::shareInstance()->isOtherLogin()) {
    KRPushManager::shareInstance()->asyncPushOfflineIMMessageWithContent(IMMessage_Extension::notificationText(*message));
  }
  reloadTableViewDataWithMessage(message);
}

void KRChatViewController::resendMessageOfModel(const Model& model) {
  if (!model || !model->message()) return;
  model->setStatus(1);
  const auto row = rowOfMessageId(model->messageId());
  if (row) {
    const auto& table = tableView();
    table->beginUpdates();
    table->reloadRowsAtIndexPaths({{*row, 0}}, ui::TableViewRowAnimation::None);
    table->endUpdates();
  }
  client()->asyncResendMessage(model->message());
}
