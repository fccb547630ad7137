/*
 * Pins down how views behave as a tree: their geometry under transforms, hit testing, resizing
 * with the superview, stacking order, layout passes, first responder status and loading from named
 * factories. Trees are built from plain views whose tags identify them, so a test can compare a
 * number or a string of letters instead of pointers. Small View subclasses widen the touch area,
 * count layouts or accept focus where a plain view would not. Several tests change one tree step
 * by step, so each expectation there rests on the steps before it. Deferred layout runs only once
 * the Qt event loop is given a turn.
 */
#include "Platform/UI/Views/InterfaceLoader.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <numbers>
#include <string>

using namespace ui;

namespace {
// Rotations by this value leave tiny residues, since the cosine of a rounded quarter turn is not
// exactly zero. Results that went through one are therefore mostly compared with a tolerance.
constexpr double kPi = std::numbers::pi;

// A failure on one axis also prints the other coordinate of both points, so a swapped x and y can
// be recognised from the message alone.
void expectNear(const Point& a, const Point& b) {
  EXPECT_NEAR(a.x, b.x, 1e-9) << "y " << a.y << " vs " << b.y;
  EXPECT_NEAR(a.y, b.y, 1e-9) << "x " << a.x << " vs " << b.x;
}

// The tag is the view's identity in these tests: hit tests compare it and order() turns it into a
// letter.
View::Ptr makeView(const Rect& f, int tag = 0) {
  auto v = std::make_shared<View>(f);
  v->setTag(tag);
  return v;
}

// Lists the subviews from back to front, one letter each: tag 0 gives 'a', tag 3 gives 'd'. Tags
// must stay within 0 to 25 for the letters to be readable.
std::string order(const View& parent) {
  std::string out;
  for (const auto& v : parent.subviews()) {
    out += char('a' + v->tag());
  }
  return out;
}
}  // namespace

// The frame is derived, while centre and bounds are what a transform leaves alone. Doubling about
// the centre (200, 150) turns 200 x 100 into 400 x 200, so the origin moves to (200 - 200, 150 -
// 100) = (0, 50).
TEST(ViewGeometry, FrameFollowsCentreBoundsAndTransform) {
  auto v = makeView({100, 100, 200, 100});
  EXPECT_EQ(v->center(), (Point{200, 150}));
  v->setTransform(AffineTransform::makeScale(2, 2));
  EXPECT_EQ(v->frame(), (Rect{0, 50, 400, 200}));
  EXPECT_EQ(v->bounds(), (Rect{0, 0, 200, 100}));
  // A quarter-turned view given a frame takes the swapped bounds, as pagers built from turned tables expect.
  auto turned = makeView({0, 0, 10, 10});
  // The transform has to be set before the frame: setFrame works back through it to find the
  // bounds, so 320 x 100 on screen becomes 100 x 320 inside.
  turned->setTransform(AffineTransform::makeRotation(-kPi / 2));
  turned->setFrame({0, 0, 320, 100});
  EXPECT_EQ(turned->bounds().size, (Size{100, 320}));
  EXPECT_EQ(turned->frame(), (Rect{0, 0, 320, 100}));
}

