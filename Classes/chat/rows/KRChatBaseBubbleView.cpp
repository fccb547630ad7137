/*
 * Draws the background of a chat message and reports taps on it. The base view picks a stretchable
 * skin picture for the bound message's side and gives it to its image view, while a tap recognizer
 * turns a touch into a router event carrying the model. Before drawing, the image view replaces
 * its layer's contents with a bitmap in which scaling and mask are already merged, and remembers
 * the original picture in key_. Two static tables, used without locks, let bubbles share
 * stretchable pictures and finished bitmaps.
 */
#include "Classes/chat/rows/KRChatBaseBubbleView.h"

#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/shell/helpers/UIImageView+Mask.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Geometry/AutoresizingMask.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Views/Layer.h"
#include "Platform/UI/Views/Screen.h"

#include <QPainter>

#include <cmath>
#include <functional>
#include <unordered_map>
#include <vector>

void KRChatBaseBubbleView::build() {
  setBackgroundColor(ui::Color::clear());
  backImageView_ = std::make_shared<KRChatBubbleImageView>(bounds());
  backImageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  backImageView_->setUserInteractionEnabled(true);
  addSubview(backImageView_);
  tap_ = std::make_shared<ui::TapGestureRecognizer>();
  // The view owns the recognizer, so a strong pointer in the callback would close a cycle and keep
  // the bubble alive for good.
  std::weak_ptr<KRChatBaseBubbleView> weak = std::static_pointer_cast<KRChatBaseBubbleView>(sharedView());
  tap_->addTarget([weak](ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureRecognizerStateRecognized) return;
    if (auto self = weak.lock()) self->bubbleViewPressed();
  });
  tap_->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(
      std::static_pointer_cast<KRChatBaseBubbleView>(sharedView())));
  addGestureRecognizer(tap_);
}

namespace {

// One stretchable picture per skin picture and side: bubbles showing the same one share what is drawn from it.
ui::Image::Ptr stretchable(const ui::Image::Ptr& image, const ui::EdgeInsets& caps) {
  if (!image) return nullptr;
  struct Made {
    std::weak_ptr<const ui::Image> from;
    ui::EdgeInsets caps;
    ui::Image::Ptr image;
  };
  static std::vector<Made> made;
  // A dead source locks to null and cannot equal the non-null image, so a new picture at a reused
  // address is not mistaken for the old one.
  for (const Made& m : made) {
    if (m.caps == caps && m.from.lock() == image) return m.image;
  }
  std::erase_if(made, [](const Made& m) { return m.from.expired(); });
  made.push_back({image, caps, image->resizableImageWithCapInsets(caps, ui::ImageResizingMode::Stretch)});
  return made.back().image;
}

}  // namespace

ui::Image::Ptr KRChatBaseBubbleView::bubbleImageForModel(const MessageModel& model) {
  const auto skin = KRSkinManager::shareInstance();
  if (model.isSender()) {
    // The wider 25-point cap changes sides between the two pictures: it covers the edge with the
    // arrow, which must keep its shape when the middle stretches.
    return stretchable(skin->loadImageWithName(QStringLiteral("chat_bubble_bg"), model.gender()), {18, 18, 18, 25});
  }
  return stretchable(skin->loadImageWithName(QStringLiteral("chat_bubble_bg_white")), {18, 25, 18, 18});
}

void KRChatBaseBubbleView::setModel(const std::shared_ptr<MessageModel>& model) {
  model_ = model;
  if (!model_) return;
  const int custom = model_->customType();
  // Other custom types clear the picture explicitly, or a bubble bound again would keep the
  // background of its former message.
  backImageView_->setImage(custom == 0 || custom == 2 ? bubbleImageForModel(*model_) : nullptr);
}

ui::Size KRChatBaseBubbleView::sizeThatFits(const ui::Size&) const { return {0, 0}; }

double KRChatBaseBubbleView::heightForBubbleWithObject(const MessageModel&) { return kBaseHeight; }

bool KRChatBaseBubbleView::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
  // Only the touched view itself is tested, not the views that contain it.
  return dynamic_cast<ui::Control*>(touch.view().get()) == nullptr;
}

void KRChatBaseBubbleView::bubbleViewPressed() { raise(kRouterEventChatCellBubbleTapEventName); }

void KRChatBaseBubbleView::raise(const QString& name, QVariantMap extra) {
  // Inserted last, so the model replaces an entry the caller may have put under the same key.
  extra.insert(kRouterEventMessageKey, routerValueOfMessage(model_));
  routerEventWithName(name, extra);
}

double KRChatBaseBubbleView::contentX(double inset) const { return isSender() ? inset : inset + kArrowWidth; }

