/*
 * Shows one month of date plans as table rows and keeps them in step with the service. The list is
 * filled from the cache on load; after that each month passes through fetchDataWithDate to
 * applyMonth, which replaces rows, header and neighbouring months together. datings_ and
 * layoutInfos_ run in parallel: row i of the table is entry i of both, so a change to one must be
 * made to the other. date_ is the month that a refresh asks for again, and it moves when a reply
 * is applied, not when a label is tapped.
 */
#include "Classes/chat/dates/KRDatingViewController.h"

#include "Classes/chat/KRChatViewController.h"

#include "Classes/DB/KRCacheManager.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/chat/dates/KRDatingDetailViewController.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/layout/KRLayoutSupport.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

#include <QJsonArray>

using KRLayoutSupport::integerOf;

namespace {


// The default tag of -1 means that no tag is set; the two month labels pass 0 and 1, which
// handleTap tells apart.
std::shared_ptr<ui::Label> headerLabel(double size, const ui::Color& color, int tag = -1) {
  auto label = std::make_shared<ui::Label>();
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setFont(ui::Font::systemFontOfSize(size));
  label->setTextColor(color);
  label->setBackgroundColor(ui::Color::clear());
  if (tag >= 0) label->setTag(tag);
  return label;
}

// A day text of the service, "yyyy-MM-dd", as the local day's start; none for JSON null or anything else.
std::optional<fnd::Date> monthOf(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  return NSDate_Extension::dateFromDateString(value.toString());
}

}  // namespace


KRDatingViewController::KRDatingViewController()
    : KRSecondTableViewController(ui::TableViewStyle::Plain), date_(fnd::Clock::now()) {}

// The id is still 0 when viewDidLoad never ran, and then there is nothing to remove.
KRDatingViewController::~KRDatingViewController() {
  if (observer_ != 0) fnd::NotificationCenter::defaultCenter().removeObserver(observer_);
}

// Reading and writing the cache both use this object, so a list is looked up under the same user
// id it was stored with. Without a user the id is JSON null.
QJsonObject KRDatingViewController::cacheInfo() {
  const auto& me = KRUserInfo::shareInfo()->me();
  return QJsonObject{{QStringLiteral("id"), me ? me->id() : QJsonValue()}};
}

void KRDatingViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  // The callbacks below outlive this call, so they hold the controller weakly. A strong pointer in
  // the notification observer would keep the controller alive, and the destructor that removes the
  // observer would not run.
  const std::weak_ptr<KRDatingViewController> weak =
      std::static_pointer_cast<KRDatingViewController>(sharedController());
  observer_ = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRRefreshDatingNotification, [weak](const fnd::Notification& n) {
        if (const auto self = weak.lock()) self->receiveNotification(n);
      });
  navigationItem()->setRightBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithTitle(
      QStringLiteral("发起约会"), weak, [weak] {
        if (const auto self = weak.lock()) self->createDating();
      }));
  setTitle(QStringLiteral("所有约会"));
  const ui::Rect bounds = view()->bounds();
  tableView()->setFrame({0, kTableTop, bounds.width(), bounds.height() - kTableTop});
  tableView()->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  tableView()->setTableFooterView(std::make_shared<ui::View>(ui::Rect{0, 0, bounds.width(), 10}));
  // Taken afresh because the view may load well after the constructor ran. It has to be set before
  // the pull handler below can read it through date().
  date_ = fnd::Date(fnd::Clock::now());

  const ui::Color dark = ui::Color::darkGray();
  const ui::Color light = ui::Color::lightGray();
  // The labels must exist before a month request is made, since applyMonth writes to them without
  // a null check. Tag 0 marks the previous month and tag 1 the next.
  dateTitle_ = headerLabel(17, dark);
  datingCountLabel_ = headerLabel(12, light);
  prevTitle_ = headerLabel(15, light, 0);
  nextTitle_ = headerLabel(15, light, 1);
  for (const auto& label : {dateTitle_, datingCountLabel_, prevTitle_, nextTitle_}) view()->addSubview(label);
  addActions();
  // This fills the vectors but sets no header text; title, count and month labels stay empty until
  // applyMonth handles a reply.
  fetchFromCache();
  ui::PullToRefreshView::addPullToRefreshWithActionHandler(tableView(), [weak] {
    if (const auto self = weak.lock()) self->fetchDataWithDate(self->date());
  });
  if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*tableView())) pull->startRefreshing(false);
  jumped_ = false;
}