// Transforms act about the view's centre. The rotated view's centre is (200, 150) and its local
// origin lies (-100, -50) from it; a quarter turn makes that (50, -100), hence (250, 50) in the
// window.
TEST(ViewGeometry, ConversionsUnderTransformsAndBoundsOrigins) {
  auto window = std::make_shared<Window>(Rect{0, 0, 375, 667});
  auto rotated = makeView({100, 100, 200, 100});
  rotated->setTransform(AffineTransform::makeRotation(kPi / 2));
  window->addSubview(rotated);
  auto scrolled = makeView({0, 300, 100, 100});
  // A bounds origin of 30 shifts the content up by 30, as scrolling does. The inner view's y of 40
  // therefore lands at 300 + 40 - 30 = 310.
  scrolled->setBounds({0, 30, 100, 100});
  window->addSubview(scrolled);
  auto inner = makeView({10, 40, 20, 20});
  scrolled->addSubview(inner);
  auto scaled = makeView({200, 400, 100, 100});
  // The two axes scale differently, so mixing them up would show. The centre is (250, 450); the
  // nested point (15, 15) lies (-35, -35) from the middle of the bounds, which scales to (-70,
  // -17.5) and gives (180, 432.5).
  scaled->setTransform(AffineTransform::makeScale(2, 0.5));
  window->addSubview(scaled);
  auto nested = makeView({10, 10, 10, 10});
  scaled->addSubview(nested);

  struct Case {
    const char* name;
    const View* view;
    Point local;
    Point inWindow;
  };
  const Case cases[] = {
      {"rotated origin", rotated.get(), {0, 0}, {250, 50}},
      {"rotated far corner", rotated.get(), {200, 100}, {150, 250}},
      {"under scrolled bounds", inner.get(), {0, 0}, {10, 310}},
      {"scaled origin", scaled.get(), {0, 0}, {150, 425}},
      {"nested in scaled", nested.get(), {5, 5}, {180, 432.5}},
  };
  // A null view stands for window coordinates, so passing null and passing the window must agree.
  // The third check runs the conversion backwards.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(c.view->convertPointToView(c.local, nullptr), c.inWindow);
    expectNear(c.view->convertPointToView(c.local, window.get()), c.inWindow);
    expectNear(c.view->convertPointFromView(c.inWindow, nullptr), c.local);
  }
  // Between siblings under different transforms.
  const Point viaRotated = nested->convertPointToView({5, 5}, rotated.get());
  // Going there and back must return the starting point, whatever the intermediate value was.
  expectNear(rotated->convertPointToView(viaRotated, nested.get()), {5, 5});
  // A converted rectangle is the upright box around the turned corners: x from 150 to 250 and y
  // from 50 to 250, so width and height swap.
  const Rect r = rotated->convertRectToView({0, 0, 200, 100}, nullptr);
  EXPECT_NEAR(r.origin.x, 150, 1e-9);
  EXPECT_NEAR(r.size.width, 100, 1e-9);
  EXPECT_NEAR(r.size.height, 200, 1e-9);
  const Rect back = rotated->convertRectFromView(r, nullptr);
  EXPECT_NEAR(back.size.width, 200, 1e-9);
}

namespace {
// Accepts touches up to 35 points outside its bounds, since a negative inset grows the rectangle.
// At (20, 500) and 10 x 10 it takes window points from (-15, 465) to (65, 545), which includes (0,
// 480).
class WideTouchView final : public View {
 public:
  using View::View;
  [[nodiscard]] bool pointInside(const Point& p, const Event*) const override {
    return bounds().insetBy(-35, -35).contains(p);
  }
};
}  // namespace

TEST(ViewHitTest, FollowsTransformsVisibilityAndBounds) {
  auto window = std::make_shared<Window>(Rect{0, 0, 375, 667});
  auto bar = makeView({0, 80, 200, 40}, 1);  // centred at (100, 100)
  // The turned bar covers x 80 to 120 and y 0 to 200 in the window, instead of the 200 x 40 it was
  // made with.
  bar->setTransform(AffineTransform::makeRotation(kPi / 2));
  window->addSubview(bar);
  auto parent = makeView({200, 200, 100, 100}, 2);
  window->addSubview(parent);
  auto sticking = makeView({80, 80, 50, 50}, 3);  // partly outside its parent
  parent->addSubview(sticking);
  auto scaled = makeView({200, 400, 50, 50}, 4);
  scaled->setTransform(AffineTransform::makeScale(2, 2));
  window->addSubview(scaled);
  auto wide = std::make_shared<WideTouchView>(Rect{20, 500, 10, 10});
  wide->setTag(5);
  window->addSubview(wide);

  struct Case {
    Point p;
    int tag;
  };
  const Case cases[] = {
      {{100, 190}, 1},  // inside the turned bar, outside its untransformed frame
      {{150, 100}, 0},  // inside the untransformed frame only: the window
      {{290, 290}, 3},  // child inside its parent
      {{310, 310}, 0},  // child outside its parent's bounds is not reached
      {{180, 380}, 4},  // scaled view's grown area
      {{0, 480}, 5},    // widened by pointInside
  };
  for (const auto& c : cases) {
    auto hit = window->hitTest(c.p, nullptr);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->tag(), c.tag) << c.p.x << "," << c.p.y;
  }
  // The next checks keep the same point and take candidates away. With the child hidden, the touch
  // falls through to its parent, tag 2.
  sticking->setHidden(true);
  EXPECT_EQ(window->hitTest({290, 290}, nullptr)->tag(), 2);
  sticking->setHidden(false);
  // An almost transparent view counts as untouchable too, although its alpha is not zero.
  sticking->setAlpha(0.005);
  EXPECT_EQ(window->hitTest({290, 290}, nullptr)->tag(), 2);
  sticking->setAlpha(1);
  // Switching interaction off on the parent excludes its whole subtree, so even the child that is
  // visible again is passed over and the window answers.
  parent->setUserInteractionEnabled(false);
  EXPECT_EQ(window->hitTest({290, 290}, nullptr)->tag(), 0);
  // A zero scale cannot be inverted, so no window point maps into the view. The point tested is
  // its very centre, which must still miss.
  scaled->setTransform(AffineTransform::makeScale(0, 0));
  EXPECT_EQ(window->hitTest({225, 425}, nullptr)->tag(), 0);
}

