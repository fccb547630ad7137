#include "Classes/community/groves/OMGroveViewController.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Http/community/OMHttpClient.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/groves/OMGroveListCells.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

namespace Scrolling = UIScrollView_KRInfiniteScrolling;

namespace {
constexpr int kOperationRefresh = 4;
}

OMGroveViewController::OMGroveViewController()
    : KRSliderViewController({QStringLiteral("新芽"), QStringLiteral("茁壮")}) {
  setAutomaticallyAdjustsScrollViewInsets(false);
  normal_ = std::make_shared<OMGroveNormalDataSource>();
  strong_ = std::make_shared<OMGroveStrongDataSource>();
  rows_ = std::make_shared<OMTableDelegateProxy>();
}

std::weak_ptr<OMGroveViewController> OMGroveViewController::weakSelf() {
  return std::static_pointer_cast<OMGroveViewController>(sharedController());
}

const std::shared_ptr<ui::TableView>& OMGroveViewController::tableView1() {
  if (!tableView1_) tableView1_ = makePageTable(normal_, rows_, 0, kTopInset);
  return tableView1_;
}

const std::shared_ptr<ui::TableView>& OMGroveViewController::tableView2() {
  if (!tableView2_) tableView2_ = makePageTable(strong_, rows_, 1, kTopInset);
  return tableView2_;
}

void OMGroveViewController::viewDidLoad() {
  KRSliderViewController::viewDidLoad();
  const auto weak = weakSelf();
  fnd::NotificationCenter::defaultCenter().addObserver(
      std::static_pointer_cast<OMGroveViewController>(sharedController()),
      &OMGroveViewController::receiveNotification, kOMRefreshGroveNotification);
  navigationItem()->setRightBarButtonItem(
      KRNavManager::shareInstance()->createBarButtonItemWithKey(QStringLiteral("kCommonPlantTreeIcon"), weak, [weak] {
        if (const auto self = weak.lock()) self->plantTree();
      }));
  normal_->setParentController(std::static_pointer_cast<OMGroveViewController>(sharedController()));
  strong_->setParentController(std::static_pointer_cast<OMGroveViewController>(sharedController()));
  rows_->height = [weak](ui::TableView& table, const ui::IndexPath& indexPath) -> std::optional<double> {
    const auto self = weak.lock();
    return self ? self->heightForRow(table, indexPath) : std::nullopt;
  };
  rows_->select = [weak](ui::TableView& table, const ui::IndexPath& indexPath) {
    if (const auto self = weak.lock()) self->didSelectRow(table, indexPath);
  };
  for (const auto& table : {tableView1(), tableView2()}) {
    std::weak_ptr<ui::TableView> weakTable = table;
    ui::PullToRefreshView::addPullToRefreshWithActionHandler(table, [weak, weakTable] {
      const auto self = weak.lock();
      if (const auto list = weakTable.lock(); self && list) self->fetchNewData(list);
    });
    Scrolling::addInfiniteScrollingWithActionHandler(
        table,
        [weak, weakTable] {
          const auto self = weak.lock();
          if (const auto list = weakTable.lock(); self && list) self->fetchMoreData(list);
        },
        KRInfiniteScrollingPositionBottom);
  }
  search_ = OMTreeSearchHeader::make(sharedController(), tableView1());
  wrapScrollView()->addSubview(tableView1());
  wrapScrollView()->addSubview(tableView2());
  setDidScrollBlock([weak](int index) {
    if (const auto self = weak.lock()) self->setPageType(index);
  });
  if (grove_) {
    normal_->setGrove(grove_);
    strong_->setGrove(grove_);
    fetchFromCache();
    groveId_ = grove_->id();
  }
  if (!groveId_.isUndefined() && !groveId_.isNull()) fetchGrove();
  search_->groveSearchDataSource()->setBlock_id(groveId_);
  if (!fnd::UserDefaults::standardUserDefaults()->boolForKey(QLatin1String(kGuideKey))) guidePending_ = true;
  const auto& list = tableView1();
  // The list rests below the bar with the search bar tucked under it.
  list->setContentOffset({0, -kTopInset + OMTreeSearchHeader::kBarHeight});
  // The strong list at its top, its first row wholly below the bar.
  tableView2()->setContentOffset({0, -kTopInset});
}

void OMGroveViewController::viewWillAppear(bool animated) {
  KRSliderViewController::viewWillAppear(animated);
  if (search_) search_->searchController()->barControllerWillAppear(animated);
}

void OMGroveViewController::viewWillDisappear(bool animated) {
  KRSliderViewController::viewWillDisappear(animated);
  if (search_) search_->searchController()->barControllerWillDisappear(animated);
}

