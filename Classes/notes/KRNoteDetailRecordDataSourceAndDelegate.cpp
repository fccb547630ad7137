/*
 * Shows a saved chat as a table of four sections: header, transcript, footer and comments.
 * setNote() turns each saved message into rows through formatMessage(), which adds time rows and
 * remembers the last time shown and a message count between calls, so messages must be passed in
 * order. A row is either a text or a message model, and the cell and height methods both branch on
 * that same choice.
 */
#include "Classes/notes/KRNoteDetailRecordDataSourceAndDelegate.h"

#include "Classes/Model/KRRestChatMessage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/chat/KRChatTextCell.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Classes/layout/KRLayoutSupport.h"
#include "Classes/notes/KRNoteDetailRecordCells.h"
#include "Classes/shell/helpers/NSDate+Extension.h"

#include <cmath>

using KRLayoutSupport::integerOf;
using KRLayoutSupport::textOf;

namespace {

constexpr int kHeaderSection = 0;
constexpr int kTranscriptSection = 1;
constexpr int kFooterSection = 2;
constexpr double kHeaderHeight = 50;
constexpr double kFooterHeight = 45;
constexpr double kTimeGap = 60;
// Compared with the count before it is raised: the 1st message sees 0 and the 20th sees 19, the
// first value above 18.
constexpr int kCountedMessages = 18;
constexpr int kCustomTypeTip = 3;

QString timeRow(fnd::Date date) {
  return KRNoteDetailRecordDataSourceAndDelegate::kTimeMark + NSDate_Extension::formattedTime(date);
}

}  // namespace

void KRNoteDetailRecordDataSourceAndDelegate::setNote(const std::shared_ptr<KRRestNote>& note) {
  // The base must store the note first, because formatMessage() reads it back through note() to
  // tell who sent a message.
  KRNoteDetailDataSourceAndDelegate::setNote(note);
  std::vector<Row> rows;
  if (note) {
    for (const auto& resource : note->resource()) {
      const auto saved = std::dynamic_pointer_cast<KRRestChatMessage>(resource);
      const auto message = saved ? saved->toIMMessage() : nullptr;
      // A resource that is no chat message, or that cannot be turned into one, adds no row.
      if (!message) continue;
      for (auto& row : formatMessage(*message)) rows.push_back(std::move(row));
    }
  }
  dataArray_ = std::move(rows);
}

std::vector<KRNoteDetailRecordDataSourceAndDelegate::Row> KRNoteDetailRecordDataSourceAndDelegate::formatMessage(
    const clients::IMMessage& message) {
  std::vector<Row> rows;
  const fnd::Date date = NSDate_Extension::dateWithTimeIntervalInMilliSecondSince1970(double(message.timestamp()));
  // The gap is measured from the last time recorded here, not from the previous message. With
  // messages at 0, 40 and 70 seconds, the first gets a time row, the second none, and the third
  // one again, since 70 is more than 60 from 0. A gap of exactly 60 adds none, and fabs also
  // catches a message dated earlier.
  if (!chatTagDate_ || std::fabs(date.timeIntervalSince1970() - chatTagDate_->timeIntervalSince1970()) > kTimeGap) {
    rows.emplace_back(timeRow(date));
    chatTagDate_ = date;
  }
  const auto model = MessageModelManager::modelWithMessage(message);
  // A message without a model is left out and not counted, but a time row added above is still
  // returned.
  if (!model) return rows;
  const auto shown = note();
  // The note's owner counts as the sender, so the owner's messages take the sender's side whoever
  // reads the record.
  model->setIsSender(shown && textOf(shown->owner_user_id()) == message.from());
  // A tip becomes a plain text row; one with no text stays a model row.
  if (model->customType() == kCustomTypeTip && !model->systemMessage().isEmpty()) {
    rows.emplace_back(model->systemMessage());
  } else {
    rows.emplace_back(model);
  }
  // Every 20th message gets a time row after it, with that message's own time so old records never read "now".
  if (continuousMessageCount_++ > kCountedMessages) {
    rows.emplace_back(timeRow(date));
    continuousMessageCount_ = 0;
  }
  return rows;
}

