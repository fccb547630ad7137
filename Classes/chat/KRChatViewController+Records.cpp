// The chat screen's edit mode: ticking up to 50 messages and turning them into a chat-record note of the
// couple's feed, with their pictures, voice clips and videos put on the cloud store first.

#include "Classes/chat/KRChatViewController.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRNavTipsView.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/UI/Controllers/NavigationController.h"

#include <cmath>

namespace {

int mediaTypeOf(const MessageModel& model) {
  switch (static_cast<clients::IMMessageBodyType>(model.type())) {
    case clients::IMMessageBodyType::Image:
      return 1;
    case clients::IMMessageBodyType::Voice:
      return 2;
    case clients::IMMessageBodyType::Video:
      return 4;
    default:
      return 0;
  }
}

// One making of a note: the ticked messages as they were when "确定" was pressed, so messages that arrive
// while uploads run cannot move the list under it.
struct RecordJob {
  std::vector<std::shared_ptr<MessageModel>> ticked;
  std::vector<std::shared_ptr<KRRestResource>> records;
  int files = 0;
  int total = 0;
};

}  // namespace

bool KRChatViewController::isSelectableModel(const MessageModel& model) {
  if (model.customType() == 1) return true;
  if (model.customType() != 0) return false;
  switch (static_cast<clients::IMMessageBodyType>(model.type())) {
    case clients::IMMessageBodyType::Text:
    case clients::IMMessageBodyType::Image:
    case clients::IMMessageBodyType::Video:
    case clients::IMMessageBodyType::Voice:
      return true;
    default:
      return false;
  }
}

bool KRChatViewController::canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(dataSource_.size())) return false;
  const auto* model = std::get_if<Model>(&dataSource_[indexPath.row]);
  return model && isSelectableModel(**model);
}

ui::TableViewCellEditingStyle KRChatViewController::editingStyleForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return ui::TableViewCellEditingStyle::None;
}

void KRChatViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  switchCellCheckedAtIndexPath(indexPath);
  inputToolbar()->resignFirstResponder();
}

void KRChatViewController::didDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  switchCellCheckedAtIndexPath(indexPath);
}

bool KRChatViewController::inputToolbarShouldBeginEditing(UIInputToolbar&) { return !tableView()->isEditing(); }

void KRChatViewController::switchEditMode() {
  const auto& table = tableView();
  const auto weak = weakSelf();
  const std::weak_ptr<const void> target = sharedController();
  if (!table->isEditing()) {
    KRHttpHooks::event(QStringLiteral("4_chat_open_edit_mode"), genderLabel());
    KRNavTipsView::showTipsWithTitle(
        QStringLiteral("勾选聊天对话，然后点击【确定】，即可将所选定的聊天对话生成一条恋爱点滴"), 100, view());
    for (const auto& row : dataSource_) {
      if (const auto* model = std::get_if<Model>(&row)) (*model)->setSelected(false);
    }
    recordingCount_ = 0;
    inputToolbar()->resignFirstResponder();
    table->setEditing(true, true);
    for (const auto& cell : table->visibleCells()) {
      if (const auto chatCell = std::dynamic_pointer_cast<KRChatViewCell>(cell)) chatCell->setChecked(false);
    }
    navigationItem()->setLeftBarButtonItem(
        KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("取消"), target, [weak] {
          if (const auto chat = weak.lock()) chat->switchEditMode();
        }));
    navigationItem()->setRightBarButtonItem(
        KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("确定"), target, [weak] {
          if (const auto chat = weak.lock()) chat->generateRecordNote();
        }));
    return;
  }
  table->setEditing(false, true);
  setDefaultBarButtons();
  KRNavTipsView::dismiss();
  KRHttpHooks::event(QStringLiteral("4_chat_close_edit_mode"), genderLabel());
}

void KRChatViewController::switchCellCheckedAtIndexPath(const std::optional<ui::IndexPath>& indexPath) {
  const auto& table = tableView();
  if (!indexPath || !table->isEditing() || !canEditRowAtIndexPath(*table, *indexPath)) return;
  const auto& model = std::get<Model>(dataSource_[indexPath->row]);
  if (!model->isSelected() && recordingCount_ >= kMaxRecords) {
    KRToast::showErrorWithString(QStringLiteral("最多选择%1条记录哦").arg(kMaxRecords));
    return;
  }
  model->setSelected(!model->isSelected());
  recordingCount_ += model->isSelected() ? 1 : -1;
  if (const auto cell = std::dynamic_pointer_cast<KRChatViewCell>(table->cellForRowAtIndexPath(*indexPath))) {
    cell->setChecked(model->isSelected());
  }
}