void OMGroveViewController::viewDidAppear(bool animated) {
  KRSliderViewController::viewDidAppear(animated);
  if (!guidePending_) return;
  guidePending_ = false;
  const auto weak = weakSelf();
  fnd::DispatchQueue::mainQueue()->after(kGuideDelay, [weak] {
    const auto self = weak.lock();
    if (!self || !self->view()->window()) return;
    const auto item = self->navigationItem()->rightBarButtonItem();
    const auto target = item ? item->customView() : nullptr;
    if (!target || !target->window()) return;
    self->focusView_ = ui::SpotlightOverlay::showForView(target);
    self->focusView_->setDimColor(ui::Color::colorWithWhite(0, 0.6));
    if (const auto guide = ui::Image::named(QStringLiteral("guide_omela_plant"))) {
      const double width = ui::Screen::mainScreen().bounds().size.width;
      auto picture = std::make_shared<ui::ImageView>(ui::Rect{width - 266, 64, 232, 99});
      picture->setImage(guide);
      self->focusView_->addSubview(picture);
    }
    const auto defaults = fnd::UserDefaults::standardUserDefaults();
    defaults->setBool(true, QLatin1String(kGuideKey));
    defaults->synchronize();
  });
}

void OMGroveViewController::fetchFromCache() {
  const auto grove = grove_;
  const auto weak = weakSelf();
  fnd::DispatchQueue::globalQueue(fnd::DispatchQueue::Priority::Background)->async([weak, grove] {
    auto normal = OMGroveNormalDataSource::readCache(grove);
    std::optional<OMListSupport::Cards> strong;
    if (!normal) strong = OMGroveStrongDataSource::readCache(grove);
    if (!normal && !strong) return;
    fnd::DispatchQueue::mainQueue()->async([weak, normal = std::move(normal), strong = std::move(strong)]() mutable {
      const auto self = weak.lock();
      if (!self) return;
      if (normal) self->normal_->apply(std::move(*normal));
      if (strong) self->strong_->setTreeModels(std::move(*strong));
      self->tableView()->reloadData();
    });
  });
}

void OMGroveViewController::takeGrove(const std::shared_ptr<OMRestGrove>& grove) {
  grove_ = grove;
  normal_->setGrove(grove);
  strong_->setGrove(grove);
}

void OMGroveViewController::fetchGrove() {
  ++groveRequests_;
  QJsonObject params{{"id", groveId_}, {"click", source_.value_or(QStringLiteral("none"))}};
  if (cindex_) params.insert(QStringLiteral("cindex"), *cindex_);
  const auto self = std::static_pointer_cast<OMGroveViewController>(sharedController());
  OMHttpApi::apiGroveSingleWithData(params, QStringLiteral("GET"))
      ->requestWithSuccess(
          [self](const QJsonValue& data) {
            const auto grove = OMRestGrove::initWithDictionary(data.toObject().value(QStringLiteral("block")));
            if (!grove) {
              // Asking again would bring the same answer: the refresh ends here.
              self->stopRefreshing(self->tableView1());
              self->stopRefreshing(self->tableView2());
              return;
            }
            self->takeGrove(grove);
            const auto top = OMListSupport::arrayIn(data, QStringLiteral("top_posts"));
            OMListSupport::writeCache(top, OMCacheManager::OMCacheTypeTopTree, OMListSupport::groveInfo(grove));
            self->normal_->setBellModels(OMListSupport::trees(top.value_or(QJsonArray()), grove));
            self->startRefreshing(self->tableView());
          },
          [self](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            self->stopRefreshing(self->tableView1());
            self->stopRefreshing(self->tableView2());
          });
}

std::shared_ptr<OMGroveTreeListSource> OMGroveViewController::sourceOf(const ui::TableView& table) const {
  if (&table == tableView1_.get()) return normal_;
  return strong_;
}

void OMGroveViewController::startRefreshing(const std::shared_ptr<ui::TableView>& table) {
  if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*table)) {
    if (pull->isRefreshing()) {
      fetchNewData(table);
    } else {
      pull->startRefreshing(false);
    }
  }
}

void OMGroveViewController::stopRefreshing(const std::shared_ptr<ui::TableView>& table) {
  if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*table)) pull->stopRefreshing();
}

