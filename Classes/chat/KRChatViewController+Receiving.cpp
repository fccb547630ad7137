// The chat screen's side of what arrives (messages, date answers, receipts, attachments) and of what the user
// taps: links, voice, video, retry, and the long-press menu that copies or deletes a message.

#include "Classes/chat/KRChatViewController.h"

#include "Classes/chat/IMConversation+Extension.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/KRChatTextCell.h"
#include "Classes/chat/KRDatingCallOff.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/media/widgets/KRMoviePlayerViewController.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/Tools.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMDeviceManager.h"
#include "Platform/Clients/IM/IMFileMessageBody.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMVisualMessageBody.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Foundation/PercentEncoding.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Input/EditMenu.h"

#include <QUrl>

namespace {

using IMMessagePtr = KRChatViewController::IMMessagePtr;

// Gives null for a null message, for one without a first body and for a body that is not a file,
// so callers need only the one check.
std::shared_ptr<clients::IMFileMessageBody> fileBodyOf(const IMMessagePtr& message) {
  return message ? std::dynamic_pointer_cast<clients::IMFileMessageBody>(message->firstBody()) : nullptr;
}

// A row is a variant, and plain strings in it are not always times: only a string that starts with
// kTimePrefix counts. deleteMenuAction relies on this to tell whether a message stands alone under
// its time.
bool isTimeRow(const KRChatViewController::Row& row) {
  const auto* text = std::get_if<QString>(&row);
  return text && text->startsWith(KRChatViewController::kTimePrefix);
}

}  // namespace

// ---- what arrives

void KRChatViewController::didReceiveMessage(const Message& message, const Message& replacedMessage) {
  // A message of another conversation stops here, before it could be shown, marked as read or
  // acknowledged from this chat.
  if (!message || message->conversationChatter() != chatter_) return;
  if (replacedMessage) {
    forgetMessage(replacedMessage->messageId());
    const auto weak = weakSelf();
    // The new invitation shows whether or not the one it replaces still had a row.
    // The user's own change of the same invitation, crossed with this one, which was made first.
    const QJsonValue replacedId = message->ext() ? message->ext()->value(QStringLiteral("replacedId")) : QJsonValue();
    // Crossed means both invitations name the same predecessor. If the user changed A into B while
    // the partner changed A into C, then C arrives with B as replacedMessage and both carry A in
    // replacedId. The isString test matters: without it, two messages that both lack the key could
    // compare equal and pass for crossed.
    const bool crossed = replacedId.isString() && replacedMessage->ext() &&
                         replacedMessage->ext()->value(QStringLiteral("replacedId")) == replacedId;
    // Runs as a callback of the row removal, so it holds the chat weakly and does nothing once the
    // chat is gone. The order inside counts: the replaced message leaves the conversation, the new
    // invitation is appended, and only then comes the note about it, which therefore stands below
    // the invitation it speaks of.
    const auto add = [weak, message, replacedMessage, crossed] {
      const auto chat = weak.lock();
      if (!chat) return;
      if (chat->conversation_) chat->conversation_->removeMessage(replacedMessage->messageId());
      chat->appendMessages({message}, true);
      if (crossed) {
        chat->tellCrossedChange(message, replacedMessage);
      } else if (const auto tip = KRDatingCallOff::crossedAnswerTip(*message)) {
        // The user's answer to the invitation it replaced did not stand.
        chat->appendStoredTip(tip);
      }
    };
    // The same closure serves as both callbacks, so the invitation is added whichever of the two
    // outcomes the removal reports.
    removeRowOfMessage(replacedMessage, add, add);
  } else {
    appendMessages({message}, true);
  }
  // Shown is read, here as in the partner's receipt: a phone that ends with the chat open counts none of it later.
  if (conversation_) IMConversation_Extension::markAllMessagesAsRead_ByDB(*conversation_, true);
  // Sent even when conversation_ is null, since only the local marking above needs the
  // conversation.
  client()->sendReadAckForMessage(message);
}

