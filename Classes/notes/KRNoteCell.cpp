#include "Classes/notes/KRNoteCell.h"

#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRLayoutSupport.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/notes/KRMoodManager.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Libraries/KRFullImageViewer/UIImageView+KRFullImageViewer.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

using KRLayoutSupport::integerOf;
using KRLayoutSupport::textOf;

namespace {

constexpr double kCardInset = 10;
constexpr double kCardRadius = 5;
constexpr ui::Rect kAvatar{19, 19, 30, 30};
constexpr ui::Rect kMood{35, 35, 14, 14};

std::shared_ptr<ui::ImageView> roundedBackground(const ui::Color& color) {
  auto view = std::make_shared<ui::ImageView>();
  view->setBackgroundColor(color);
  view->layer()->setCornerRadius(kCardRadius);
  view->setClipsToBounds(true);
  return view;
}

std::shared_ptr<KRRestNote> noteOfModel(const std::shared_ptr<KRModel>& model) {
  if (const auto feed = std::dynamic_pointer_cast<KRRestFeed>(model)) {
    return std::dynamic_pointer_cast<KRRestNote>(feed->content());
  }
  return std::dynamic_pointer_cast<KRRestNote>(model);
}

}  // namespace

KRNoteContentView::KRNoteContentView() { setUserInteractionEnabled(true); }

void KRNoteContentView::hideMedia() {
  if (imagesMade_) {
    for (const auto& view : imageViews_) view->setHidden(true);
  }
  if (audioView_) audioView_->setHidden(true);
  if (videoView_) videoView_->setHidden(true);
  if (chatRecordView_) chatRecordView_->setHidden(true);
}

void KRNoteContentView::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  // A reused card never shows the previous note's media: only the slots of this layout show a view.
  hideMedia();
  KRModelContentView::setInfo(info);
}

const std::array<std::shared_ptr<KRMediaThumbView>, 9>& KRNoteContentView::imageViewArray() {
  if (!imagesMade_) {
    imagesMade_ = true;
    for (auto& view : imageViews_) {
      view = std::make_shared<KRMediaThumbView>();
      view->layer()->setCornerRadius(kCardRadius);
      view->setClipsToBounds(true);
      view->setOpaque(true);
      view->setHidden(true);
      addSubview(view);
    }
  }
  return imageViews_;
}

const std::shared_ptr<KRAudioPlayView>& KRNoteContentView::audioView() {
  if (!audioView_) {
    audioView_ = KRAudioPlayView::init();
    audioView_->setDelegate(std::weak_ptr<KRAudioPlayViewDelegate>(parentCell()));
    addSubview(audioView_);
  }
  return audioView_;
}

const std::shared_ptr<KRVideoPlayerView>& KRNoteContentView::videoView() {
  if (!videoView_) {
    videoView_ = KRVideoPlayerView::create();
    addSubview(videoView_);
  }
  return videoView_;
}

const KRChatRecordView::Ptr& KRNoteContentView::chatRecordView() {
  if (!chatRecordView_) {
    chatRecordView_ = KRChatRecordView::create();
    chatRecordView_->layer()->setCornerRadius(kCardRadius);
    chatRecordView_->setClipsToBounds(true);
    // A touch anywhere on the preview selects the card, which opens the note.
    chatRecordView_->setUserInteractionEnabled(false);
    addSubview(chatRecordView_);
  }
  return chatRecordView_;
}

void KRNoteContentView::dropChatRecordView() {
  if (!chatRecordView_) return;
  chatRecordView_->removeFromSuperview();
  chatRecordView_.reset();
}