void OMGroveViewController::fetchNewData(const std::shared_ptr<ui::TableView>& table) {
  if (!grove_) {
    fetchGrove();
    return;
  }
  if (const auto more = Scrolling::bottomInfiniteScrollingView(*table)) more->setEnabled(true);
  std::weak_ptr<ui::TableView> weakTable = table;
  const auto weak = weakSelf();
  sourceOf(*table)->fetchNewDataSuccess(
      [weak, weakTable](bool changed) {
        const auto self = weak.lock();
        const auto list = weakTable.lock();
        if (!self || !list) return;
        self->stopRefreshing(list);
        if (changed) list->reloadData();
      },
      [weak, weakTable](const fnd::Error&) {
        const auto self = weak.lock();
        if (const auto list = weakTable.lock(); self && list) self->stopRefreshing(list);
      });
}

void OMGroveViewController::fetchMoreData(const std::shared_ptr<ui::TableView>& table) {
  const auto more = Scrolling::bottomInfiniteScrollingView(*table);
  if (!grove_) {
    if (more) more->stopAnimating();
    return;
  }
  std::weak_ptr<ui::TableView> weakTable = table;
  sourceOf(*table)->fetchMoreDataSuccess(
      [weakTable](bool changed) {
        const auto list = weakTable.lock();
        if (!list) return;
        const auto view = Scrolling::bottomInfiniteScrollingView(*list);
        if (view) view->stopAnimating();
        if (changed) {
          list->reloadData();
        } else if (view) {
          view->setEnabled(false);
        }
      },
      [weakTable](const fnd::Error&) {
        const auto list = weakTable.lock();
        if (!list) return;
        if (const auto view = Scrolling::bottomInfiniteScrollingView(*list)) view->stopAnimating();
      });
}

void OMGroveViewController::setPageType(int pageType) {
  pageType_ = pageType;
  if (pageType != 0 && pageType != 1) return;
  tableView1()->setScrollsToTop(pageType == 0);
  tableView2()->setScrollsToTop(pageType == 1);
  const auto table = tableView();
  if (sourceOf(*table)->treeModels().empty()) startRefreshing(table);
}

void OMGroveViewController::receiveNotification(const fnd::Notification& notification) {
  if (NSNotification_KRNotification::operation(notification) != kOperationRefresh) return;
  startRefreshing(tableView1());
}

std::optional<double> OMGroveViewController::heightForRow(ui::TableView& table, const ui::IndexPath& indexPath) {
  if (indexPath.row == 0) return OMGroveProfileCell::height();
  if (&table == tableView1_.get() && indexPath.row <= int(normal_->bellModels().size())) {
    return OMGroveBellCell::heightForCell();
  }
  return OMGroveTreeCell::heightForCell();
}

void OMGroveViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row == 0) return;
  int index = indexPath.row - 1;
  std::shared_ptr<OMRestTree> tree;
  QString source;
  if (&table == tableView1_.get()) {
    const int bells = int(normal_->bellModels().size());
    if (index < bells) {
      tree = normal_->bellModels()[std::size_t(index)];
      source = QStringLiteral("top");
    } else {
      index -= bells;
      if (std::size_t(index) < normal_->treeModels().size()) {
        tree = OMListSupport::treeOf(normal_->treeModels()[std::size_t(index)]);
      }
      source = QStringLiteral("block_%1").arg(groveId_.toVariant().toString());
    }
  } else {
    if (std::size_t(index) < strong_->treeModels().size()) {
      tree = OMListSupport::treeOf(strong_->treeModels()[std::size_t(index)]);
    }
    source = QStringLiteral("strong");
  }
  if (!tree) return;
  OMCacheManager::shareManager()->markAsReadWithTreeId(tree->id());
  table.reloadData();
  OMCommunityScreens::tree(navigationController(), {tree->id(), source, index});
  KRHttpHooks::event(QStringLiteral("4_omela_linzi_bell_clicked"), grove_ ? grove_->name().toString() : QString());
}

bool OMGroveViewController::tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& cell) {
  const auto tree = cell ? std::dynamic_pointer_cast<OMRestTree>(cell->model()) : nullptr;
  if (!tree) return true;
  auto sheet = std::make_shared<ui::ActionSheet>(QString(), QStringLiteral("取消"), QStringLiteral("复制标题"),
                                                 QStringList{QStringLiteral("举报")});
  UIView_Extension::showWithCompletionHandler(sheet, [tree](int index) {
    if (index == 0) {
      fnd::Pasteboard::generalPasteboard()->setString(tree->title().toString());
      KRToast::showSuccessWithString(QStringLiteral("文字已复制"));
    } else if (index == 1) {
      OMHttpClient::reportResource(int(tree->entity_resource_type()), tree->id());
    }
  });
  return true;
}

void OMGroveViewController::plantTree() {
  KRHttpHooks::event(QStringLiteral("4_omela_plant_tree_clicked"), grove_ ? grove_->name().toString() : QString());
  OMCommunityScreens::planting(sharedController(), grove_, grove_ ? grove_->id() : groveId_);
}