// The superview grows by 100 in width and 50 in height, and each axis shares its growth among the
// flexible parts in proportion to their old sizes. Horizontally these are 10, 30 and 60: with both
// margins flexible, the left one gets 100 * 10 / 70; with all three flexible, each doubles.
TEST(ViewAutoresizing, SharesSizeChangesAmongFlexibleParts) {
  struct Case {
    unsigned mask;
    Rect expected;
  };
  const Case cases[] = {
      {AutoresizingNone, {10, 20, 30, 40}},
      {AutoresizingFlexibleWidth, {10, 20, 130, 40}},
      {AutoresizingFlexibleLeftMargin, {110, 20, 30, 40}},
      {AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin, {10 + 100.0 * 10 / 70, 20, 30, 40}},
      {AutoresizingFlexibleWidth | AutoresizingFlexibleHeight, {10, 20, 130, 90}},
      {AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin, {10, 20 + 50.0 * 20 / 60, 30, 40}},
      {AutoresizingFlexibleLeftMargin | AutoresizingFlexibleWidth | AutoresizingFlexibleRightMargin, {20, 20, 60, 40}},
      {64u | 128u | AutoresizingFlexibleWidth, {10, 20, 130, 40}},  // bits above the six are ignored
  };
  for (const auto& c : cases) {
    auto parent = makeView({0, 0, 100, 100});
    auto child = makeView({10, 20, 30, 40});
    child->setAutoresizingMask(c.mask);
    // The child must be added before the parent is resized, because it is the change of size that
    // moves it, not the final size.
    parent->addSubview(child);
    parent->setFrame({0, 0, 200, 150});
    const Rect f = child->frame();
    EXPECT_NEAR(f.origin.x, c.expected.origin.x, 1e-9) << c.mask;
    EXPECT_NEAR(f.origin.y, c.expected.origin.y, 1e-9) << c.mask;
    EXPECT_NEAR(f.size.width, c.expected.size.width, 1e-9) << c.mask;
    EXPECT_NEAR(f.size.height, c.expected.size.height, 1e-9) << c.mask;
  }
  // Switched off on the superview, nothing moves.
  auto parent = makeView({0, 0, 100, 100});
  auto child = makeView({10, 20, 30, 40});
  child->setAutoresizingMask(AutoresizingFlexibleWidth);
  parent->setAutoresizesSubviews(false);
  parent->addSubview(child);
  // Resizing through the bounds instead of the frame must respect the switch as well.
  parent->setBounds({0, 0, 300, 300});
  EXPECT_EQ(child->frame(), (Rect{10, 20, 30, 40}));
}

