#pragma once

#include "Classes/chat/KRChatRecordView.h"
#include "Classes/layout/KRModelCell.h"
#include "Classes/media/audio/KRAudioPlayView.h"
#include "Classes/media/widgets/KRVideoPlayerView.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerDatasource.h"
#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <array>
#include <memory>

class KRMediaThumbView;
class KRNoteCell;
class KRRestNote;

// The list that shows note cards hears when a card's voice is about to start, so it can stop the others.
class KRNoteCellDelegate : public KRModelCellDelegate {
 public:
  virtual void willBeginAudio(const ui::IndexPath& indexPath) = 0;
};

// The card surface of a note: draws the layout and lays the live media views over its slots.
class KRNoteContentView final : public KRModelContentView {
 public:
  KRNoteContentView();

  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutWithItem(const KRDrawItem::Ptr& item) override;

  [[nodiscard]] const std::array<std::shared_ptr<KRMediaThumbView>, 9>& imageViewArray();
  [[nodiscard]] const std::shared_ptr<KRAudioPlayView>& audioView();
  [[nodiscard]] const std::shared_ptr<KRVideoPlayerView>& videoView();
  [[nodiscard]] const KRChatRecordView::Ptr& chatRecordView();
  void dropChatRecordView();
  [[nodiscard]] bool hasAudioView() const { return audioView_ != nullptr; }

  [[nodiscard]] std::shared_ptr<KRNoteCell> parentCell() const { return parentCell_.lock(); }
  void setParentCell(const std::shared_ptr<KRNoteCell>& cell) { parentCell_ = cell; }

 private:
  void hideMedia();

  std::array<std::shared_ptr<KRMediaThumbView>, 9> imageViews_{};
  bool imagesMade_ = false;
  std::shared_ptr<KRAudioPlayView> audioView_;
  std::shared_ptr<KRVideoPlayerView> videoView_;
  KRChatRecordView::Ptr chatRecordView_;
  std::weak_ptr<KRNoteCell> parentCell_;
};

// A laid-out note in a list: white rounded card, the author's avatar and mood badge, media over the slots.
class KRNoteCell : public KRModelCell,
                   public KRFullImageViewerDatasource,
                   public KRFullImageViewerDelegate,
                   public KRAudioPlayViewDelegate {
 public:
  KRNoteCell(ui::TableViewCellStyle style, QString reuseIdentifier);
  ~KRNoteCell() override;
  // Makes the cell and joins its parts, which needs the cell to be shared.
  template <typename Cell>
  static std::shared_ptr<Cell> create(const QString& reuseIdentifier) {
    auto cell = std::make_shared<Cell>(ui::TableViewCellStyle::Default, reuseIdentifier);
    cell->setUp();
    return cell;
  }

  [[nodiscard]] std::shared_ptr<KRNoteContentView> noteContentView();
  [[nodiscard]] std::shared_ptr<KRRestNote> note() const;
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& headImageView() const { return headImageView_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& moodImageView() const { return moodImageView_; }

  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutSubviews() override;
  void prepareForReuse() override;
  // Stops a playing voice tile.
  void stopAudio();
  // Stops the voice tiles of every note card a list shows.
  static void stopAudios(ui::TableView& table);
  // The partner of that gender (1 a man): their avatar over the man's or the woman's placeholder.
  static void loadHeadImage(const std::shared_ptr<ui::ImageView>& view, int ownerGender);

  int numberImagesForImageViewer(KRFullImageViewer& viewer) override;
  std::optional<QUrl> imageURLAtIndex(int index, KRFullImageViewer& viewer) override;
  ui::Image::Ptr imageDefaultAtIndex(int index, KRFullImageViewer& viewer) override;
  void didClickedAudioPlayView(KRAudioPlayView& view) override;


 // Joins the cell's parts once it is shared; create() calls it.
  virtual void setUp();

 protected:
  std::shared_ptr<KRModelContentView> makeContentView() override;
  void layoutHead();

 private:
  std::shared_ptr<KRRestNote> note_;
  std::shared_ptr<ui::ImageView> headImageView_;
  std::shared_ptr<ui::ImageView> moodImageView_;
};

// The feed's note card: its voice tile follows the skin again when the cell is reused.
class KRFeedNoteCell final : public KRNoteCell {
 public:
  using KRNoteCell::KRNoteCell;
  void prepareForReuse() override;
};

class KRMemoryNoteCell final : public KRNoteCell {
 public:
  using KRNoteCell::KRNoteCell;
};

// The note row of a note's detail: never highlighted.
class KRDetailNoteCell : public KRNoteCell {
 public:
  using KRNoteCell::KRNoteCell;
  void layoutSubviews() override;
  void setUp() override;
};

class KRSearchNoteCell final : public KRDetailNoteCell {
 public:
  using KRDetailNoteCell::KRDetailNoteCell;
};
