/*
 * Runs the note detail screen: it finds the note, picks a table source by the note's type, shows
 * the stored comments and then asks the service for newer ones. New comments, a pull at the bottom
 * and a refresh notification all end in fetchNewComment(), which a busy flag limits to one run at
 * a time. A reply that got no answer is kept as unsettled and looked for among the comments before
 * anything else is posted. Callbacks hold the screen weakly, so a late answer finds it gone and
 * does nothing to it.
 */
#include "Classes/notes/KRNoteDetailViewController.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRComment.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Http/Download/KRDownloader.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/KRUnanswered.h"
#include "Classes/Model/KRMediaType.h"
#include "Classes/Model/KRRestComment.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/MessageReadManager.h"
#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/layout/KRLayoutSupport.h"
#include "Classes/media/widgets/KRMoviePlayerViewController.h"
#include "Classes/notes/KRNoteDetailNormalDateSourceAndDelegate.h"
#include "Classes/notes/KRNoteDetailRecordDataSourceAndDelegate.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRDropDown.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/Screen.h"

#include <QJsonArray>
#include <QJsonObject>

#include <set>

using KRLayoutSupport::integerOf;
using KRLayoutSupport::textOf;

namespace {

// The scroller is added and later triggered by this same position, so both uses must agree.
constexpr int kBottom = 1;
// Sent as the request's limit and also used to judge whether a page was full. The two must stay
// equal, or the paging would stop too early or ask for needless pages.
constexpr int kPageSize = 10;
// Notes with this resource type get the chat record source, all others the ordinary one.
constexpr int kRecordResource = 6;
constexpr double kMoveSeconds = 0.25;
constexpr double kLoadMorePause = 2;

const QString kCopied = QStringLiteral("文字已复制");

// The delete confirmation: "确定" is button 1.
class DeleteAlertDelegate final : public ui::AlertViewDelegate {
 public:
  // The action is passed in, so the delegate needs no knowledge of the screen; an empty function
  // is tolerated.
  explicit DeleteAlertDelegate(std::function<void()> confirmed) : confirmed_(std::move(confirmed)) {}
  void clickedButtonAtIndex(ui::AlertView& /*alert*/, int index) override {
    if (index == 1 && confirmed_) confirmed_();
  }

 private:
  std::function<void()> confirmed_;
};

// The e-mail and telephone sheets: the address is the destructive button.
class AddressSheetDelegate final : public ui::ActionSheetDelegate {
 public:
  explicit AddressSheetDelegate(QUrl target) : target_(std::move(target)) {}
  void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override {
    if (index == sheet.destructiveButtonIndex()) (void)fnd::Application::sharedApplication()->openURL(target_);
  }

 private:
  QUrl target_;
};

std::shared_ptr<clients::IMDeviceManager> devices() { return clients::IMClient::sharedClient()->deviceManager(); }

}  // namespace

KRNoteDetailViewController::KRNoteDetailViewController(std::shared_ptr<KRLayoutInfo> layoutInfo)
    : feedLayoutInfo_(std::move(layoutInfo)) {
  // A screen opened from a layout takes its id from the note inside. If the model is no
  // KRRestNote, no id is set.
  if (feedLayoutInfo_) {
    if (const auto note = std::dynamic_pointer_cast<KRRestNote>(feedLayoutInfo_->model())) setNote_id(note->id());
  }
}

std::shared_ptr<KRNoteDetailViewController> KRNoteDetailViewController::initWithNoteId(const QJsonValue& noteId) {
  // Only the id is known here, so the layout stays empty until loadNoteWithComplete() finds the
  // note.
  auto screen = std::shared_ptr<KRNoteDetailViewController>(new KRNoteDetailViewController());
  screen->setNote_id(noteId);
  return screen;
}

KRNoteDetailViewController::~KRNoteDetailViewController() {
  // 0 means viewDidLoad() never registered the observer, so there is nothing to remove.
  if (observer_ != 0) fnd::NotificationCenter::defaultCenter().removeObserver(observer_);
  // The player is shared and would outlive the screen, so playback is ended here if it still runs.
  // This is done step by step because audioPlaybackEnded() would also reload the table.
  if (isPlayingAudio_) {
    (void)MessageReadManager::defaultManager()->stopMessageAudioModel();
    devices()->stopPlayingAudio();
    devices()->disableProximitySensor();
  }
}

// Gives callbacks a typed pointer to the screen. They should store it as a weak pointer, since a
// strong one inside an object the screen owns would keep both alive.
std::shared_ptr<KRNoteDetailViewController> KRNoteDetailViewController::self() {
  return std::static_pointer_cast<KRNoteDetailViewController>(sharedController());
}