// A command that comes in while the chat is live passes true, which puts its tip at the end of the
// list and lets an acceptance open the chat list. The offline batch below passes false and gets
// neither.
void KRChatViewController::didReceiveCmdMessage(const Message& message) { applyDatingCommand(message, true); }

void KRChatViewController::didFinishedReceiveOfflineCmdMessages(const Messages& messages) {
  for (const auto& m : messages) applyDatingCommand(m, false);
  setTitleText(kTitle, false);
}

// Applies a partner's answer in stages: filter, parse, change the stored invitation, redraw its
// row, then add the notes. Each stage needs the result of the one before, and an early return
// leaves the later ones undone. Commands of other chats or with another action are ignored without
// a trace.
void KRChatViewController::applyDatingCommand(const IMMessagePtr& command, bool showHint) {
  if (!command || !conversation_ || command->conversationChatter() != chatter_ ||
      IMMessage_Extension::commandAction(*command) != IMMessage_Extension::kDatingCommand) {
    return;
  }
  const auto answer = IMMessage_Extension::datingCommandOf(*command);
  if (!answer) return;
  const auto effect = IMConversation_Extension::applyDatingCommand(*conversation_, *command);
  // Without an invitation in the effect there is no row to redraw and nothing to tell, so neither
  // a tip nor a hint follows.
  if (!effect.invitation) return;
  reloadTableViewDataWithMessage(effect.invitation);
  // No return here: after a call-off the code still goes on to the crossed answer and to the tip,
  // as the effect asks.
  if (effect.calledOff) {
    KRDatingCallOff::removePlan(*effect.invitation, effect.plan);
    KRDatingCallOff::tell();
  }
  if (effect.crossedAnswer) {
    // The user's change had already replaced what the partner answered: it stands, and the chat says so.
    if (const auto tip = KRDatingCallOff::crossedAnswerTip(*effect.invitation)) appendStoredTip(tip);
    // Leaves before the ordinary status tip, which would announce an answer that did not take
    // hold.
    return;
  }
  if (!effect.tip) return;
  const auto tip = IMMessage_Extension::datingStatusTip(*command, answer->status);
  // The tip gets a row only once it is stored, so the list does not show a line that the database
  // lacks. A failed insert skips the row but not the acceptance hint below.
  if (IMConversation_Extension::insertMessageToDB(*conversation_, *tip)) {
    // An answer kept while the phone was away goes where it was given, among what came meanwhile.
    if (showHint) {
      appendMessages({tip}, true);
    } else {
      mergeMessages({tip});
    }
  }
  // An acceptance that crossed the user's 取消 is noted as late above and gives no tip: no first-date hint.
  if (showHint && answer->status == IMMessage_Extension::Accepted) {
    openChatListVC();
  }
}

// Stores first and shows second. With no conversation, or when the insert fails, no row appears.
void KRChatViewController::appendStoredTip(const IMMessagePtr& tip) {
  if (conversation_ && IMConversation_Extension::insertMessageToDB(*conversation_, *tip)) appendMessages({tip}, true);
}

void KRChatViewController::didReceiveHasReadResponse(const clients::IMReceipt& receipt) {
  // No row shows that the partner read it: the receipt changes the receipt's own row at most, and setting up every
  // row again at each message the partner reads would do nothing but work.
  settleRowOfReceipt(receipt);
}

void KRChatViewController::didReceiveHasDeliveredResponse(const clients::IMReceipt& receipt) {
  settleRowOfReceipt(receipt);
}

