// The date invitation form driven by touches and keys: its checks, the themes, the time kept as a number,
// changing an invitation, the length limits and the picture of the form.

#include "Classes/chat/dates/KRChatDatingViewController.h"

#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Text/TextMetrics.h"

#include "tests/support/CivilDates.h"
#include "tests/support/KeyboardDriver.h"
#include "tests/support/UIDriver.h"

#include <QRegularExpression>
#include <QJsonObject>

#include <cmath>

namespace {

class Receiver final : public KRChatDatingViewControllerDelegate {
 public:
  bool chatDatingViewController(KRChatDatingViewController&, const std::shared_ptr<DatingModel>& model) override {
    models.push_back(model);
    return true;
  }
  std::vector<std::shared_ptr<DatingModel>> models;
};

class KRChatDatingFormTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    metrics_ = std::make_unique<ui::TextMetrics::Scope>(std::make_shared<ui::FixedTextMetrics>());
    auto info = KRUserInfo::shareInfo();
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 501}, {"gender", 1}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 502}, {"gender", 2}}));
    KRToast::clearHistory();
  }
  void TearDown() override {
    window()->setRootViewController(nullptr);
    form.reset();
    nav.reset();
    KRUserInfo::shareInfo()->clear();
    metrics_.reset();
    UITestCase::TearDown();
  }

  void open(const std::shared_ptr<MessageModel>& origin = nullptr) {
    auto root = std::make_shared<KRSecondViewController>();
    nav = KRNavManager::shareInstance()->createNavControllerWithRootController(root);
    window()->setRootViewController(nav);
    form = std::make_shared<KRChatDatingViewController>();
    form->setOriginModel(origin);
    form->setDelegate(receiver);
    nav->pushViewController(form, false);
    settle();
  }
  void settle(double seconds = 1) {
    advance(seconds);
    window()->layoutIfNeeded();
  }
  void tapTheme(int position) {
    driver().tap(form->themeCell()->buttons()[std::size_t(position)]);
    settle(0.3);
  }
  // A touch, then the time a person waits for the sheet or the list to come to rest.
  void tapView(const ui::View::Ptr& view) {
    driver().tap(view);
    settle(1);
  }
  // A theme and a place chosen, then the time row tapped: the wheels' sheet comes up.
  void openTheTimeSheet() {
    open();
    tapTheme(1);
    tapView(form->timePlaceCell()->addressTextField());
    korrintest::KeyboardDriver(window()).type(QStringLiteral("公园"));
    tapView(form->timePlaceCell()->timeValue());
  }
  void send() {
    form->commit();
    settle();
  }
  [[nodiscard]] QString lastToast() const {
    const auto shown = KRToast::history();
    return shown.isEmpty() ? QString() : shown.back().text;
  }
  [[nodiscard]] bool formOnTop() const { return nav->topViewController() == form; }
  static std::shared_ptr<MessageModel> invitation() {
    auto model = std::make_shared<MessageModel>();
    auto dating = std::make_shared<DatingModel>();
    dating->setStatus(1);
    dating->setTheme(QJsonValue(QStringLiteral("2,0")));
    dating->setDating_time(QJsonValue(korrintest::kFixedNow + 2 * 86400));
    dating->setAddress(QJsonValue(QStringLiteral("湖边的小咖啡馆")));
    dating->setRemark(QJsonValue(QStringLiteral("不见不散")));
    model->setDating(dating);
    model->setCustomType(2);
    return model;
  }

  std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<KRChatDatingViewController> form;

 private:
  std::unique_ptr<ui::TextMetrics::Scope> metrics_;
};