std::shared_ptr<KRRestNote> KRNoteDetailViewController::note() const {
  // Null while no layout is loaded, and also when the layout belongs to something other than a
  // note.
  return feedLayoutInfo_ ? std::dynamic_pointer_cast<KRRestNote>(feedLayoutInfo_->model()) : nullptr;
}

void KRNoteDetailViewController::setNote_id(const QJsonValue& noteId) {
  noteId_ = noteId;
  const auto engine = KRStoreEngine::shareInstance();
  // A missing store gives position 0, and any position below 1 gives the title without a number.
  // Position 12 gives "第12条点滴".
  const int position = engine ? engine->indexOfNoteById(integerOf(noteId)) : 0;
  setTitle(position > 0 ? QStringLiteral("第%1条点滴").arg(position) : QStringLiteral("点滴"));
}

void KRNoteDetailViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  observer_ = fnd::NotificationCenter::defaultCenter().addObserver(
      self(), &KRNoteDetailViewController::receiveNotification, kKRRefreshNoteDetailNotification);
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  const auto& table = tableView();
  UIScrollView_KRInfiniteScrolling::addInfiniteScrollingWithActionHandler(
      table,
      [weak] {
        if (const auto me = weak.lock()) me->fetchNewComment();
      },
      kBottom);
  // Set before the bar exists, so that a first report of this same height is taken as no change.
  inputbarHeight_ = kInputBarHeight;
  view()->addSubview(inputToolbar());
  // The block may run at once, when the layout is given or the note is stored, or later, after the
  // service answers. Until then source_ is null, which is why other methods test it. The source is
  // set up before the comments load, because they are added to its list.
  loadNoteWithComplete([weak] {
    if (const auto me = weak.lock()) {
      me->configDataSourceAndDelegate();
      me->loadComment();
    }
  });
  // The table starts without room for the bar, so it is shortened here by the bar's height.
  changePositionWithInputbarHeight(kInputBarHeight, kMoveSeconds);
  devices()->addDelegate(std::static_pointer_cast<clients::IMDeviceManagerDelegate>(self()));
}

void KRNoteDetailViewController::viewWillAppear(bool animated) {
  KRSecondTableViewController::viewWillAppear(animated);
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  navigationItem()->setRightBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithKey(
      QStringLiteral("kCommonMoreIcon"), std::weak_ptr<const void>(sharedController()), [weak] {
        if (const auto me = weak.lock()) me->operation();
      }));
}

void KRNoteDetailViewController::viewWillDisappear(bool animated) {
  KRSecondTableViewController::viewWillDisappear(animated);
  // Leaving the screen marks the replies to this note as read. Without an id there is nothing to
  // select them by, so the update is skipped.
  if (const auto engine = KRStoreEngine::shareInstance(); engine && !noteId_.isUndefined()) {
    (void)engine->updateModel<KRMessage>(KRStoreCatalogue::markRepliesToNoteRead(noteId_));
  }
  if (isPlayingAudio_) {
    // The player is stopped first; audioPlaybackEnded() then resets the flag, the bubbles and the
    // sensor, but does not stop the sound itself.
    devices()->stopPlayingAudio();
    audioPlaybackEnded();
  }
  if (dropDown_) dropDown_->dismissWithAnimation(false);
}

const UIInputToolbar::Ptr& KRNoteDetailViewController::inputToolbar() {
  if (!inputToolbar_) {
    const double w = ui::Screen::mainScreen().bounds().size.width;
    // Built on first use and placed at the bottom edge from the view's current height, so the view
    // must already have its size.
    inputToolbar_ = UIInputToolbar::create({0, view()->bounds().size.height - kInputBarHeight, w, kInputBarHeight});
    inputToolbar_->setIsVoiceButtonVisible(false);
    inputToolbar_->setIsEmotionButtonVisible(true);
    inputToolbar_->setIsPlusButtonVisible(false);
    inputToolbar_->setShowsEmotionSendButton(true);
    inputToolbar_->setInputDelegate(std::weak_ptr<UIInputToolbarDelegate>(self()));
    const auto& text = inputToolbar_->textView();
    text->setPlaceholder(QStringLiteral("回复这条点滴"));
    text->setMaximumNumberOfLines(5);
    text->setReturnKeyType(ui::ReturnKeyType::Send);
  }
  return inputToolbar_;
}

