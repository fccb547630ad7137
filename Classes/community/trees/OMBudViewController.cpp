#include "Classes/community/trees/OMBudViewController.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Http/community/OMHttpClient.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/layout/KRDrawItemButton.h"
#include "Classes/layout/KRDrawItemInteractionRect.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRSkinNavigationTitleView.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

namespace Scrolling = UIScrollView_KRInfiniteScrolling;

namespace {

constexpr int kOperationDelete = 2;
constexpr int kOperationRefresh = 4;
constexpr int kTypeBud = 14;

qint64 idOf(const QJsonValue& v) { return fnd::integerValueOf(v); }

std::shared_ptr<OMRestSubBud> subOf(const std::shared_ptr<KRLayoutInfo>& card) {
  return card ? std::dynamic_pointer_cast<OMRestSubBud>(card->model()) : nullptr;
}

QString replyPlaceholder(const QString& name) { return QStringLiteral("回复@%1").arg(name); }

}  // namespace

OMBudViewController::OMBudViewController() { subBudToSend_ = std::make_shared<OMRestSubBud>(); }

std::shared_ptr<OMBudViewController> OMBudViewController::self() {
  return std::static_pointer_cast<OMBudViewController>(sharedController());
}

void OMBudViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  showTitle(title().isEmpty() ? QStringLiteral("大芽") : title());
  addPullToRefresh();
  addLoadMore();
  addReplyBar();
  if (!budId_.isUndefined() && !budId_.isNull()) {
    setupFromBudId();
  } else {
    if (bud_) head_ = KRLayoutManager::shareManager()->layoutWithBudModel(*bud_, false);
    fromMessageType_ == 0 ? setupFromBudModel() : setupFromMessage();
  }
  setToCommentUser();
}

void OMBudViewController::setupFromBudModel() { startRefreshing(); }

void OMBudViewController::showTreeButton() {
  std::weak_ptr<OMBudViewController> weak = self();
  navigationItem()->setRightBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithKey(
      QStringLiteral("kCommonTreeIcon"), weak, [weak] {
        if (const auto s = weak.lock()) s->openTheTree();
      }));
}

void OMBudViewController::leaveLater() {
  std::weak_ptr<OMBudViewController> weak = self();
  fnd::DispatchQueue::mainQueue()->after(kGoneDelay, [weak] {
    const auto s = weak.lock();
    if (!s) return;
    // Only this screen leaves; whatever the user opened meanwhile stays.
    const auto nav = s->navigationController();
    if (nav && nav->topViewController() == s) s->back();
  });
}

void OMBudViewController::setupFromBudId() {
  const auto s = self();
  OMHttpApi::apiBudSingleWithData({{"id", budId_}}, QStringLiteral("GET"))
      ->requestWithSuccess(
          [s](const QJsonValue& data) {
            const auto bud = OMRestBud::initWithDictionary(data);
            if (!bud) return;
            s->bud_ = bud;
            s->head_ = KRLayoutManager::shareManager()->layoutWithBudModel(*bud, false);
            s->tableView()->reloadData();
            s->showTreeButton();
            s->loadTreeInfo();
          },
          [s](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
            if (toldGone(error, handled, QStringLiteral("该芽已被拔除"))) s->leaveLater();
          });
}

void OMBudViewController::loadTreeInfo() {
  if (!bud_) return;
  const auto s = self();
  OMHttpApi::apiTreeSingleWithData({{"id", bud_->to_post_id()}}, QStringLiteral("GET"))
      ->requestWithSuccess(
          [s](const QJsonValue& data) {
            const QJsonObject tree = data.toObject();
            if (const auto user = tree.value(QStringLiteral("user")).toObject(); !user.isEmpty()) {
              s->bud_->setPost_owner_lover_id(user.value(QStringLiteral("tarno_lover_id")));
              s->bud_->setPost_owner_user_id(user.value(QStringLiteral("id")));
            }
            s->bud_->setPost_title(tree.value(QStringLiteral("title")));
            s->setupFromBudModel();
          },
          [s](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
            s->setupFromBudModel();
            if (toldGone(error, handled, kTreeGone)) s->leaveLater();
          });
}