// One stack is carried through the whole test, so each expected string is the previous one with a
// single move applied. Reordering the steps invalidates every string after them.
TEST(ViewTree, ZOrderOperations) {
  auto p = makeView({0, 0, 10, 10});
  auto a = makeView({}, 0);
  auto b = makeView({}, 1);
  auto c = makeView({}, 2);
  auto d = makeView({}, 3);
  auto e = makeView({}, 4);
  auto f = makeView({}, 5);
  p->addSubview(a);
  p->addSubview(b);
  p->addSubview(c);
  EXPECT_EQ(order(*p), "abc");
  p->insertSubview(d, 1);
  EXPECT_EQ(order(*p), "adbc");
  p->insertSubviewAbove(e, b);
  EXPECT_EQ(order(*p), "adbec");
  p->insertSubviewBelow(f, a);
  EXPECT_EQ(order(*p), "fadbec");
  p->bringSubviewToFront(a);
  EXPECT_EQ(order(*p), "fdbeca");
  p->sendSubviewToBack(c);
  EXPECT_EQ(order(*p), "cfdbea");
  p->addSubview(d);  // re-adding moves to the top
  EXPECT_EQ(order(*p), "cfbead");
  // An index past the end means the top. The view is already a subview, so it is moved and does
  // not appear twice.
  p->insertSubview(c, 99);
  EXPECT_EQ(order(*p), "fbeadc");
  p->exchangeSubviewAtIndex(0, 5);
  EXPECT_EQ(order(*p), "cbeadf");
  b->removeFromSuperview();
  EXPECT_EQ(order(*p), "ceadf");
  EXPECT_EQ(b->superview(), nullptr);
  auto other = makeView({});
  // Adding a view to another superview takes it out of its old one without a separate removal.
  other->addSubview(e);
  EXPECT_EQ(order(*p), "cadf");
  EXPECT_EQ(e->superview(), other);
  // A view never takes in an ancestor of itself.
  a->addSubview(p);
  EXPECT_EQ(p->superview(), nullptr);
  EXPECT_TRUE(a->subviews().empty());
}

// The deep view wins over the second one with the same tag, although the latter sits nearer the
// root, because the first branch is searched to its end before the next.
TEST(ViewTree, ViewWithTagSearchesDepthFirstFromItself) {
  auto root = makeView({}, 7);
  auto first = makeView({}, 1);
  auto deep = makeView({}, 9);
  auto second = makeView({}, 9);
  root->addSubview(first);
  first->addSubview(deep);
  root->addSubview(second);
  EXPECT_EQ(root->viewWithTag(7), root);
  EXPECT_EQ(root->viewWithTag(9), deep);
  EXPECT_EQ(root->viewWithTag(42), nullptr);
}

// Once the local pointer is gone, the parent holds the only strong reference, so the child dies
// with it. A strong pointer back to the superview would form a cycle and keep both alive.
TEST(ViewTree, SuperviewIsWeakAndSubviewsOutliveNothing) {
  std::weak_ptr<View> child;
  {
    auto parent = makeView({});
    auto c = makeView({});
    parent->addSubview(c);
    child = c;
  }
  EXPECT_TRUE(child.expired());
  auto orphan = makeView({});
  {
    auto parent = makeView({});
    parent->addSubview(orphan);
  }
  // A view that outlives its superview must read null here, not a dangling pointer.
  EXPECT_EQ(orphan->superview(), nullptr);
}

namespace {
// Counts its layout passes and, when given a log, appends its letter to it, so views sharing one
// string reveal the order in which they were laid out.
class CountingView final : public View {
 public:
  using View::View;
  void layoutSubviews() override {
    ++layouts;
    if (log != nullptr) {
      *log += char('a' + tag());
    }
  }
  // Ignores the size offered, which makes the result of sizeToFit predictable.
  [[nodiscard]] Size sizeThatFits(const Size&) const override { return {50, 20}; }
  int layouts = 0;
  std::string* log = nullptr;
};
}  // namespace

TEST(ViewLayout, OnePassPerBatchTopDown) {
  auto parent = std::make_shared<CountingView>(Rect{0, 0, 100, 100});
  auto child = std::make_shared<CountingView>(Rect{0, 0, 10, 10});
  std::string log;
  parent->log = &log;
  child->log = &log;
  child->setTag(1);
  parent->addSubview(child);
  parent->layoutIfNeeded();
  EXPECT_EQ(log, "ab");
  log.clear();
  child->setNeedsLayout();
  parent->setNeedsLayout();
  child->setNeedsLayout();
  // Asking the child alone still lays out the parent first, because a parent's layout may resize
  // its children. The repeated marks collapse into one pass, and the parent's own request
  // afterwards finds nothing left to do.
  child->layoutIfNeeded();  // climbs to the marked parent first
  EXPECT_EQ(log, "ab");
  parent->layoutIfNeeded();
  EXPECT_EQ(log, "ab");
  log.clear();
  // Only the first of these calls changes the size. The child keeps its own size and is not laid
  // out again, so the log holds just "a".
  parent->setFrame({0, 0, 120, 100});  // a new size asks for layout
  parent->setFrame({0, 0, 120, 100});
  parent->setCenter({10, 10});  // moving does not
  parent->layoutIfNeeded();
  EXPECT_EQ(log, "a");
}