void KRDatingViewController::viewDidLayoutSubviews() {
  KRSecondTableViewController::viewDidLayoutSubviews();
  // A layout pass can come before viewDidLoad has made the labels. They are made together, so
  // testing one is enough.
  if (!dateTitle_) return;
  const double width = view()->bounds().width();
  const double top = tableView()->frame().minY();
  // Measuring against a box far larger than the texts gives their natural size, which the centring
  // below needs.
  const auto fit = [](const std::shared_ptr<ui::Label>& label) {
    return label->sizeThatFits({1000, 1000});
  };
  // The header is stacked upwards from the table's top edge. With a view 320 wide, a table top of
  // 120 and a title of 80 by 20, the title lands at x = (320 - 80) / 2 = 120 and y = 120 - 20 - 20
  // = 80, and the count starts at y = 102.
  const ui::Size title = fit(dateTitle_);
  dateTitle_->setFrame({(width - title.width) / 2, top - 20 - title.height, title.width, title.height});
  const ui::Size count = fit(datingCountLabel_);
  datingCountLabel_->setFrame({(width - count.width) / 2, dateTitle_->frame().maxY() + 2, count.width, count.height});
  // Both month labels are centred 5 below the title's middle and are 40 high whatever their text
  // needs, which gives a taller area to tap. For a title from y = 80 to 100 the centre is 95, so
  // they reach from 75 to 115.
  const double centre = dateTitle_->frame().midY() + 5;
  const ui::Size prev = fit(prevTitle_);
  prevTitle_->setFrame({10, centre - 20, prev.width, 40});
  const ui::Size next = fit(nextTitle_);
  nextTitle_->setFrame({width - 10 - next.width, centre - 20, next.width, 40});
  // The member is tested rather than the accessor, because blankImageView() would create the
  // picture during layout.
  if (blankImageView_) {
    const ui::Size size = blankImageView_->image() ? blankImageView_->image()->size() : ui::Size{};
    blankImageView_->setFrame({(width - size.width) / 2, (view()->bounds().height() - size.height) / 2, size.width,
                               size.height});
  }
  // The text hangs 20 below the picture, so the picture's frame has to be set first.
  if (blankLabel_) {
    const ui::Size size = fit(blankLabel_);
    blankLabel_->setFrame({(width - size.width) / 2, blankImageView().get()->frame().maxY() + 20, size.width,
                           size.height});
  }
}

void KRDatingViewController::viewWillAppear(bool animated) {
  KRSecondTableViewController::viewWillAppear(animated);
  // jumped_ is false for the first appearance alone. That one adjusts the table's inset and sets
  // the flag; each later one asks for the shown month again and leaves the inset as it is.
  if (jumped_) {
    // Back from a screen it opened (a detail, a memory, the chat where a plan may have been made): what was
    // done there is on the service, not here.
    fetchDataWithDate(date_);
    return;
  }
  ui::EdgeInsets inset = tableView()->contentInset();
  inset.top = -64;
  tableView()->setContentInset(inset);
  jumped_ = true;
}

void KRDatingViewController::addActions() {
  const std::weak_ptr<KRDatingViewController> weak =
      std::static_pointer_cast<KRDatingViewController>(sharedController());
  for (const auto& label : {prevTitle_, nextTitle_}) {
    label->setUserInteractionEnabled(true);
    // The tag is copied into the handler, so the handler needs no pointer to the label it is
    // attached to.
    const int tag = label->tag();
    label->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, tag](ui::GestureRecognizer&) {
      if (const auto self = weak.lock()) self->handleTap(tag);
    }));
  }
}

// Replaces both vectors in one go. An entry that is not a JSON object is left out of both, which
// keeps the indexes aligned. The table is not told, so a caller that runs while rows are showing
// must reload it, as applyMonth does.
void KRDatingViewController::fill(const QJsonArray& array) {
  datings_.clear();
  layoutInfos_.clear();
  const auto layouts = KRLayoutManager::shareManager();
  for (const auto& entry : array) {
    if (!entry.isObject()) continue;
    auto dating = std::make_shared<KRRestDating>(entry);
    layoutInfos_.push_back(layouts->layoutWithDatingModel(*dating));
    datings_.push_back(std::move(dating));
  }
}

void KRDatingViewController::fetchFromCache() {
  // A cache miss is treated as an empty list.
  fill(KRCacheManager::shareManager()
           ->readFromCacheWithType(KRCacheManager::KRCacheTypeDating, cacheInfo())
           .value_or(QJsonArray()));
}