// Tries the cheapest source first: the layout already held, then the local store, then the
// service. The block runs only once a layout is there; after a failed request it is not called.
void KRNoteDetailViewController::loadNoteWithComplete(const std::function<void()>& complete) {
  if (feedLayoutInfo_) {
    if (complete) complete();
    return;
  }
  if (const auto engine = KRStoreEngine::shareInstance()) {
    if (const auto row = engine->selectOneModel<KRNote>(KRStoreCatalogue::noteById(noteId_))) {
      // The layout is set before the block runs, because configDataSourceAndDelegate() gets the
      // note out of it.
      feedLayoutInfo_ = KRLayoutManager::shareManager()->layoutWithDetailNoteModel(KRRestNote(*row));
      if (complete) complete();
      return;
    }
  }
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  KRHttpApi::apiNoteSingleWithData(QJsonObject{{QStringLiteral("id"), noteId_}}, QStringLiteral("GET"))
      ->requestWithSuccess(
          [weak, complete](const QJsonValue& data) {
            const auto me = weak.lock();
            // An answer that is no object, or an empty one, is not taken as a note and leaves the
            // screen without a source.
            if (!me || !data.isObject() || data.toObject().isEmpty()) return;
            me->feedLayoutInfo_ = KRLayoutManager::shareManager()->layoutWithDetailNoteModel(KRRestNote(data));
            if (complete) complete();
          },
          [weak](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
            const auto me = weak.lock();
            // A note that no longer exists closes the screen; other errors leave it open.
            if (me && error.code == kErrorNoteGone) me->back();
          });
}

void KRNoteDetailViewController::configDataSourceAndDelegate() {
  const auto shown = note();
  if (!shown) return;
  if (integerOf(shown->resource_type()) == kRecordResource) {
    source_ = std::make_shared<KRNoteDetailRecordDataSourceAndDelegate>();
  } else {
    source_ = std::make_shared<KRNoteDetailNormalDateSourceAndDelegate>();
  }
  source_->setNote(shown);
  // The source keeps the note and its layout weakly. feedLayoutInfo_ is what holds the layout, so
  // it must last as long as the table uses the source.
  source_->setLayoutInfo(feedLayoutInfo_);
  source_->setInputToolbar(inputToolbar());
  tableView()->setDelegate(source_);
  tableView()->setDataSource(source_);
  // Comes last, when the source has its note, layout and bar; the reload asks it for rows and
  // heights based on them.
  tableView()->reloadData();
}

void KRNoteDetailViewController::loadComment() {
  const auto engine = KRStoreEngine::shareInstance();
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  if (!engine) {
    // Without a store there is nothing to show first, so the service is asked directly.
    fetchNewComment();
    return;
  }
  const QJsonValue noteId = noteId_;
  // Reading the store and building the layouts happens off the main queue. The block works on its
  // own copy of the id and a fresh list, and does not touch the screen's members.
  fnd::DispatchQueue::globalQueue()->async([engine, weak, noteId] {
    auto layouts = std::make_shared<std::vector<std::shared_ptr<KRLayoutInfo>>>();
    if (const auto rows = engine->selectModel<KRComment>(KRStoreCatalogue::commentsOfNote(noteId))) {
      for (const auto& row : *rows) {
        layouts->push_back(KRLayoutManager::shareManager()->layoutWithCommentModel(KRRestComment(*row)));
      }
    }
    // The list is complete by now and is handed to the main queue, where the source and the table
    // are changed.
    fnd::DispatchQueue::mainQueue()->async([weak, layouts] {
      const auto me = weak.lock();
      if (!me) return;
      if (me->source_) {
        auto& comments = me->source_->comments();
        comments.insert(comments.end(), layouts->begin(), layouts->end());
        me->tableView()->reloadData();
      }
      // Asked only after the stored comments are in the list, so that lastCommentTime() starts
      // from the newest of them and does not fetch them all again.
      me->fetchNewComment();
    });
  });
}

std::optional<qint64> KRNoteDetailViewController::lastCommentTime() const {
  // Takes the time of the last list entry without searching for the highest, so the list has to
  // stay in time order. An empty list gives no value, and the request then has no lower bound.
  if (source_ && !source_->comments().empty()) {
    if (const auto last = std::dynamic_pointer_cast<KRRestComment>(source_->comments().back()->model())) {
      return integerOf(last->create_timestamp());
    }
  }
  return std::nullopt;
}

void KRNoteDetailViewController::fetchNewComment() {
  // A call during a running fetch is dropped, not queued. The flag stays set through all follow-up
  // pages and is cleared by appendComments() or by the failure block.
  if (isBusying()) return;
  setIsBusying(true);
  requestComments(lastCommentTime(), true, 1);
}

