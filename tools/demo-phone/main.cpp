// Fills a phone's data folder as the demo couple's few weeks of use would: pictures and a clip in its photo
// library and a chat with the partner. scripts/run.sh runs it on each new phone before the application starts.
//
//   korrin-demo-phone --data DIR --me USER_ID --partner USER_ID
#include "Platform/Foundation/Sandbox.h"
#include "tools/demo-phone/DemoPhone.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString data;
  QString me;
  QString partner;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == u"--data")
      data = args[i + 1];
    else if (args[i] == u"--me")
      me = args[i + 1];
    else if (args[i] == u"--partner")
      partner = args[i + 1];
  }
  QTextStream err(stderr);
  if (data.isEmpty() || me.isEmpty() || partner.isEmpty()) {
    err << "usage: korrin-demo-phone --data DIR --me USER_ID --partner USER_ID\n";
    return 2;
  }
  if (!QDir().mkpath(data)) {
    err << "korrin-demo-phone: cannot make " << data << "\n";
    return 1;
  }
  fnd::Sandbox::setRoot(QDir(data).absolutePath());
  demophone::Result result;
  QString error;
  if (!demophone::seed(me, partner, &result, &error)) {
    err << "korrin-demo-phone: " << error << "\n";
    return 1;
  }
  QTextStream(stdout) << "phone " << data << ": " << result.photos << " photos, " << result.videos << " clips, "
                      << result.messages << " chat messages added\n";
  return 0;
}