TEST(ViewLayout, WindowRunsMarkedLayoutOnceOnTheNextLoopTurn) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto v = std::make_shared<CountingView>(Rect{0, 0, 10, 10});
  window->addSubview(v);
  // Flushes the layout asked for by adding the view, so that the count taken next is a settled
  // baseline.
  QCoreApplication::processEvents();
  const int before = v->layouts;
  v->setNeedsLayout();
  v->setNeedsLayout();
  QCoreApplication::processEvents();
  EXPECT_EQ(v->layouts, before + 1);
  (void)window->renderImage(1);
  // Rendering finds nothing marked any more, so drawing does not cost a second pass.
  EXPECT_EQ(v->layouts, before + 1);
}

TEST(ViewLayout, SizeToFitKeepsOrigin) {
  auto v = std::make_shared<CountingView>(Rect{5, 6, 1, 1});
  v->sizeToFit();
  EXPECT_EQ(v->frame(), (Rect{5, 6, 50, 20}));
  // A plain view proposes its present size, so fitting it changes nothing.
  auto plain = makeView({1, 2, 3, 4});
  plain->sizeToFit();
  EXPECT_EQ(plain->frame(), (Rect{1, 2, 3, 4}));
}

namespace {
// Plain views refuse first responder status, so the focus tests need a view that accepts it.
class FocusView final : public View {
 public:
  using View::View;
  [[nodiscard]] bool canBecomeFirstResponder() const override { return true; }
};
}  // namespace

TEST(Responder, FirstResponderLivesInTheWindowAndChainsUpwards) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto a = std::make_shared<FocusView>(Rect{});
  auto b = std::make_shared<FocusView>(Rect{});
  auto plain = makeView({});
  EXPECT_FALSE(a->becomeFirstResponder());  // not in a window yet
  window->addSubview(a);
  window->addSubview(plain);
  plain->addSubview(b);
  EXPECT_TRUE(a->becomeFirstResponder());
  EXPECT_TRUE(a->isFirstResponder());
  // A refused request must not disturb the present holder; the status moves only when another view
  // accepts it.
  EXPECT_FALSE(plain->becomeFirstResponder());
  EXPECT_TRUE(b->becomeFirstResponder());
  EXPECT_FALSE(a->isFirstResponder());
  EXPECT_EQ(b->nextResponder(), plain);
  EXPECT_EQ(plain->nextResponder(), window);
  // The holder is not removed itself but sits inside the removed view, so the window has to look
  // at the whole subtree that leaves.
  plain->removeFromSuperview();  // leaving the window gives the status up
  EXPECT_EQ(window->firstResponder(), nullptr);
}

TEST(InterfaceLoader, NamedFactoriesMakeTopLevelViewsForTheirOwner) {
  // An unregistered name gives an empty list, which callers must check before taking the first
  // view.
  EXPECT_TRUE(InterfaceLoader::loadNibNamed(QStringLiteral("NoSuchView")).empty());
  std::shared_ptr<Responder> seenOwner;
  InterfaceLoader::registerInterface(QStringLiteral("HeaderView"), [&](const std::shared_ptr<Responder>& owner) {
    seenOwner = owner;
    auto inner = makeView({0, 0, 320, 44}, 7);
    inner->addSubview(makeView({10, 10, 20, 20}, 8));
    return std::vector<View::Ptr>{inner};
  });
  EXPECT_TRUE(InterfaceLoader::hasInterface(QStringLiteral("HeaderView")));
  auto owner = makeView({});
  // Holding on to these views keeps their addresses in use, so the later comparison with a second
  // load cannot match by a reused address.
  const auto views = InterfaceLoader::loadNibNamed(QStringLiteral("HeaderView"), owner);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0]->tag(), 7);
  EXPECT_NE(views[0]->viewWithTag(8), nullptr);
  EXPECT_EQ(seenOwner, owner);
  // Each load makes new views.
  EXPECT_NE(InterfaceLoader::loadNibNamed(QStringLiteral("HeaderView"))[0], views[0]);
}
