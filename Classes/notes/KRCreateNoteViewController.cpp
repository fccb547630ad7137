#include "Classes/notes/KRCreateNoteViewController.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRDraft.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/Model/KRRestVideo.h"
#include "Classes/media/video/AVAsset+VideoInfo.h"
#include "Classes/media/video/KRVideoPlayerController.h"
#include "Classes/notes/KRDraftMedia.h"
#include "Classes/notes/KRMoodChoosingView.h"
#include "Classes/notes/KRMoodManager.h"
#include "Classes/notes/KRPoiViewController.h"
#include "Classes/notes/helpers/KREmotionManager.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/UIImage+Extension.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRAssetsPicker/KRPhotoRollSaver.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"

#include <cmath>

namespace {

constexpr double kBarHeight = KRControlBar::kHeight;
const QString kCreateNoteTips = QStringLiteral("kCreateNoteTips");
const QString kEverNoteCreateTips = QStringLiteral("everNoteCreateTips");
const QString kTitle = QStringLiteral("新建点滴");
const QString kDefaultTips = QStringLiteral("在这里记录我们的点点滴滴");

void event(const char* name, const QString& label = {}) { KRHttpHooks::event(QString::fromLatin1(name), label); }

QString mediaHost() { return KRCloudStoreUtils::downloadHostForBucket(KRUploader::kDefaultBucket); }

ui::Size screenSize() { return ui::Screen::mainScreen().bounds().size; }

}  // namespace

KRCreateNoteViewController::KRCreateNoteViewController() = default;

KRCreateNoteViewController::KRCreateNoteViewController(int mode, ConfigurationBlock configuration)
    : mode_(mode), note_(std::make_shared<KRRestNote>()), configuration_(std::move(configuration)) {}

KRCreateNoteViewController::KRCreateNoteViewController(const std::shared_ptr<KRRestNote>& note)
    : restoreOnLoad_(true), note_(note ? note->copy() : std::make_shared<KRRestNote>()) {}

KRCreateNoteViewController::~KRCreateNoteViewController() {
  if (saveTimer_) saveTimer_->invalidate();
  for (const auto id : observers_) fnd::NotificationCenter::defaultCenter().removeObserver(id);
}

std::shared_ptr<KRCreateNoteViewController> KRCreateNoteViewController::self() {
  return std::static_pointer_cast<KRCreateNoteViewController>(sharedController());
}

int KRCreateNoteViewController::resourceType() const {
  return static_cast<int>(fnd::integerValueOf(note_->resource_type()));
}

void KRCreateNoteViewController::setResourceType(int type) { note_->setResource_type(type); }

QString KRCreateNoteViewController::text() const { return textView_ ? textView_->text() : QString(); }

double KRCreateNoteViewController::viewHeight() { return view()->bounds().size.height; }

void KRCreateNoteViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  if (!note_) note_ = std::make_shared<KRRestNote>();
  const auto me = self();
  auto& centre = fnd::NotificationCenter::defaultCenter();
  observers_.push_back(centre.addObserver(me, &KRCreateNoteViewController::keyboardWillShow,
                                          ui::KeyboardWillShowNotification));
  observers_.push_back(centre.addObserver(me, &KRCreateNoteViewController::keyboardWillHide,
                                          ui::KeyboardWillHideNotification));
  // Runs before the draft test, so it may still turn drafts off.
  if (configuration_) configuration_(*this);
  if (draftSupported_) {
    auto title = KRSkinNavigationTitleView::createWithType(2);
    title->setTitle(kTitle);
    setTitleView(title);
    navigationItem()->setTitleView(title);
    saveTimer_ = fnd::Timer::scheduledTimer(kAutoSaveInterval, me, &KRCreateNoteViewController::autoSaveToDraftTimer,
                                            true);
  } else {
    setTitle(kTitle);
  }
  const ui::Size screen = screenSize();
  textView_ = std::make_shared<KRTextView>(ui::Rect{10, 0, screen.width - 20, screen.height - kBarHeight});
  textView_->setFont(ui::Font::systemFontOfSize(16));
  textView_->setTextColor(ui::Color::darkGray());
  textView_->setBackgroundColor(ui::Color::clear());
  textView_->setAutocorrectionType(ui::TextAutocorrectionType::No);
  // An emoticon code is one unit: no caret, tap or selection splits it into a broken code.
  textView_->setWholeUnitPattern(KREmotionManager::wholeCodePattern());
  textView_->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(me));
  textView_->setPlaceholder(fnd::UserDefaults::standardUserDefaults()->stringForKey(kCreateNoteTips).value_or(QString()));
  view()->addSubview(textView_);
  view()->addSubview(controlBar());
  setMood(static_cast<int>(fnd::integerValueOf(note_->mood())));
  const QJsonValue noteText = note_->text();
  textView_->setText(noteText.isString() ? noteText.toString() : QString());
  if (restoreOnLoad_) {
    restoreNote();
  } else {
    setMode(mode_);
  }
  getTextViewPlaceholdText();
  refreshControlBar();
}

void KRCreateNoteViewController::autoSaveToDraftTimer(fnd::Timer& timer) {
  (void)timer;
  autoSaveToDraft();
}

void KRCreateNoteViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  const auto nav = KRNavManager::shareInstance();
  const std::weak_ptr<const void> target = sharedController();
  std::weak_ptr<KRCreateNoteViewController> weak = self();
  navigationItem()->setLeftBarButtonItem(nav->createBarButtonItemWithKey(QStringLiteral("kCommonBackIconImage"), target, [weak] {
    if (const auto me = weak.lock()) me->back();
  }));
  navigationItem()->setRightBarButtonItem(nav->createBarButtonItemWithKey(QStringLiteral("kCommonSendIcon"), target, [weak] {
    if (const auto me = weak.lock()) me->commit();
  }));
}

// Restoring.

void KRCreateNoteViewController::restoreNote() {
  if (fnd::integerValueOf(note_->type()) == KRNoteTypeUserPicked) {
    pickerView()->setValue(fnd::Date(double(fnd::integerValueOf(note_->event_happen_datetime()))));
  }
  // A draft keeps its place: the place text is what the note was saved with.
  if (note_->location_name().isString() && !note_->location_name().toString().isEmpty()) {
    controlBar()->setLocationText(note_->location_name().toString());
    setLocated(true);
  }
  const auto resources = note_->resource();
  std::weak_ptr<KRCreateNoteViewController> weak = self();
  switch (resourceType()) {
    case KRNoteResourceTypeAudio: {
      const auto audio = resources.empty() ? nullptr : std::dynamic_pointer_cast<KRRestAudio>(resources.front());
      const QString path = audio ? audio->localPath().toString() : QString();
      if (!path.isEmpty() && fnd::FileManager::fileExists(path)) {
        audioView()->setAudioPath(path, fnd::integerValueOf(audio->length()));
      } else {
        setResourceType(KRNoteResourceTypeText);
        fnd::DispatchQueue::mainQueue()->after(1.0, [] { KRToast::showErrorWithString(QStringLiteral("草稿中的音频已被删除")); });
      }
      break;
    }
    case KRNoteResourceTypeVideo: {
      const auto video = resources.empty() ? nullptr : std::dynamic_pointer_cast<KRRestVideo>(resources.front());
      const QString path = video ? video->localPath().toString() : QString();
      if (!path.isEmpty() && fnd::FileManager::fileExists(path)) {
        videoView()->setVideoPath(path);
        videoView()->setLength(static_cast<int>(fnd::integerValueOf(video->length())));
      } else {
        setResourceType(KRNoteResourceTypeText);
        fnd::DispatchQueue::mainQueue()->after(1.0, [] { KRToast::showErrorWithString(QStringLiteral("草稿中的视频已被删除")); });
      }
      break;
    }
    case KRNoteResourceTypeImage:
    case KRNoteResourceTypeMultiImage: {
      // In the draft's order, whatever order the library answers in; a picture whose asset is gone is dropped
      // without a word.
      const auto library = KRAssetsPickerController::defaultAssetsLibrary();
      struct Lookup {
        std::vector<std::shared_ptr<ui::Asset>> slots;
        std::size_t answers = 0;
      };
      auto lookup = std::make_shared<Lookup>();
      lookup->slots.resize(resources.size());
      const auto answered = [weak, lookup] {
        if (++lookup->answers < lookup->slots.size()) return;
        const auto me = weak.lock();
        if (!me) return;
        std::vector<std::shared_ptr<ui::Asset>> found;
        for (const auto& asset : lookup->slots) {
          if (asset) found.push_back(asset);
        }
        me->setPictureViewAsset(found);
        me->setMode(ModeText);
      };
      if (resources.empty()) answered();
      for (std::size_t i = 0; i < resources.size(); ++i) {
        const auto image = std::dynamic_pointer_cast<KRRestImage>(resources[i]);
        const auto url = image && image->assetPath().isString()
                             ? fnd::URL::URLWithString(image->assetPath().toString())
                             : std::nullopt;
        if (!url) {
          answered();
          continue;
        }
        library->assetForURL(
            *url,
            [lookup, i, answered](const std::shared_ptr<ui::Asset>& asset) {
              lookup->slots[i] = asset;
              answered();
            },
            [answered](const fnd::Error&) { answered(); });
      }
      break;
    }
    default:
      break;
  }
  setMode(ModeText);
}

// Panels.

const KRControlBar::Ptr& KRCreateNoteViewController::controlBar() {
  if (!controlBar_) {
    controlBar_ = KRControlBar::initWithTarget(std::static_pointer_cast<KRControlBarTarget>(self()));
    controlBar_->setFrame({0, viewHeight() - kBarHeight, screenSize().width, kBarHeight});
    controlBar_->setBackgroundColor(ui::Color::clear());
    std::weak_ptr<KRCreateNoteViewController> weak = self();
    controlBar_->locationButton()->addTarget(
        [weak](ui::Control&) {
          if (const auto me = weak.lock()) me->getUserLocation();
        },
        ui::ControlEventTouchUpInside);
    controlBar_->moodButton()->addTarget(
        [weak](ui::Control&) {
          if (const auto me = weak.lock()) me->chooseMood();
        },
        ui::ControlEventTouchUpInside);
  }
  return controlBar_;
}

void KRCreateNoteViewController::rememberPanel(const ui::View::Ptr& panel) { inputViews_.push_back(panel); }