void KRDatingViewController::stopRefreshing() {
  if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*tableView())) pull->stopRefreshing();
}

// Asks the service for the month containing the given date. date_ is not touched here, so after a
// failed request the screen still stands on the month it showed before.
void KRDatingViewController::fetchDataWithDate(const fnd::Date& date) {
  const auto& lover = KRUserInfo::shareInfo()->lover();
  const QJsonObject params{{QStringLiteral("lover_id"), lover ? lover->id() : QJsonValue()},
                           {QStringLiteral("date"), NSDate_Extension::getDateString(date)}};
  // Suppose a tap on the previous month sends request 5 and a tap on the next sends request 6.
  // Whichever reply comes first, 5 no longer equals monthRequest_ and is dropped, on success and
  // on failure alike, so it cannot stop the refresh indicator of request 6 either.
  const quint64 request = ++monthRequest_;
  const std::weak_ptr<KRDatingViewController> weak =
      std::static_pointer_cast<KRDatingViewController>(sharedController());
  // The success handler must hold the date by value. handleTap passes a reference to the date
  // inside next_ or prev_, and applyMonth overwrites both before it has finished reading the month
  // asked for.
  KRHttpApi::apiDatingWithData(params, QStringLiteral("GET"))
      ->requestWithSuccess(
          [weak, request, date](const QJsonValue& data) {
            const auto self = weak.lock();
            // A reply to an earlier request would show a month the user has left.
            if (!self || request != self->monthRequest_) return;
            self->applyMonth(date, data.toObject());
          },
          [weak, request](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {
            const auto self = weak.lock();
            if (self && request == self->monthRequest_) self->stopRefreshing();
          });
}

// Takes over a reply in a fixed order: rows first, then the neighbouring months, then the header,
// and the table reload last, because the row count and the empty text are worked out from the
// earlier results.
void KRDatingViewController::applyMonth(const fnd::Date& asked, const QJsonObject& data) {
  const QJsonArray list = data.value(QStringLiteral("datings")).toArray();
  fill(list);
  const auto now = fnd::Date(fnd::Clock::now());
  // Just the current month is cached, since fetchFromCache runs at load, when date_ is the present
  // day. Storing another month would show its plans at the next start. The list is stored as
  // received, before fill leaves anything out.
  if (NSDate_Extension::dateIsSameMonthInYear(asked, now)) {
    KRCacheManager::shareManager()->writeToCache(list, KRCacheManager::KRCacheTypeDating, cacheInfo());
  }
  const int askedYear = NSDate_Extension::getYear(asked);
  // Stores a neighbouring month and labels it. A missing date empties the slot and hides the
  // label, so handleTap has nothing to go to. The year is shown when it differs from the asked
  // one: for December 2024, a previous month of November reads "11月" and a next month of January
  // reads "2025.1月".
  const auto neighbour = [&](const QJsonValue& value, std::optional<fnd::Date>& slot,
                             const std::shared_ptr<ui::Label>& label, bool before) {
    slot = monthOf(value);
    label->setHidden(!slot);
    if (!slot) return;
    const int year = NSDate_Extension::getYear(*slot);
    const int month = NSDate_Extension::getMonth(*slot);
    const QString text = year == askedYear ? QStringLiteral("%1月").arg(month)
                                           : QStringLiteral("%1.%2月").arg(year).arg(month);
    label->setText(before ? QStringLiteral("〈 %1    ").arg(text) : QStringLiteral("    %1 〉").arg(text));
  };
  neighbour(data.value(QStringLiteral("next")), next_, nextTitle_, false);
  neighbour(data.value(QStringLiteral("pre")), prev_, prevTitle_, true);
  // With no plans and no neighbouring months there is nothing to head, so the title and count are
  // hidden and date_ keeps its earlier value. An empty month that has a neighbour still gets its
  // title and a count of 0.
  if (datings_.empty() && !prev_ && !next_) {
    dateTitle_->setHidden(true);
    datingCountLabel_->setHidden(true);
  } else {
    date_ = asked;
    dateTitle_->setText(
        QStringLiteral("%1.%2月").arg(NSDate_Extension::getYear(asked)).arg(NSDate_Extension::getMonth(asked)));
    dateTitle_->setHidden(false);
    updateCount();
    datingCountLabel_->setHidden(false);
  }
  // numberOfRowsInSection picks its empty text from prev_ and next_, so both must be settled
  // before this reload.
  tableView()->reloadData();
  stopRefreshing();
  // The header texts have changed, and their frames are computed from the text sizes.
  view()->setNeedsLayout();
}

// Reads the size of datings_, so it must run after the list has changed. The new text may be wider
// or narrower, hence the layout request to centre it again.
void KRDatingViewController::updateCount() {
  datingCountLabel_->setText(QStringLiteral("%1个约会").arg(datings_.size()));
  view()->setNeedsLayout();
}

void KRDatingViewController::handleTap(int tag) {
  // The slot is checked as well as the tag, as a neighbouring month may be missing.
  if (tag == 1 && next_) fetchDataWithDate(*next_);
  if (tag == 0 && prev_) fetchDataWithDate(*prev_);
}

// Reacts to the reload operation and ignores others, asking again for the month on screen.
void KRDatingViewController::receiveNotification(const fnd::Notification& notification) {
  if (NSNotification_KRNotification::operation(notification) == KRRefreshOperationReload) fetchDataWithDate(date_);
}

void KRDatingViewController::createDating() {
  // The chat opens and starts the invitation there, as its date key does.
  KRChatManager::shareInstance()->showChatVC([](KRChatViewController& chat) { chat.handleMoreDateKey(); });
}

// Returns the row of a plan, or -1 if it is not in the list. Ids are compared as integers through
// integerOf. The loop does not stop at a match, so the last of several equal ids wins.
int KRDatingViewController::indexOfDating(const QJsonValue& id) const {
  const qint64 wanted = integerOf(id);
  int found = -1;
  for (std::size_t i = 0; i < datings_.size(); ++i) {
    if (integerOf(datings_[i]->id()) == wanted) found = int(i);
  }
  return found;
}

void KRDatingViewController::editWithModelId(const QJsonValue& id) {
  const int index = indexOfDating(id);
  // The plan may have left the list since its card was drawn, and a push needs a navigation
  // controller.
  if (index < 0 || !navigationController()) return;
  auto editor = std::make_shared<KRDatingEditingViewController>();
  // The editor works on a copy; the list's own entry is replaced when finishEditWithModel is
  // called.
  editor->setModel(std::static_pointer_cast<KRRestDating>(datings_[std::size_t(index)]->copy()));
  editor->setDelegate(std::static_pointer_cast<KRDatingViewController>(sharedController()));
  navigationController()->pushViewController(editor, true);
}

void KRDatingViewController::finishEditWithModel(const std::shared_ptr<KRRestDating>& model) {
  if (!model) return;
  const int index = indexOfDating(model->id());
  // A month loaded in the meantime may no longer hold the edited plan; then there is no row to
  // update.
  if (index < 0) return;
  auto copy = std::static_pointer_cast<KRRestDating>(model->copy());
  // The layout is made anew because the row's height comes from it, and it is made before the copy
  // is moved into datings_, which leaves the local pointer empty.
  layoutInfos_[std::size_t(index)] = KRLayoutManager::shareManager()->layoutWithDatingModel(*copy);
  datings_[std::size_t(index)] = std::move(copy);
  tableView()->reloadRowsAtIndexPaths({ui::IndexPath{index, 0}}, ui::TableViewRowAnimation::Automatic);
}

void KRDatingViewController::deleteDateWithId(const QJsonValue& id) {
  auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("确定删除?\n删除后将无法恢复,冲动是魔鬼!"),
                                               QStringLiteral("取消"), QStringList{QStringLiteral("确定")});
  const std::weak_ptr<KRDatingViewController> weak =
      std::static_pointer_cast<KRDatingViewController>(sharedController());
  UIView_Extension::showWithCompletionHandler(alert, [weak, id](int index) {
    const auto self = weak.lock();
    // Index 1 is the confirming button; any other answer leaves the plan alone.
    if (!self || index != 1) return;
    KRToast::showStatusWithString(QStringLiteral("删除中..."));
    KRHttpApi::apiDatingWithData({{QStringLiteral("dating_id"), id}}, QStringLiteral("DELETE"))
        ->requestWithSuccess(
            [weak, id](const QJsonValue&) {
              const auto list = weak.lock();
              // The screen may be gone when the reply arrives. The toast is not part of it and
              // still has to be taken down.
              if (!list) {
                KRToast::dismiss();
                return;
              }
              // The row is looked up when the reply arrives, not when the button is pressed,
              // because a refresh or a change of month in between can move or remove it.
              const int found = list->indexOfDating(id);
              if (found >= 0) {
                // Posted before the erase, since the id is read from the entry that is about to
                // go.
                fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
                    kKRRefreshFeedNotification, KRRefreshOperationDeleted, KRRefreshTypeDating,
                    {{QStringLiteral("ids"), QVariantList{list->datings_[std::size_t(found)]->id().toVariant()}}}));
                // Both vectors shrink before the table is told to drop the row, because the
                // table's row count is taken from layoutInfos_. Deleting row 1 of 3 leaves two
                // entries in each, and the former row 2 becomes row 1.
                list->layoutInfos_.erase(list->layoutInfos_.begin() + found);
                list->datings_.erase(list->datings_.begin() + found);
                if (!list->datings_.empty()) {
                  list->tableView()->deleteRowsAtIndexPaths({ui::IndexPath{found, 0}},
                                                            ui::TableViewRowAnimation::Automatic);
                  list->updateCount();
                } else {
                  // After the last plan is gone the month is fetched again, so that applyMonth
                  // renews the neighbouring months and header and the reload brings up the empty
                  // state.
                  list->fetchDataWithDate(list->date_);
                }
              }
              KRToast::dismiss();
            },
            {});
  });
}