// The receipt's chatId serves as a message id here, both to find the row and to read the store. A
// row already marked Delivered is left alone, so a later receipt for the same message costs a
// lookup and no redraw.
void KRChatViewController::settleRowOfReceipt(const clients::IMReceipt& receipt) {
  // A row still spinning or offering its retry shows what the client now knows: the partner has it.
  const auto row = rowOfMessageId(receipt.chatId);
  if (!row) return;
  const auto* model = std::get_if<Model>(&dataSource_[*row]);
  if (!model || (*model)->status() == static_cast<int>(clients::IMDeliveryState::Delivered)) return;
  const auto store = client()->messageStore();
  // The row is rebuilt from the store's copy of the message, not from the model it shows now,
  // whose status is the outdated one. If the store or the message is missing, the row stays as it
  // is.
  if (const auto message = store ? store->message(receipt.chatId) : nullptr) reloadTableViewDataWithMessage(message);
}

// Redraws a row only when what it needs has arrived: the thumbnail for an image or a video, the
// whole file for a voice message. A body of another type, an unfinished download or an error
// leaves ready false and the row untouched.
void KRChatViewController::didMessageAttachmentsStatusChanged(const Message& message, const OptionalError& error) {
  if (error || !message) return;
  const auto body = message->firstBody();
  if (!body) return;
  bool ready = false;
  if (const auto visual = std::dynamic_pointer_cast<clients::IMVisualMessageBody>(body);
      visual && (body->messageBodyType() == clients::IMMessageBodyType::Image ||
                 body->messageBodyType() == clients::IMMessageBodyType::Video)) {
    ready = visual->thumbnailDownloadStatus() == clients::IMAttachmentDownloadStatus::Succeed;
  } else if (const auto file = fileBodyOf(message); file && body->messageBodyType() == clients::IMMessageBodyType::Voice) {
    ready = file->attachmentDownloadStatus() == clients::IMAttachmentDownloadStatus::Succeed;
  }
  if (ready) reloadTableViewDataWithMessage(message);
}

void KRChatViewController::didInterruptionRecordAudio() {
  inputToolbar()->cancelTouchRecord();
  if (conversation_) IMConversation_Extension::markAllMessagesAsRead_ByDB(*conversation_, true);
  stopAudioPlaying();
}

// Near the ear the sound goes to the receiver, away from it to the speaker. The sensor stays on
// while isPlayingAudio_ is set, so raising the phone again during the same voice message moves the
// sound back.
void KRChatViewController::proximitySensorChanged(bool isCloseToUser) {
  const auto device = client()->deviceManager();
  if (isCloseToUser) {
    device->switchAudioOutputDevice(clients::IMAudioOutputDevice::Receiver);
  } else {
    device->switchAudioOutputDevice(clients::IMAudioOutputDevice::Speaker);
    if (!isPlayingAudio_) device->disableProximitySensor();
  }
}

// ---- taps

void KRChatViewController::routerEventWithName(const QString& name, const QVariantMap& userInfo) {
  const auto model = routerMessageOf(userInfo);
  const bool media = name == kRouterEventAudioBubbleTapEventName || name == kRouterEventImageBubbleTapEventName ||
                     name == kRouterEventChatCellVideoTapEventName;
  // While the list is being edited, a tap on a bubble checks or unchecks its row instead of
  // acting. Voice, image and video taps are the exception and go on to the branches below.
  if (tableView()->isEditing() && !media) {
    if (model) switchCellCheckedAtIndexPath(model->indexPath());
    return;
  }
  if (name == kRouterEventTextURLTapEventName) {
    chatTextCellUrlPressed(userInfo.value(QStringLiteral("url")).toString());
  } else if (name == kRouterEventTextEmailTapEventName) {
    chatTextCellEmailPressed(userInfo.value(QStringLiteral("email")).toString());
  } else if (name == kRouterEventTextPhoneTapEventName) {
    chatTextCellPhonePressed(userInfo.value(QStringLiteral("phone")).toString());
  } else if (name == kRouterEventAudioBubbleTapEventName) {
    chatAudioCellBubblePressed(model);
  } else if (name == kResendButtonTapEventName) {
    // The cell sent along with the event takes precedence. If the key is absent the value is a
    // null pointer, and the model found by routerMessageOf is used.
    const auto cell = userInfo.value(kShouldResendCell).value<std::shared_ptr<KRChatViewCell>>();
    resendMessageOfModel(cell ? cell->messageModel() : model);
  } else if (name == kRouterEventChatCellVideoTapEventName) {
    chatVideoCellPressed(model);
  } else if (name == kRouterEventDatingBubbleTapEventName) {
    datingButtonPressed(model, userInfo.value(QStringLiteral("action")).toString());
  } else {
    // Whatever matched no branch above, an image tap among them, only takes the focus from the
    // input bar.
    inputToolbar()->resignFirstResponder();
  }
}