// Comments that share the last one's second are asked for too (the bound is one second earlier) and those
// already shown are dropped. A full page with nothing new goes on to the next page of the same question; a
// short one is asked once more with the strict bound.
void KRNoteDetailViewController::requestComments(const std::optional<qint64>& after, bool inclusive, int page) {
  QJsonObject params{{QStringLiteral("page"), QString::number(page)},
                     {QStringLiteral("limit"), QString::number(kPageSize)}};
  // With the last comment at 1000, the inclusive question sends 999, so others of second 1000 are
  // returned as well; the strict one sends 1000.
  if (after) params.insert(QStringLiteral("create_timestamp_gt"), *after - (inclusive ? 1 : 0));
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  KRHttpApi::apiCommentCollectionWithData(params, noteId_)
      ->requestWithSuccess(
          [weak, after, inclusive, page](const QJsonValue& data) {
            const auto me = weak.lock();
            if (!me) return;
            const QJsonArray comments = data.toObject().value(QStringLiteral("comments")).toArray();
            // Ids already in the table. Adding each received id to the same set also drops a
            // comment that appears twice in one page.
            std::set<QString> shown;
            if (me->source_) {
              for (const auto& layout : me->source_->comments()) {
                if (const auto c = std::dynamic_pointer_cast<KRRestComment>(layout->model())) shown.insert(textOf(c->id()));
              }
            }
            QJsonArray fresh;
            for (const auto& item : comments) {
              if (shown.insert(textOf(item.toObject().value(QStringLiteral("id")))).second) fresh.append(item);
            }
            // Say the last comment is at 1000. Ten comments, all known, lead to page 2; four known
            // ones lead to the strict question from page 1. An empty page ends the search, and so
            // does a strict question, since inclusive is false by then.
            if (fresh.isEmpty() && !comments.isEmpty() && after && inclusive) {
              if (comments.size() >= kPageSize) {
                me->requestComments(after, true, page + 1);
              } else {
                me->requestComments(after, false, 1);
              }
              // The busy flag and the spinner are left as they are, because the follow-up request
              // is still part of the same fetch.
              return;
            }
            me->appendComments(fresh);
          },
          [weak](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
            const auto me = weak.lock();
            if (!me) return;
            if (const auto bottom = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*me->tableView())) {
              bottom->stopAnimating();
            }
            // Without this reset a single failed request would block every later fetch.
            me->setIsBusying(false);
            if (error.code == kErrorNoteGone) me->back();
          });
}

void KRNoteDetailViewController::appendComments(const QJsonArray& comments) {
  const auto& table = tableView();
  std::vector<ui::IndexPath> rows;
  if (source_) {
    const auto engine = KRStoreEngine::shareInstance();
    for (const auto& item : comments) {
      const KRRestComment comment(item);
      if (engine) {
        if (const auto row = comment.toDBModel()) (void)engine->insertModel(row);
      }
      auto layout = KRLayoutManager::shareManager()->layoutWithCommentModel(comment);
      // The index is read before the layout is added: with 5 comments shown, the first new one
      // gets row 5 and the next row 6.
      rows.push_back(ui::IndexPath{static_cast<int>(source_->comments().size()), source_->indexSectionOfComment()});
      source_->comments().push_back(std::move(layout));
    }
    if (!rows.empty()) {
      // The source already holds the new comments here. The table compares its row count with the
      // inserted paths, so adding them after the insertion would not match.
      table->beginUpdates();
      table->insertRowsAtIndexPaths(rows, ui::TableViewRowAnimation::Top);
      table->endUpdates();
    }
  }
  const auto bottom = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*table);
  if (bottom) bottom->stopAnimating();
  // Also reached when everything received was already shown, since the caller passes on just the
  // fresh ones.
  if (comments.isEmpty() && bottom) {
    // Nothing newer: the pull at the bottom rests a moment before it asks again.
    bottom->setEnabled(false);
    const std::weak_ptr<ui::TableView> weakTable = table;
    // The scroller is looked up again through a weak table, because the screen may have closed
    // during the two seconds.
    fnd::DispatchQueue::mainQueue()->after(kLoadMorePause, [weakTable] {
      if (const auto list = weakTable.lock()) {
        if (const auto view = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*list)) view->setEnabled(true);
      }
    });
  }
  // Scrolls to the newest comment, after the insertion, when its row exists.
  if (!rows.empty()) table->scrollToRowAtIndexPath(rows.back(), ui::TableViewScrollPosition::Bottom, true);
  setIsBusying(false);
}

void KRNoteDetailViewController::changePositionWithInputbarHeight(double height, double duration) {
  const auto& table = tableView();
  const auto root = view();
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  ui::ViewAnimation::animateWithDuration(duration, [weak, table, root, height] {
    const auto me = weak.lock();
    if (!me) return;
    const ui::Rect frame = table->frame();
    // A view of 600 with a bar of 50 leaves 550 for the table. If the content is 900 high, the
    // offset becomes 350, which brings its end just above the bar. Content that fits is not moved.
    const double tableHeight = root->bounds().size.height - height;
    table->setFrame({frame.origin.x, frame.origin.y, frame.size.width, tableHeight});
    if (table->contentSize().height > tableHeight) {
      table->setContentOffset({0, table->contentSize().height - tableHeight}, true);
    }
  });
}