TEST_F(KRChatDatingFormTest, SendingChecksThemeThenPlaceThenTimeAndStaysOpen) {
  open();
  korrintest::KeyboardDriver keys(window());
  struct Step {
    const char* what;
    std::function<void()> change;
    QString refusal;
  };
  const std::vector<Step> steps{
      {"nothing chosen", [] {}, QStringLiteral("请选择主题")},
      {"a theme", [&] { tapTheme(0); }, QStringLiteral("请选择地点")},
      {"a place, then a time that has passed",
       [&] {
         tapView(form->timePlaceCell()->addressTextField());
         keys.type(QStringLiteral("电影院"));
         keys.pressReturn();
         form->timePlaceCell()->setDating_time(korrintest::kFixedNow - 60);
       },
       QStringLiteral("不能穿越到过去约会哦!")},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    send();
    EXPECT_EQ(lastToast(), step.refusal);
    EXPECT_TRUE(receiver->models.empty());
    EXPECT_TRUE(formOnTop());
  }
  // Without a delegate a valid form stays open and nothing is handed over.
  form->timePlaceCell()->setDating_time(std::nullopt);
  form->setDelegate({});
  settle();
  send();
  EXPECT_TRUE(formOnTop());
}

TEST_F(KRChatDatingFormTest, AtMostThreeThemesAndATappedOneFreesItsPlace) {
  open();
  tapTheme(0);
  tapTheme(11);  // "其他" is code 0
  tapTheme(4);
  EXPECT_EQ(form->themeCell()->theme(), QStringLiteral("1,0,5"));
  tapTheme(6);
  const auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts.back()->title(), QStringLiteral("提示"));
  EXPECT_EQ(alerts.back()->message(), QStringLiteral("最多只能选3项哦!"));
  EXPECT_TRUE(driver().tapAlertButton(QStringLiteral("好的")));
  settle();
  EXPECT_EQ(form->themeCell()->theme(), QStringLiteral("1,0,5"));
  EXPECT_FALSE(form->themeCell()->buttons()[6]->shouldShowCheckImageView());
  tapTheme(11);
  tapTheme(6);
  EXPECT_EQ(form->themeCell()->theme(), QStringLiteral("1,5,7"));
  const auto& buttons = form->themeCell()->buttons();
  for (int position = 0; position < 12; ++position) {
    SCOPED_TRACE(position);
    const bool on = position == 0 || position == 4 || position == 6;
    EXPECT_EQ(buttons[std::size_t(position)]->shouldShowCheckImageView(), on);
    EXPECT_EQ(buttons[std::size_t(position)]->checkImageView()->alpha(), on ? 1.0 : 0.0);
  }
}

TEST_F(KRChatDatingFormTest, TheTimeIsSentAsANumberShownOrPicked) {
  // The default is now + one hour to the minute, whatever the locale writes.
  open();
  tapTheme(1);
  tapView(form->timePlaceCell()->addressTextField());
  korrintest::KeyboardDriver keys(window());
  keys.type(QStringLiteral("公园"));
  keys.pressReturn();
  settle();
  const double expected = std::floor((korrintest::kFixedNow + 3600) / 60) * 60;
  const QString shown = form->timePlaceCell()->timeValue()->currentTitle();
  EXPECT_EQ(shown, NSDate_Extension::getDateStringFromDateTimestamp(expected));
  // The morning or afternoon mark before a 24-hour hour ("下午18:17"), read back to the minute.
  static const QRegularExpression markedHours(QStringLiteral("(上午|下午|AM|PM)([0-9]|1[0-9]|2[0-3]):[0-5][0-9]$"));
  EXPECT_TRUE(markedHours.match(shown).hasMatch()) << shown.toStdString();
  EXPECT_EQ(NSDate_Extension::getDateTimestampFromDateString(shown), expected);
  send();
  ASSERT_EQ(receiver->models.size(), 1u);
  const auto sent = receiver->models.front();
  EXPECT_EQ(sent->dating_time().toInteger(), qint64(expected));
  EXPECT_EQ(sent->theme().toString(), QStringLiteral("2"));
  EXPECT_EQ(sent->address().toString(), QStringLiteral("公园"));
  EXPECT_EQ(sent->remark().toString(), QStringLiteral("亲爱的，约吧!"));
  EXPECT_FALSE(formOnTop());
}