// Must match the section numbers in the methods below and indexSectionOfComment(), which puts the
// comments in section 3.
int KRNoteDetailRecordDataSourceAndDelegate::numberOfSectionsInTableView(ui::TableView& /*tableView*/) { return 4; }

int KRNoteDetailRecordDataSourceAndDelegate::numberOfRowsInSection(ui::TableView& /*tableView*/, int section) {
  switch (section) {
    case kHeaderSection:
    case kFooterSection:
      return 1;
    case kTranscriptSection:
      return static_cast<int>(dataArray_.size());
    case 3:
      return static_cast<int>(comments().size());
    default:
      return 0;
  }
}

ui::TableViewCell::Ptr KRNoteDetailRecordDataSourceAndDelegate::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                      const ui::IndexPath& indexPath) {
  if (indexPath.section == kHeaderSection) {
    auto cell =
        std::dynamic_pointer_cast<KRNoteDetailRecordHeaderCell>(tableView.dequeueReusableCellWithIdentifier("headerCell"));
    if (!cell) cell = KRNoteDetailRecordHeaderCell::create(QStringLiteral("headerCell"));
    cell->setNote(note());
    return cell;
  }
  if (indexPath.section == kFooterSection) {
    auto cell =
        std::dynamic_pointer_cast<KRNoteDetailRecordFooterCell>(tableView.dequeueReusableCellWithIdentifier("footerCell"));
    if (!cell) cell = KRNoteDetailRecordFooterCell::create(QStringLiteral("footerCell"));
    cell->setNote(note());
    return cell;
  }
  if (indexPath.section == kTranscriptSection && indexPath.row < static_cast<int>(dataArray_.size())) {
    const Row& row = dataArray_[static_cast<size_t>(indexPath.row)];
    // Time rows and tips are both strings and share one kind of cell; the text's leading mark
    // tells them apart.
    if (const auto* text = std::get_if<QString>(&row)) {
      auto cell = std::dynamic_pointer_cast<KRChatTextCell>(
          tableView.dequeueReusableCellWithIdentifier(KRChatTextCell::kReuseIdentifier));
      if (!cell) cell = KRChatTextCell::create();
      cell->setText(*text);
      return cell;
    }
    const auto& model = std::get<std::shared_ptr<MessageModel>>(row);
    model->setIndexPath(indexPath);
    // The identifier is worked out from the model, so a dequeued cell was made for the same kind
    // of message.
    const QString identifier = KRChatViewBaseCell::cellIdentifierForMessageModel(*model);
    auto cell = std::dynamic_pointer_cast<KRChatViewCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) cell = KRChatViewCell::create(*model, identifier);
    cell->setMessageModel(model);
    return cell;
  }
  return commentCell(tableView, indexPath.row);
}

std::optional<double> KRNoteDetailRecordDataSourceAndDelegate::heightForRowAtIndexPath(ui::TableView& /*tableView*/,
                                                                                       const ui::IndexPath& indexPath) {
  switch (indexPath.section) {
    case kHeaderSection:
      return kHeaderHeight;
    case kFooterSection:
      return kFooterHeight;
    case kTranscriptSection: {
      if (indexPath.row >= static_cast<int>(dataArray_.size())) return 0.0;
      const Row& row = dataArray_[static_cast<size_t>(indexPath.row)];
      // Has to branch as cellForRowAtIndexPath() does, so that each row is measured by the class
      // that draws it.
      if (const auto* text = std::get_if<QString>(&row)) return KRChatTextCell::heightForText(*text);
      return KRChatViewCell::heightForRowAtIndexPath(*std::get<std::shared_ptr<MessageModel>>(row));
    }
    case 3:
      return commentHeight(indexPath.row);
    default:
      return 0.0;
  }
}

void KRNoteDetailRecordDataSourceAndDelegate::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
  deselectAndEndInput(tableView, indexPath);
}
