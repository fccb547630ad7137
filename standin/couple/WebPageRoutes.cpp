// The service's web pages that the program shows in its browser: the mall, the daily companion page with its
// films, and the help page. Each page talks to the program through the script bridge and writes every answer
// it gets into window.answers (and on screen), so a test can read what came back.

#include "standin/couple/CoupleService.h"
#include "standin/demo/DemoMedia.h"

namespace standin {

namespace {

const char* const kBridgeScript = R"JS(
window.answers = [];
function korrinCall(call, args, success, failure) {
  var a = document.createElement('a');
  var envelope = {call: call};
  if (args !== undefined) envelope.args = args;
  if (success) envelope.success = success;
  if (failure) envelope.failure = failure;
  a.href = 'norvurl://' + encodeURIComponent(JSON.stringify(envelope));
  document.body.appendChild(a);
  a.click();
  a.remove();
}
function answered(kind, text) {
  window.answers.push([kind, text]);
  var state = document.getElementById('state');
  if (state) state.textContent = kind === 'ok' ? '完成' : '未完成';
}
function ok(text) { answered('ok', text); }
function fail(text) { answered('fail', text); }
)JS";

QByteArray page(const QString& title, const QString& style, const QString& body) {
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset='utf-8'><meta name='viewport' content='width=device-width'>"
             "<title>%1</title><style>body{margin:0;font-family:sans-serif;background:#fff}%2</style>"
             "<script>%3</script></head><body>%4</body></html>")
      .arg(title, style, QString::fromUtf8(kBridgeScript), body)
      .toUtf8();
}

Reply html(const QByteArray& body) {
  Reply reply;
  reply.body = body;
  reply.contentType = "text/html; charset=utf-8";
  return reply;
}

}  // namespace

void registerWebPageRoutes(CoupleService& couple) {
  Service& s = couple.service();
  s.addRoute("GET", "/mall/goods/show", [](const Call&) {
    return html(page(
        QStringLiteral("晴川商城"),
        QStringLiteral(".goods{display:block;width:100%;height:220px;object-fit:cover;background:#f4b6c2}"
                       ".name{padding:12px;font-size:18px}"
                       ".price{padding:0 12px;color:#e0245e;font-size:20px}"
                       "#pay{position:absolute;left:20px;right:20px;top:330px;height:48px;background:#e0245e;"
                       "color:#fff;border:0;font-size:18px}#state{position:absolute;top:400px;left:20px}"),
        QStringLiteral(
            "<img class=goods src='/web/pictures/goods-1.jpg'><div class=name>晴川手札书 · 纪念版</div>"
            "<div class=price>¥ 68.00</div>"
            "<button id=pay onclick=\"korrinCall('goToPay', {data: {id: 'ch_mall_1', channel: 'alipay', "
            "amount: 6800, credential: {alipay: {orderInfo: 'mall-1'}}}}, 'ok', 'fail')\">立即支付</button>"
            "<div id=state></div>")));
  });
  s.addRoute("GET", "/web/companion", [](const Call&) {
    return html(page(
        QStringLiteral("zove"),
        QStringLiteral(".weather{height:160px;background:#7ec8e3;color:#fff;padding:16px;font-size:28px}"
                       ".film{display:block;height:90px;border-bottom:1px dashed #ccc;padding:8px;color:#333}"
                       ".film img{float:left;width:60px;height:90px;object-fit:cover;margin-right:12px}"),
        QStringLiteral("<div class=weather>北京 · 晴 · 21°</div>"
                       "<a class=film href='/web/film/1'><img src='/web/pictures/poster-1.jpg'>星河之约 · 8.6</a>"
                       "<a class=film href='/web/film/2'><img src='/web/pictures/poster-2.jpg'>长夏 · 7.9</a>")));
  });
  s.addRoute("GET", "/web/film/([0-9]+)", [](const Call& call) {
    return html(page(QStringLiteral("电影 %1").arg(call.captures.value(0)),
                     QStringLiteral(".poster{display:block;width:100%;height:300px;object-fit:cover;background:#333}"),
                     QStringLiteral("<img class=poster src='/web/pictures/poster-%1.jpg'>").arg(call.captures.value(0))));
  });
  // The pictures these pages and the companion page's films show, drawn here.
  s.addRoute("GET", "/web/pictures/(goods|poster)-([1-9])\\.jpg", [](const Call& call) {
    const int index = call.captures.value(1).toInt();
    const bool goods = call.captures.value(0) == QLatin1String("goods");
    Reply reply;
    reply.body = demo_media::jpeg(goods ? demo_media::goods(index, 640, 440) : demo_media::poster(index, 400, 600));
    reply.contentType = "image/jpeg";
    return reply;
  });
  s.addRoute("GET", "/qa.html", [](const Call&) {
    return html(page(QString(), QStringLiteral("h2{padding:12px}p{padding:0 12px}"),
                     QStringLiteral("<h2>常见问题</h2><p>如何绑定另一半？在设置里输入对方的邀请码。</p>")));
  });
  s.addRoute("GET", "/join_us.html", [](const Call&) {
    return html(page(QString(), QStringLiteral("h2{padding:12px}p{padding:0 12px}"),
                     QStringLiteral("<h2>加入我们</h2><p>我们在找喜欢记录生活的你。</p>")));
  });
}

}  // namespace standin