void KRNoteDetailViewController::inputToolbarHeightForInputTool(UIInputToolbar& /*bar*/, double height) {
  // A repeated report of the same height is ignored, as it would otherwise start the animation
  // again and pull the reader back to the end of the list.
  if (height == inputbarHeight_) return;
  inputbarHeight_ = height;
  changePositionWithInputbarHeight(height, kMoveSeconds);
}

void KRNoteDetailViewController::didSendText(const QString& text) { sendComment(text); }

// The bar has already handed its text to didSendText, which emptied it; this finds it empty.
std::optional<bool> KRNoteDetailViewController::inputToolbarShouldReturn(UIInputToolbar& bar) {
  inputButtonPressed(bar);
  return true;
}

void KRNoteDetailViewController::inputButtonPressed(UIInputToolbar& bar) {
  sendComment(bar.textView()->text());
}

void KRNoteDetailViewController::sendComment(const QString& sent) {
  // Spaces and line breaks alone are no comment; they stay in the bar.
  if (sent.trimmed().isEmpty()) return;
  // A copy: the caller's text may be the bar's own, which is emptied next.
  const QString text = sent;
  // Kept so that a failed send can put the text back into the bar, which is emptied right away.
  sendText_ = text;
  inputToolbar()->textView()->clearText();
  // While it is unknown whether an earlier comment arrived, the new one waits for that answer;
  // posting at once could store the same text twice.
  if (unsettled_) {
    settleThenPost(text);
  } else {
    postComment(text);
  }
}

void KRNoteDetailViewController::postComment(const QString& text) {
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  // Read before the request goes out: it marks the last comment shown before this one, and a
  // search for a lost reply starts from there.
  const auto after = lastCommentTime();
  const QJsonObject params{{QStringLiteral("content"), text}, {QStringLiteral("comment_to_comment_id"), QStringLiteral("0")}};
  KRHttpApi::apiCommentSingleWithData(params, QStringLiteral("POST"), noteId_)
      ->requestWithSuccess(
          [weak](const QJsonValue&) {
            KRHttpHooks::event(QStringLiteral("4_note_click_reply_success"), QString());
            // The answer itself is not used. The new comment comes in through the normal fetch,
            // together with any that others wrote meanwhile.
            if (const auto me = weak.lock()) me->fetchNewComment();
          },
          [weak, text, after](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
            KRHttpHooks::event(QStringLiteral("4_note_click_reply_failed"), QString());
            const auto me = weak.lock();
            if (!me) return;
            // Done for every kind of failure, so the user can send the text again without typing
            // it.
            me->inputToolbar()->textView()->setText(me->sendText_);
            // No answer is no refusal: the service may store it once it answers again, so it is looked for then.
            if (KRUnanswered::isUnanswered(error)) {
              // Each unanswered send gets a new serial, by which a waiting search can tell that it
              // has been replaced.
              me->unsettled_ = Unsettled{text, after, ++me->unsettledSerial_};
              me->settleWhenAnswered(me->unsettledSerial_);
            }
          });
}

// Every comment since the unanswered one is read, a page at a time, until one page shows it or the pages end.
void KRNoteDetailViewController::lookForUnsettled(const Unsettled& earlier, int page,
                                                  const std::function<void(bool kept)>& answered,
                                                  const std::function<void(const fnd::Error&, bool*)>& failed) {
  QJsonObject params{{QStringLiteral("page"), QString::number(page)},
                     {QStringLiteral("limit"), QString::number(kPageSize)}};
  // Starts one second before the last comment known at the time, so a reply stored within that
  // same second is not missed.
  if (earlier.after) params.insert(QStringLiteral("create_timestamp_gt"), *earlier.after - 1);
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  KRHttpApi::apiCommentCollectionWithData(params, noteId_)
      ->requestWithSuccess(
          [weak, earlier, page, answered, failed](const QJsonValue& data) {
            const auto me = weak.lock();
            if (!me) return;
            const auto mine = KRUserInfo::shareInfo()->me();
            const qint64 myId = mine ? integerOf(mine->id()) : 0;
            bool kept = false;
            const QJsonArray comments = data.toObject().value(QStringLiteral("comments")).toArray();
            for (const auto& item : comments) {
              const QJsonObject comment = item.toObject();
              // A comment counts as the lost one when it has the user's own id and exactly the
              // same text.
              kept = kept || (integerOf(comment.value(QStringLiteral("owner_user_id"))) == myId &&
                              comment.value(QStringLiteral("content")).toString() == earlier.text);
            }
            // Ten comments without a match lead to the next page. Fewer than ten mean the pages
            // have ended, and the answer is then that it was not kept.
            if (!kept && comments.size() >= kPageSize) {
              me->lookForUnsettled(earlier, page + 1, answered, failed);
              return;
            }
            answered(kept);
          },
          [failed](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) { failed(error, handled); });
}