void KRChatViewController::chatTextCellUrlPressed(const QString& text) {
  const QString address = text.startsWith(QStringLiteral("www.")) ? QStringLiteral("http://%1").arg(text) : text;
  const auto url = fnd::URL::URLWithString(address);
  // What the partner wrote opens only as a web page, never as another application's link.
  if (!url) return;
  // Lowercased before comparing, so that HTTP written in capitals passes as well.
  const QString scheme = url->scheme().toLower();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return;
  Tools::jumpToURL(url);
}

namespace {

// Asks before leaving the app: the sheet shows the address itself as the button to press, next to
// a cancel button. For the phone number 123 and the scheme tel: the result is tel:123.
void offerAddress(const QString& title, const QString& address, const QString& scheme) {
  auto sheet = std::make_shared<ui::ActionSheet>(title, QStringLiteral("取消"), address, QStringList{});
  // The index is read now, so the handler can keep a plain number and need not hold the sheet that
  // it belongs to.
  const int open = sheet->destructiveButtonIndex();
  UIView_Extension::showWithCompletionHandler(sheet, [address, scheme, open](int index) {
    if (index != open) return;
    // Escaped, so whatever the partner wrote stays one address.
    const QUrl url(scheme + fnd::PercentEncoding::encode(address, QString::fromLatin1(fnd::PercentEncoding::kReservedAll)));
    fnd::Application::sharedApplication()->openURL(url);
  });
}

}  // namespace

void KRChatViewController::chatTextCellEmailPressed(const QString& email) {
  offerAddress(QStringLiteral("发送邮件"), email, QStringLiteral("mailto:"));
}

void KRChatViewController::chatTextCellPhonePressed(const QString& phone) {
  offerAddress(QStringLiteral("拨打电话"), phone, QStringLiteral("tel:"));
}

void KRChatViewController::chatAudioCellBubblePressed(const Model& model) {
  if (!model) return;
  const auto body = fileBodyOf(model->message());
  // A message without a file body counts as Succeed and so passes both download checks. The type
  // check further down then decides whether it is a voice message at all.
  const auto state = body ? body->attachmentDownloadStatus() : clients::IMAttachmentDownloadStatus::Succeed;
  if (state == clients::IMAttachmentDownloadStatus::Failed) {
    KRToast::showErrorWithString(QStringLiteral("声音加载失败"));
    // The tap starts a new download but does not play when it ends: the user has to tap again.
    client()->asyncFetchMessageAttachments(model->message());
    return;
  }
  if (state == clients::IMAttachmentDownloadStatus::Downloading) {
    KRToast::showErrorWithString(QStringLiteral("声音下载中"));
    return;
  }
  if (model->type() != static_cast<int>(clients::IMMessageBodyType::Voice)) return;
  const auto weak = weakSelf();
  // Moves the playing marker to the tapped message and tells whether to start the sound. The
  // callback redraws the table when a marker was taken from one message or given to another.
  const bool start = messageReadManager()->prepareMessageAudioModel(model, [weak](const Model& previous, const Model& current) {
    const auto chat = weak.lock();
    if (chat && (previous || current)) chat->tableView()->reloadData();
  });
  if (!start) {
    // The tapped voice was the one playing: the sound stops with its marker (a stop ends it without completion).
    isPlayingAudio_ = false;
    const auto device = client()->deviceManager();
    device->stopPlayingAudio();
    device->disableProximitySensor();
    return;
  }
  isPlayingAudio_ = true;
  const auto device = client()->deviceManager();
  device->enableProximitySensor();
  // The completion ignores its error, so a playback that fails is cleaned up just like one that
  // reaches its end. The marker sits in the shared manager and is cleared even if the chat is
  // gone. It is cleared before reloadData, or the rows would be drawn as still playing.
  device->asyncPlayAudio(model->chatVoice(), [weak](const std::optional<fnd::Error>&) {
    MessageReadManager::defaultManager()->stopMessageAudioModel();
    const auto chat = weak.lock();
    if (!chat) return;
    chat->tableView()->reloadData();
    chat->isPlayingAudio_ = false;
    chat->client()->deviceManager()->disableProximitySensor();
  });
}

