/*
 * Turns row numbers into cards and reply bar heights into table heights. Height and cell requests
 * both go through cardAtRow, so they agree on one order of head_, loaded_ and sent_, and
 * numberOfRowsInSection counts the same three. A new bar height arrives in
 * inputToolbarHeightForInputTool and goes to the subclass's changePositionWithInputbarHeight, for
 * which fitTableAboveReplyBar and keepRowAboveReplyBar are the building blocks. Whoever changes
 * the card lists must reload the table afterwards.
 */
#include "Classes/community/trees/OMThreadViewController.h"

#include "Classes/community/OMListSupport.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Views/Screen.h"

const UIInputToolbar::Ptr& OMThreadViewController::inputToolbar() {
  if (!inputToolbar_) {
    const double width = ui::Screen::mainScreen().bounds().size.width;
    inputToolbar_ = UIInputToolbar::create({0, view()->bounds().size.height - kInputBarHeight, width, kInputBarHeight});
    inputToolbar_->setIsEmotionButtonVisible(true);
    inputToolbar_->setIsVoiceButtonVisible(false);
    inputToolbar_->setIsPlusButtonVisible(false);
    inputToolbar_->setInputDelegate(std::static_pointer_cast<OMThreadViewController>(sharedController()));
    const auto& text = inputToolbar_->textView();
    text->setPlaceholder(kPlaceholder);
    text->setMaximumNumberOfLines(5);
    text->setReturnKeyType(ui::ReturnKeyType::Send);
    // Runs after the common settings, so a subclass can override them, as the tree screen does by
    // showing the plus button again.
    setUpReplyBar(*inputToolbar_);
  }
  return inputToolbar_;
}

void OMThreadViewController::addReplyBar() {
  // Set before the fit, so a later report of the same resting height is dropped as no change.
  inputbarHeight_ = kInputBarHeight;
  view()->addSubview(inputToolbar());
  changePositionWithInputbarHeight(kInputBarHeight, 0.25);
}

double OMThreadViewController::fitTableAboveReplyBar(double barHeight, double duration) {
  const double visible = view()->bounds().size.height - barHeight;
  ui::ViewAnimation::animateWithDuration(duration, [table = tableView(), visible] {
    auto frame = table->frame();
    frame.size.height = visible;
    table->setFrame(frame);
  });
  return visible;
}

void OMThreadViewController::keepRowAboveReplyBar(double visible, int row) {
  const auto table = tableView();
  // 64 is the navigation bar's share. The rows are counted here, not asked of the table, so a table not filled
  // yet stays unfilled.
  const int rows = numberOfRowsInSection(*table, 0);
  // With 520 visible, a content height of 400 gives 464 and stays put, while 900 gives 964 and
  // scrolls.
  if (rows <= 0 || table->contentSize().height + 64 <= visible) return;
  // Row 0 and negative rows mean the newest: with 4 rows, -1 becomes 3.
  const int target = row >= 1 && row < rows ? row : rows - 1;
  table->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(target, 0), ui::TableViewScrollPosition::Bottom, true);
}

bool OMThreadViewController::toldGone(const fnd::Error& error, bool* handled, const QString& text) {
  if (error.code != kGoneCode) return false;
  if (handled) *handled = true;
  KRToast::showErrorWithString(text);
  return true;
}

bool OMThreadViewController::mine(const QJsonValue& ownerUserId) {
  const auto user = OMUserInfo::shareInfo()->user();
  const qint64 id = user ? fnd::integerValueOf(user->id()) : 0;
  // Without a signed-in user the id is 0, and the first test keeps that from matching an owner id
  // that also reads as 0.
  return id > 0 && id == fnd::integerValueOf(ownerUserId);
}

std::shared_ptr<KRLayoutInfo> OMThreadViewController::cardAtRow(int row) const {
  return row == 0 ? head_ : OMListSupport::cardBelowHead(loaded_, sent_, row);
}

int OMThreadViewController::numberOfRowsInSection(ui::TableView&, int) {
  // The head's row is counted even before head_ is set; until then its height is 0.
  return 1 + int(loaded_.size() + sent_.size());
}

std::optional<double> OMThreadViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  const auto card = cardAtRow(indexPath.row);
  return card ? card->size().height : 0.0;
}

ui::TableViewCell::Ptr OMThreadViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                     const ui::IndexPath& indexPath) {
  const auto card = cardAtRow(indexPath.row);
  const auto cell = indexPath.row == 0 ? headCell(tableView) : replyCell(tableView);
  if (card) {
    card->setSection(indexPath.section);
    card->setRow(indexPath.row);
  }
  cell->setSection(indexPath.section);
  cell->setRow(indexPath.row);
  cell->setDelegate(std::static_pointer_cast<OMThreadViewController>(sharedController()));
  cell->setInfo(card);
  return cell;
}

std::optional<bool> OMThreadViewController::inputToolbarShouldReturn(UIInputToolbar&) {
  inputButtonPressed();
  return true;
}

void OMThreadViewController::inputToolbarHeightForInputTool(UIInputToolbar&, double height) {
  if (height == inputbarHeight_) return;
  inputbarHeight_ = height;
  changePositionWithInputbarHeight(height, 0.25);
}
