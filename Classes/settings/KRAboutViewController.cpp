#include "Classes/settings/KRAboutViewController.h"

#include "Classes/settings/KRSettingsWebPage.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kSettingsSection = QStringLiteral("settings");
constexpr double kVersionTop = 180;
constexpr double kVersionHeight = 20;
constexpr double kHairline = 0.5;
constexpr unsigned kHairlineColor = 0xC8C8C8;

}  // namespace

QString KRAboutViewController::versionText() {
  return QStringLiteral("云笺集 V%1(%2)").arg(Tools::appVersion(), fnd::Bundle::bundleVersion());
}

QString KRAboutViewController::joinUsURL() {
  const QString host = KRAppConfiguration::string(kSettingsSection, QStringLiteral("web_host"));
  return host.isEmpty() ? QString() : QStringLiteral("http://%1/join_us.html").arg(host);
}

QString KRAboutViewController::agreementURL() {
  return KRAppConfiguration::string(kSettingsSection, QStringLiteral("agreement_url"));
}

void KRAboutViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  const auto skin = KRSkinManager::shareInstance();
  if (const auto colour = skin->colorWithKey(QStringLiteral("kMainBackgroundColor"))) {
    view()->setBackgroundColor(*colour);
  }
  const double width = ui::Screen::mainScreen().bounds().width();
  dataArray_ = {{{QStringLiteral("image"), QStringLiteral("kSettingsJoinUsIcon")},
                 {QStringLiteral("title"), QStringLiteral("加入我们")}}};

  // The version's box is as high as its font's line, on the middle of the design's box.
  const ui::Font versionFont = ui::Font::systemFontOfSize(15);
  const double versionHeight = std::max(kVersionHeight, std::ceil(versionFont.lineHeight()));
  versionLabel_ = std::make_shared<ui::Label>(
      ui::Rect(0, kVersionTop + (kVersionHeight - versionHeight) / 2, width, versionHeight));
  versionLabel_->setTextAlignment(ui::TextAlignment::Center);
  versionLabel_->setFont(versionFont);
  versionLabel_->setTextColor(ui::Color::darkGray());
  versionLabel_->setBackgroundColor(ui::Color::clear());
  versionLabel_->setText(versionText());
  view()->addSubview(versionLabel_);

  const double tableTop = versionLabel_->frame().maxY() + kTableGap;
  tableView_ = std::make_shared<ui::TableView>(ui::Rect(0, tableTop, width, kRowHeight), ui::TableViewStyle::Plain);
  tableView_->setScrollEnabled(false);
  const auto self = std::dynamic_pointer_cast<KRAboutViewController>(sharedController());
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
  view()->addSubview(tableView_);

  for (const double top : {tableTop - kHairline, tableTop + kRowHeight - kHairline}) {
    auto line = std::make_shared<ui::View>(ui::Rect(0, top, width, kHairline));
    line->setBackgroundColor(ui::Color::fromHex(kHairlineColor));
    view()->addSubview(line);
  }

}

void KRAboutViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  setTitle(QStringLiteral("关于云笺集"));
  const auto self = std::dynamic_pointer_cast<KRAboutViewController>(sharedController());
  std::weak_ptr<KRAboutViewController> weak = self;
  navigationItem()->setRightBarButtonItem(
      KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("用户协议"), self, [weak] {
        if (const auto me = weak.lock()) me->rightBarButtonItemClicked();
      }));
}

void KRAboutViewController::rightBarButtonItemClicked() {
  KRSettingsOpenWebPage(navigationController(), agreementURL(), QStringLiteral("用户协议"));
}

int KRAboutViewController::numberOfRowsInSection(ui::TableView&, int) { return int(dataArray_.size()); }

ui::TableViewCell::Ptr KRAboutViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                    const ui::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
    cell->textLabel()->setFont(ui::Font::systemFontOfSize(16));
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
  }
  const QVariantMap& row = dataArray_.value(indexPath.row);
  cell->imageView()->setImage(
      KRSkinManager::shareInstance()->imageWithKey(row.value(QStringLiteral("image")).toString()));
  cell->textLabel()->setText(row.value(QStringLiteral("title")).toString());
  return cell;
}

void KRAboutViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, false);
  if (indexPath.row == 0) KRSettingsOpenWebPage(navigationController(), joinUsURL(), QStringLiteral("加入我们"));
}
