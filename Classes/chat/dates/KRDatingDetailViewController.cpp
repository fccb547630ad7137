#include "Classes/chat/dates/KRDatingDetailViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/UIView+Extension.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controllers/NavigationController.h"

namespace {

void post(const QString& name, int operation, std::optional<int> type = std::nullopt, const QVariantMap& info = {}) {
  fnd::NotificationCenter::defaultCenter().post(
      NSNotification_KRNotification::notificationWithName(name, operation, type, info));
}

}  // namespace

void KRDatingDetailViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  setTitle(QStringLiteral("约会详情"));
  loadDatingWithCompletion({});
}

void KRDatingDetailViewController::loadDatingWithCompletion(const std::function<void()>& completion) {
  if (!layoutInfo_ && model_) {
    layoutInfo_ = KRLayoutManager::shareManager()->layoutWithDetailDatingModel(*model_);
    tableView()->reloadData();
    return;
  }
  if (layoutInfo_ && completion) completion();
}

int KRDatingDetailViewController::numberOfRowsInSection(ui::TableView&, int) { return 1; }

ui::TableViewCell::Ptr KRDatingDetailViewController::cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  // One row, never reused: the card is made for the layout it shows.
  cell_ = KRDatingCell::create<KRDatingDetailCell>(KRDatingDetailCell::kIdentifier);
  cell_->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  if (layoutInfo_) cell_->setInfo(layoutInfo_);
  return cell_;
}

std::optional<double> KRDatingDetailViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return layoutInfo_ ? layoutInfo_->size().height : 0.0;
}

void KRDatingDetailViewController::editWithModelId(const QJsonValue&) {
  const auto shown = layoutInfo_ ? std::dynamic_pointer_cast<KRRestDating>(layoutInfo_->model()) : nullptr;
  if (!shown || !navigationController()) return;
  auto editor = std::make_shared<KRDatingEditingViewController>();
  editor->setModel(shown->copy());
  editor->setDelegate(std::static_pointer_cast<KRDatingDetailViewController>(sharedController()));
  navigationController()->pushViewController(editor, true);
}

void KRDatingDetailViewController::deleteDateWithId(const QJsonValue&) {
  const auto shown = layoutInfo_ ? std::dynamic_pointer_cast<KRRestDating>(layoutInfo_->model()) : nullptr;
  if (!shown) return;
  const QJsonValue id = shown->id();
  auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("确定删除?\n删除后将无法恢复,冲动是魔鬼!"),
                                               QStringLiteral("取消"), QStringList{QStringLiteral("确定")});
  const std::weak_ptr<KRDatingDetailViewController> weak =
      std::static_pointer_cast<KRDatingDetailViewController>(sharedController());
  UIView_Extension::showWithCompletionHandler(alert, [weak, id](int index) {
    if (index != 1 || !weak.lock()) return;
    KRToast::showStatusWithString(QStringLiteral("删除中..."));
    KRHttpApi::apiDatingWithData({{QStringLiteral("dating_id"), id}}, QStringLiteral("DELETE"))
        ->requestWithSuccess(
            [weak, id](const QJsonValue&) {
              post(kKRRefreshFeedNotification, KRRefreshOperationDeleted, KRRefreshTypeDating,
                   {{QStringLiteral("ids"), QVariantList{id.toVariant()}}});
              post(kKRRefreshDatingNotification, KRRefreshOperationReload);
              KRToast::dismiss();
              if (const auto self = weak.lock()) KRDatingGoBack(*self);
            },
            {});
  });
}


void KRDatingDetailViewController::finishEditWithModel(const std::shared_ptr<KRRestDating>& model) {
  post(kKRRefreshFeedNotification, KRRefreshOperationReload);
  post(kKRRefreshDatingNotification, KRRefreshOperationReload);
  layoutInfo_.reset();
  model_ = model ? model->copy() : nullptr;
  loadDatingWithCompletion({});
}
