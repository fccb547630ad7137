#pragma once

#include "Platform/UI/Geometry/EdgeInsets.h"
#include "Platform/UI/Views/Responder.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class NavigationController;
class NavigationItem;
class Window;

enum class ModalPresentationStyle {
  FullScreen = 0,
  PageSheet = 1,
  FormSheet = 2,
  CurrentContext = 3,
  Custom = 4,
  OverFullScreen = 5,
  OverCurrentContext = 6,
};

enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2, PartialCurl = 3 };

enum class StatusBarStyle { Default = 0, LightContent = 1 };
enum class StatusBarAnimation { None = 0, Fade = 1, Slide = 2 };

// Interface orientation masks; the platform's values.
enum InterfaceOrientationMask : unsigned {
  InterfaceOrientationMaskPortrait = 1u << 1,
  InterfaceOrientationMaskAll = 30,
};

// The edges of a container along which a child's view may reach under the container's bars; the platform's bits.
enum RectEdge : unsigned {
  RectEdgeNone = 0,
  RectEdgeTop = 1u << 0,
  RectEdgeLeft = 1u << 1,
  RectEdgeBottom = 1u << 2,
  RectEdgeRight = 1u << 3,
  RectEdgeAll = 15,
};

// A screen's controller: it makes its view on first use (loadView, then viewDidLoad), hears the appearance
// calls in the platform's order (will appear, did appear, will disappear, did disappear) whenever its view
// comes into or leaves a window, whether through a window's root, containment, a navigation stack or a
// presentation, and lays out through will/did layout subviews. Parents hold their children and a presenter
// holds what it presents; the links back are weak. A controller's view knows it as its next responder, and
// the controller passes what it does not handle to the view's superview.
class ViewController : public Responder, public ViewLayoutObserver {
 public:
  using Ptr = std::shared_ptr<ViewController>;
  using Completion = std::function<void()>;

  ViewController() = default;
  ~ViewController() override;

  [[nodiscard]] Ptr sharedController() { return std::static_pointer_cast<ViewController>(shared_from_this()); }

  // The view, made on first use.
  [[nodiscard]] View::Ptr view();
  void setView(const View::Ptr& view);
  [[nodiscard]] bool isViewLoaded() const { return view_ != nullptr; }
  [[nodiscard]] View::Ptr viewIfLoaded() const { return view_; }

  [[nodiscard]] const QString& title() const { return title_; }
  virtual void setTitle(const QString& title);
  [[nodiscard]] int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // Life cycle hooks for screens.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) {}
  virtual void viewDidAppear(bool animated) {}
  virtual void viewWillDisappear(bool animated) {}
  virtual void viewDidDisappear(bool animated) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual void didReceiveMemoryWarning() {}
  // Sends the memory warning to this controller, its children and what it presents.
  void simulateMemoryWarning();

  // Whether the view is in a window and has appeared (or is appearing).
  [[nodiscard]] bool isVisible() const { return appearance_ == Appearance::Appeared; }
  [[nodiscard]] bool isBeingPresented() const { return beingPresented_; }
  [[nodiscard]] bool isBeingDismissed() const { return beingDismissed_; }
  [[nodiscard]] bool isMovingToParentViewController() const { return movingToParent_; }
  [[nodiscard]] bool isMovingFromParentViewController() const { return movingFromParent_; }
  // Containers that run their own transitions drive their children's appearance with these.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();

  // Containment.
  [[nodiscard]] Ptr parentViewController() const { return parent_.lock(); }
  [[nodiscard]] const std::vector<Ptr>& childViewControllers() const { return children_; }
  void addChildViewController(const Ptr& child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(const Ptr& parent) {}
  virtual void didMoveToParentViewController(const Ptr& parent) {}
  // Swaps two children's views in the container: `to` takes `from`'s place; the animations block runs with
  // the transition (options as for view transitions, cross-dissolve included).
  void transitionFromViewController(const Ptr& from, const Ptr& to, double duration, unsigned options,
                                    const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion);

  // Presentation.
  void presentViewController(const Ptr& controller, bool animated, Completion completion = {});
  void dismissViewControllerAnimated(bool animated, Completion completion = {});
  [[nodiscard]] Ptr presentedViewController() const;
  [[nodiscard]] Ptr presentingViewController() const;
  [[nodiscard]] ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle_ = s; }
  [[nodiscard]] ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
  // Seconds of the present and dismiss animations.
  static constexpr double kPresentationDuration = 0.4;
  // Whether what is shown over the current context (a running search) covers this controller's view rather
  // than an ancestor's or the window's root.
  [[nodiscard]] bool definesPresentationContext() const { return definesContext_; }
  void setDefinesPresentationContext(bool on) { definesContext_ = on; }