void KRNoteDetailViewController::settleThenPost(const QString& text) {
  // Needs unsettled_ to be set, which sendComment() checks. A copy is taken because the member can
  // be reset or replaced before the answer comes.
  const Unsettled earlier = *unsettled_;
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  lookForUnsettled(
      earlier, 1,
      [weak, text, earlier](bool kept) {
        const auto me = weak.lock();
        if (!me) return;
        // Cleared before the post, so that the post can record its own missing answer.
        me->unsettled_.reset();
        // The post is skipped just when the earlier text was stored and the new one is the same.
        // If "a" was stored and "b" is sent now, "b" is still posted, and the fetch after it
        // brings in both.
        if (kept && text == earlier.text) {
          // It arrived after all: shown now, not posted twice.
          me->fetchNewComment();
          return;
        }
        me->postComment(text);
      },
      [weak](const fnd::Error&, bool*) {
        // Still no answer: nothing is posted that could land twice; the text waits in the bar.
        if (const auto me = weak.lock()) me->inputToolbar()->textView()->setText(me->sendText_);
      });
}

// Quiet throughout: the time-out already put the text back into the bar.
void KRNoteDetailViewController::settleWhenAnswered(unsigned serial) {
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  // Until a send since then has looked for it itself.
  const auto waiting = [weak, serial] {
    const auto me = weak.lock();
    // If send 1 is waiting and a later send also stays unanswered, the record carries serial 2,
    // and the wait for 1 ends. It ends as well once the record is cleared.
    return me && me->unsettled_ && me->unsettled_->serial == serial;
  };
  KRUnanswered::settleWhenAnswered(
      [weak, waiting](const KRUnanswered::Answered& answered, const KRUnanswered::Failed& failed) {
        const auto me = weak.lock();
        if (!me || !waiting()) return;
        // Starts from page 1 each time, as new comments may have shifted the pages since an
        // earlier try.
        me->lookForUnsettled(*me->unsettled_, 1, answered, [failed](const fnd::Error& error, bool* handled) {
          *handled = true;
          failed(error);
        });
      },
      waiting,
      [weak] {
        const auto me = weak.lock();
        if (!me || !me->unsettled_) return;
        // Copied out first, because the reset destroys the record that holds it.
        const QString text = me->unsettled_->text;
        me->unsettled_.reset();
        me->fetchNewComment();
        const auto& bar = me->inputToolbar()->textView();
        // The bar is emptied only if it still shows this very text; a draft the user has changed
        // since then stays.
        if (bar->text() == text) bar->clearText();
      });
}

void KRNoteDetailViewController::operation() {
  // The order of the entries matters: the block below gets the row number, 0 for delete and 1 for
  // copy.
  QList<QVariantMap> rows{
      QVariantMap{{kKRDropDownTitleText, QStringLiteral("删除点滴")}, {kKRDropDownSepLine, true}},
      QVariantMap{{kKRDropDownTitleText, QStringLiteral("复制文字")}},
  };
  // Kept in a member so that viewWillDisappear() can close a menu that is still open.
  dropDown_ = KRDropDown::initWithData(rows);
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  dropDown_->showPosition(2, [weak](int row) {
    const auto me = weak.lock();
    if (!me) return;
    if (row == 0) {
      KRHttpHooks::event(QStringLiteral("4_note_click_more"), QStringLiteral("delete"));
      KRHttpHooks::event(QStringLiteral("4_note_click_more_delete"), QString());
      me->confirmDelete();
    } else if (row == 1) {
      KRHttpHooks::event(QStringLiteral("4_note_click_more_copy"), QString());
      KRHttpHooks::event(QStringLiteral("4_note_click_more"), QStringLiteral("copy"));
      me->copyNote();
    }
  });
}

void KRNoteDetailViewController::copyNote() {
  const auto shown = note();
  fnd::Pasteboard::generalPasteboard()->setString(shown ? textOf(shown->text()) : QString());
  KRToast::showSuccessWithString(kCopied);
}

void KRNoteDetailViewController::confirmDelete() {
  auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("确定删除?\n删除后将无法恢复,冲动是魔鬼!"),
                                               QStringLiteral("取消"), QStringList{QStringLiteral("确定")});
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  auto delegate = std::make_shared<DeleteAlertDelegate>([weak] {
    // The alert may be answered after the screen has gone, in which case nothing is deleted.
    if (const auto me = weak.lock()) me->deleteNote();
  });
  alert->setDelegate(delegate);
  // The member refers to the delegate beyond the end of this method, when the alert is still
  // waiting for a tap.
  alertDelegate_ = delegate;
  alert->show();
}

