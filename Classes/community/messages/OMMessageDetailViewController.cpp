/*
 * Shows one message in full as a single-row table and opens the links inside it. viewDidLoad
 * unfolds the message and lays it out once; row count, cell and height all read that one layout.
 * The message must therefore be set before the view loads, or the title stays empty and the table
 * has no rows. A tapped link gets the message's id added before it is opened.
 */
#include "Classes/community/messages/OMMessageDetailViewController.h"

#include "Classes/layout/KRDrawItemURL.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/services/Tools.h"

std::shared_ptr<OMMessageDetailCell> OMMessageDetailCell::make(const QString& reuseIdentifier) {
  auto cell = std::make_shared<OMMessageDetailCell>(reuseIdentifier);
  cell->setBackgroundColor(ui::Color::clear());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  return cell;
}

void OMMessageDetailViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  setTitle(message_ ? message_->title().toString() : QString());
  view()->addSubview(tableView());
  if (message_) {
    // Unfolded before the layout is made, because the card is built from the model as it stands at
    // that moment.
    message_->setFold(false);
    layoutInfo_ = KRLayoutManager::shareManager()->layoutWithMessageModel(*message_);
  }
}

int OMMessageDetailViewController::numberOfRowsInSection(ui::TableView&, int) { return layoutInfo_ ? 1 : 0; }

ui::TableViewCell::Ptr OMMessageDetailViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<OMMessageDetailCell>(
      tableView.dequeueReusableCellWithIdentifier(QLatin1String(OMMessageDetailCell::kIdentifier)));
  if (!cell) cell = OMMessageDetailCell::make(QLatin1String(OMMessageDetailCell::kIdentifier));
  cell->setInfo(layoutInfo_);
  cell->setSection(indexPath.section);
  cell->setRow(indexPath.row);
  // Makes this screen the one that hears link taps in the card, which arrive in didClickedItemURL.
  cell->setDelegate(std::dynamic_pointer_cast<KRModelCellDelegate>(sharedController()));
  return cell;
}

std::optional<double> OMMessageDetailViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return layoutInfo_ ? layoutInfo_->size().height : 0;
}

void OMMessageDetailViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, false);
}

std::optional<fnd::URL> OMMessageDetailViewController::linkWithBirdId(const QString& address,
                                                                       const QJsonValue& birdId) {
  const auto id = NSString_Extension::decimalID(birdId);
  // Without a decimal id the link is used unchanged; with id 42, bird_id=42 is added to its query.
  // OMAppealViewController::forLink looks a notice up by such an id.
  if (!id) return fnd::URL::URLWithString(address);
  return NSString_Extension::URLByAppendingQueryString(address, QStringLiteral("bird_id=%1").arg(*id));
}

bool OMMessageDetailViewController::didClickedItemURL(const std::shared_ptr<KRDrawItemURL>& item) {
  // Both paths return true; a missing item just opens nothing.
  if (!item) return true;
  Tools::jumpToURL(linkWithBirdId(item->url(), message_ ? message_->id() : QJsonValue()));
  return true;
}