const KREmotionView::Ptr& KRCreateNoteViewController::emotionView() {
  if (!emotionView_) {
    emotionView_ = KREmotionView::initWithFrame({0, viewHeight() - kPanelHeight, screenSize().width, kPanelHeight});
    emotionView_->setShowSendButton(false);
    emotionView_->setShowEmotionMenu(false);
    emotionView_->setDelegate(std::static_pointer_cast<KREmotionViewDelegate>(self()));
    rememberPanel(emotionView_);
  }
  return emotionView_;
}

const KRPickerView::Ptr& KRCreateNoteViewController::pickerView() {
  if (!pickerView_) {
    pickerView_ = KRPickerView::initWithFrame({0, viewHeight() - kPanelHeight, screenSize().width, kPanelHeight},
                                              std::static_pointer_cast<KRPickerViewTarget>(self()),
                                              KRPickerView::StyleDateTime);
    pickerView_->titleLabel()->setText(QStringLiteral("将这条点滴的时间设定为："));
    rememberPanel(pickerView_);
  }
  return pickerView_;
}

const KRAudioView::Ptr& KRCreateNoteViewController::audioView() {
  if (!audioView_) {
    audioView_ = KRAudioView::initWithFrame({0, viewHeight() - kPanelHeight, screenSize().width, kPanelHeight});
    audioView_->setDelegate(std::static_pointer_cast<KRAudioViewDelegate>(self()));
    rememberPanel(audioView_);
  }
  return audioView_;
}

const KRPictureView::Ptr& KRCreateNoteViewController::pictureView() {
  if (!pictureView_) {
    pictureView_ = KRPictureView::initWithFrame({0, viewHeight() - kPanelHeight, screenSize().width, kPanelHeight});
    pictureView_->setDelegate(std::static_pointer_cast<KRPictureDelegate>(self()));
    rememberPanel(pictureView_);
  }
  return pictureView_;
}

const KRVideoPreviewView::Ptr& KRCreateNoteViewController::videoView() {
  if (!videoView_) {
    videoView_ = KRVideoPreviewView::create({0, viewHeight() - kPanelHeight, screenSize().width, kPanelHeight});
    videoView_->setDelegate(std::static_pointer_cast<KRVideoPreviewViewDelegate>(self()));
    rememberPanel(videoView_);
  }
  return videoView_;
}

// Modes.

void KRCreateNoteViewController::showWarningForMode(int mode) {
  const auto defaults = fnd::UserDefaults::standardUserDefaults();
  if (defaults->boolForKey(kEverNoteCreateTips)) return;
  const bool pictures = !assets_.empty();
  const bool voice = audioView_ && !audioView_->audioPath().isEmpty();
  const bool video = videoView_ && videoView_->videoPath().has_value();
  QString message;
  if (pictures && mode == ModeVideo) message = QStringLiteral("已添加图片，如需要视频，则之前的图片将被无情的刷掉~");
  if (pictures && mode == ModeVoice) message = QStringLiteral("已添加图片，如需要语音，则之前的图片将被无情的刷掉~");
  if (voice && mode == ModeVideo) message = QStringLiteral("已添加语音，如需要视频，则之前的语音将被无情的刷掉~");
  if (voice && mode == ModePictures) message = QStringLiteral("已添加语音，如需要图片，则之前的语音将被无情的刷掉~");
  if (video && mode == ModeVoice) message = QStringLiteral("已添加视频，如需要语音，则之前的视频将被无情的刷掉~");
  if (video && mode == ModePictures) message = QStringLiteral("已添加视频，如需要图片，则之前的视频将被无情的刷掉~");
  if (message.isEmpty()) return;
  auto alert = std::make_shared<ui::AlertView>(QStringLiteral("提示"), message, QStringLiteral("好的"),
                                               QStringList{QStringLiteral("不再提醒")});
  UIView_Extension::showWithCompletionHandler(alert, [](int index) {
    if (index != 1) return;
    const auto d = fnd::UserDefaults::standardUserDefaults();
    d->setBool(true, kEverNoteCreateTips);
    d->synchronize();
  });
}

void KRCreateNoteViewController::setMode(int mode) {
  (void)view();
  showWarningForMode(mode);
  mode_ = mode;
  if (mode == ModeText) {
    currentInputView_.reset();
    textView_->setInputView(nullptr);
    textView_->reloadInputViews();
    textView_->becomeFirstResponder();
  } else {
    static const char* const kEvents[] = {"", "4_note_create_click_time", "4_note_create_click_face",
                                          "4_note_create_click_voice", "4_note_create_click_image",
                                          "4_note_create_click_camera"};
    switch (mode) {
      case ModeTimePicker:
        currentInputView_ = pickerView();
        break;
      case ModeEmoticons:
        currentInputView_ = emotionView();
        break;
      case ModeVoice:
        currentInputView_ = audioView();
        break;
      case ModePictures:
        currentInputView_ = pictureView();
        break;
      case ModeVideo:
        currentInputView_ = videoView();
        break;
      default:
        break;
    }
    if (mode >= ModeTimePicker && mode <= ModeVideo) {
      event(kEvents[mode], mode == ModePictures ? QStringLiteral("picture") : QString());
    }
    if (textView_->isFirstResponder()) {
      textView_->resignFirstResponder();
    } else {
      fnd::NotificationCenter::defaultCenter().post(fnd::Notification(ui::KeyboardWillHideNotification));
    }
  }
  for (const auto& panel : inputViews_) {
    if (panel == currentInputView_) {
      if (panel->superview() != view()) view()->addSubview(panel);
    } else {
      panel->removeFromSuperview();
    }
  }
  refreshControlBar();
}

