/*
 * Drives three widgets the way a user would: a label that finds links and emoticons in its text, a
 * text field that suggests an ending, and a pager of introduction pages. Fixed text metrics make
 * widths and line heights plain arithmetic, so taps and pixels can be aimed at exact points.
 * Delegates write what they are told into string lists, which are compared whole to catch missing,
 * extra or misordered calls. Animations move on only when a test advances the time.
 */
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Input/AutocompleteTextField.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Widgets/IntroPager.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Widgets/LinkLabel.h"
#include "Platform/UI/Views/Window.h"

#include "tests/support/TestCase.h"

#include <QStringList>

using namespace ui;

namespace {

class LinkLog : public LinkLabelDelegate {
 public:
  QStringList taps;
  void didSelectLink(LinkLabel&, const QString& link, LinkKind kind) override {
    taps << QString("%1 %2").arg(static_cast<int>(kind)).arg(link);
  }
};

class LabelsAndPagersTest : public korrintest::TestCase {
 protected:
  // The keyboard is shared by the whole process, so it is reset on both sides of a test; otherwise
  // a field focused in one test could affect the next.
  void SetUp() override {
    TestCase::SetUp();
    Keyboard::shared().reset();
    window = std::make_shared<Window>(Rect(0, 0, 375, 667));
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    Keyboard::shared().reset();
    TestCase::TearDown();
  }
  // 10-point font: 5 points a cluster, lines 10 high.
  TextMetrics::Scope metrics_{std::make_shared<FixedTextMetrics>()};
  std::shared_ptr<Window> window;
};

TEST_F(LabelsAndPagersTest, LinkLabelFindsLinksAndEmoticonsAndHitsThemAtPoints) {
  auto label = std::make_shared<LinkLabel>(Rect(0, 0, 100, 100));
  label->setFont(Font::systemFontOfSize(10));
  // The label is 100 high, far more than its text. Top alignment puts the first line at y 0 to 10,
  // which the tap points and the pixel check rely on.
  label->setVerticalAlignment(LinkLabelVerticalAlignment::Top);
  // The pattern only marks candidates; the table decides which are emoticons. "[/没有]" matches the
  // pattern but has no entry, so it remains text.
  label->setCustomEmojiRegex(QString::fromUtf8("\\[/[a-zA-Z0-9\\x{4e00}-\\x{9fa5}]+\\]"));
  label->setCustomEmojiTable({{"[/微笑]", "smile"}});
  int looked = 0;
  // Returns a plain red square so that the rendered label can be checked by colour, and counts
  // calls to show that drawing really asks for the picture.
  label->setImageLookup([&](const QString& name) {
    ++looked;
    EXPECT_EQ(name, "smile");
    ImageContext ctx({10, 10}, false, 1);
    ctx.context().setFillColor(Color::red());
    ctx.context().fillRect({0, 0, 10, 10});
    return ctx.image();
  });
  label->setText(QString::fromUtf8("看[/微笑]www.a.cn 或 me@b.com 电话13800138000 [/没有]"));
  const auto& links = label->links();
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].kind, LinkKind::URL);
  EXPECT_EQ(links[0].text, "www.a.cn");
  EXPECT_EQ(links[1].kind, LinkKind::Email);
  EXPECT_EQ(links[2].kind, LinkKind::PhoneNumber);
  EXPECT_EQ(links[2].text, "13800138000");

  // "看" 5, the emoticon 10 (a square of the line height), then "www.a.cn" from x 15 on the first line.
  auto log = std::make_shared<LinkLog>();
  label->setDelegate(log);
  // The first character covers x 0 to 5 and the emoticon 5 to 15, so neither tap may report a
  // link. The address has 8 clusters and covers 15 to 55, so x 20 hits it.
  EXPECT_FALSE(label->tapAtPoint({2, 5}));
  EXPECT_FALSE(label->tapAtPoint({10, 5}));  // the emoticon
  EXPECT_TRUE(label->tapAtPoint({20, 5}));
  EXPECT_EQ(log->taps, QStringList({"0 www.a.cn"}));

  // Wrapped at 100 points: 20 clusters a line; an unknown token stays text.
  const Size preferred = label->preferredSizeWithMaxWidth(100);
  // The text is 40 clusters of 5 plus an emoticon of 10, 210 points in all. That is just over two
  // lines of 100, so it needs three lines of 10.
  EXPECT_EQ(preferred.width, 100);
  EXPECT_EQ(preferred.height, 30);
  label->setNumberOfLines(2);
  EXPECT_EQ(label->preferredSizeWithMaxWidth(100).height, 20);
  // At 1000 points wide everything fits on one line, so the two-line limit does not come into
  // play.
  EXPECT_EQ(label->sizeThatFits({1000, 0}).height, 10);

  window->addSubview(label);
  const QImage image = window->renderImage(1);
  EXPECT_GT(looked, 0);
  // At scale 1 a pixel is a point, and (8, 5) lies inside the emoticon's square.
  EXPECT_EQ(image.pixelColor(8, 5), QColor(Qt::red));
}