void KRChatViewController::stopAudioPlaying() {
  client()->deviceManager()->stopPlayingAudio();
  // Returns the message that carried the marker, or null if none did, in which case no row needs a
  // redraw. The row is looked up by message id because its position may have changed since the
  // playback began.
  const auto model = messageReadManager()->stopMessageAudioModel();
  if (!model) return;
  const auto row = rowOfMessageId(model->messageId());
  if (!row) return;
  const auto& table = tableView();
  table->beginUpdates();
  table->reloadRowsAtIndexPaths({{*row, 0}}, ui::TableViewRowAnimation::None);
  table->endUpdates();
}

void KRChatViewController::chatVideoCellPressed(const Model& model) {
  if (!model || !model->message()) return;
  KRToast::showStatusWithString(QStringLiteral("加载中..."));
  const auto weak = weakSelf();
  client()->asyncFetchMessageAttachments(
      model->message(), [weak, model](const IMMessagePtr& message, const std::optional<fnd::Error>& error) {
        // Dismissed before anything else, so the loading status goes away on failure too, and also
        // when the chat was closed meanwhile.
        KRToast::dismiss();
        if (error) {
          KRToast::showErrorWithString(QStringLiteral("加载失败"));
          return;
        }
        const auto body = fileBodyOf(message);
        // If the fetch gives a message, its file body supplies the path, and without such a body
        // the path is empty and nothing plays. The model's own path is used only when the fetch
        // gives no message.
        const QString path = message ? (body ? body->localPath() : QString()) : model->localPath();
        if (const auto chat = weak.lock(); chat && !path.isEmpty()) chat->playVideoWithVideoPath(path);
      });
}

void KRChatViewController::playVideoWithVideoPath(const QString& path) {
  isScrollToBottom_ = false;
  KRMoviePlayerViewController::initWithContentURL(QUrl::fromLocalFile(path))->presentFullscreen(true);
}

// ---- the long-press menu

void KRChatViewController::handleLongPressAtPoint(const ui::Point& point) {
  if (dataSource_.empty()) return;
  const auto& table = tableView();
  const auto indexPath = table->indexPathForRowAtPoint(point);
  // The table may still show rows that dataSource_ no longer has, so the index is checked before
  // it is used.
  if (!indexPath || indexPath->row >= static_cast<int>(dataSource_.size())) return;
  if (!std::holds_alternative<Model>(dataSource_[indexPath->row])) return;
  const auto cell = std::dynamic_pointer_cast<KRChatViewCell>(table->cellForRowAtIndexPath(*indexPath));
  if (!cell) return;
  cell->becomeFirstResponder();
  longPressIndexPath_ = indexPath;
  // Position and message id are both kept, because rows can come or go while the menu is open.
  // takeLongPressRow uses the id to confirm the position or to find the new one.
  longPressMessageId_ = cell->messageModel() ? cell->messageModel()->messageId() : QString();
  showMenuViewController(cell->bubbleView(), *indexPath, cell->messageModel());
}

