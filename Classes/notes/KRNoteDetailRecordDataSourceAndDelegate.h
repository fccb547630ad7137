#pragma once

#include "Classes/notes/KRNoteDetailDataSourceAndDelegate.h"
#include "Platform/Foundation/Date.h"

#include <QString>

#include <optional>
#include <variant>

class MessageModel;
namespace clients {
class IMMessage;
}

// A chat-record note's detail: a header, the saved messages as a small transcript with the chat's time rows,
// a footer that counts them, then the comments.
class KRNoteDetailRecordDataSourceAndDelegate final : public KRNoteDetailDataSourceAndDelegate {
 public:
  // A time row's text begins with this mark; any other text is a chat tip.
  static inline const QString kTimeMark = QStringLiteral("#time#");
  using Row = std::variant<QString, std::shared_ptr<MessageModel>>;

  void setNote(const std::shared_ptr<KRRestNote>& note) override;
  [[nodiscard]] std::vector<Row> formatMessage(const clients::IMMessage& message);
  [[nodiscard]] const std::vector<Row>& dataArray() const { return dataArray_; }
  void setDataArray(std::vector<Row> rows) { dataArray_ = std::move(rows); }
  [[nodiscard]] fnd::Date chatTagDate() const { return chatTagDate_.value_or(fnd::Date(0)); }
  void setChatTagDate(fnd::Date date) { chatTagDate_ = date; }

  [[nodiscard]] int indexSectionOfComment() const override { return 3; }
  int numberOfSectionsInTableView(ui::TableView& tableView) override;
  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  std::vector<Row> dataArray_;
  std::optional<fnd::Date> chatTagDate_;
  int continuousMessageCount_ = 0;
};