void KRCreateNoteViewController::refreshControlBar() {
  const auto& bar = controlBar();
  const int type = resourceType();
  for (int i = 0; i < KRControlBar::kSlots; ++i) {
    int n = 0;
    if (i == 2 && type == KRNoteResourceTypeAudio) n = 1;
    if (i == 3 && (type == KRNoteResourceTypeImage || type == KRNoteResourceTypeMultiImage)) n = int(assets_.size());
    if (i == 4 && type == KRNoteResourceTypeVideo) n = 1;
    bar->setSelected(mode_ == i + 1, i);
    bar->setNumber(n, i);
  }
  if (fnd::integerValueOf(note_->type()) == KRNoteTypeUserPicked) bar->setSelected(true, 0);
}

void KRCreateNoteViewController::setMood(int mood) {
  mood_ = mood;
  note_->setMood(mood);
  const auto image = KRMoodManager::shareInstance()->moodWithIndex(mood);
  controlBar()->setMoodIcon(image ? image : ui::Image::named(QStringLiteral("create_btn_emotion")));
}

void KRCreateNoteViewController::setLocated(bool located) {
  located_ = located;
  controlBar()->locationButton()->icon()->setHighlighted(located);
}

// Keyboard.

void KRCreateNoteViewController::layoutInputArea() {
  if (!textView_) return;
  const double v = viewHeight();
  for (const auto& panel : inputViews_) {
    ui::Rect f = panel->frame();
    f.origin.y = v - kPanelHeight;
    panel->setFrame(f);
  }
  const double bottom = currentInputView_ ? v - kPanelHeight : std::min(v, keyboardTop_.value_or(v));
  ui::Rect b = controlBar()->frame();
  b.origin.y = bottom - kBarHeight;
  controlBar()->setFrame(b);
  ui::Rect t = textView_->frame();
  t.size.height = std::max(0.0, b.origin.y - t.origin.y);
  textView_->setFrame(t);
}

void KRCreateNoteViewController::viewWillLayoutSubviews() {
  KRSecondViewController::viewWillLayoutSubviews();
  layoutInputArea();
}

void KRCreateNoteViewController::keyboardWillShow(const fnd::Notification& notification) {
  if (!textView_) return;
  const ui::Rect end =
      ui::Rect::fromQt(notification.userInfo().value(ui::KeyboardFrameEndUserInfoKey).toRectF());
  keyboardTop_ = view()->convertRectFromView(end, nullptr).origin.y;
  std::weak_ptr<KRCreateNoteViewController> weak = self();
  ui::ViewAnimation::animateWithDuration(ui::Keyboard::AnimationDuration, [weak] {
    if (const auto me = weak.lock()) me->layoutInputArea();
  });
}

void KRCreateNoteViewController::keyboardWillHide(const fnd::Notification& notification) {
  (void)notification;
  if (!textView_) return;
  keyboardTop_.reset();
  std::weak_ptr<KRCreateNoteViewController> weak = self();
  ui::ViewAnimation::animateWithDuration(ui::Keyboard::AnimationDuration, [weak] {
    if (const auto me = weak.lock()) me->layoutInputArea();
  });
}

// Tool bar.

void KRCreateNoteViewController::timePressed() { setMode(mode_ == ModeTimePicker ? ModeText : ModeTimePicker); }
void KRCreateNoteViewController::emotionPressed() { setMode(mode_ == ModeEmoticons ? ModeText : ModeEmoticons); }
void KRCreateNoteViewController::voicePressed() { setMode(mode_ == ModeVoice ? ModeText : ModeVoice); }

void KRCreateNoteViewController::picturePressed() {
  setMode(mode_ == ModePictures ? ModeText : ModePictures);
  if (assets_.empty() && mode_ == ModePictures) pictureView()->addMore();
}

void KRCreateNoteViewController::cameraPressed() {
  setMode(mode_ == ModeVideo ? ModeText : ModeVideo);
  if (mode_ != ModeVideo || videoView()->videoPath()) return;
  auto recorder = KRVideoRecordViewController::create();
  recorder->setDelegate(std::static_pointer_cast<KRVideoRecordViewControllerDelegate>(self()));
  auto nav = KRNavManager::shareInstance()->createNavControllerWithRootController(recorder);
  nav->setNavigationBarHidden(true);
  presentViewController(nav, true);
}

// Time picker.

void KRCreateNoteViewController::donePicker(ui::Button& sender) {
  (void)sender;
  event("4_note_create_add_time");
  note_->setType(KRNoteTypeUserPicked);
  const KRPickerView::Value value = pickerView()->pickerValue();
  if (const auto* date = std::get_if<fnd::Date>(&value)) {
    note_->setEvent_happen_datetime(qint64(std::floor(date->timeIntervalSince1970())));
  }
  setMode(ModeText);
}

void KRCreateNoteViewController::cancelPicker(ui::Button& sender) {
  (void)sender;
  note_->setType(KRNoteTypeSavingTime);
  setMode(ModeText);
}

// Voice.

