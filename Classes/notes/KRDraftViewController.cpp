/*
 * Lists the stored drafts, deletes them in the table's edit mode and opens a chosen one in the
 * composer. The table callbacks index dataArray_, so array and table must change together:
 * reloadData() refills both, and commitEditingStyle() removes the same row from each. The box is
 * also the delegate of the composer it presents, and passes the finished note on to the drawer
 * manager after popping itself.
 */
#include "Classes/notes/KRDraftViewController.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/notes/KRDraftCell.h"
#include "Classes/notes/KRDraftMedia.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"

void KRDraftViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  const auto& table = tableView();
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
  table->setTableHeaderView(std::make_shared<ui::View>(ui::Rect{}));
  table->setTableFooterView(std::make_shared<ui::View>(ui::Rect{}));
  // A row settled by its look-up (or a post that ended) changes what the box offers while it is open.
  std::weak_ptr<ui::ViewController> weak = sharedController();
  fnd::NotificationCenter::defaultCenter().addObserver(
      sharedController(), kKRRefreshSettingsNotification, [weak](const fnd::Notification&) {
        const auto me = std::static_pointer_cast<KRDraftViewController>(weak.lock());
        // A notice that comes during editing is dropped, not kept for later, so the rows do not
        // shift under the user; the list catches up at the next reloadData().
        if (me && !me->tableView()->isEditing()) me->reloadData();
      });
}

// Both icons run the same action: draftModeSwitch() decides from the table's state, not from the
// button. The weak pointer keeps the button from holding the box alive.
void KRDraftViewController::setBarButton(const char* key) {
  std::weak_ptr<ui::ViewController> weak = sharedController();
  navigationItem()->setRightBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithKey(
      QString::fromLatin1(key), weak, [weak] {
        if (const auto me = std::static_pointer_cast<KRDraftViewController>(weak.lock())) me->draftModeSwitch();
      }));
}

void KRDraftViewController::viewWillAppear(bool animated) {
  KRSecondTableViewController::viewWillAppear(animated);
  setBarButton("kCommonDeleteIcon");
  setTitle(QStringLiteral("草稿箱"));
  reloadData();
  // Rows a run left on their way are offered only once the service has been asked about them.
  KRDrawerManager::shareManager()->settleDraftsLeftOnTheirWay();
}

void KRDraftViewController::reloadData() {
  // An unreadable store shows the empty box.
  dataArray_ = KRDraftMedia::boxDrafts();
  tableView()->reloadData();
}

void KRDraftViewController::draftModeSwitch() {
  const auto& table = tableView();
  // Leaving edit mode is tested first and has no condition on the rows, so it still works after
  // the last draft is deleted. Entering needs at least one row.
  if (table->isEditing()) {
    table->setEditing(false, true);
    setBarButton("kCommonDeleteIcon");
  } else if (!dataArray_.empty()) {
    setBarButton("kCommonOkIconImage");
    table->setEditing(true, true);
  }
}

const std::shared_ptr<ui::ImageView>& KRDraftViewController::blankImageView() {
  if (!blankImageView_) {
    blankImageView_ = std::make_shared<ui::ImageView>(ui::Image::named(QStringLiteral("note_icon_blank")));
    blankImageView_->sizeToFit();
    const ui::Rect b = view()->bounds();
    blankImageView_->setCenter({b.size.width / 2, b.size.height / 2});
    blankImageView_->setHidden(true);
    view()->addSubview(blankImageView_);
  }
  return blankImageView_;
}

const std::shared_ptr<ui::Label>& KRDraftViewController::blankLabel() {
  if (!blankLabel_) {
    blankLabel_ = std::make_shared<ui::Label>();
    blankLabel_->setText(kEmptyText);
    blankLabel_->setFont(ui::Font::systemFontOfSize(15));
    blankLabel_->setTextColor(ui::Color::lightGray());
    blankLabel_->sizeToFit();
    const ui::Rect b = view()->bounds();
    const double imageHeight = blankImageView()->bounds().size.height;
    // Calling blankImageView() makes the picture if needed, so its height is known here. In a view
    // 400 high with a picture 100 high, the label's centre lies at 200 + 50 + 20 = 270.
    blankLabel_->setCenter({b.size.width / 2, b.size.height / 2 + imageHeight / 2 + 20});
    blankLabel_->setHidden(true);
    view()->addSubview(blankLabel_);
  }
  return blankLabel_;
}