void KRChatViewController::showMenuViewController(const ui::View::Ptr& bubble, const ui::IndexPath&,
                                                  const Model& model) {
  if (!bubble || !model) return;
  auto& menu = ui::EditMenu::sharedMenuController();
  // The menu is shared and can outlive this chat, so its items hold the chat weakly.
  const auto weak = weakSelf();
  ui::MenuItem copy{QStringLiteral("复制"), [weak] {
                      if (const auto chat = weak.lock()) chat->copyMenuAction();
                    }};
  ui::MenuItem remove{QStringLiteral("删除"), [weak] {
                        if (const auto chat = weak.lock()) chat->deleteMenuAction();
                      }};
  // Copying is offered only for text whose customType is 0. Every other message gets the delete
  // item alone.
  if (model->type() == static_cast<int>(clients::IMMessageBodyType::Text) && model->customType() == 0) {
    menu.setMenuItems({copy, remove});
  } else {
    menu.setMenuItems({remove});
  }
  if (const auto parent = bubble->superview()) menu.setTargetRect(bubble->frame(), parent);
  menu.setMenuVisible(true, true);
}

// Turns the remembered press into a current row and clears it at once, so that one press serves
// one action and a second call finds nothing. Pressed at row 5 with two rows added above since,
// the message fails the check at 5 and is found by the search at 7. An id that is no longer in the
// list gives nullopt.
std::optional<int> KRChatViewController::takeLongPressRow() {
  const auto path = std::exchange(longPressIndexPath_, std::nullopt);
  const QString id = std::exchange(longPressMessageId_, QString());
  if (!path) return std::nullopt;
  const auto holdsPressed = [&](int row) {
    const auto* model = std::get_if<Model>(&dataSource_[row]);
    return model && *model && (*model)->messageId() == id;
  };
  const int count = static_cast<int>(dataSource_.size());
  // Row 0 is left out here and in the search, so a returned row always has one before it.
  // deleteMenuAction depends on that when it reads r - 1.
  if (path->row >= 1 && path->row < count && holdsPressed(path->row)) return path->row;
  for (int row = 1; row < count; ++row) {
    if (holdsPressed(row)) return row;
  }
  return std::nullopt;
}

void KRChatViewController::copyMenuAction() {
  const auto row = takeLongPressRow();
  if (!row) return;
  if (const auto* model = std::get_if<Model>(&dataSource_[*row])) {
    fnd::Pasteboard::generalPasteboard()->setString((*model)->content());
  }
}

void KRChatViewController::deleteMenuAction() {
  const auto row = takeLongPressRow();
  if (!row) return;
  const int r = *row;
  const auto* model = std::get_if<Model>(&dataSource_[r]);
  if (!model) return;
  // Taken as a copy, since model points into dataSource_, which changes further down.
  const QString id = (*model)->messageId();
  if (conversation_) conversation_->removeMessage(id);
  // A deleted message must not come back with the next rebuild.
  forgetMessage(id);
  std::vector<ui::IndexPath> rows{{r, 0}};
  // The time row goes too if the message was the only one under it. With a time at 4, the message
  // at 5 and the next time at 6, rows 4 and 5 are removed. If nothing follows the message, its
  // time row stays.
  const bool aloneUnderTime = isTimeRow(dataSource_[r - 1]) && r + 1 < static_cast<int>(dataSource_.size()) &&
                              isTimeRow(dataSource_[r + 1]);
  const auto& table = tableView();
  table->beginUpdates();
  if (aloneUnderTime) {
    rows.insert(rows.begin(), {r - 1, 0});
    // The end of the range is exclusive, so this erases exactly two entries, r - 1 and r, matching
    // the two paths in rows.
    dataSource_.erase(dataSource_.begin() + r - 1, dataSource_.begin() + r + 1);
  } else {
    dataSource_.erase(dataSource_.begin() + r);
  }
  // The paths are positions from before the erase. dataSource_ must lose exactly these rows within
  // the same update, or the table's row count would no longer agree with its data.
  table->deleteRowsAtIndexPaths(rows, ui::TableViewRowAnimation::Fade);
  table->endUpdates();
}