TEST_F(KRChatDatingFormTest, ThePickerSheetChoosesTheTimeAndClosesWithTheInputs) {
  open();
  const auto& cell = form->timePlaceCell();
  tapView(cell->timeValue());
  EXPECT_TRUE(form->isPickerShown());
  EXPECT_TRUE(cell->timeValue()->isSelected());
  EXPECT_DOUBLE_EQ(form->tableView()->contentOffset().y, 136);
  // The wheel starts an hour ahead and goes no earlier than now.
  EXPECT_NEAR(form->datePicker()->date().timeIntervalSince1970(), korrintest::kFixedNow + 3600, 60);
  form->datePicker()->spinComponentToRow(0, 1);  // a year ahead
  ASSERT_TRUE(form->pickerView()->pickerViewDateVaule());
  const double picked = form->pickerView()->pickerViewDateVaule()->timeIntervalSince1970();
  EXPECT_GT(picked, korrintest::kFixedNow + 360 * 86400);
  EXPECT_EQ(cell->dating_time(), std::optional<double>(picked));
  EXPECT_EQ(cell->timeValue()->currentTitle(), NSDate_Extension::getDateStringFromDateTimestamp(picked));
  // Starting to type the place closes the sheet.
  tapView(cell->addressTextField());
  EXPECT_FALSE(form->isPickerShown());
  EXPECT_FALSE(cell->timeValue()->isSelected());
  EXPECT_TRUE(cell->isAddressEditing());
  EXPECT_DOUBLE_EQ(form->tableView()->contentOffset().y, 266);
  // The sheet's confirm button closes it again.
  tapView(cell->timeValue());
  EXPECT_TRUE(form->isPickerShown());
  EXPECT_FALSE(cell->addressTextField()->isFirstResponder());
  tapView(form->pickerView()->confirmButton());
  EXPECT_FALSE(form->isPickerShown());
  EXPECT_FALSE(cell->timeValueChanged());
  // A drag of the form closes whatever is open.
  tapView(cell->remarkTextView());
  EXPECT_TRUE(cell->isRemarkEditing());
  EXPECT_DOUBLE_EQ(form->tableView()->contentOffset().y, 276);
  driver().pan({187, 300}, {187, 340});
  settle();
  EXPECT_FALSE(cell->isRemarkEditing());
  EXPECT_FALSE(cell->remarkTextView()->isFirstResponder());
  tapTheme(3);
  tapView(cell->addressTextField());
  korrintest::KeyboardDriver(window()).type(QStringLiteral("海边"));
  send();
  ASSERT_EQ(receiver->models.size(), 1u);
  EXPECT_EQ(receiver->models.front()->dating_time().toInteger(), qint64(picked));
}

// The day wheel flicked and ✓ pressed while it still glides: the time row keeps its time until the wheel rests,
// and the invitation handed over has the moment the wheels show as the finger lifts from ✓.
TEST_F(KRChatDatingFormTest, SendingWhileTheDayWheelStillTurnsSendsTheTimeItShows) {
  openTheTimeSheet();
  const auto& cell = form->timePlaceCell();
  ASSERT_TRUE(form->isPickerShown());
  const QString before = cell->timeValue()->currentTitle();
  const auto& wheels = form->datePicker()->pickerView();
  const ui::Point onDay = wheels->convertPointToView(wheels->rectForComponent(2).center(), nullptr);
  driver().swipe(onDay, {onDay.x, onDay.y - 96});
  advance(0.1);
  ASSERT_TRUE(wheels->isTurning(2));
  EXPECT_EQ(cell->timeValue()->currentTitle(), before) << "the time row waits for the wheel to rest";
  const auto ok = nav->navigationBar()->rightViews().front();
  const ui::Point onOk = ok->convertPointToView(ok->bounds().center(), nullptr);
  driver().touchDown(onOk);
  advance(0.05);
  const auto row = [&](int c) { return wheels->shownRowInComponent(c); };
  const fnd::Date shown = korrintest::localTime(2023 + row(0), row(1) + 1, row(2) + 1, row(3), row(4));
  ASSERT_GT(row(2), 15);
  ASSERT_LT(row(2), 29) << "the wheel would have run on to the month's end";
  driver().touchUp(onOk);
  settle();
  ASSERT_EQ(receiver->models.size(), 1u);
  EXPECT_EQ(receiver->models.front()->dating_time().toInteger(), qint64(shown.timeIntervalSince1970()));
}

