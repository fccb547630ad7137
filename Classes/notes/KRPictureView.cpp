#include "Classes/notes/KRPictureView.h"

#include "Classes/shell/KRSkinManager.h"

#include <cmath>

namespace {
constexpr double kCell = 65;
constexpr double kSide = 60;
constexpr double kLeft = 20;
constexpr double kTop = 15;
}  // namespace

KRPictureView::Ptr KRPictureView::initWithFrame(const ui::Rect& frame) {
  auto view = std::make_shared<KRPictureView>(frame);
  view->build();
  return view;
}

void KRPictureView::build() {
  setBackgroundColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")));
  const int columns = static_cast<int>(std::trunc((bounds().size.width - 2 * kLeft) / kCell));
  std::weak_ptr<ui::View> weak = sharedView();
  if (columns > 0) {
    const int rows = kMaxPictures / columns;
    int k = 0;
    for (int r = 0; r <= rows; ++r) {
      for (int c = 0; c < columns && k < kMaxPictures; ++c, ++k) {
        auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
        button->setFrame({kLeft + kCell * c, kTop + kCell * r, kSide, kSide});
        button->setHidden(true);
        button->setClipsToBounds(true);
        button->setTag(k);
        button->addTarget(
            [weak, k](ui::Control&) {
              if (const auto me = std::static_pointer_cast<KRPictureView>(weak.lock())) me->pictureSelected(k);
            },
            ui::ControlEventTouchUpInside);
        addSubview(button);
        pictures_.push_back(button);
      }
    }
  }
  setAssets({});
}

void KRPictureView::setAssets(const Assets& assets) {
  assets_ = assets;
  const int count = static_cast<int>(assets_.size());
  for (int i = 0; i < static_cast<int>(pictures_.size()); ++i) {
    const auto& button = pictures_[std::size_t(i)];
    if (i < count) {
      // The square thumbnail fills its 60-point cell.
      button->setBackgroundImage(assets_[std::size_t(i)]->thumbnail(), ui::ControlStateNormal);
      button->setHidden(false);
    } else {
      button->setHidden(true);
    }
  }
  const auto& add = addPictureButton();
  if (count >= kMaxPictures || count >= static_cast<int>(pictures_.size())) {
    add->setHidden(true);
  } else {
    add->setFrame(getImageViewFrame(count));
    add->setHidden(false);
  }
}

ui::Rect KRPictureView::getImageViewFrame(int index) const {
  if (index < 0 || index >= static_cast<int>(pictures_.size())) return {};
  return pictures_[std::size_t(index)]->frame();
}

const std::shared_ptr<ui::Button>& KRPictureView::addPictureButton() {
  if (!addButton_) {
    addButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
    const auto skin = KRSkinManager::shareInstance();
    addButton_->setImage(skin->imageWithKey(QStringLiteral("kCreatePictureAddIcon")), ui::ControlStateNormal);
    addButton_->setImage(skin->imageWithKey(QStringLiteral("kCreatePictureAddSelectedIcon")),
                         ui::ControlStateHighlighted);
    std::weak_ptr<ui::View> weak = sharedView();
    addButton_->addTarget(
        [weak](ui::Control&) {
          if (const auto me = std::static_pointer_cast<KRPictureView>(weak.lock())) me->addMore();
        },
        ui::ControlEventTouchUpInside);
    addSubview(addButton_);
  }
  return addButton_;
}

void KRPictureView::pictureSelected(int tag) {
  if (const auto d = delegate_.lock()) d->pictureDidSelected(*this, tag);
}

void KRPictureView::addMore() {
  if (const auto d = delegate_.lock()) d->addDidSelected(*this, -1);
}
