#pragma once

#include "Classes/Model/KRRestMessage.h"

#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>

// The rows of the notification centre and the system notices: a round picture, the text, its time and a hair
// line. Built in code; read rows draw their text light grey.
class KRMessageCell : public ui::TableViewCell {
 public:
  using Ptr = std::shared_ptr<KRMessageCell>;
  static constexpr double kHeight = 60;

  explicit KRMessageCell(QString reuseIdentifier = {});
  // A cell with its parts; the parts need the cell owned first.
  template <class Cell>
  [[nodiscard]] static std::shared_ptr<Cell> create() {
    auto cell = std::make_shared<Cell>();
    cell->build();
    return cell;
  }
  virtual void build();

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& typeImageView() const { return typeImageView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& timestamp() const { return timestamp_; }
  [[nodiscard]] const ui::View::Ptr& sep() const { return sep_; }
  [[nodiscard]] const std::shared_ptr<KRRestMessage>& message() const { return message_; }

  virtual void setMessage(const std::shared_ptr<KRRestMessage>& message);
  void layoutSubviews() override;

 protected:
  // The title's frame in a cell of width `width`.
  [[nodiscard]] virtual ui::Rect titleFrame(double width) const;

 private:
  std::shared_ptr<ui::ImageView> typeImageView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> timestamp_;
  ui::View::Ptr sep_;
  std::shared_ptr<KRRestMessage> message_;
};

// The summary row and every system notice: the title centred in the row.
class KRMessageSystemCell final : public KRMessageCell {
 public:
  static inline const QString kIdentifier = QStringLiteral("SystemCellIdentifier");
  KRMessageSystemCell() : KRMessageCell(kIdentifier) {}

 protected:
  [[nodiscard]] ui::Rect titleFrame(double width) const override;
};

// The partner's reply to a note: the partner's head, the reply, and under it the note's kind and text.
class KRMessageUserCell final : public KRMessageCell {
 public:
  static inline const QString kIdentifier = QStringLiteral("UserCellIdentifier");
  KRMessageUserCell() : KRMessageCell(kIdentifier) {}
  void build() override;

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& subTitleLabel() const { return subTitleLabel_; }

  void setMessage(const std::shared_ptr<KRRestMessage>& message) override;
  void layoutSubviews() override;
  // The skin key of a note kind's small icon; empty for kinds without one (a saved chat).
  [[nodiscard]] static QString iconKeyOfResourceType(int type);

 protected:
  [[nodiscard]] ui::Rect titleFrame(double width) const override;

 private:
  std::shared_ptr<ui::ImageView> iconImageView_;
  std::shared_ptr<ui::Label> subTitleLabel_;
};

// A birthday or anniversary reminder: no time shown.
class KRMessageAnniversaryCell final : public KRMessageCell {
 public:
  static inline const QString kIdentifier = QStringLiteral("AnniversaryCellIdentifier");
  KRMessageAnniversaryCell() : KRMessageCell(kIdentifier) {}
  void setMessage(const std::shared_ptr<KRRestMessage>& message) override;
};
