// The program's static web pages that its texts link to, served by the couple service so that a run's links
// open: the user agreement of the sign-up and about pages ("/protocal.html") and the download page the
// partner's invitation names ("/xiazai", where the partner gets the program before signing in to the same
// account with the other gender). Pairing itself needs no route of its own: sign-up makes the couple with both
// users, and each phone signs in to its own side of it.
#include "standin/couple/CoupleService.h"

namespace standin {

namespace {

struct StaticPage {
  const char* path;
  const char* title;
  const char* body;
};

const StaticPage kPages[] = {
    {"/protocal.html", "用户协议",
     "<h1>云笺集用户协议</h1>"
     "<p>欢迎使用云笺集。注册即表示你同意以下条款。</p>"
     "<h2>一、帐号</h2><p>一个帐号属于一对情侣，两人用同一个邮箱和密码、以不同的性别登录。请妥善保管密码。</p>"
     "<h2>二、内容</h2><p>你们记录的文字、图片、语音和视频只给你们两人看；在社区发布的内容所有人可见，"
     "请遵守社区规则。</p>"
     "<h2>三、隐私</h2><p>我们只为提供服务而保存你们的资料，不会出售给他人。</p>"
     "<h2>四、其他</h2><p>本协议如有更新，会在应用内告知。</p>"},
    {"/xiazai", "云笺集下载", "<h1>云笺集</h1><p>用和另一半相同的邮箱帐号和密码登录，选择不同的性别即可。</p>"},
};

}  // namespace

void registerStaticPageRoutes(CoupleService& couple) {
  for (const StaticPage& page : kPages) {
    const QByteArray html = QStringLiteral(
                                "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                "<meta name=\"viewport\" content=\"width=device-width\"><title>%1</title>"
                                "<style>body{margin:0;padding:16px;font-family:sans-serif;background:#fff;color:#333;"
                                "line-height:1.6}h1{font-size:20px}h2{font-size:16px;margin-top:20px}</style>"
                                "</head><body>%2</body></html>")
                                .arg(QString::fromUtf8(page.title), QString::fromUtf8(page.body))
                                .toUtf8();
    couple.service().addRoute("GET", page.path, [html](const Call&) {
      Reply reply;
      reply.contentType = "text/html; charset=utf-8";
      reply.body = html;
      return reply;
    });
  }
}

}  // namespace standin