// Besides counting, this switches the empty state on or off, so each reload brings it up to date.
// The text speaks of this month alone if a neighbouring month exists, and of no plans at all
// otherwise.
int KRDatingViewController::numberOfRowsInSection(ui::TableView&, int) {
  const bool empty = layoutInfos_.empty();
  blankImageView()->setHidden(!empty);
  blankLabel()->setHidden(!empty);
  if (empty) {
    blankLabel()->setText(prev_ || next_ ? QStringLiteral("本月还没有约会哦，快去约Ta吧")
                                         : QStringLiteral("还没有约会哦，快去约Ta吧"));
    view()->setNeedsLayout();
  }
  return int(layoutInfos_.size());
}

std::optional<double> KRDatingViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  // A row outside the list gets height 0 instead of an invalid read.
  if (indexPath.row < 0 || std::size_t(indexPath.row) >= layoutInfos_.size()) return 0.0;
  // The extra 10 is added to the card's height: a card 150 high gets a row of 160.
  return layoutInfos_[std::size_t(indexPath.row)]->size().height + 10;
}

ui::TableViewCell::Ptr KRDatingViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                     const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KRDatingDetailCell>(
      table.dequeueReusableCellWithIdentifier(KRDatingDetailCell::kIdentifier));
  // A new cell is made when there is none to reuse or the reused one is of another type.
  if (!cell) cell = KRDatingCell::create<KRDatingDetailCell>(KRDatingDetailCell::kIdentifier);
  if (indexPath.row >= 0 && std::size_t(indexPath.row) < layoutInfos_.size()) {
    cell->setInfo(layoutInfos_[std::size_t(indexPath.row)]);
  }
  // Section and row are set on each pass, since a reused cell still carries those of its former
  // place.
  cell->setSection(indexPath.section);
  cell->setRow(indexPath.row);
  return cell;
}

void KRDatingViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || std::size_t(indexPath.row) >= datings_.size() || !navigationController()) return;
  auto detail = std::make_shared<KRDatingDetailViewController>();
  // The detail screen gets a copy, not the list's own entry. What changes there reaches this list
  // through the fetch in viewWillAppear.
  detail->setModel(std::static_pointer_cast<KRRestDating>(datings_[std::size_t(indexPath.row)]->copy()));
  navigationController()->pushViewController(detail, true);
}

// Created on first use and hidden at first; numberOfRowsInSection decides when it shows, and
// viewDidLayoutSubviews gives it a place.
const std::shared_ptr<ui::ImageView>& KRDatingViewController::blankImageView() {
  if (!blankImageView_) {
    blankImageView_ = std::make_shared<ui::ImageView>(ui::Image::named(QStringLiteral("date_icon_blank")));
    blankImageView_->setHidden(true);
    view()->addSubview(blankImageView_);
  }
  return blankImageView_;
}

// Made on first use like the picture. Its text is set when the list is found empty.
const std::shared_ptr<ui::Label>& KRDatingViewController::blankLabel() {
  if (!blankLabel_) {
    blankLabel_ = std::make_shared<ui::Label>();
    blankLabel_->setTextColor(ui::Color::lightGray());
    blankLabel_->setFont(ui::Font::systemFontOfSize(15));
    blankLabel_->setHidden(true);
    view()->addSubview(blankLabel_);
  }
  return blankLabel_;
}