void KRNoteContentView::layoutWithItem(const KRDrawItem::Ptr& item) {
  KRModelContentView::layoutWithItem(item);
  const auto slot = std::dynamic_pointer_cast<KRDrawItemImage>(item);
  if (!slot) return;
  switch (slot->type()) {
    case KRDrawItemImageTypePhoto: {
      // The layout never gives more than nine pictures; a higher index shows nothing.
      if (slot->index() < 0 || slot->index() >= 9) return;
      const auto& view = imageViewArray()[static_cast<size_t>(slot->index())];
      view->setHidden(false);
      view->setItem(slot);
      if (const auto cell = parentCell()) {
        UIImageView_KRFullImageViewer::setupImageViewerWithDatasource(view, cell, cell, slot->index());
      }
      break;
    }
    case KRDrawItemImageTypeAudio:
      audioView()->setFrame(slot->rect());
      audioView()->setUrl(slot->originURL());
      audioView()->setHidden(false);
      break;
    case KRDrawItemImageTypeVideo:
      videoView()->setFrame(slot->rect());
      videoView()->setUrl(slot->originURL());
      videoView()->setHidden(false);
      break;
    case KRDrawItemImageTypeChatRecord: {
      const auto card = info();
      chatRecordView()->setCell(parentCell());
      chatRecordView()->setNote(card ? noteOfModel(card->model()) : nullptr);
      chatRecordView()->setFrame(slot->rect());
      chatRecordView()->setHidden(false);
      break;
    }
    default:
      break;
  }
}

KRNoteCell::KRNoteCell(ui::TableViewCellStyle style, QString reuseIdentifier)
    : KRModelCell(style, std::move(reuseIdentifier)) {}

KRNoteCell::~KRNoteCell() {
  if (const auto surface = std::dynamic_pointer_cast<KRNoteContentView>(modelContentView());
      surface && surface->hasAudioView() && surface->audioView()->state() == KRAudioPlayViewStatePlaying) {
    surface->audioView()->stop();
  }
}

std::shared_ptr<KRModelContentView> KRNoteCell::makeContentView() {
  auto surface = std::make_shared<KRNoteContentView>();
  surface->setParentView(std::static_pointer_cast<KRModelCell>(sharedView()));
  surface->setParentCell(std::static_pointer_cast<KRNoteCell>(sharedView()));
  return surface;
}

std::shared_ptr<KRNoteContentView> KRNoteCell::noteContentView() {
  return std::static_pointer_cast<KRNoteContentView>(modelContentView());
}

void KRNoteCell::setUp() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  setBackgroundColor(ui::Color::clear());
  headImageView_ = std::make_shared<ui::ImageView>();
  headImageView_->layer()->setCornerRadius(kAvatar.size.width / 2);
  headImageView_->setClipsToBounds(true);
  moodImageView_ = std::make_shared<ui::ImageView>();
  moodImageView_->setBackgroundColor(ui::Color::clear());
  contentView()->addSubview(modelContentView());
  contentView()->addSubview(headImageView_);
  contentView()->addSubview(moodImageView_);
  setBackgroundView(roundedBackground(ui::Color::white()));
  const auto line = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kSepLineColor"));
  setSelectedBackgroundView(roundedBackground(line.value_or(ui::Color::fromHex(0xE5E5E5))));
}

std::shared_ptr<KRRestNote> KRNoteCell::note() const { return note_; }

void KRNoteCell::setInfo(const std::shared_ptr<KRLayoutInfo>& info) {
  if (info) {
    if (auto note = noteOfModel(info->model())) note_ = std::move(note);
  }
  setModel(note_);
  KRModelCell::setInfo(info);
  const qint64 mood = note_ ? integerOf(note_->mood()) : 0;
  moodImageView_->setImage(mood >= 1 && mood <= KRMoodManager::kMoodCount
                               ? KRMoodManager::shareInstance()->moodWithIndex(static_cast<int>(mood))
                               : nullptr);
  layoutHead();
  setNeedsLayout();
  layoutIfNeeded();
}

void KRNoteCell::layoutHead() {
  headImageView_->setFrame(kAvatar);
  moodImageView_->setFrame(kMood);
  if (!note_) return;
  loadHeadImage(headImageView_, note_->gender());
}