void KRNoteDetailViewController::deleteNote() {
  KRToast::showStatusWithString(QStringLiteral("删除中..."));
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  const QJsonValue noteId = noteId_;
  // Worked out before the request, along with the id, so the success block can inform the other
  // screens even if this one has been closed meanwhile.
  const bool visible = note() && note()->hasVisibleResource();
  KRHttpApi::apiNoteSingleWithData(QJsonObject{{QStringLiteral("id"), noteId}}, QStringLiteral("DELETE"))
      ->requestWithSuccess(
          [weak, noteId, visible](const QJsonValue&) {
            const QVariantMap ids{{QStringLiteral("ids"), QVariantList{noteId.toVariant()}}};
            auto& centre = fnd::NotificationCenter::defaultCenter();
            // Each of these lists gets the id of the deleted note, so it can take out that one
            // entry.
            for (const QString& name :
                 {kKRRefreshFeedNotification, kKRRefreshMemoryNotification, kKRRefreshFavoriteDetailNotification}) {
              centre.post(NSNotification_KRNotification::notificationWithName(name, KRRefreshOperationDeleted,
                                                                              KRRefreshTypeNote, ids));
            }
            // The album is told to reload only when the note had a visible resource to lose.
            if (visible) {
              centre.post(NSNotification_KRNotification::notificationWithName(
                  kKRRefreshAlbumNotification, KRRefreshOperationReload, KRRefreshTypeNote));
            }
            KRToast::dismiss();
            if (const auto me = weak.lock()) me->back();
          },
          [](const fnd::Error&, const std::optional<QJsonValue>&, bool*) {});
}

void KRNoteDetailViewController::receiveNotification(const fnd::Notification& notification) {
  if (NSNotification_KRNotification::operation(notification).value_or(0) != KRRefreshOperationReload) return;
  const QVariantMap info = notification.userInfo();
  const QVariant id = info.value(QStringLiteral("id"));
  const QVariant nid = info.value(QStringLiteral("nid"));
  // Both values must be present as strings; a notification without them is ignored.
  if (id.typeId() != QMetaType::QString || nid.typeId() != QMetaType::QString) return;
  // Compared as numbers, so the string "42" matches the note with id 42, and news about another
  // note does not cause a fetch here.
  if (nid.toString().toLongLong() != integerOf(noteId_)) return;
  // Goes through the scroller instead of calling fetchNewComment(), so the pull at the bottom runs
  // as if the user had started it.
  UIScrollView_KRInfiniteScrolling::triggerInfiniteScrollingForPosition(*tableView(), kBottom);
}

void KRNoteDetailViewController::chatTextCellUrlPressed(const QString& url) {
  const QString address = url.startsWith(QStringLiteral("www.")) ? QStringLiteral("http://") + url : url;
  Tools::jumpToURL(fnd::URL::URLWithString(address));
}

void KRNoteDetailViewController::routerEventWithName(const QString& name, const QVariantMap& userInfo) {
  // Taps inside the cells arrive here by name, with their data in the map. A location tap is left
  // without effect, and any event not named here closes the keyboard.
  if (name == kRouterEventTextURLTapEventName) {
    chatTextCellUrlPressed(userInfo.value(QStringLiteral("url")).toString());
  } else if (name == kRouterEventTextEmailTapEventName) {
    chatTextCellEmailPressed(userInfo.value(QStringLiteral("email")).toString());
  } else if (name == kRouterEventTextPhoneTapEventName) {
    chatTextCellPhonePressed(userInfo.value(QStringLiteral("phone")).toString());
  } else if (name == kRouterEventAudioBubbleTapEventName) {
    chatAudioCellBubblePressed(routerMessageOf(userInfo));
  } else if (name == kRouterEventChatCellVideoTapEventName) {
    chatVideoCellPressed(routerMessageOf(userInfo));
  } else if (name != kRouterEventLocationBubbleTapEventName) {
    (void)inputToolbar()->resignFirstResponder();
  }
}

// "@" is left as it is, while a question mark becomes %3F; otherwise it would end the address and
// start the query part.
QUrl KRNoteDetailViewController::mailAddressURL(const QString& email) {
  // "mailto://" would read the address as a host; the address itself is encoded as one opaque part.
  return QUrl(QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(email, "@")));
}

// "+" is kept for the country code and other reserved signs are encoded: "+1 23" becomes
// "+1%2023", and a "#" becomes %23 so that it cannot start a fragment.
QUrl KRNoteDetailViewController::phoneAddressURL(const QString& phone) {
  // "tel://" would read the number as a host, and a host of digits as an IPv4 address.
  return QUrl(QStringLiteral("tel:") + QString::fromLatin1(QUrl::toPercentEncoding(phone, "+")));
}

void KRNoteDetailViewController::chatTextCellEmailPressed(const QString& email) {
  showAddressSheet(QStringLiteral("发送邮件"), email, mailAddressURL(email));
}

