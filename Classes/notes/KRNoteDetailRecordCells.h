#pragma once

#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

class KRRestNote;
class MessageModel;

// The head of a chat record: the author's round head image and the note's time.
class KRNoteDetailRecordHeaderCell final : public ui::TableViewCell {
 public:
  [[nodiscard]] static std::shared_ptr<KRNoteDetailRecordHeaderCell> create(const QString& reuseIdentifier);
  using ui::TableViewCell::TableViewCell;
  void setNote(const std::shared_ptr<KRRestNote>& note);
  void layoutSubviews() override;
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& headView() const { return headView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }

 private:
  std::shared_ptr<ui::ImageView> headView_;
  std::shared_ptr<ui::Label> timeLabel_;
};

// The foot of a chat record: how many messages it saved.
class KRNoteDetailRecordFooterCell final : public ui::TableViewCell {
 public:
  [[nodiscard]] static std::shared_ptr<KRNoteDetailRecordFooterCell> create(const QString& reuseIdentifier);
  using ui::TableViewCell::TableViewCell;
  void setNote(const std::shared_ptr<KRRestNote>& note);
  void layoutSubviews() override;
  [[nodiscard]] const std::shared_ptr<ui::Label>& tipsLabel() const { return tipsLabel_; }

 private:
  std::shared_ptr<ui::Label> tipsLabel_;
};

// A time or tip line of the transcript.
class KRNoteDetailRecordTextCell final : public ui::TableViewCell {
 public:
  static constexpr double kHeight = 30;
  [[nodiscard]] static std::shared_ptr<KRNoteDetailRecordTextCell> create(const QString& reuseIdentifier);
  using ui::TableViewCell::TableViewCell;
  void setText(const QString& text);
  void layoutSubviews() override;
  [[nodiscard]] const std::shared_ptr<ui::Label>& label() const { return label_; }

 private:
  std::shared_ptr<ui::Label> label_;
};

// One saved message as a bubble on the sender's or the receiver's side, until the chat's own rows land.
class KRNoteDetailRecordMessageCell final : public ui::TableViewCell {
 public:
  [[nodiscard]] static std::shared_ptr<KRNoteDetailRecordMessageCell> create(const QString& reuseIdentifier);
  using ui::TableViewCell::TableViewCell;
  void setMessageModel(const std::shared_ptr<MessageModel>& model);
  [[nodiscard]] const std::shared_ptr<MessageModel>& messageModel() const { return model_; }
  [[nodiscard]] static double heightForModel(const MessageModel& model);
  [[nodiscard]] static QString shownText(const MessageModel& model);
  void layoutSubviews() override;
  [[nodiscard]] const std::shared_ptr<ui::Label>& bubbleLabel() const { return label_; }

 private:
  std::shared_ptr<MessageModel> model_;
  std::shared_ptr<ui::View> bubble_;
  std::shared_ptr<ui::Label> label_;
};