TEST_F(LabelsAndPagersTest, EmoticonTableComesFromAPropertyListResource) {
  const QString dir = sandboxRoot() + "/bundle";
  ASSERT_TRUE(QDir().mkpath(dir));
  ASSERT_TRUE(fnd::PropertyList::writeFile(QVariantMap{{"[/a]", "ea"}}, dir + "/expressionImage_custom.plist"));
  const QString old = fnd::Sandbox::resourcesPath();
  // The path is global and is put back at the end. The ASSERTs stand before this change because a
  // failing one returns at once and would skip the restoring.
  fnd::Sandbox::setResourcesPath(dir);
  auto label = std::make_shared<LinkLabel>(Rect(0, 0, 100, 20));
  label->setCustomEmojiRegex("\\[/[a-z]+\\]");
  EXPECT_TRUE(label->setCustomEmojiPlistName("expressionImage_custom.plist"));
  // A failed load reports false and leaves the loaded table in place, as the width measured below
  // depends on it.
  EXPECT_FALSE(label->setCustomEmojiPlistName("missing"));
  label->setFont(Font::systemFontOfSize(10));
  label->setText("[/a][/a]");
  // Were the tokens left as text, the 8 clusters would measure 40. A maximum width of 0 does not
  // limit the line.
  EXPECT_EQ(label->preferredSizeWithMaxWidth(0).width, 20);  // two emoticons of 10
  fnd::Sandbox::setResourcesPath(old);
}

// Completes e-mail domains, the way the account screens' field does.
class Domains : public AutocompleteTextField, public AutocompleteDataSource {
 public:
  int setups = 0;
  // The field is its own data source. The cast needs a shared pointer that already owns the
  // object, so this cannot be done in a constructor.
  void setupAutocompleteTextField() override {
    ++setups;
    setAutocompleteDataSource(std::dynamic_pointer_cast<AutocompleteDataSource>(sharedView()));
  }
  // Returns only what is still to be typed: "me@G" with case ignored looks for "g", finds
  // "gmail.com" and gives "mail.com". Without an '@' there is nothing to suggest.
  QString completionForPrefix(AutocompleteTextField&, const QString& prefix, bool ignoreCase) override {
    const int at = prefix.indexOf('@');
    if (at < 0) {
      return {};
    }
    const QString typed = ignoreCase ? prefix.mid(at + 1).toLower() : prefix.mid(at + 1);
    // The order matters: right after the '@' the typed part is empty and matches every domain, so
    // the first one is offered.
    for (const QString d : {"qq.com", "gmail.com"}) {
      if (d.startsWith(typed)) {
        return d.mid(typed.size());
      }
    }
    return {};
  }
};

TEST_F(LabelsAndPagersTest, AutocompleteShowsTheRestAndReturnTakesIt) {
  auto field = std::make_shared<Domains>();
  field->setFrame({0, 0, 200, 30});
  window->addSubview(field);
  field->layoutIfNeeded();
  EXPECT_EQ(field->setups, 1);
  ASSERT_TRUE(field->becomeFirstResponder());
  field->insertText("me@");
  EXPECT_EQ(field->autocompleteString(), "qq.com");
  field->insertText("G");
  EXPECT_EQ(field->autocompleteString(), "mail.com");
  // Two deletions take away the "G" and the '@', leaving "me", for which there is no suggestion.
  field->deleteBackward();
  field->deleteBackward();
  EXPECT_EQ(field->autocompleteString(), "");
  field->insertText("@g");
  // Return moves the suggestion into the text and clears it, so it cannot be appended twice.
  field->returnKeyPressed();
  EXPECT_EQ(field->text(), "me@gmail.com");
  EXPECT_EQ(field->autocompleteString(), "");
  EXPECT_EQ(field->setups, 1);
}

class IntroLog : public IntroPagerDelegate {
 public:
  QStringList log;
  void introDidFinish(IntroPager&) override { log << "finish"; }
  void introDidChangeToPageIndex(IntroPager&, int i) override { log << QString("page %1").arg(i); }
};

TEST_F(LabelsAndPagersTest, IntroPagesSkipOnlyOnTheLastAndFadeOut) {
  std::vector<View::Ptr> pages;
  for (int i = 0; i < 4; ++i) {
    pages.push_back(std::make_shared<View>());
  }
  auto intro = std::make_shared<IntroPager>(Rect(0, 0, 375, 667), pages);
  auto log = std::make_shared<IntroLog>();
  intro->setDelegate(log);
  intro->setShowsSkipButtonOnlyOnLastPage(true);
  intro->showInView(window, 0);
  // Pages sit side by side at the pager's width, so page 2 starts at 2 * 375 = 750.
  EXPECT_EQ(pages[2]->frame(), Rect(750, 0, 375, 667));
  EXPECT_EQ(intro->skipButton()->alpha(), 0);
  intro->scrollView()->flick({-200, 0}, {500, 0});
  advance(1);
  EXPECT_EQ(intro->currentPageIndex(), 1);
  // A jump made in code, even without animation, must update the skip button and page control just
  // as a swipe does.
  intro->setCurrentPageIndex(3, false);
  EXPECT_EQ(intro->skipButton()->alpha(), 1);
  EXPECT_EQ(intro->pageControl()->currentPage(), 3);
  intro->hideWithFadeOutDuration(0.3);
  // Halfway through the fade the alpha should be near 0.5; the wide limits leave room for an
  // easing curve. The next step brings the total to 0.35, past the 0.3 at which the view is
  // removed.
  advance(0.15);
  EXPECT_GT(intro->alpha(), 0.3);
  EXPECT_LT(intro->alpha(), 0.7);
  advance(0.2);
  EXPECT_EQ(intro->superview(), nullptr);
  // Neither the starting page nor page 2, which the jump passes over, is reported, and "finish"
  // comes once, after the page changes.
  EXPECT_EQ(log->log, QStringList({"page 1", "page 3", "finish"}));
}

}  // namespace