void KRNoteDetailViewController::chatTextCellPhonePressed(const QString& phone) {
  showAddressSheet(QStringLiteral("拨打电话"), phone, phoneAddressURL(phone));
}

void KRNoteDetailViewController::showAddressSheet(const QString& title, const QString& shown, const QUrl& target) {
  auto sheet = std::make_shared<ui::ActionSheet>(title, QStringLiteral("取消"), shown, QStringList{});
  auto delegate = std::make_shared<AddressSheetDelegate>(target);
  sheet->setDelegate(delegate);
  // The sheet carries its own delegate as an attachment, so the screen needs no member for it,
  // unlike the delete alert.
  sheet->setAttachment(delegate);
  sheet->showInView(view());
}

void KRNoteDetailViewController::chatVideoCellPressed(const std::shared_ptr<MessageModel>& model) {
  if (!model) return;
  const QUrl url(model->remotePath());
  // A message without a usable remote address opens no player.
  if (!url.isValid() || url.isEmpty()) return;
  presentViewController(KRMoviePlayerViewController::initWithContentURL(url), true);
}

void KRNoteDetailViewController::chatAudioCellBubblePressed(const std::shared_ptr<MessageModel>& model) {
  if (!model) return;
  const QUrl url(model->remotePath());
  if (!url.isValid() || url.isEmpty()) return;
  // The voice is downloaded first and played from the local file, so both starting and stopping
  // are decided in the success block.
  const auto downloader = KRDownloader::initWithUrl(url, KRMediaTypeAudio);
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  downloader->setFailureBlock([](const std::optional<fnd::Error>& error) {
    KRToast::showErrorWithString(error ? error->localizedDescription() : QStringLiteral("下载失败"));
  });
  downloader->setSuccessBlock([weak, model](int, const KRDownloadedObject&, const QUrl& fileURL) {
    const auto me = weak.lock();
    if (!me) return;
    const std::weak_ptr<ui::TableView> table = me->tableView();
    // The result tells whether the tapped voice is to start. The block redraws the table when a
    // voice was or becomes the current one, so that both bubbles change.
    const bool start = MessageReadManager::defaultManager()->prepareMessageAudioModel(
        model, [table](const MessageReadManager::Model& previous, const MessageReadManager::Model& current) {
          if (!previous && !current) return;
          if (const auto list = table.lock()) list->reloadData();
        });
    if (start) {
      me->playVoiceFile(fileURL.toLocalFile());
    } else if (me->isPlayingAudio_) {
      // The tapped voice was the one playing: it stops and does not start again.
      devices()->stopPlayingAudio();
      // Called directly so the flag, the bubbles and the sensor are reset at once, without relying
      // on the player's own report.
      me->audioPlaybackEnded();
    }
  });
  downloader->start();
}

void KRNoteDetailViewController::playVoiceFile(const QString& path) {
  // viewWillDisappear() and the destructor use this flag to decide whether there is playback to
  // stop, so it is set before the player starts.
  isPlayingAudio_ = true;
  auto voice = std::make_shared<clients::IMVoiceMessageBody>();
  voice->setLocalPath(path);
  voice->setDisplayName(QString());
  // Lets proximitySensorChanged() move the sound between speaker and receiver while the voice
  // plays.
  devices()->enableProximitySensor();
  const std::weak_ptr<KRNoteDetailViewController> weak = self();
  devices()->asyncPlayAudio(voice, [weak](const std::optional<fnd::Error>&) {
    // Moves to the main queue, because audioPlaybackEnded() reloads the table. It runs after an
    // error too, so a failed playback is also reset.
    fnd::DispatchQueue::mainQueue()->async([weak] {
      if (const auto me = weak.lock()) me->audioPlaybackEnded();
    });
  });
}

void KRNoteDetailViewController::audioPlaybackEnded() {
  (void)MessageReadManager::defaultManager()->stopMessageAudioModel();
  // Follows the stop above, so that the cells are redrawn with no voice marked as playing. Running
  // the method twice leaves the same state, which matters when a stop and the player's report both
  // lead here.
  tableView()->reloadData();
  isPlayingAudio_ = false;
  devices()->disableProximitySensor();
}

void KRNoteDetailViewController::proximitySensorChanged(bool isCloseToUser) {
  if (isCloseToUser) {
    (void)devices()->switchAudioOutputDevice(clients::IMAudioOutputDevice::Receiver);
    return;
  }
  (void)devices()->switchAudioOutputDevice(clients::IMAudioOutputDevice::Speaker);
  // Once the phone leaves the ear and no voice is playing, the sensor is no longer needed. During
  // playback it stays on, so the sound can switch again.
  if (!isPlayingAudio_) devices()->disableProximitySensor();
}