void KRCreateNoteViewController::endRecordWithError(KRAudioView& view, const std::optional<fnd::Error>& error) {
  if (error) return;
  setResourceType(KRNoteResourceTypeAudio);
  assets_.clear();
  imageResources_.clear();
  if (pictureView_) pictureView_->clear();
  if (videoView_) videoView_->clear();
  setMode(ModeVoice);
  // The recorder reuses its file for the next clip: the note keeps a file of its own with the draft's media.
  if (!view.audioPath().isEmpty()) view.setAudioPath(KRDraftMedia::adopt(view.audioPath(), QStringLiteral("m4a")));
}

void KRCreateNoteViewController::deleteAudioWithError(KRAudioView& view, const std::optional<fnd::Error>& error) {
  (void)view;
  (void)error;
  if (resourceType() == KRNoteResourceTypeAudio) setResourceType(KRNoteResourceTypeText);
  setMode(ModeVoice);
}

void KRCreateNoteViewController::beginPlayWithError(KRAudioView& view, const std::optional<fnd::Error>& error) {
  (void)view;
  (void)error;
  event("4_note_create_click_voice_play");
}

// Camera.

void KRCreateNoteViewController::camera(ui::ViewController& sender, const ui::Image::Ptr& image,
                                        const QVariantMap& metadata) {
  (void)sender;
  (void)metadata;
  ui::StatusBar::shared().setHidden(false, ui::StatusBarAnimation::Fade);
  dismissViewControllerAnimated(true);
  std::weak_ptr<KRCreateNoteViewController> weak = self();
  KRPhotoRollSaver::saveImageToRoll(
      image, [weak](const std::shared_ptr<ui::Asset>& asset, const std::optional<fnd::Error>& error) {
        (void)error;
        const auto me = weak.lock();
        if (!me) return;
        if (me->audioView_) me->audioView_->clear();
        if (me->videoView_) me->videoView_->clear();
        if (asset) {
          auto pictures = me->assets_;
          pictures.push_back(asset);
          me->setPictureViewAsset(pictures);
        }
        me->setMode(ModePictures);
      });
}

void KRCreateNoteViewController::dismissCamera(ui::ViewController& sender) {
  (void)sender;
  ui::StatusBar::shared().setHidden(false, ui::StatusBarAnimation::Fade);
  dismissViewControllerAnimated(true);
}

// Pictures.

void KRCreateNoteViewController::pictureDidSelected(KRPictureView& view, int index) {
  (void)view;
  event("4_note_create_click_image_view");
  std::weak_ptr<KRCreateNoteViewController> weak = self();
  KRPictureView::browse(*this, assets_, index, [weak](const KRPictureView::Assets& kept) {
    if (const auto me = weak.lock()) {
      me->setPictureViewAsset(kept);
      me->setMode(ModePictures);
    }
  });
}

void KRCreateNoteViewController::addDidSelected(KRPictureView& view, int index) {
  (void)view;
  (void)index;
  event("4_note_create_click_image_add");
  auto picker = KRAssetsPickerController::create(assets_);
  picker->setShowHDButton(true);
  picker->setMaximumNumberOfSelection(kMaxPictures);
  picker->setAssetsFilter(ui::AssetsFilter::AllPhotos);
  picker->setPickerDelegate(std::static_pointer_cast<KRAssetsPickerControllerDelegate>(self()));
  presentViewController(picker, true);
}

void KRCreateNoteViewController::assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                                              const KRAssetList& assets) {
  hdImage_ = picker.isHDImage();
  picker.finishAnimated();
  setPictureViewAsset(assets);
  setMode(assets.empty() ? ModeText : ModePictures);
}

void KRCreateNoteViewController::assetsPickerControllerDidCancel(KRAssetsPickerController& picker) {
  picker.finishAnimated();
  setMode(assets_.empty() ? ModeText : ModePictures);
}

void KRCreateNoteViewController::assetsPickerControllerDidFinishPickingAssets(
    const ui::ViewController::Ptr& picker, const std::vector<std::shared_ptr<ui::Asset>>& assets) {
  if (const auto albums = std::dynamic_pointer_cast<KRAssetsPickerController>(picker)) hdImage_ = albums->isHDImage();
  setPictureViewAsset(assets);
  // Handed over by the main interface to a composer it opened on the pictures: an empty pick keeps that panel.
  setMode(assets.empty() ? mode_ : ModePictures);
}

void KRCreateNoteViewController::setPictureViewAsset(const std::vector<std::shared_ptr<ui::Asset>>& assets) {
  assets_.assign(assets.begin(), assets.begin() + std::min<std::ptrdiff_t>(std::ptrdiff_t(assets.size()), kMaxPictures));
  pictureView()->setAssets(assets_);
  imageResources_.clear();
  const double scale = ui::Screen::mainScreen().scale();
  for (const auto& asset : assets_) {
    const QString path = KRDraftMedia::pictureCopyPath(*asset, hdImage_);
    ui::Image::Ptr image;
    if (const auto representation = asset->defaultRepresentation()) {
      image = hdImage_ ? UIImage_Extension::imageWithFullResolutionRepresentation(*representation)
                       : representation->fullScreenImage();
    }
    if (image && !fnd::FileManager::fileExists(path)) {
      // A failed write leaves the resource pointing at the path; the upload then reports it.
      fnd::FileManager::writeAtomically(path, image->jpegData(hdImage_ ? 0.8 : 0.6));
    }
    auto resource = std::make_shared<KRRestImage>();
    const ui::Size size = image ? image->size() : ui::Size{};
    const double points = hdImage_ ? 1.0 : scale;
    resource->setWidth(qint64(size.width / points));
    resource->setHeight(qint64(size.height / points));
    resource->setHost(mediaHost());
    resource->setLocalPath(path);
    resource->setDesc(QString());
    resource->setAssetPath(asset->assetURL().absoluteString());
    imageResources_.push_back(resource);
  }
  const int count = static_cast<int>(assets_.size());
  if (count >= 1) {
    setResourceType(count == 1 ? KRNoteResourceTypeImage : KRNoteResourceTypeMultiImage);
    if (audioView_) audioView_->clear();
    if (videoView_) videoView_->clear();
  } else if (resourceType() == KRNoteResourceTypeImage || resourceType() == KRNoteResourceTypeMultiImage) {
    setResourceType(KRNoteResourceTypeText);
  }
}