void KRChatBubbleImageView::setMaskImage(ui::Image::Ptr mask) {
  if (mask == mask_) return;
  mask_ = std::move(mask);
  // willDraw adds a layer mask only when there is none, so the old one must go here or an
  // animation would stay cut by it.
  layer()->setMask(nullptr);
}

void KRChatBubbleImageView::willDraw() {
  ui::ImageView::willDraw();
  ui::Image::Ptr source = layer()->contents();
  // After an earlier draw the layer holds the merged bitmap. Going back to key_.source keeps a
  // resize from scaling and masking a result that was already scaled and masked.
  if (source && source == composed_) source = key_.source;
  if (!source) return;
  const ui::Rect b = bounds();
  if (isAnimating() || source->images().size() > 1) {
    // Frames change by themselves: each is shown as it comes, cut by the layer.
    if (layer()->contents() == composed_) layer()->setContents(source);
    if (mask_ && !layer()->mask()) UIImageView_Mask::addMaskWithImage(*this, mask_);
    return;
  }
  const Key key{source, mask_, b.size, ui::Screen::mainScreen().scale(), contentMode()};
  if (!mask_ && !layer()->masksToBounds()) {
    // Whatever the picture draws past the bounds stays visible: only a picture inside them is kept drawn.
    const ui::Rect placed = ui::rectForContentMode(key.mode, source->size(), b);
    // Tolerance for rounding, so a picture that fits exactly does not count as reaching outside.
    constexpr double e = 1e-6;
    if (placed.origin.x < b.origin.x - e || placed.origin.y < b.origin.y - e || placed.maxX() > b.maxX() + e ||
        placed.maxY() > b.maxY() + e) {
      if (layer()->contents() != source) layer()->setContents(source);
      return;
    }
  }
  // An empty composed_ also leads here, so a draw that failed, for instance at zero size, is tried
  // again. The layer mask is then dropped because the bitmap is already cut.
  if (!(key == key_) || !composed_) compose(key);
  layer()->setMask(nullptr);
  if (composed_ && layer()->contents() != composed_) layer()->setContents(composed_);
}

namespace {

struct KeyHash {
  std::size_t operator()(const KRChatBubbleImageView::Key& k) const {
    std::size_t h = std::hash<const void*>()(k.source.get());
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<const void*>()(k.mask.get()));
    mix(std::hash<double>()(k.size.width));
    mix(std::hash<double>()(k.size.height));
    mix(std::hash<double>()(k.scale));
    mix(static_cast<std::size_t>(k.mode));
    return h;
  }
};

// What bubbles show, shared while one of them shows it: rows of one size and side draw their picture once.
std::unordered_map<KRChatBubbleImageView::Key, std::weak_ptr<const ui::Image>, KeyHash>& composedPictures() {
  // The values are weak but the keys hold source and mask strongly: their addresses cannot be
  // reused while an entry exists, which hashing by pointer relies on.
  static std::unordered_map<KRChatBubbleImageView::Key, std::weak_ptr<const ui::Image>, KeyHash> pictures;
  return pictures;
}

}  // namespace

void KRChatBubbleImageView::compose(const Key& key) {
  key_ = key;
  auto& shared = composedPictures();
  if (const auto it = shared.find(key); it != shared.end()) {
    composed_ = it->second.lock();
    if (composed_) return;
  }
  composed_ = nullptr;
  // Rounded up so that a partial pixel keeps its place: 100.25 points at scale 2 are 200.5, hence
  // 201 pixels.
  const int pw = static_cast<int>(std::ceil(key.size.width * key.scale));
  const int ph = static_cast<int>(std::ceil(key.size.height * key.scale));
  if (pw <= 0 || ph <= 0) return;
  QImage bitmap = ui::ImageContext::makeBitmap(pw, ph, false);
  if (bitmap.isNull()) return;
  {
    // The inner block ends the painter before the bitmap is moved into an image.
    QPainter p(&bitmap);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.scale(key.scale, key.scale);
    const ui::Rect b{0, 0, key.size.width, key.size.height};
    p.setClipRect(b.toQt());
    key.source->paint(p, ui::rectForContentMode(key.mode, key.source->size(), b));
    if (key.mask) {
      // DestinationIn keeps what is already painted in proportion to the mask's alpha, so the mask
      // has to come after the picture.
      p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      key.mask->paint(p, b);
    }
  }
  composed_ = ui::Image::make(std::move(bitmap), key.scale);
  // Only entries whose bitmap nobody holds are removed; with enough bitmaps in use the table grows
  // past 256.
  if (shared.size() > 256) std::erase_if(shared, [](const auto& entry) { return entry.second.expired(); });
  shared[key] = composed_;
}