// The day wheel flicked back past today and the sheet's 确认 or the form's ✓ pressed while it shows a day gone by:
// the wheel and the time row turn back to now, the earliest moment, and nothing is confirmed or handed over; the
// sheet's next 确认 confirms now.
TEST_F(KRChatDatingFormTest, AConfirmThatMeetsTheDayWheelBeforeNowTakesNothing) {
  for (const bool sheetButton : {true, false}) {
    SCOPED_TRACE(sheetButton ? "the sheet's 确认" : "the form's ✓");
    openTheTimeSheet();
    const auto& cell = form->timePlaceCell();
    ASSERT_TRUE(form->isPickerShown());
    const auto& wheels = form->datePicker()->pickerView();
    const int today = wheels->shownRowInComponent(2);
    const ui::Point onDay = wheels->convertPointToView(wheels->rectForComponent(2).center(), nullptr);
    driver().swipe(onDay, {onDay.x, onDay.y + 96});
    const ui::View::Ptr button = sheetButton ? ui::View::Ptr(form->pickerView()->confirmButton())
                                             : nav->navigationBar()->rightViews().front();
    const ui::Point onButton = button->convertPointToView(button->bounds().center(), nullptr);
    driver().touchDown(onButton);
    for (int i = 0; i < 30 && wheels->shownRowInComponent(2) >= today; ++i) advance(1.0 / 60);
    ASSERT_TRUE(wheels->isTurning(2));
    ASSERT_LT(wheels->shownRowInComponent(2), today) << "the wheel shows a day gone by";
    driver().touchUp(onButton);
    settle();
    const double earliest = form->datePicker()->earliestDate().timeIntervalSince1970();
    EXPECT_TRUE(form->isPickerShown()) << "the sheet stays";
    EXPECT_EQ(wheels->shownRowInComponent(2), today);
    EXPECT_EQ(cell->dating_time(), std::optional<double>(std::floor(earliest / 60) * 60));
    EXPECT_EQ(cell->timeValue()->currentTitle(), NSDate_Extension::getDateStringFromDateTimestamp(*cell->dating_time()));
    EXPECT_TRUE(receiver->models.empty());
    if (sheetButton) {
      tapView(form->pickerView()->confirmButton());
      EXPECT_FALSE(form->isPickerShown()) << "the next 确认 confirms what shows";
      EXPECT_EQ(cell->dating_time(), std::optional<double>(std::floor(earliest / 60) * 60));
    }
  }
}

TEST_F(KRChatDatingFormTest, ChangingAnInvitationOpensWithItsValues) {
  const auto origin = invitation();
  open(origin);
  const auto& cell = form->timePlaceCell();
  EXPECT_EQ(form->themeCell()->theme(), QStringLiteral("2,0"));
  const auto& buttons = form->themeCell()->buttons();
  for (int position = 0; position < 12; ++position) {
    SCOPED_TRACE(position);
    EXPECT_EQ(buttons[std::size_t(position)]->shouldShowCheckImageView(), position == 1 || position == 11);
  }
  const double time = korrintest::kFixedNow + 2 * 86400;
  EXPECT_EQ(cell->timeValue()->currentTitle(), NSDate_Extension::getDateStringFromDateTimestamp(time));
  EXPECT_EQ(cell->addressTextField()->text(), QStringLiteral("湖边的小咖啡馆"));
  EXPECT_EQ(cell->remarkTextView()->text(), QStringLiteral("不见不散"));
  // The sheet opens on the invitation's time.
  tapView(cell->timeValue());
  EXPECT_NEAR(form->datePicker()->date().timeIntervalSince1970(), time, 60);
  tapView(form->pickerView()->cancelButton());
  tapTheme(0);
  send();
  ASSERT_EQ(receiver->models.size(), 1u);
  const auto sent = receiver->models.front();
  EXPECT_EQ(sent->theme().toString(), QStringLiteral("2,0,1"));
  EXPECT_EQ(sent->dating_time().toInteger(), qint64(time));
  EXPECT_EQ(sent->address().toString(), QStringLiteral("湖边的小咖啡馆"));
  EXPECT_EQ(sent->remark().toString(), QStringLiteral("不见不散"));
  // The form hands over a new model and leaves the invitation alone.
  EXPECT_NE(sent.get(), origin->dating().get());
  EXPECT_EQ(origin->dating()->theme().toString(), QStringLiteral("2,0"));
}