// Video.

void KRCreateNoteViewController::videoPreviewDidTouched(KRVideoPreviewView& preview,
                                                        const std::optional<fnd::Error>& error) {
  (void)error;
  const auto player = KRVideoPlayerController::initWithVideoPath(preview.videoPath().value_or(QString()));
  player->setHideBackButton(true);
  presentViewController(player, false);
}

void KRCreateNoteViewController::videoPreviewDidDeleteVideo(KRVideoPreviewView& preview,
                                                            const std::optional<fnd::Error>& error) {
  (void)preview;
  (void)error;
  event("4_note_create_click_video_delete");
  if (resourceType() == KRNoteResourceTypeVideo) setResourceType(KRNoteResourceTypeText);
  setMode(ModeText);
}

void KRCreateNoteViewController::videoPreviewWillReShoot(KRVideoPreviewView& preview,
                                                         const std::optional<fnd::Error>& error) {
  (void)preview;
  (void)error;
}

void KRCreateNoteViewController::videoRecordViewControllerDismissWithError(KRVideoRecordViewController& recorder,
                                                                           const std::optional<fnd::Error>& error) {
  (void)recorder;
  (void)error;
  if (resourceType() == KRNoteResourceTypeVideo) setResourceType(KRNoteResourceTypeText);
  setMode(ModeText);
}

void KRCreateNoteViewController::videoRecordViewControllerDismissWithVideoPath(KRVideoRecordViewController& recorder,
                                                                               const QString& path) {
  (void)recorder;
  if (!fnd::FileManager::fileExists(path)) {
    videoView()->setVideoPath(std::nullopt);
    KRToast::showErrorWithString(QStringLiteral("视频保存出错"));
    return;
  }
  const auto info = AVAsset_VideoInfo::probe(path);
  const QSize size = AVAsset_VideoInfo::videoSizeInfo(info);
  setResourceType(KRNoteResourceTypeVideo);
  setMode(ModeVideo);
  videoView()->setLength(info ? static_cast<int>(info->duration) : 0);
  videoView()->setWidth(size.width());
  videoView()->setHeight(size.height());
  if (audioView_) audioView_->clear();
  assets_.clear();
  imageResources_.clear();
  if (pictureView_) pictureView_->clear();
  videoView()->setVideoPath(KRDraftMedia::adopt(path, QStringLiteral("mp4")));
  refreshControlBar();
}

// Text.

void KRCreateNoteViewController::textViewDidBeginEditing(ui::TextView& textView) {
  (void)textView;
  if (mode_ != ModeText) setMode(ModeText);
}

void KRCreateNoteViewController::textViewDidChange(ui::TextView& textView) {
  (void)textView;
  textView_->textChanged();
}

bool KRCreateNoteViewController::shouldChangeTextInRange(ui::TextView&, const fnd::Range& range,
                                                         const QString& replacement) {
  // A removal (backspace, cut) takes the range it names, which the text view has widened to whole codes.
  return !replacement.isEmpty() || range.length > 0;
}

void KRCreateNoteViewController::expandDeleteBackward() {
  // The text view keeps the codes whole: its backspace takes the selection, else a whole code before the caret.
  if (textView_) textView_->deleteBackward();
}

void KRCreateNoteViewController::emotionWithString(const QString& text) {
  if (text == QLatin1String("del")) {
    expandDeleteBackward();
    return;
  }
  insertEmoticon(text);
}

void KRCreateNoteViewController::insertEmoticon(const QString& token) {
  if (!textView_) return;
  textView_->insertText(token);
  event("4_note_create_add_emotion");
}

// Saving and sending.

