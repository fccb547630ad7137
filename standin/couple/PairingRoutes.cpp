// The page the partner's invitation links to ("/xiazai"): where the partner gets the program before signing in
// to the same account with the other gender. Pairing itself needs no route of its own: sign-up makes the couple
// with both users, and each phone signs in to its own side of it.
#include "standin/couple/CoupleService.h"

namespace standin {

void registerPairingRoutes(CoupleService& couple) {
  couple.service().addRoute("GET", "/xiazai", [](const Call&) {
    Reply reply;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = QStringLiteral(
                     "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>云笺集下载</title></head>"
                     "<body><h1>云笺集</h1><p>用和另一半相同的邮箱帐号和密码登录，选择不同的性别即可。</p></body></html>")
                     .toUtf8();
    return reply;
  });
}

}  // namespace standin