void OMBudViewController::setupFromMessage() {
  showTreeButton();
  if (fromMessageType_ == 1) {
    setupFromBudModel();
  } else if (fromMessageType_ == 2) {
    if (bud_ && (bud_->post_owner_lover_id().isUndefined() || bud_->post_owner_lover_id().isNull())) {
      loadTreeInfo();
    } else {
      setupFromBudModel();
    }
  }
}

void OMBudViewController::openTheTree() {
  if (!bud_) return;
  auto tree = std::make_shared<OMTreeViewController>();
  tree->setTree_id(bud_->to_post_id());
  tree->setSource(QStringLiteral("msg"));
  if (const auto nav = navigationController()) nav->pushViewController(tree, true);
}

void OMBudViewController::replyTo(const std::shared_ptr<OMRestSubBud>& sub) {
  if (!sub) return;
  inputToolbar()->textView()->setPlaceholder(replyPlaceholder(sub->fullUsername()));
  toSubBudId_ = idOf(sub->id());
  inputToolbar()->textView()->becomeFirstResponder();
}

void OMBudViewController::resetTarget() {
  inputToolbar()->textView()->setPlaceholder(kPlaceholder);
  toSubBudId_ = 0;
}

void OMBudViewController::setToCommentUser() {
  if (!bud_) return;
  if (toCommentIndex_ >= 1) {
    const auto& subs = bud_->sub_comments();
    if (std::size_t(toCommentIndex_ - 1) < subs.size()) replyTo(subs[std::size_t(toCommentIndex_ - 1)]);
  } else if (toCommentIndex_ == 0 && fromMessageType_ == 1) {
    inputToolbar()->textView()->setPlaceholder(replyPlaceholder(bud_->fullUsername()));
    inputToolbar()->textView()->becomeFirstResponder();
  } else if (toCommentIndex_ == 0 && (fromMessageType_ == 2 || fromMessageType_ == 3)) {
    replyTo(to_reply_subbud());
  }
}

void OMBudViewController::prepare(OMRestSubBud& sub, bool withCommentId) const {
  if (withCommentId) sub.setTo_comment_id(bud_->id());
  sub.setPost_owner_lover_id(bud_->post_owner_lover_id());
  sub.setPost_owner_user_id(bud_->post_owner_user_id());
  const qint64 answered = idOf(sub.to_sub_comment_id());
  if (answered <= 0) return;
  for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) {
    const auto earlier = subOf(*it);
    if (earlier && idOf(earlier->id()) == answered) {
      sub.setTo_sub_comment(earlier);
      return;
    }
  }
}

void OMBudViewController::appendPage(const QJsonValue& data) {
  for (const QJsonValue& dict : data.toObject().value(QStringLiteral("sub_comments")).toArray()) {
    const auto sub = OMRestSubBud::initWithDictionary(dict);
    if (!sub) continue;
    prepare(*sub, true);
    auto card = KRLayoutManager::shareManager()->layoutWithSubBudModel(*sub);
    // The card keeps the answered sub-bud alive through its own model.
    card->setModel(sub);
    loaded_.push_back(std::move(card));
  }
}

void OMBudViewController::fetchNewData() {
  if (!head_ || !bud_) {
    stopRefreshing();
    return;
  }
  sent_.clear();
  if (const auto more = Scrolling::bottomInfiniteScrollingView(*tableView())) more->setEnabled(true);
  const int refresh = paging_.beginRefresh();
  stopLoadingMore();
  std::weak_ptr<OMBudViewController> weak = self();
  OMHttpApi::apiSubBudCollectionWithData(
      {{"page", "1"}, {"limit", "10"}, {"to_comment_id", bud_->id()}, {"order_by", "create_timestamp"}})
      ->requestWithSuccess(
          [weak, refresh](const QJsonValue& data) {
            const auto s = weak.lock();
            if (!s) return;
            s->paging_.endRefresh(refresh);
            if (data.toObject().value(QStringLiteral("sub_comments")).isArray()) {
              s->loaded_.clear();
              s->appendPage(data);
              s->tableView()->reloadData();
            }
            s->stopRefreshing();
          },
          [weak, refresh](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            const auto s = weak.lock();
            if (!s) return;
            s->paging_.endRefresh(refresh);
            s->stopRefreshing();
          });
}