  // Navigation.
  [[nodiscard]] std::shared_ptr<NavigationController> navigationController() const;
  [[nodiscard]] std::shared_ptr<NavigationItem> navigationItem();
  [[nodiscard]] bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool on) { hidesBottomBarWhenPushed_ = on; }

  // Status bar and orientation.
  [[nodiscard]] virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
  [[nodiscard]] virtual bool prefersStatusBarHidden() const { return false; }
  [[nodiscard]] virtual StatusBarAnimation preferredStatusBarUpdateAnimation() const {
    return StatusBarAnimation::Fade;
  }
  // Applies this controller's (or the top presented one's) preferences to the status bar.
  void setNeedsStatusBarAppearanceUpdate();
  [[nodiscard]] virtual bool shouldAutorotate() const { return false; }
  [[nodiscard]] virtual unsigned supportedInterfaceOrientations() const { return InterfaceOrientationMaskPortrait; }

  // Bars. A container with bars (a navigation bar, a tab bar) lays a child's view out under a translucent bar,
  // or an opaque one when the child asks, along the edges the child extends; elsewhere the view stops at the
  // bar. The part of the view left under bars is its content overlay.
  [[nodiscard]] unsigned edgesForExtendedLayout() const { return extendedEdges_; }
  void setEdgesForExtendedLayout(unsigned edges);
  [[nodiscard]] bool extendedLayoutIncludesOpaqueBars() const { return includesOpaqueBars_; }
  void setExtendedLayoutIncludesOpaqueBars(bool on);
  [[nodiscard]] const EdgeInsets& contentOverlayInsets() const { return overlay_; }
  // Containers call this as they lay the view out.
  void setContentOverlayInsets(const EdgeInsets& insets);
  // When on, the scroll view overlayInsetsView names (the view, or else its first subview) has the overlay added to
  // its content and indicator insets, so its content starts clear of the bars; a web view there has it added to the
  // insets it keeps its page within. Only the controller's own addition is ever taken back, so insets the screen
  // sets itself stay.
  [[nodiscard]] bool automaticallyAdjustsScrollViewInsets() const { return adjustsInsets_; }
  void setAutomaticallyAdjustsScrollViewInsets(bool on);

  [[nodiscard]] std::shared_ptr<Responder> nextResponder() const override;

  // The view's layout, heard through its observer. A scroll view added since the last pass gets the overlay.
  void viewWillLayoutSubviews(View& view) override;
  void viewDidLayoutSubviews(View& view) override { viewDidLayoutSubviews(); }
  using ViewLayoutObserver::viewDidLayoutSubviews;
  using ViewLayoutObserver::viewWillLayoutSubviews;

  // The view joins or leaves a window without a transition that drives appearance.
  void viewWillMoveToWindow(View& view, bool toWindow) override;
  void viewDidMoveToWindow(View& view, bool inWindow) override;

 protected:
  // Containers reorder their children (a navigation stack set anew).
  void setChildOrder(std::vector<Ptr> children) { children_ = std::move(children); }
  // A container hands its new overlay on to the children it lays out.
  virtual void contentOverlayInsetsDidChange() {}
  // The scroll view (or web view) whose insets carry the overlay: the view itself when it is one, else its first
  // subview when that is one and no child controller's. A screen whose list lies above other views names it.
  [[nodiscard]] virtual View::Ptr overlayInsetsView();

  // Where a container puts a child's view: `area` is the container's content area, `bars` what its bars cover
  // of it, and `opaqueEdges` the edges whose bar is opaque. Returns the view's frame and its overlay.
  struct ChildPlacement {
    Rect frame;
    EdgeInsets overlay;
  };
  [[nodiscard]] static ChildPlacement placeUnderBars(const ViewController& child, const Rect& area,
                                                     const EdgeInsets& bars, unsigned opaqueEdges);

 private:
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

  [[nodiscard]] Ptr rootAncestor();
  [[nodiscard]] std::vector<Ptr> visibleChildren() const;
  void finishPresentation(const Ptr& presented, bool animated, const Completion& completion);
  // Brings the adjusted scroll view's insets to the overlay (or to none with the flag off).
  void adjustScrollViewInsets();
  // Asks the container to lay this view out again.
  void setParentNeedsLayout();

  View::Ptr view_;
  QString title_;
  int tag_ = 0;
  std::weak_ptr<ViewController> parent_;
  std::vector<Ptr> children_;
  Ptr presented_;
  std::weak_ptr<ViewController> presenting_;
  std::shared_ptr<NavigationItem> navigationItem_;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  Appearance appearance_ = Appearance::Disappeared;
  bool appearanceAnimated_ = false;
  bool appearanceFromWindow_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool movingToParent_ = false;
  bool movingFromParent_ = false;
  bool transitioning_ = false;
  // On a presenter: a dismissal asked while what it presents still slides in, carried out once it is on screen.
  struct PendingDismissal {
    bool animated;
    std::vector<Completion> completions;
  };
  std::optional<PendingDismissal> pendingDismissal_;
  // On a presenter: completions of dismissals asked again while the dismissal runs; they run when it ends.
  std::vector<Completion> dismissalWaiters_;
  bool hidesBottomBarWhenPushed_ = false;
  bool adjustsInsets_ = true;
  unsigned extendedEdges_ = RectEdgeAll;
  bool includesOpaqueBars_ = false;
  EdgeInsets overlay_;
  // The scroll or web view whose insets carry `applied_`, this controller's share of them.
  std::weak_ptr<View> adjusted_;
  EdgeInsets applied_;
  bool definesContext_ = false;
};

}  // namespace ui
