#pragma once

#include "Classes/Model/KRRestDating.h"
#include "Classes/layout/KRDrawItemButton.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemInteractionRect.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/layout/KRModelCell.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerDatasource.h"

#include "Platform/UI/Controls/Button.h"

#include <QJsonValue>

#include <array>
#include <memory>
#include <vector>

class KRDatingCell;
class KRDatingDetailCell;

// What a screen showing date cards answers: the card's memory area and its delete button, with the date's id.
class KRDatingCardHost {
 public:
  virtual ~KRDatingCardHost() = default;
  virtual void editWithModelId(const QJsonValue& id) = 0;
  virtual void deleteDateWithId(const QJsonValue& id) = 0;
};

// The feed card's surface: the layout drawn whole, with up to nine photos laid over their slots.
class KRDatingContentView final : public KRModelContentView {
 public:
  KRDatingContentView();

  [[nodiscard]] const std::array<std::shared_ptr<KRMediaThumbView>, 9>& imageViewArray();
  [[nodiscard]] std::shared_ptr<KRDatingCell> parentCell() const { return parentCell_.lock(); }
  void setParentCell(const std::shared_ptr<KRDatingCell>& cell) { parentCell_ = cell; }

  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutWithItem(const KRDrawItem::Ptr& item) override;
  void layoutImageWithItem(const std::shared_ptr<KRDrawItemImage>& item);

 private:
  std::array<std::shared_ptr<KRMediaThumbView>, 9> imageViews_{};
  bool made_ = false;
  std::weak_ptr<KRDatingCell> parentCell_;
};

// A date plan as a card: a white rounded panel with the owner's head picture over the laid-out date. The feed's
// row of a date plan; the image viewer's source for the date's photos.
class KRDatingCell : public KRModelCell, public KRFullImageViewerDatasource, public KRFullImageViewerDelegate {
 public:
  KRDatingCell(ui::TableViewCellStyle style, QString reuseIdentifier);
  template <typename Cell = KRDatingCell>
  static std::shared_ptr<Cell> create(const QString& reuseIdentifier) {
    auto cell = std::make_shared<Cell>(ui::TableViewCellStyle::Default, reuseIdentifier);
    cell->setUp();
    return cell;
  }

  [[nodiscard]] const std::shared_ptr<KRRestDating>& dating() const { return dating_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& headImageView() const { return headImageView_; }

  // The model is the activity's content for a feed row, or the date plan itself.
  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutSubviews() override;

  int numberImagesForImageViewer(KRFullImageViewer& viewer) override;
  std::optional<QUrl> imageURLAtIndex(int index, KRFullImageViewer& viewer) override;
  ui::Image::Ptr imageDefaultAtIndex(int index, KRFullImageViewer& viewer) override;
  std::optional<QString> captionAtIndex(int index, KRFullImageViewer& viewer) override;

  // Joins the cell's parts once it is shared; create() calls it.
  virtual void setUp();

 protected:
  std::shared_ptr<KRModelContentView> makeContentView() override;
  void layoutHead();
  // The thumbnail showing picture i, or none.
  [[nodiscard]] virtual std::shared_ptr<KRMediaThumbView> thumbnailAt(int index);
  [[nodiscard]] virtual ui::Rect headFrame() const { return {19, 19, 30, 30}; }

  std::shared_ptr<KRRestDating> dating_;
  std::shared_ptr<ui::ImageView> headImageView_;
};

// The card of the date list and the date detail: the layout's tap area and delete button become real controls
// that call the screen showing the card (a KRDatingCardHost). They are made once per layout.
class KRDatingDetailContentView final : public KRModelContentView {
 public:
  KRDatingDetailContentView();

  [[nodiscard]] const std::vector<std::shared_ptr<KRMediaThumbView>>& imageViewArray() const { return imageViews_; }
  [[nodiscard]] const std::vector<ui::View::Ptr>& controls() const { return controls_; }
  [[nodiscard]] std::shared_ptr<KRDatingDetailCell> imageDelegate() const { return imageDelegate_.lock(); }
  void setImageDelegate(const std::shared_ptr<KRDatingDetailCell>& cell) { imageDelegate_ = cell; }
  [[nodiscard]] std::shared_ptr<KRRestDating> model() const { return model_.lock(); }

  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutWithItem(const KRDrawItem::Ptr& item) override;
  // Pictures, tap areas and buttons are views here; only the other items are drawn.
  void drawRect(const ui::Rect& rect) override;
  void layoutImageWithItem(const std::shared_ptr<KRDrawItemImage>& item);
  void layoutWithInteractiveRectItem(const std::shared_ptr<KRDrawItemInteractionRect>& item);
  void layoutWithButton(const std::shared_ptr<KRDrawItemButton>& item);
  void interactiveRectClicked();
  void deleteButtonClicked();

 private:
  std::vector<std::shared_ptr<KRMediaThumbView>> imageViews_;
  std::vector<ui::View::Ptr> controls_;
  std::weak_ptr<KRDatingDetailCell> imageDelegate_;
  std::weak_ptr<KRRestDating> model_;
};

class KRDatingDetailCell final : public KRDatingCell {
 public:
  static inline const QString kIdentifier = QStringLiteral("KRDatingDetailCell");

  using KRDatingCell::KRDatingCell;

  [[nodiscard]] std::shared_ptr<KRDatingDetailContentView> detailContentView();
  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutSubviews() override;
  void setUp() override;

 protected:
  std::shared_ptr<KRModelContentView> makeContentView() override;
  std::shared_ptr<KRMediaThumbView> thumbnailAt(int index) override;
  [[nodiscard]] ui::Rect headFrame() const override { return {19, 59, 40, 40}; }
};