void OMBudViewController::insertAtBottom() {
  if (isRefreshing()) {
    stopLoadingMore();
    return;
  }
  sent_.clear();
  const QJsonValue id = bud_ ? bud_->id() : budId_;
  if (id.isUndefined() || id.isNull()) {
    stopLoadingMore();
    return;
  }
  QJsonObject params{{"page", "1"}, {"limit", "10"}, {"to_comment_id", id}, {"order_by", "create_timestamp"}};
  if (!loaded_.empty()) {
    if (const auto last = subOf(loaded_.back())) {
      params.insert(QStringLiteral("create_timestamp_gte"), last->create_timestamp());
      params.insert(QStringLiteral("id_gt"), last->id());
    }
  }
  std::weak_ptr<OMBudViewController> weak = self();
  const int generation = paging_.pageGeneration();
  OMHttpApi::apiSubBudCollectionWithData(params)->requestWithSuccess(
      [weak, generation](const QJsonValue& data) {
        const auto s = weak.lock();
        if (!s) return;
        if (!s->paging_.isCurrentPage(generation)) {
          // Asked below rows a refresh has replaced since.
          s->stopLoadingMore();
          return;
        }
        const QJsonValue list = data.toObject().value(QStringLiteral("sub_comments"));
        if (list.isArray()) {
          if (list.toArray().isEmpty()) {
            if (const auto more = Scrolling::bottomInfiniteScrollingView(*s->tableView())) more->setEnabled(false);
          }
          s->appendPage(data);
          s->tableView()->reloadData();
        }
        s->stopLoadingMore();
      },
      [weak](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
        if (const auto s = weak.lock()) s->stopLoadingMore();
      });
}

// ---- Sending and deleting ----

void OMBudViewController::inputButtonPressed() {
  if (inputToolbar()->textView()->text().isEmpty() || !bud_) return;
  std::weak_ptr<OMBudViewController> weak = self();
  OMUserInfo::checkUserInfoAndGenerateComplete([weak] {
    if (const auto s = weak.lock()) s->generateSubBud();
  });
}

void OMBudViewController::notifyTree(int operation) {
  if (!bud_) return;
  fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
      kOMRefreshTreeNotification, operation, kTypeBud, {{QStringLiteral("bud_id"), bud_->id().toVariant()}}));
}

void OMBudViewController::generateSubBud() {
  subBudToSend_->setContent(inputToolbar()->textView()->text());
  subBudToSend_->setTo_comment_id(bud_->id());
  subBudToSend_->setTo_sub_comment_id(toSubBudId_);
  KRToast::showStatusWithString(QStringLiteral("发送中..."));
  const auto s = self();
  OMHttpApi::apiSubBudSingleWithData(subBudToSend_->toApiParam(), QStringLiteral("POST"))
      ->requestWithSuccess(
          [s](const QJsonValue& data) {
            const auto sub = OMRestSubBud::initWithDictionary(data.toObject().value(QStringLiteral("sub_comment")));
            if (!sub) {
              KRToast::showErrorWithString(QStringLiteral("发送失败"));
              return;
            }
            KRHttpHooks::event(QStringLiteral("4_omela_sub_bud_send"), QString());
            s->resetTarget();
            s->inputToolbar()->textView()->setText(QString());
            KRToast::showSuccessWithString(QStringLiteral("发送成功"));
            if (const auto user = OMUserInfo::shareInfo()->user()) {
              sub->setUser(user->copy());
              sub->setOwner_lover_id(user->tarno_lover_id());
              sub->setOwner_user_id(user->id());
            }
            s->prepare(*sub, false);
            auto card = KRLayoutManager::shareManager()->layoutWithSubBudModel(*sub);
            card->setModel(sub);
            s->sent_.push_back(std::move(card));
            s->tableView()->reloadData();
            const int row = int(s->loaded_.size()) + 1;
            if (row < s->tableView()->numberOfRowsInSection(0)) {
              s->tableView()->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0),
                                                     ui::TableViewScrollPosition::Bottom, true);
            }
            // The row under the tree shows the first sub-buds only, but its count of the rest is every one
            // sent, as the service counts them.
            auto own = s->bud_->sub_comments();
            if (own.size() <= kOwnSubBudsShown) {
              own.push_back(sub);
              s->bud_->setSub_comments(std::move(own));
            }
            s->bud_->setSub_comment_count(idOf(s->bud_->sub_comment_count()) + 1);
            s->notifyTree(kOperationRefresh);
          },
          [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}