TEST_F(KRChatDatingFormTest, PlaceAndRemarkLimits) {
  open();
  const auto& cell = form->timePlaceCell();
  korrintest::KeyboardDriver keys(window());
  tapView(cell->addressTextField());
  keys.type(QStringLiteral("0123456789abcde"));
  EXPECT_TRUE(KRToast::history().isEmpty());
  // The sixteenth character is refused, and the field's placeholder that named the limit no longer shows:
  // the refusal says why.
  keys.type(QStringLiteral("fg"));
  EXPECT_EQ(cell->addressTextField()->text(), QStringLiteral("0123456789abcde"));
  EXPECT_EQ(cell->address(), QStringLiteral("0123456789abcde"));
  EXPECT_EQ(lastToast(), QStringLiteral("超过字数限制!"));
  // A Chinese input method may compose past the limit; the committed text is cut, and says so.
  keys.backspace(5);
  KRToast::clearHistory();
  ui::Keyboard::shared().setInputLanguage(QStringLiteral("zh-Hans"));
  keys.typeWithInputMethod(QStringLiteral("xihupangbian"), QStringLiteral("西湖旁边的小路口"));
  EXPECT_EQ(cell->addressTextField()->text(), QStringLiteral("0123456789西湖旁边的"));
  EXPECT_EQ(lastToast(), QStringLiteral("超过字数限制!"));
  ui::Keyboard::shared().setInputLanguage(QStringLiteral("en-US"));
  keys.pressReturn();
  EXPECT_FALSE(cell->isAddressEditing());

  tapView(cell->remarkTextView());
  keys.type(QString(30, QLatin1Char('a')));
  keys.type(QStringLiteral("b"));
  EXPECT_EQ(cell->remarkTextView()->text(), QString(30, QLatin1Char('a')));
  EXPECT_EQ(cell->remark(), QString(30, QLatin1Char('a')));
  keys.pressReturn();
  EXPECT_FALSE(cell->isRemarkEditing());
  EXPECT_FALSE(cell->remarkTextView()->isFirstResponder());
  EXPECT_EQ(cell->remarkTextView()->text(), QString(30, QLatin1Char('a')));
}

TEST_F(KRChatDatingFormTest, ScreenshotOfAChangedInvitationWithItsThemesMarked) {
  open(invitation());
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("dating-form.png")));
  const double scale = shot.width() / window()->bounds().width();
  const auto pixelAt = [&](const ui::Point& p) { return QColor(shot.pixel(int(p.x * scale), int(p.y * scale))); };
  const auto inWindow = [&](const ui::View::Ptr& view, const ui::Point& p) {
    return view->convertPointToView(p, nullptr);
  };
  const auto& buttons = form->themeCell()->buttons();
  // A chosen theme shows its green check (probed above the tick); an unchosen one shows none at the same place.
  const QColor green(0x4C, 0xD9, 0x64);
  const auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 && std::abs(a.blue() - b.blue()) <= 12;
  };
  const auto checkAt = [&](int position) {
    const auto& check = buttons[std::size_t(position)]->checkImageView();
    return pixelAt(inWindow(check, {check->bounds().width() / 2, 3}));
  };
  EXPECT_TRUE(near(checkAt(1), green));
  EXPECT_TRUE(near(checkAt(11), green));
  EXPECT_FALSE(near(checkAt(2), green));
  // The theme's round picture is drawn in its colour at its left edge (the film theme is purple).
  const auto& image = buttons[1]->imageView();
  EXPECT_EQ(pixelAt(inWindow(image, {4, image->bounds().height() / 2})), QColor(0x7E, 0x57, 0xC2));
  // The time row lies on its white panel.
  const auto& time = form->timePlaceCell()->timeValue();
  EXPECT_EQ(pixelAt(inWindow(time, {2, 2})), QColor(Qt::white));
}

}  // namespace
