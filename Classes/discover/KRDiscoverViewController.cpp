#include "Classes/discover/KRDiscoverViewController.h"

void KRDiscoverViewController::viewDidLoad() {
  KRFirstTableViewController::viewDidLoad();
  setTitle(QStringLiteral("发现"));
}