bool KRCreateNoteViewController::save() {
  if (located_) {
    note_->setLocation(KRLocationManager::shareManager()->coordinateString());
    note_->setLocation_name(controlBar()->locationText());
  } else {
    note_->setLocation(QJsonValue(QJsonValue::Null));
    note_->setLocation_name(QJsonValue(QJsonValue::Null));
  }
  double when = fnd::Clock::now();
  if (fnd::integerValueOf(note_->type()) == KRNoteTypeUserPicked) {
    const KRPickerView::Value value = pickerView()->pickerValue();
    if (const auto* date = std::get_if<fnd::Date>(&value)) when = date->timeIntervalSince1970();
  }
  note_->setEvent_happen_datetime(qint64(std::floor(when)));
  const QString body = text();
  const auto resources = note_->resource();
  switch (resourceType()) {
    case KRNoteResourceTypeText: {
      if (body.isEmpty()) return false;
      auto content = resources.size() == 1 ? std::dynamic_pointer_cast<KRRestText>(resources.front()) : nullptr;
      if (!content) content = std::make_shared<KRRestText>();
      content->setContent(body);
      note_->setResource({content});
      return true;
    }
    case KRNoteResourceTypeAudio: {
      if (!audioView_ || audioView_->audioPath().isEmpty()) break;
      auto audio = resources.size() == 1 ? std::dynamic_pointer_cast<KRRestAudio>(resources.front()) : nullptr;
      if (!audio) audio = std::make_shared<KRRestAudio>();
      if (audio->localPath().toString() != audioView_->audioPath()) audio->setPath(QJsonValue(QJsonValue::Null));
      audio->setHost(mediaHost());
      audio->setLength(audioView_->audioDuration());
      audio->setLocalPath(audioView_->audioPath());
      audio->setDesc(body);
      note_->setResource({audio});
      return true;
    }
    case KRNoteResourceTypeVideo: {
      if (!videoView_ || !videoView_->videoPath()) break;
      auto video = resources.size() == 1 ? std::dynamic_pointer_cast<KRRestVideo>(resources.front()) : nullptr;
      if (!video) video = std::make_shared<KRRestVideo>();
      if (video->localPath().toString() != *videoView_->videoPath()) video->setPath(QJsonValue(QJsonValue::Null));
      video->setHost(mediaHost());
      video->setLength(videoView_->length());
      video->setLocalPath(*videoView_->videoPath());
      video->setWidth(videoView_->width());
      video->setHeight(videoView_->height());
      video->setDesc(body);
      note_->setResource({video});
      return true;
    }
    case KRNoteResourceTypeImage:
    case KRNoteResourceTypeMultiImage: {
      if (imageResources_.empty()) break;
      std::vector<std::shared_ptr<KRRestResource>> list;
      for (const auto& picked : imageResources_) {
        auto image = std::make_shared<KRRestImage>();
        image->setWidth(picked->width());
        image->setHeight(picked->height());
        image->setLocalPath(picked->localPath());
        image->setAssetPath(picked->assetPath());
        image->setHost(mediaHost());
        image->setDesc(body);
        list.push_back(image);
      }
      note_->setResource(list);
      return true;
    }
    default:
      return true;
  }
  KRLOG(4, "UI", QStringLiteral("error"));
  return false;
}

void KRCreateNoteViewController::commit() {
  (void)view();
  // The time wheel stopped beyond now turned back to it: the composer stays, showing it, for the next send.
  if (fnd::integerValueOf(note_->type()) == KRNoteTypeUserPicked && pickerView_ && !pickerView_->settle()) return;
  const QString body = text();
  // Spaces and line breaks alone are no text.
  if (resourceType() == KRNoteResourceTypeText && body.trimmed().isEmpty()) {
    KRToast::showErrorWithString(QStringLiteral("还没输入内容呢"));
    return;
  }
  if (body.size() > kMaxTextLength) {
    KRToast::showErrorWithString(QStringLiteral("文本内容不能超过10000个字哦~"));
    return;
  }
  if (!save()) {
    KRToast::showErrorWithString(QStringLiteral("保存失败"));
    return;
  }
  stopTimer();
  event("4_note_send", note_->typeName());
  if (const auto target = delegate()) target->createNoteViewController(*this, note_->copy());
}

void KRCreateNoteViewController::stopTimer() {
  if (saveTimer_) saveTimer_->invalidate();
  saveTimer_.reset();
}

void KRCreateNoteViewController::leave() {
  const auto nav = navigationController();
  if (nav && nav->viewControllers().size() > 1) {
    nav->popViewControllerAnimated(true);
  } else {
    dismissViewControllerAnimated(true);
  }
}

void KRCreateNoteViewController::back() {
  (void)view();
  // A note of spaces and line breaks alone is no note: nothing to keep.
  if ((resourceType() == KRNoteResourceTypeText && text().trimmed().isEmpty()) || !draftSupported_) {
    event("4_note_create_click_back", QStringLiteral("null"));
    dismissViewControllerAnimated(true);
    return;
  }
  auto sheet = std::make_shared<ui::ActionSheet>(QString(), QStringLiteral("取消"), QStringLiteral("保存草稿"),
                                                 QStringList{QStringLiteral("不保存")});
  std::weak_ptr<KRCreateNoteViewController> weak = self();
  UIView_Extension::showWithCompletionHandler(sheet, [weak](int index) {
    const auto me = weak.lock();
    if (!me) return;
    if (index == 0) {
      // A draft that cannot be written keeps the composer open with everything in it.
      if (!me->saveToDraft()) return;
      event("4_note_create_click_back", QStringLiteral("saveDraft"));
      me->stopTimer();
      me->dismissViewControllerAnimated(true);
    } else if (index == 1) {
      event("4_note_create_click_back", QStringLiteral("don'tSave"));
      me->dropDraft();
      me->stopTimer();
      me->dismissViewControllerAnimated(true);
    }
  });
}

void KRCreateNoteViewController::dropDraft() {
  const QStringList files = mediaFiles();
  const QJsonValue id = note_->draft_id();
  // Also the draft the composer was opened on: the clock may already have written the edits into that row.
  if (!id.isUndefined() && !id.isNull()) {
    const auto engine = KRStoreEngine::shareInstance();
    // A row that stays keeps its files.
    if (!engine || !engine->deleteModel<KRDraft>(KRStoreCatalogue::draftById(id))) return;
    note_->setDraft_id(QJsonValue(QJsonValue::Undefined));
  }
  // The dropped note's files go, but not those another draft or a post on its way still names.
  KRDraftMedia::removeUnreferenced(files);
}