void KRNoteCell::loadHeadImage(const std::shared_ptr<ui::ImageView>& view, int ownerGender) {
  const auto account = KRUserInfo::shareInfo();
  const bool myPicture = (ownerGender == 1) == (account->gender() == 1);
  const auto& user = myPicture ? account->me() : account->other();
  const auto url = user && user->avatar() ? user->avatar()->getURL() : std::nullopt;
  const auto placeholder = KRSkinManager::shareInstance()->imageWithKey(
      ownerGender == 1 ? QStringLiteral("kCommonBoyDefaultHeadImage") : QStringLiteral("kCommonGirlDefaultHeadImage"));
  KRMediaThumbView::loadImage(view, url.value_or(QUrl()), placeholder, nullptr);
}

void KRNoteCell::layoutSubviews() {
  KRModelCell::layoutSubviews();
  const double w = ui::Screen::mainScreen().bounds().size.width - 2 * kCardInset;
  const auto card = info();
  const double h = card ? card->size().height : 0;
  const auto& surface = modelContentView();
  surface->setFrame({kCardInset, kCardInset, w, h});
  surface->layer()->setCornerRadius(kCardRadius);
  surface->setClipsToBounds(true);
  if (backgroundView()) backgroundView()->setFrame({kCardInset - 1, kCardInset, w + 2, h + 1});
  if (selectedBackgroundView()) selectedBackgroundView()->setFrame({kCardInset - 1, kCardInset, w + 2, h + 1});
  headImageView_->setFrame(kAvatar);
  moodImageView_->setFrame(kMood);
}

void KRNoteCell::prepareForReuse() {
  KRModelCell::prepareForReuse();
  noteContentView()->dropChatRecordView();
}

void KRNoteCell::stopAudio() {
  const auto surface = noteContentView();
  if (!surface->hasAudioView()) return;
  const auto& tile = surface->audioView();
  if (tile->state() == KRAudioPlayViewStatePlaying) {
    tile->stop();
    tile->setState(KRAudioPlayViewStateReady);
  }
}

void KRNoteCell::stopAudios(ui::TableView& table) {
  for (const auto& cell : table.visibleCells()) {
    if (const auto note = std::dynamic_pointer_cast<KRNoteCell>(cell)) note->stopAudio();
  }
}

int KRNoteCell::numberImagesForImageViewer(KRFullImageViewer& /*viewer*/) {
  // The keyboard of a detail screen's reply bar goes away before the viewer opens.
  if (const auto host = window()) {
    if (const auto first = host->firstResponder()) first->resignFirstResponder();
  }
  return note_ && note_->hasImageResource() ? static_cast<int>(note_->resource().size()) : 0;
}

std::optional<QUrl> KRNoteCell::imageURLAtIndex(int index, KRFullImageViewer& /*viewer*/) {
  if (!note_ || index < 0 || index >= static_cast<int>(note_->resource().size())) return std::nullopt;
  const auto& resource = note_->resource()[static_cast<size_t>(index)];
  return resource ? resource->getURL() : std::nullopt;
}

ui::Image::Ptr KRNoteCell::imageDefaultAtIndex(int index, KRFullImageViewer& /*viewer*/) {
  if (index < 0 || index >= 9) return nullptr;
  return noteContentView()->imageViewArray()[static_cast<size_t>(index)]->image();
}

void KRNoteCell::didClickedAudioPlayView(KRAudioPlayView& view) {
  if (view.state() != KRAudioPlayViewStateReady) return;
  if (const auto list = std::dynamic_pointer_cast<KRNoteCellDelegate>(delegate())) {
    list->willBeginAudio(ui::IndexPath{row(), section()});
  }
}

void KRFeedNoteCell::prepareForReuse() {
  KRNoteCell::prepareForReuse();
  if (noteContentView()->hasAudioView()) noteContentView()->audioView()->applySkin();
}

void KRDetailNoteCell::setUp() {
  KRNoteCell::setUp();
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void KRDetailNoteCell::layoutSubviews() {
  KRNoteCell::layoutSubviews();
  layoutHead();
}
