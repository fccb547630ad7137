#pragma once

#include "Classes/Model/KRRestNote.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"

#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Photos/Asset.h"

#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KRAssetsPickerControllerDelegate;

// The owner of the main interface: the four tab roots (feed, community, discover, settings), a navigation
// controller around each, the tab bar controller with the chat's centre item between the tabs, the badges, the
// discover page's plug-in list, and the road every new note takes from the composer to the couple service.
// Main thread only.
class KRDrawerManager final : public KRSkinProtocol,
                              public KRTabBarControllerDelegate,
                              public ui::NavigationControllerDelegate,
                              public KRCreateNoteViewControllerDelegate,
                              public std::enable_shared_from_this<KRDrawerManager> {
 public:
  static constexpr double kTabBarHeight = 60;
  static constexpr int kTabBarBackgroundTag = 10000;
  static constexpr double kTitleFontSize = 9;
  static constexpr int kMaximumPictures = 9;
  static constexpr double kUploadStart = 0.1;
  static constexpr double kUploadSpan = 0.8;
  static constexpr double kSingleThumbnailWidth = 250;
  static constexpr double kGridThumbnailSide = 150;
  static constexpr double kThumbnailQuality = 0.7;
  static inline const QString kSending = QStringLiteral("发送中...");
  static inline const QString kSent = QStringLiteral("发送成功");
  static inline const QString kKeptAsDraft = QStringLiteral("发送失败,存入草稿箱");

  [[nodiscard]] static std::shared_ptr<KRDrawerManager> shareManager();
  // What a theme change restyles: the roots, then the tab bar; nothing before shareManager() has made one.
  [[nodiscard]] static std::vector<std::shared_ptr<KRSkinProtocol>> skinTargets();

  // The tab roots in tab order, set before the first menuViewController().
  [[nodiscard]] const std::vector<ui::ViewController::Ptr>& realViewControllers() const { return roots_; }
  void setRealViewControllers(std::vector<ui::ViewController::Ptr> roots) { roots_ = std::move(roots); }
  // The tabs' navigation controllers: held here, since the tab bar controller keeps its list weakly.
  [[nodiscard]] const std::vector<ui::ViewController::Ptr>& viewControllers() const { return navs_; }
  [[nodiscard]] const ui::ViewController::Ptr& currentViewController() const { return current_; }
  // Per tab: "image" and "highlightedImage" (skin keys of its icons) and "title".
  [[nodiscard]] const std::vector<QVariantMap>& menuArray();
  [[nodiscard]] int selectedIndex() const { return selectedIndex_; }
  // Selects a tab from code; the current index changes nothing.
  void setSelectedIndex(int index);
  [[nodiscard]] bool isLoadingRemoteData() const { return loadingRemoteData_; }

  // Builds the tab interface around the roots on the first call.
  [[nodiscard]] KRTabBarController::Ptr menuViewController();
  // The interface when it is built; never builds it.
  [[nodiscard]] const KRTabBarController::Ptr& builtMenuViewController() const { return menu_; }
  // Tears the interface down at sign-out; the next one starts on its first tab.
  void reset();

  // Styles the bar and every item from the current theme; nothing before the interface is built.
  void updateMenuBar();
  void applySkin() override { updateMenuBar(); }

  // Every tab's badge from the message centre, the centre item's from the chat's unread count.
  void refreshBadge();
  // The discover page's plug-ins from the service, and the message centre's fetch; one at a time, and only for
  // a valid account.
  void refreshRemoteData();
  // The centre item: the private chat.
  void centreButtonClicked();

  // Tab bar: a new selection, or a second touch on the selected tab.
  void didSelectViewController(KRTabBarController& tabBarController,
                               const ui::ViewController::Ptr& viewController) override;
  void tapedController(const ui::ViewController::Ptr& controller);
  // Every tab's navigation controller: the tab bar hides above a root, and the QR scanner leaves the stack.
  void willShowViewController(ui::NavigationController& navigationController, ui::ViewController& controller,
                              bool animated) override;
  void didShowViewController(ui::NavigationController& navigationController, ui::ViewController& controller,
                             bool animated) override;

  // Note creation: type 1 a text composer prefilled with userInfo "text", 2 or 5 the photo picker; any other
  // type nothing.
  void openCreationUIWithType(int type, const QVariantMap& userInfo);
  void createWithContent(const QString& text);
  // The album picker (up to nine pictures, the HD switch shown); its pictures open the composer.
  void createWithPicture();
  void assetsPickerControllerDidFinishPickingAssets(const ui::ViewController::Ptr& picker,
                                                    const std::vector<std::shared_ptr<ui::Asset>>& assets);
  // A composer in a navigation controller over the tab bar, posting through this manager.
  void presentComposer(const std::shared_ptr<KRCreateNoteViewController>& composer, bool animated,
                       std::function<void()> completion = {});

  // The composer's answers: its note is posted once the composer is gone.
  void createNoteViewController(KRCreateNoteViewController& composer, const std::shared_ptr<KRRestNote>& note) override;
  void createNoteViewControllerDismiss(KRCreateNoteViewController& composer) override;
  // Posts a note as a composer hands it over: uploads, the post, then the feed and album notices; a draft on
  // failure. The note is kept as its draft row (out of the drafts box) while it travels, so that a program that
  // dies meanwhile loses nothing. Types outside 1 to 5 are dropped.
  void postNote(const std::shared_ptr<KRRestNote>& note);
  // Rows whose post was under way when the program ended or its couple signed out are looked up on the
  // service (the writer's notes since the row was written, of the same kind and text) before the drafts box
  // offers them: found, the row goes with the files no other draft names; not found, it is a draft again. A
  // look-up that gets no answer leaves the row for the next one. Signed in only.
  void settleDraftsLeftOnTheirWay();
  // A ready note (a page's, its pictures already in the cloud) posted as a composed text note is: "发送中..." in
  // the strip, the post, the notices, or a draft on failure; `done` hears whether the service took it.
  void postReadyNote(const std::shared_ptr<KRRestNote>& note, std::function<void(bool posted)> done);
  // Every new note of the signed-in user goes to the service here. `posted` gets the reply's data; `failed` runs
  // when the note has no parameters (nothing is sent) or the service refused it, which stays unclaimed so the
  // central handler reports it too.
  static void sendNote(const KRRestNote& note, std::function<void(const QJsonValue& data)> posted,
                       std::function<void()> failed);
  // Tells the feed of a posted note (it puts the reply's note at its top), and the album when the note has
  // pictures or video.
  static void announcePosted(const KRRestNote& note, const QJsonValue& data);
  // After an upload: the note's own medium goes into the caches its card reads, so it is never fetched back.
  // `reading` is held until the local file has been read.
  static void warmCaches(const std::shared_ptr<KRRestNote>& note, const std::shared_ptr<KRRestResource>& resource,
                         std::shared_ptr<void> reading = nullptr);

 private:
  struct Post;
  // From the moment it is sent until the service has it, the note is its draft row.
  static void keepUntilPosted(const std::shared_ptr<Post>& post);
  // The note as its draft row first, then its road; nullptr for a note of no kind this road posts.
  static std::shared_ptr<Post> preparePost(const std::shared_ptr<KRRestNote>& note);
  void startPost(const std::shared_ptr<Post>& post);
  struct LookUp;
  [[nodiscard]] static std::shared_ptr<LookUp> lookUpOf(const QString& account, qint64 rowId,
                                                        const std::shared_ptr<KRRestNote>& note);
  static void lookUpPage(const std::shared_ptr<LookUp>& lookUp, int page);
  static void endLookUp(const QString& account, qint64 rowId, std::optional<bool> found);
  // A draft whose post got no answer is looked up on the service as soon as it answers again: found, the draft
  // goes and the feed hears of the note as after a post.
  static void settleWhenAnswered(const std::shared_ptr<KRRestNote>& note, const QString& account);
  static void send(const KRRestNote& note, std::function<void(const QJsonValue& data)> posted,
                   std::function<void(bool unanswered)> failed);
  void uploadResources(const std::shared_ptr<Post>& post, KRResourceFileKind kind);
  // The post of the note itself; a draft whose last post got no answer is looked up first.
  void commitNote(const std::shared_ptr<Post>& post);
  void sendPost(const std::shared_ptr<Post>& post);
  static void endPosted(const std::shared_ptr<Post>& post, const QJsonValue& data);
  void endUnanswered(const std::shared_ptr<Post>& post);
  void saveToDraft(const std::shared_ptr<Post>& post);
  // A draft row was written or deleted.
  static void draftsChanged();
  void presentOverMenu(const ui::ViewController::Ptr& controller, bool animated, std::function<void()> completion);

  std::vector<ui::ViewController::Ptr> navs_;
  std::vector<ui::ViewController::Ptr> roots_;
  KRTabBarController::Ptr menu_;
  ui::ViewController::Ptr current_;
  std::vector<QVariantMap> menuArray_;
  int selectedIndex_ = 0;
  bool loadingRemoteData_ = false;
  // Which interface a plug-in refresh was started for; a reset starts the next.
  std::uint64_t remoteDataRound_ = 0;
  // The picker holds its delegate weakly.
  std::shared_ptr<KRAssetsPickerControllerDelegate> pickerDelegate_;
};