int KRDraftViewController::numberOfRowsInSection(ui::TableView& tableView, int section) {
  (void)tableView;
  (void)section;
  // The blank picture and label are switched where the table asks for its row count, so they
  // follow the data without a call of their own.
  const bool empty = dataArray_.empty();
  blankImageView()->setHidden(!empty);
  blankLabel()->setHidden(!empty);
  return static_cast<int>(dataArray_.size());
}

std::optional<double> KRDraftViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
  (void)tableView;
  (void)indexPath;
  return kRowHeight;
}

ui::TableViewCell::Ptr KRDraftViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                   const ui::IndexPath& indexPath) {
  // The cast gives null both when no cell is waiting and when the waiting one is of another class;
  // either way a new cell is built.
  auto cell = std::dynamic_pointer_cast<KRDraftCell>(tableView.dequeueReusableCellWithIdentifier(KRDraftCell::kIdentifier));
  if (!cell) cell = KRDraftCell::create();
  cell->setDraft(*dataArray_.at(std::size_t(indexPath.row)));
  return cell;
}

void KRDraftViewController::commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                                               const ui::IndexPath& indexPath) {
  if (style != ui::TableViewCellEditingStyle::Delete) return;
  const auto row = indexPath.row;
  if (row < 0 || row >= static_cast<int>(dataArray_.size())) return;
  const auto draft = dataArray_[std::size_t(row)];
  const auto engine = KRStoreEngine::shareInstance();
  // When the store is missing or refuses, the row stays listed, so the box still matches what is
  // stored. The row must be deleted before its files are checked, since it would otherwise still
  // name them and keep them.
  if (!engine || !engine->deleteModel<KRDraft>(KRStoreCatalogue::draftById(draft->id()))) return;
  // The draft's media go with it, unless another draft or a post on its way still names them.
  KRDraftMedia::removeUnreferenced(KRDraftMedia::pathsOfResources(draft->resource()));
  // The array shrinks before the table animates, because the table compares its new row count with
  // the deletion: with three drafts it must be told two.
  dataArray_.erase(dataArray_.begin() + row);
  tableView.beginUpdates();
  tableView.deleteRowsAtIndexPaths({indexPath}, ui::TableViewRowAnimation::Fade);
  tableView.endUpdates();
}

void KRDraftViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(dataArray_.size())) return;
  // The note is made from the row itself, not from whichever cell shows it.
  auto note = KRRestNote::initWithDraft(*dataArray_[std::size_t(indexPath.row)]);
  // A row that gives no note leaves this null, and the composer then opens on a new empty note.
  if (note) note->setIsDraft(true);
  KRHttpHooks::event(QStringLiteral("4_settings_draft_click_note"), QString());
  auto composer = std::make_shared<KRCreateNoteViewController>(note);
  // The cast goes through this class because the controller and delegate bases are unrelated. The
  // composer keeps its delegate weakly, so this does not keep the box alive.
  composer->setDelegate(std::static_pointer_cast<KRCreateNoteViewControllerDelegate>(
      std::static_pointer_cast<KRDraftViewController>(sharedController())));
  presentViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(composer), true);
}

void KRDraftViewController::createNoteViewController(KRCreateNoteViewController& composer,
                                                     const std::shared_ptr<KRRestNote>& note) {
  // The box leaves at once; the posting road dismisses the composer and reports its progress.
  const auto keep = sharedController();
  // The pop may drop the navigation stack's reference to this box, so keep holds it until the
  // method returns.
  if (const auto nav = navigationController()) nav->popViewControllerAnimated(false);
  KRDrawerManager::shareManager()->createNoteViewController(composer, note);
}