QStringList KRCreateNoteViewController::mediaFiles() const {
  QStringList files;
  for (const auto& resource : note_->resource()) {
    const QString path = resource->localPath().toString();
    if (!path.isEmpty()) files << path;
  }
  for (const auto& picked : imageResources_) {
    const QString path = picked->localPath().toString();
    if (!path.isEmpty()) files << path;
  }
  if (audioView_ && !audioView_->audioPath().isEmpty()) files << audioView_->audioPath();
  if (videoView_ && videoView_->videoPath()) files << *videoView_->videoPath();
  return files;
}

bool KRCreateNoteViewController::writeDraft() {
  const auto draft = note_->toDraft();
  draft->setCreate_timestamp(qint64(std::floor(fnd::Clock::now())));
  const auto engine = KRStoreEngine::shareInstance();
  if (!engine || !engine->insertModel(draft)) return false;
  // Every later write rewrites this row: one open composer leaves at most one draft.
  note_->setDraft_id(draft->id());
  return true;
}

bool KRCreateNoteViewController::saveToDraft() {
  if (!save()) {
    KRToast::showErrorWithString(QStringLiteral("保存失败"));
    return false;
  }
  if (!writeDraft()) {
    KRToast::showErrorWithString(QStringLiteral("保存失败"));
    return false;
  }
  fnd::DispatchQueue::mainQueue()->after(1.0, [] { KRToast::showSuccessWithString(QStringLiteral("保存到草稿箱")); });
  return true;
}

void KRCreateNoteViewController::autoSaveToDraft() {
  if (resourceType() == KRNoteResourceTypeText && text().trimmed().isEmpty()) return;
  if (!save()) return;
  if (const auto& title = titleView()) {
    title->setSubTitle(QStringLiteral("保存于%1").arg(NSDate_Extension::getDateTimeString(fnd::Date::now())));
  }
  note_->setIsDraft(true);
  (void)writeDraft();
}

void KRCreateNoteViewController::getTextViewPlaceholdText() {
  std::weak_ptr<KRCreateNoteViewController> weak = self();
  KRHttpApi::apiNoteTipsWithData({})->requestWithSuccess(
      [weak](const QJsonValue& data) {
        QString tips = data.toObject().value(QStringLiteral("tips")).toString();
        if (tips.isEmpty()) tips = kDefaultTips;
        const auto defaults = fnd::UserDefaults::standardUserDefaults();
        defaults->setObject(tips, kCreateNoteTips);
        defaults->synchronize();
        if (const auto me = weak.lock(); me && me->textView_) me->textView_->setPlaceholder(tips);
      },
      [](const fnd::Error&, const std::optional<QJsonValue>&, bool* handled) { *handled = true; });
}

void KRCreateNoteViewController::getUserLocation() {
  if (located_) {
    KRPoiViewController::pushForComposer(*this);
    return;
  }
  controlBar()->setLocationText(QStringLiteral("定位中..."));
  std::weak_ptr<KRCreateNoteViewController> weak = self();
  const auto manager = KRLocationManager::shareManager();
  manager->currentLocationComplete([weak, manager](int code) {
    const auto me = weak.lock();
    if (!me) return;
    if (code == 0) {
      event("4_note_create_add_location");
      me->setLocated(true);
      me->controlBar()->setLocationText(manager->detailAddr());
      return;
    }
    me->setLocated(false);
    me->controlBar()->setLocationText(code == -2 ? QStringLiteral("定位超时,请重试") : QStringLiteral("定位失败"));
    if (code == -1) {
      const QString title = QStringLiteral("阿笺没有权限使用您的定位服务");
      const QString message =
          QStringLiteral("地点和天气信息需要使用定位服务。您可以在系统的[设置]-[隐私]-[定位服务]中开放权限。");
      // Systems before 8.0 cannot open the program's settings page.
      if (fnd::Device::compareSystemVersion(QStringLiteral("8.0")) < 0) {
        UIView_Extension::showWithCompletionHandler(
            std::make_shared<ui::AlertView>(title, message, QStringLiteral("确定")), {});
        return;
      }
      auto alert = std::make_shared<ui::AlertView>(title, message, QStringLiteral("取消"),
                                                   QStringList{QStringLiteral("去设置")});
      UIView_Extension::showWithCompletionHandler(alert, [](int index) {
        if (index != 1) return;
        fnd::Application::sharedApplication()->openURL(QUrl(fnd::Application::kOpenSettingsURLString));
      });
    }
  });
}

void KRCreateNoteViewController::chooseMood() {
  const auto& bar = controlBar();
  const ui::Rect frame = bar->convertRectToView(bar->bounds(), nullptr);
  auto chooser = std::make_shared<KRMoodChoosingView>();
  std::weak_ptr<KRCreateNoteViewController> weak = self();
  chooser->showPosition({frame.size.width - 200, frame.origin.y - 38}, [weak](int mood) {
    if (const auto me = weak.lock()) {
      me->setMood(mood);
      event("4_note_create_add_mood");
    }
  });
}