void KRChatViewController::generateRecordNote() {
  if (recordingCount_ == 0) {
    KRToast::showErrorWithString(QStringLiteral("请选择需要生成的记录"));
    return;
  }
  if (notingRecords_) return;
  KRHttpHooks::event(QStringLiteral("4_chat_comfirm_create_note"), genderLabel());
  KRToast::showProgress(0, QStringLiteral("生成点滴"));
  auto job = std::make_shared<RecordJob>();
  for (const auto& row : dataSource_) {
    if (const auto* model = std::get_if<Model>(&row); model && (*model)->isSelected()) job->ticked.push_back(*model);
  }
  job->total = recordingCount_;
  notingRecords_ = true;
  const auto weak = weakSelf();
  // Each ticked message in turn: its attachment fetched when it is not on this phone, put on the store unless
  // it is there already, then its record; the note goes up once all are done.
  auto step = std::make_shared<std::function<void(std::size_t)>>();
  const auto stop = [weak](const QString& why) {
    if (const auto chat = weak.lock()) chat->notingRecords_ = false;
    KRToast::showErrorWithString(why);
  };
  const auto record = [job](const Model& model) {
    const auto& message = *model->message();
    job->records.push_back(KRRestChatMessage::initWithIMMessage(
        message, KRCloudStoreUtils::downloadHostForBucket(KRUploader::kDefaultBucket),
        IMMessage_Extension::cloudResouceKey(message)));
  };
  // The step holds itself only weakly; the callbacks under way keep it.
  *step = [weak, job, weakStep = std::weak_ptr(step), stop, record](std::size_t i) {
    const auto chat = weak.lock();
    const auto next = weakStep.lock();
    if (!chat || !next) return;
    if (i == job->ticked.size()) {
      chat->notingRecords_ = false;
      auto note = std::make_shared<KRRestNote>();
      note->setEvent_happen_datetime(static_cast<qint64>(std::floor(fnd::Clock::now())));
      note->setResource_type(6);
      note->setResource(job->records);
      const auto count = job->records.size();
      // No draft and no posting strip: a refused note keeps edit mode and the ticks for another try.
      KRDrawerManager::sendNote(
          *note,
          [weak, count, note](const QJsonValue& data) {
            const auto screen = weak.lock();
            if (!screen) return;
            screen->switchEditMode();
            KRToast::showSuccessWithString(QStringLiteral("完成"));
            KRHttpHooks::event(QStringLiteral("4_chat_send_chatrecords"), QString::number(count));
            KRDrawerManager::announcePosted(*note, data);
            const auto presenter = screen->navigationController()
                                       ? screen->navigationController()->presentingViewController()
                                       : screen->presentingViewController();
            const auto close = [] {
              const auto top = KRAppDelegate::topVC();
              if (const auto nav = top ? top->navigationController() : nullptr;
                  nav && nav->viewControllers().size() > 1) {
                nav->popToRootViewControllerAnimated(false);
              }
              KRDrawerManager::shareManager()->setSelectedIndex(0);
            };
            if (presenter) {
              presenter->dismissViewControllerAnimated(true, close);
            } else {
              close();
            }
          },
          [] { KRToast::dismiss(); });
      return;
    }
    const auto model = job->ticked[i];
    if (!model->hasFileData() || !model->message()) {
      record(model);
      (*next)(i + 1);
      return;
    }
    const auto upload = [weak, job, next, stop, record, model, i] {
      const auto path = IMMessage_Extension::localResourcePath(*model->message());
      const auto key = IMMessage_Extension::cloudResouceKey(*model->message());
      const auto uploaded = [weak, job, next, record, model, i] {
        if (!weak.lock()) return;
        ++job->files;
        KRToast::showProgress(float(job->files) / float(std::max(1, job->total)), QStringLiteral("生成点滴"));
        record(model);
        (*next)(i + 1);
      };
      if (!path || !key) {
        stop(QStringLiteral("生成失败"));
        return;
      }
      const auto uploader = KRUploader::uploadLocalFile(*path, *key, mediaTypeOf(*model));
      // Already on the store from an earlier try: not sent twice.
      if (uploader->existInRemote()) {
        uploaded();
        return;
      }
      uploader->startWithProgress(
          nullptr, [uploaded](const QString&) { uploaded(); },
          [stop](const fnd::Error&, bool*) { stop(QStringLiteral("生成失败")); });
    };
    const auto local = IMMessage_Extension::localResourcePath(*model->message());
    if (local && fnd::FileManager::fileExists(*local)) {
      upload();
      return;
    }
    chat->client()->asyncFetchMessageAttachments(
        model->message(), [stop, upload](const IMMessagePtr&, const std::optional<fnd::Error>& error) {
          if (error) {
            stop(error->localizedDescription());
            return;
          }
          upload();
        });
  };
  (*step)(0);
}
