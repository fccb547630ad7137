// The feed and its notes: the composer, drafts, pictures and clips, a note's detail, QR notes and places.

#include "app/tour/TourSteps.h"

#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/media/KRImagePickerViewController.h"
#include "Classes/media/video/KRVideoPlayerController.h"
#include "Classes/media/video/KRVideoRecordViewController.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/notes/KRDraftViewController.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/notes/KRPoiViewController.h"
#include "Classes/notes/KRQRCode.h"
#include "Classes/notes/KRQRNotePreviewController.h"
#include "Classes/notes/KRQRResultViewController.h"
#include "Classes/notes/KRQRViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRAssetsPicker/KRPhotoRollSaver.h"
#include "Libraries/KRCamera/KRCameraDevice.h"
#include "Platform/Clients/Map/MapSearch.h"
#include "Platform/Foundation/LocationManager.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/NavigationController.h"

#include <QPainter>

namespace tour {

namespace {

// Opens the first plain note (or the first saved chat) of the feed by touching its card, from the feed's root.
Tour::Outcome feedNoteStop(Tour& tour, bool chatRecord) {
  const auto drawer = KRDrawerManager::shareManager();
  const auto tabs = tabBarController(tour);
  if (!tabs || drawer->viewControllers().empty()) return Tour::Outcome::Skipped;
  if (tabs->selectedIndex() != 0 && tabStop(tour, 0) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers().front());
  if (!nav) return Tour::Outcome::Skipped;
  nav->popToRootViewControllerAnimated(false);
  tour.settle();
  const auto feed = std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController());
  if (!feed) return Tour::Outcome::Skipped;
  int row = -1;
  for (int i = 0; i < static_cast<int>(feed->models().size()) && row < 0; ++i) {
    const auto activity = feed->feedAt(i);
    const auto note = activity ? std::dynamic_pointer_cast<KRRestNote>(activity->content()) : nullptr;
    if (note && (note->resource_type().toInt() == 6) == chatRecord) row = i;
  }
  if (row < 0) return Tour::Outcome::Skipped;
  const auto& table = feed->tableView();
  table->scrollToRowAtIndexPath({row, 0}, ui::TableViewScrollPosition::Middle, false);
  tour.settle(0.5);
  tour.window()->layoutIfNeeded();
  const ui::Rect r = table->rectForRowAtIndexPath({row, 0});
  // The card's head beside the time: pictures and texts lower down take their own touches.
  tour.tapAt(table->convertPointToView({r.origin.x + r.size.width - 50, r.origin.y + 25}, nullptr));
  const auto opened = [&] { return std::dynamic_pointer_cast<KRNoteDetailViewController>(nav->topViewController()); };
  if (!tour.waitFor([&] { return opened() != nullptr; })) {
    return tour.fail(QStringLiteral("touching a note did not open its detail"));
  }
  // The comments come from the service; the stop waits for them.
  (void)tour.waitFor(
      [&] {
        const auto detail = opened();
        return detail && detail->dataSourceAndDelegate() && !detail->isBusying() &&
               (chatRecord || !detail->dataSourceAndDelegate()->comments().empty());
      },
      5);
  tour.settle();
  waitForPictures(tour);
  return Tour::Outcome::Reached;
}

// A photo of one colour saved into the phone's camera roll, as if taken earlier.
std::shared_ptr<ui::Asset> takePhoto(Tour& tour, const QColor& color) {
  QImage bitmap(600, 450, QImage::Format_RGB32);
  bitmap.fill(color);
  std::shared_ptr<ui::Asset> saved;
  bool answered = false;
  KRPhotoRollSaver::saveImageToRoll(ui::Image::make(bitmap), [&](const auto& asset, const auto&) {
    saved = asset;
    answered = true;
  });
  tour.waitFor([&] { return answered; });
  return saved;
}

enum class NotesStop { Drafts, QRNote, Pictures, Emoticons };

// Back to the settings tab's root: the drafts box goes, and the tab bar slides back in.
Tour::Outcome leaveDrafts(Tour& tour, const std::shared_ptr<ui::NavigationController>& settingsNav) {
  if (!settingsNav || settingsNav->viewControllers().size() <= 1) return Tour::Outcome::Reached;
  const auto& left = settingsNav->navigationBar()->leftViews();
  if (left.empty()) {
    settingsNav->popToRootViewControllerAnimated(false);
  } else {
    tour.tap(left.front());
  }
  if (!tour.waitFor([&] { return settingsNav->viewControllers().size() == 1; })) {
    return tour.fail(QStringLiteral("the drafts box did not go back to the settings"));
  }
  tour.settle(1.0);
  return Tour::Outcome::Reached;
}

Tour::Outcome notesStop(Tour& tour, NotesStop which) {
  const auto tabs = tabBarController(tour);
  if (!tabs) return tour.fail(QStringLiteral("the main interface is not shown"));
  const auto drawer = KRDrawerManager::shareManager();
  if (drawer->viewControllers().size() < 4) return Tour::Outcome::Skipped;
  const auto settingsNav = std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers()[3]);
  switch (which) {
    case NotesStop::Drafts: {
      if (backToMain(tour) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
      if (tabs->selectedIndex() != 0 && tabStop(tour, 0) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
      // A note kept for later: written, then "保存草稿" from the back button's sheet.
      const auto composer = openComposer(tour);
      if (!composer) return tour.fail(QStringLiteral("the feed's button did not open the composer"));
      tour.tap(composer->textView());
      (void)tour.type(QStringLiteral("周末去海边，先存着"));
      tour.tap(std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour))
                   ->navigationBar()
                   ->leftViews()
                   .front());
      if (!tour.waitFor([] { return !ui::ActionSheet::visibleSheets().empty(); })) {
        return tour.fail(QStringLiteral("the composer did not ask about a draft"));
      }
      ui::ActionSheet::visibleSheets().back()->dismissWithClickedButtonIndex(0);
      if (!tour.waitFor([&] { return !tabs->presentedViewController(); })) {
        return tour.fail(QStringLiteral("saving the draft did not close the composer"));
      }
      // The "保存到草稿箱" toast comes and goes first.
      tour.settle(4.0);
      if (tabStop(tour, 3) == Tour::Outcome::Failed || !settingsNav) return Tour::Outcome::Failed;
      settingsNav->pushViewController(std::make_shared<KRDraftViewController>(), true);
      if (!tour.waitFor([&] {
            return std::dynamic_pointer_cast<KRDraftViewController>(settingsNav->topViewController()) != nullptr;
          })) {
        return tour.fail(QStringLiteral("the drafts box is not shown"));
      }
      tour.settle(2.0);
      return Tour::Outcome::Reached;
    }
    case NotesStop::QRNote: {
      // The scanner reads the service's own open QR note from a camera frame and shows it.
      if (backToMain(tour) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
      if (tabs->selectedIndex() != 0 && tabStop(tour, 0) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
      const auto feedNav = std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers().front());
      const auto hosts = KRHttpClient::domainArray();
      if (!feedNav || hosts.isEmpty()) return Tour::Outcome::Skipped;
      const auto scanner = std::make_shared<KRQRViewController>();
      feedNav->pushViewController(scanner, true);
      tour.settle();
      QImage frame(1080, 1920, QImage::Format_RGB32);
      frame.fill(QColor(120, 118, 110));
      {
        QPainter painter(&frame);
        painter.drawImage(QRectF(290, 700, 500, 500),
                          KRQRCode::imageWithText(QStringLiteral("http://%1/qr/demo/").arg(hosts.front()), 300));
      }
      if (!scanner->readImage(frame)) return tour.fail(QStringLiteral("the scanner read no code"));
      if (!tour.waitFor([&] {
            return std::dynamic_pointer_cast<KRQRNotePreviewController>(feedNav->topViewController()) != nullptr;
          })) {
        return tour.fail(QStringLiteral("the scanned code did not open its QR note"));
      }
      tour.settle();
      return Tour::Outcome::Reached;
    }
    case NotesStop::Pictures: {
      if (leaveDrafts(tour, settingsNav) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
      if (tabStop(tour, 0) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
      const auto sea = takePhoto(tour, QColor(70, 160, 220));
      const auto sand = takePhoto(tour, QColor(240, 200, 120));
      const auto composer = openComposer(tour);
      if (!composer) return tour.fail(QStringLiteral("the feed's button did not open the composer"));
      tour.tap(composer->textView());
      (void)tour.type(QStringLiteral("今天一起去看海"));
      // An emoticon from the keyboard, then the two photos.
      tour.tap(composer->controlBar()->emotionButton());
      tour.settle(0.5);
      if (!composer->emotionView()->pageViews()[1]->objects().empty()) {
        tour.tap(composer->emotionView()->pageViews()[1]->objects().front());
      }
      std::vector<std::shared_ptr<ui::Asset>> picked;
      for (const auto& a : {sea, sand}) {
        if (a) picked.push_back(a);
      }
      composer->assetsPickerControllerDidFinishPickingAssets(nullptr, picked);
      tour.settle();
      return composer->mode() == KRCreateNoteViewController::ModePictures
                 ? Tour::Outcome::Reached
                 : tour.fail(QStringLiteral("the composer did not show its pictures"));
    }
    case NotesStop::Emoticons: {
      const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
      const auto composer =
          nav ? std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController()) : nullptr;
      if (!composer) return Tour::Outcome::Skipped;
      tour.tap(composer->controlBar()->emotionButton());
      tour.settle();
      return composer->mode() == KRCreateNoteViewController::ModeEmoticons
                 ? Tour::Outcome::Reached
                 : tour.fail(QStringLiteral("the emoticon keyboard did not open"));
    }
  }
  return Tour::Outcome::Skipped;
}

// The feed's root scrolled to its first note of a kind (1 text .. 6 saved chat), its pictures loaded.
Tour::Outcome feedKindStop(Tour& tour, int resourceType) {
  if (backToMain(tour) == Tour::Outcome::Failed || tabStop(tour, 0) == Tour::Outcome::Failed) {
    return Tour::Outcome::Failed;
  }
  const auto nav = feedNav();
  if (!nav) return Tour::Outcome::Skipped;
  (void)nav->popToRootViewControllerAnimated(false);
  tour.settle();
  const auto feed = std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController());
  if (!feed) return Tour::Outcome::Skipped;
  const auto find = [&] {
    for (int i = 0; i < static_cast<int>(feed->models().size()); ++i) {
      const auto activity = feed->feedAt(i);
      const auto note = activity ? std::dynamic_pointer_cast<KRRestNote>(activity->content()) : nullptr;
      if (note && fnd::integerValueOf(note->resource_type()) == resourceType) return i;
    }
    return -1;
  };
  // Further down the feed's next page loads, as a finger scrolling to its end would load it.
  int row = find();
  for (int page = 0; page < 5 && row < 0 && !feed->models().empty(); ++page) {
    const std::size_t loaded = feed->models().size();
    feed->tableView()->scrollToRowAtIndexPath({static_cast<int>(loaded) - 1, 0}, ui::TableViewScrollPosition::Bottom,
                                              false);
    tour.settle(0.5);
    tour.swipe({187, 500}, {187, 150});
    if (!tour.waitFor([&] { return feed->models().size() > loaded; }, 10)) break;
    row = find();
  }
  if (row < 0) return tour.fail(QStringLiteral("the feed holds no note of kind %1").arg(resourceType));
  feed->tableView()->scrollToRowAtIndexPath({row, 0}, ui::TableViewScrollPosition::Middle, false);
  tour.settle(0.5);
  waitForPictures(tour);
  return Tour::Outcome::Reached;
}

}  // namespace

