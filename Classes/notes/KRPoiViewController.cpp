#include "Classes/notes/KRPoiViewController.h"

#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/notes/KRControlBar.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/Label.h"

namespace {

const std::vector<clients::MapPOI>& places() {
  static const std::vector<clients::MapPOI> none;
  const auto& pois = KRLocationManager::shareManager()->pois();
  return pois ? *pois : none;
}

// The composer's side of the list.
class ComposerPlace final : public KRPoiViewControllerDelegate {
 public:
  explicit ComposerPlace(std::weak_ptr<KRCreateNoteViewController> composer) : composer_(std::move(composer)) {}

  void poiViewControllerSelectedIndexPath(KRPoiViewController& list, const ui::IndexPath& indexPath) override {
    const auto composer = composer_.lock();
    const auto& all = places();
    if (!composer || indexPath.row < 0 || indexPath.row >= int(all.size())) return;
    pop(list);
    composer->controlBar()->setLocationText(QStringLiteral("%1·%2").arg(KRLocationManager::shareManager()->city(),
                                                                       all[std::size_t(indexPath.row)].name));
    composer->setLocated(true);
  }
  void poiViewControllerDeleteLocation(KRPoiViewController& list) override {
    const auto composer = composer_.lock();
    if (!composer) return;
    pop(list);
    composer->controlBar()->setLocationText(QStringLiteral("插入位置"));
    composer->setLocated(false);
  }

 private:
  static void pop(KRPoiViewController& list) {
    if (const auto nav = list.navigationController()) nav->popViewControllerAnimated(true);
  }
  std::weak_ptr<KRCreateNoteViewController> composer_;
};

}  // namespace

void KRPoiViewController::pushForComposer(KRCreateNoteViewController& composer) {
  const auto nav = composer.navigationController();
  if (!nav) return;
  auto list = std::make_shared<KRPoiViewController>();
  auto place = std::make_shared<ComposerPlace>(
      std::static_pointer_cast<KRCreateNoteViewController>(composer.sharedController()));
  list->setDelegate(place);
  list->keep(place);
  nav->pushViewController(list, true);
}

void KRPoiViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  const auto& table = tableView();
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
  // No separators under the last row.
  table->setTableHeaderView(std::make_shared<ui::View>(ui::Rect()));
  table->setTableFooterView(std::make_shared<ui::View>(ui::Rect()));
  setTitle(QStringLiteral("选择位置"));
  if (!places().empty()) {
    table->reloadData();
    return;
  }
  std::weak_ptr<ui::ViewController> weak = sharedController();
  // Whatever the answer, the list shows what the manager then holds.
  KRLocationManager::shareManager()->currentLocationComplete([weak](int) {
    if (const auto me = std::static_pointer_cast<KRPoiViewController>(weak.lock())) me->tableView()->reloadData();
  });
}

void KRPoiViewController::viewWillAppear(bool animated) {
  KRSecondTableViewController::viewWillAppear(animated);
  std::weak_ptr<ui::ViewController> weak = sharedController();
  navigationItem()->setRightBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithKey(
      QStringLiteral("kCommonDeleteIcon"), weak, [weak] {
        if (const auto me = std::static_pointer_cast<KRPoiViewController>(weak.lock())) me->removePoi();
      }));
}

void KRPoiViewController::removePoi() {
  if (const auto d = delegate()) d->poiViewControllerDeleteLocation(*this);
}

int KRPoiViewController::rowCount() const { return int(places().size()); }

int KRPoiViewController::numberOfRowsInSection(ui::TableView&, int) { return rowCount(); }

ui::TableViewCell::Ptr KRPoiViewController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, kCellIdentifier);
  const auto& all = places();
  cell->textLabel()->setText(indexPath.row >= 0 && indexPath.row < int(all.size())
                                 ? all[std::size_t(indexPath.row)].name
                                 : QString());
  return cell;
}

void KRPoiViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  if (const auto d = delegate()) d->poiViewControllerSelectedIndexPath(*this, indexPath);
}