void OMBudViewController::deleteBud() {
  if (!bud_) return;
  KRToast::showStatusWithString(QStringLiteral("拔除中..."));
  const auto s = self();
  OMHttpApi::apiBudSingleWithData({{"id", bud_->id()}}, QStringLiteral("DELETE"))
      ->requestWithSuccess(
          [s](const QJsonValue&) {
            s->notifyTree(kOperationDelete);
            if (const auto nav = s->navigationController(); nav && nav->topViewController() == s) s->back();
            KRToast::showSuccessWithString(QStringLiteral("拔除成功"));
          },
          [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}

void OMBudViewController::deleteSubBud(const QJsonValue& subBudId, int index) {
  KRToast::showStatusWithString(QStringLiteral("拔除中..."));
  const auto s = self();
  OMHttpApi::apiSubBudSingleWithData({{"id", subBudId}}, QStringLiteral("DELETE"))
      ->requestWithSuccess(
          [s, subBudId, index](const QJsonValue&) {
            // By id: the lists may have been reloaded since the row was chosen.
            bool removed = false;
            for (auto* list : {&s->loaded_, &s->sent_}) {
              const auto it = std::find_if(list->begin(), list->end(), [&subBudId](const auto& card) {
                const auto sub = subOf(card);
                return sub && idOf(sub->id()) == idOf(subBudId);
              });
              if (it != list->end()) {
                list->erase(it);
                removed = true;
                break;
              }
            }
            (void)index;
            (void)removed;
            s->tableView()->reloadData();
            KRToast::showSuccessWithString(QStringLiteral("拔除成功"));
            if (s->bud_) {
              auto own = s->bud_->sub_comments();
              const auto it = std::find_if(own.begin(), own.end(), [&subBudId](const auto& sub) {
                return sub && idOf(sub->id()) == idOf(subBudId);
              });
              if (it != own.end()) own.erase(it);
              s->bud_->setSub_comments(std::move(own));
              s->bud_->setSub_comment_count(std::max<qint64>(idOf(s->bud_->sub_comment_count()) - 1, 0));
              s->notifyTree(kOperationRefresh);
            }
          },
          [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}

// ---- Rows ----

std::shared_ptr<OMRestSubBud> OMBudViewController::subBudAtRow(int row) const {
  return subOf(OMListSupport::cardBelowHead(loaded_, sent_, row));
}

std::shared_ptr<OMBudCell> OMBudViewController::headCell(ui::TableView& tableView) {
  auto cell = std::dynamic_pointer_cast<OMBudCell>(tableView.dequeueReusableCellWithIdentifier(OMBudCell::kIdentifier));
  return cell ? cell : OMBudCell::make();
}

std::shared_ptr<OMBudCell> OMBudViewController::replyCell(ui::TableView& tableView) {
  auto cell =
      std::dynamic_pointer_cast<OMSubBudCell>(tableView.dequeueReusableCellWithIdentifier(OMSubBudCell::kSubIdentifier));
  return cell ? cell : OMSubBudCell::makeSub();
}

void OMBudViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  KRSecondTableViewController::didSelectRowAtIndexPath(tableView, indexPath);
  if (inputToolbar()->textView()->isFirstResponder()) inputToolbar()->resignFirstResponder();
}

bool OMBudViewController::didClickedItemInteractionRect(const std::shared_ptr<KRDrawItemInteractionRect>& item) {
  selectedRow_ = item->row();
  if (inputToolbar()->textView()->isFirstResponder() || item->row() == 0) {
    inputToolbar()->resignFirstResponder();
    resetTarget();
    return true;
  }
  const auto sub = subBudAtRow(item->row());
  if (!sub) return true;
  const bool own = sub->user() && mine(sub->user()->id());
  if (!own) {
    replyTo(sub);
    return true;
  }
  inputToolbar()->resignFirstResponder();
  resetTarget();
  auto sheet = std::make_shared<ui::ActionSheet>(QString(), QStringLiteral("取消"), QStringLiteral("拔除"),
                                                 QStringList{});
  const auto s = self();
  const QJsonValue subId = sub->id();
  const int index = item->row() - 1;
  UIView_Extension::showWithCompletionHandler(sheet, [s, subId, index](int chosen) {
    if (chosen == 0) s->deleteSubBud(subId, index);
  });
  return true;
}

bool OMBudViewController::didClickedItemButton(const std::shared_ptr<KRDrawItemButton>& item) {
  if (!bud_) return true;
  if (item->tag() == 101) {
    OMHttpClient::reportResource(2, bud_->id(), true);
  } else if (item->tag() == 102) {
    auto alert = std::make_shared<ui::AlertView>(QStringLiteral("确定拔芽?"), QStringLiteral("拔芽后将无法恢复"),
                                                 QStringLiteral("取消"), QStringList{QStringLiteral("确定")});
    const auto s = self();
    UIView_Extension::showWithCompletionHandler(alert, [s](int index) {
      if (index == 1) s->deleteBud();
    });
  }
  return true;
}

bool OMBudViewController::tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& cell) {
  const auto model = cell ? cell->model() : nullptr;
  const auto entity = std::dynamic_pointer_cast<OMRestEntityProtocol>(model);
  if (!entity) return true;
  const bool own = mine(entity->entityOwnerUserId());
  auto sheet = std::make_shared<ui::ActionSheet>(QString(), QStringLiteral("取消"), QStringLiteral("复制文字"),
                                                 QStringList{own ? QStringLiteral("删除") : QStringLiteral("举报")});
  const auto s = self();
  const int row = cell->row();
  UIView_Extension::showWithCompletionHandler(sheet, [s, model, entity, own, row](int index) {
    if (index == 0) {
      fnd::Pasteboard::generalPasteboard()->setString(entity->entityContent().toString());
      KRToast::showSuccessWithString(QStringLiteral("文字已复制"));
    } else if (index == 1) {
      if (!own) {
        OMHttpClient::reportResource(int(entity->entity_resource_type()), entity->entityId());
      } else if (std::dynamic_pointer_cast<OMRestBud>(model)) {
        s->deleteBud();
      } else {
        s->deleteSubBud(entity->entityId(), row - 1);
      }
    }
  });
  return true;
}

// ---- Input bar ----

void OMBudViewController::changePositionWithInputbarHeight(double height, double duration) {
  // The row being answered (else the newest) stays in sight above the bar.
  keepRowAboveReplyBar(fitTableAboveReplyBar(height, duration), selectedRow_);
}

// ---- Image viewer: the bud's own pictures ----

int OMBudViewController::numberImagesForImageViewer(KRFullImageViewer&) {
  if (inputToolbar()->textView()->isFirstResponder()) inputToolbar()->resignFirstResponder();
  return bud_ ? bud_->imageCount() : 0;
}

std::optional<QUrl> OMBudViewController::imageURLAtIndex(int index, KRFullImageViewer&) {
  if (!bud_ || index < 0 || index >= bud_->imageCount()) return std::nullopt;
  const auto& image = bud_->resource()[std::size_t(index)];
  return KRCloudStoreUtils::imageURLWithPath(image->path(), image->host(), 6);
}

ui::Image::Ptr OMBudViewController::imageDefaultAtIndex(int index, KRFullImageViewer&) {
  if (!bud_ || index < 0 || index >= bud_->imageCount()) return nullptr;
  const auto& image = bud_->resource()[std::size_t(index)];
  const auto url = KRCloudStoreUtils::imageURLWithPath(image->path(), image->host(),
                                                       OMTreeViewController::thumbnailSizeForCount(bud_->imageCount()));
  if (!url) return nullptr;
  return net::ImageCache::sharedImageCache()->imageFromDiskCacheForKey(net::ImageCache::cacheKeyForURL(*url));
}