std::vector<Tour::Stop> feedStops() {
  return {
      {QStringLiteral("composer"),
       [](Tour& tour) {
         if (backToMain(tour) == Outcome::Failed) return Outcome::Failed;
         const auto tabs = tabBarController(tour);
         const auto drawer = KRDrawerManager::shareManager();
         if (!tabs || drawer->viewControllers().empty()) return Outcome::Skipped;
         if (tabs->selectedIndex() != 0 && tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         // The feed's bar button writes a note.
         const auto feed = std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers().front());
         const auto& left = feed ? feed->navigationBar()->leftViews() : std::vector<ui::View::Ptr>{};
         if (left.empty()) return Outcome::Skipped;
         tour.tap(left.front());
         if (!tour.waitFor([&] { return presentedIs<KRCreateNoteViewController>(tour); })) {
           return tour.fail(QStringLiteral("the feed's button did not open the composer"));
         }
         tour.settle();
         const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
         const auto composer = std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController());
         if (composer->textView()) {
           tour.tap(composer->textView());
           (void)tour.type(QStringLiteral("今天一起去看海"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("album-picker"),
       [](Tour& tour) {
         if (backToMain(tour) == Outcome::Failed) return Outcome::Failed;
         // The picture entrance, as the album's upload button opens it.
         KRDrawerManager::shareManager()->openCreationUIWithType(2, {});
         if (!tour.waitFor([&] {
               return std::dynamic_pointer_cast<KRAssetsPickerController>(presentedOverMain(tour)) != nullptr;
             })) {
           return tour.fail(QStringLiteral("the picture entrance did not open the album picker"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      // Writing notes: the drafts box on the settings tab (holding the draft the tour saves first), then a
      // composer with text, an emoticon and two photos, and its emoticon keyboard.
      {QStringLiteral("drafts"), [](Tour& tour) { return notesStop(tour, NotesStop::Drafts); }},
      {QStringLiteral("composer-pictures"), [](Tour& tour) { return notesStop(tour, NotesStop::Pictures); }},
      {QStringLiteral("emoticons"), [](Tour& tour) { return notesStop(tour, NotesStop::Emoticons); }},
      // A clip for a note: the composer's camera button opens the recorder, whose album button shows the phone's
      // clips; the clip picked comes back into the composer, and a touch on it plays it full screen with no way
      // back but a touch.
      {QStringLiteral("album-picker-clip"),
       [](Tour& tour) {
         if (backToMain(tour) == Outcome::Failed || tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         const auto composer = openComposer(tour);
         if (!composer) return tour.fail(QStringLiteral("the feed's button did not open the composer"));
         tour.tap(composer->controlBar()->cameraButton());
         std::shared_ptr<KRVideoRecordViewController> recorder;
         if (!tour.waitFor([&] {
               const auto nav =
                   std::dynamic_pointer_cast<ui::NavigationController>(composer->presentedViewController());
               recorder =
                   nav ? std::dynamic_pointer_cast<KRVideoRecordViewController>(nav->topViewController()) : nullptr;
               return recorder != nullptr;
             })) {
           return tour.fail(QStringLiteral("the composer's camera button did not open the recorder"));
         }
         tour.settle();
         // A first visit shows a guide over the album button, which any touch takes away.
         if (recorder->guideView() && recorder->guideView()->superview()) {
           tour.tapAt({20, 300});
           tour.settle(0.5);
         }
         tour.tap(recorder->localVideoButton());
         std::shared_ptr<KRImagePickerViewController> picker;
         if (!tour.waitFor([&] {
               picker = topScreen<KRImagePickerViewController>();
               return picker && !picker->itemButtons().empty();
             })) {
           return tour.fail(QStringLiteral("the recorder's album button did not show the phone's clip"));
         }
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      {QStringLiteral("composer-video"),
       [](Tour& tour) {
         const auto picker = topScreen<KRImagePickerViewController>();
         if (!picker || picker->itemButtons().empty()) return Outcome::Skipped;
         tour.tap(picker->itemButtons().front());
         std::shared_ptr<KRCreateNoteViewController> composer;
         if (!tour.waitFor(
                 [&] {
                   const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
                   composer =
                       nav ? std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController()) : nullptr;
                   return composer && !composer->presentedViewController() &&
                          composer->videoView()->videoPath().has_value();
                 },
                 60)) {
           return tour.fail(QStringLiteral("the picked clip did not come back into the composer"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      {QStringLiteral("composer-video-playing"),
       [](Tour& tour) {
         const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
         const auto composer =
             nav ? std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController()) : nullptr;
         if (!composer || !composer->videoView()->videoPath()) return Outcome::Skipped;
         tour.tap(composer->videoView());
         std::shared_ptr<KRVideoPlayerController> player;
         if (!tour.waitFor([&] {
               player = std::dynamic_pointer_cast<KRVideoPlayerController>(composer->presentedViewController());
               return player && player->playbackState() == KRVideoPlayerPlaybackState::Playing;
             })) {
           return tour.fail(QStringLiteral("a touch on the composer's clip did not play it"));
         }
         if (!player->hideBackButton()) return tour.fail(QStringLiteral("the composer's player shows a back button"));
         tour.settle(1.0);
         return Outcome::Reached;
       }},
      {QStringLiteral("back"),
       [](Tour& tour) {
         // The composer's full-screen player has no bar: the tour closes it as its touch would.
         const auto tabs = tabBarController(tour);
         const auto nav =
             tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->presentedViewController()) : nullptr;
         const auto composer =
             nav ? std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController()) : nullptr;
         if (const auto player = composer ? composer->presentedViewController() : nullptr) {
           player->dismissViewControllerAnimated(false);
           if (!tour.waitFor([&] { return !composer->presentedViewController(); })) {
             return tour.fail(QStringLiteral("the composer's player did not close"));
           }
           tour.settle();
         }
         return backToMain(tour);
       }},
      // The feed's notes: a note's detail with its comments, then a saved chat, each opened with a finger.
      {QStringLiteral("note-detail"), [](Tour& tour) { return feedNoteStop(tour, false); }},
      {QStringLiteral("chat-record"), [](Tour& tour) { return feedNoteStop(tour, true); }},
      // The feed's notes with nine pictures and with a clip, each scrolled into the middle once drawn.
      {QStringLiteral("feed-pictures"), [](Tour& tour) { return feedKindStop(tour, KRNoteResourceTypeMultiImage); }},
      {QStringLiteral("feed-video"), [](Tour& tour) { return feedKindStop(tour, KRNoteResourceTypeVideo); }},
      // Last, over the feed: a QR note read by the scanner.
      {QStringLiteral("qr-note"), [](Tour& tour) { return notesStop(tour, NotesStop::QRNote); }},
      // The scanner's camera sees the service's demo video code and opens its result; then the composer's place
      // list at a fixed position.
      {QStringLiteral("qr-result"),
       [](Tour& tour) {
         // The scanner reads only while it is on screen: the feed's tab first.
         if (backToMain(tour) == Outcome::Failed || tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         const auto feed = feedNav();
         const auto hosts = KRHttpClient::domainArray();
         if (!feed || hosts.isEmpty()) return Outcome::Skipped;
         (void)feed->popToRootViewControllerAnimated(false);
         tour.settle();
         QImage paper(1080, 1920, QImage::Format_RGB32);
         paper.fill(QColor(120, 118, 110));
         {
           QPainter painter(&paper);
           painter.drawImage(
               QRectF(290, 700, 500, 500),
               KRQRCode::imageWithText(QStringLiteral("http://%1/qr/demovideo/").arg(hosts.front()), 300));
         }
         KRCameraDevice::setPicture(paper);
         feed->pushViewController(std::make_shared<KRQRViewController>(), true);
         const bool shown = tour.waitFor([&] { return topOfFeed<KRQRResultViewController>() != nullptr; }, 20);
         KRCameraDevice::setPicture(QImage());
         if (!shown) return tour.fail(QStringLiteral("the scanned video code did not open its result"));
         tour.settle(1.0);
         return Outcome::Reached;
       }},
      {QStringLiteral("poi"),
       [](Tour& tour) {
         const auto feed = feedNav();
         if (!feed) return Outcome::Skipped;
         (void)feed->popToRootViewControllerAnimated(false);
         tour.settle();
         if (backToMain(tour) == Outcome::Failed || tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         fnd::LocationManager::setAuthorizationStatus(fnd::AuthorizationStatus::AuthorizedWhenInUse);
         fnd::Location here;
         here.latitude = 39.9163;
         here.longitude = 116.3972;
         fnd::LocationManager::setFixedPosition(here);
         // Two spots where the phone is, in the map's coordinates as the location manager will ask for them.
         const auto mapped = KRLocationManager::convertCoordinate({here.latitude, here.longitude})
                                 .value_or(KRCoordinate2D{here.latitude, here.longitude});
         clients::MapSearch::setPlaces(
             {{QStringLiteral("北京市"),
               QStringLiteral("北京市"),
               QStringLiteral("东城区"),
               QStringLiteral("东华门街道"),
               mapped.latitude,
               mapped.longitude,
               {{QStringLiteral("故宫博物院"), mapped.latitude, mapped.longitude, 0},
                {QStringLiteral("劳动人民文化宫"), mapped.latitude - 0.002, mapped.longitude, 0}}}});
         const auto composer = std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText));
         KRDrawerManager::shareManager()->presentComposer(composer, true);
         if (!tour.waitFor([&] { return presentedIs<KRCreateNoteViewController>(tour); })) {
           return tour.fail(QStringLiteral("the composer is not shown"));
         }
         tour.settle();
         const auto nav = composer->navigationController();
         tour.tap(composer->controlBar()->locationButton());
         if (!tour.waitFor([&] { return composer->located(); }, 20))
           return tour.fail(QStringLiteral("no place was found"));
         tour.settle();
         tour.tap(composer->controlBar()->locationButton());
         std::shared_ptr<KRPoiViewController> list;
         if (!tour.waitFor([&] {
               list = nav ? std::dynamic_pointer_cast<KRPoiViewController>(nav->topViewController()) : nullptr;
               return list && list->rowCount() > 0;
             })) {
           return tour.fail(QStringLiteral("the place list is not shown"));
         }
         // The fix's report to the service ends before the tour does.
         (void)tour.waitFor([] { return !KRLocationManager::shareManager()->isReporting(); }, 10);
         tour.settle(1.0);
         return Outcome::Reached;
       }},
  };
}

}  // namespace tour
