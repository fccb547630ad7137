// The service's web pages that the program shows in its browser: the mall, the daily companion page with its
// films, the discover tab's plug-ins (weather, morning greeting, gift shop) and the help page. Each page talks
// to the program through the script bridge and writes every answer it gets into window.answers (and on
// screen), so a test can read what came back. Pages opened with the couple's token speak of that couple.

#include "standin/couple/CoupleService.h"
#include "standin/couple/RouteHelpers.h"
#include "standin/demo/DemoMedia.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

namespace standin {

namespace {

// korrinCall packs the call into one JSON envelope, percent-encodes it behind the norvurl scheme
// and clicks a throwaway link, so the call leaves the page as a navigation. The success and
// failure arguments are function names as text, such as 'ok' and 'fail', because only text fits in
// the address. Arguments that are left out are left out of the envelope too. ok and fail each push
// a [kind, text] pair, and they touch the element with id state only if the page has one.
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

// Buttons and fields take the page's face too: the engine gives them a face of its own otherwise.
QByteArray page(const QString& title, const QString& style, const QString& body) {
  // The four-argument arg() fills all the markers in one pass, so a percent sign or a "%1" inside
  // the style or body is not taken for a marker. Title and body go in as they stand: a caller must
  // escape stored text before handing it over.
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset='utf-8'><meta name='viewport' content='width=device-width'>"
             "<title>%1</title><style>body{margin:0;font-family:sans-serif;background:#fff}"
             "button,input,select,textarea{font-family:inherit}%2</style>"
             "<script>%3</script></head><body>%4</body></html>")
      .arg(title, style, QString::fromUtf8(kBridgeScript), body)
      .toUtf8();
}

// Wraps a page's bytes in a reply. The charset named here has to agree with the toUtf8() in
// page(), or the Chinese text would come out garbled.
Reply html(const QByteArray& body) {
  Reply reply;
  reply.body = body;
  reply.contentType = "text/html; charset=utf-8";
  return reply;
}

// The reader of a page and the partner, as far as the page's token tells; empty for a page opened without one.
struct Readers {
  // A whole users row. nameOf reads its nickname and weatherLine its city, and both cope with an
  // empty object.
  QJsonObject me;
  QJsonObject partner;
};

// Goes from token to user to partner and returns what it has at the first step that finds nothing.
// A bad token is therefore no error: the page is still served, with its fallback words.
Readers readersOf(CoupleService& couple, const Call& call) {
  Readers readers;
  const QString token = call.param(QStringLiteral("access_token"));
  if (token.isEmpty()) return readers;
  // The comparison is strict, so a token whose expires_at equals the current second no longer
  // counts. A revoked token finds no row whatever its expiry.
  const auto row = couple.database().queryOne(
      "SELECT user_id FROM tokens WHERE access_token = ? AND revoked = 0 AND expires_at > ?",
      {token, static_cast<double>(CoupleService::nowSeconds())});
  if (!row) return readers;
  const auto me = couple.userRow(row->value(QStringLiteral("user_id")).toInteger());
  if (!me) return readers;
  readers.me = *me;
  // The partner is another user with the same lovers_id; the id test keeps the reader from being
  // found as their own partner. While nobody else has joined, partner stays empty and me is still
  // filled.
  const auto partner = couple.database().queryOne("SELECT * FROM users WHERE lovers_id = ? AND id <> ?",
                                                  {me->value(QStringLiteral("lovers_id")), me->value(QStringLiteral("id"))});
  if (partner) readers.partner = *partner;
  return readers;
}

// Replaces the angle brackets, the ampersand and the double quote, but not the single quote.
// Escaped text therefore belongs between tags or in double-quoted attributes; the pages' own
// single-quoted attributes hold only fixed text and digits.
QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// A script's string literal holding the text.
QString scriptText(const QString& text) {
  // A QJsonDocument takes only an array or an object at its top, so the text is wrapped in an
  // array and the brackets are cut off again: 早安 becomes ["早安"] and then "早安", quotes included.
  // The JSON writer escapes quotes and backslashes within the text.
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// A missing nickname reads as an empty string, so an empty user object and a user without a name
// both get the fallback. The result is not escaped yet.
QString nameOf(const QJsonObject& user, const QString& fallback) {
  const QString name = user.value(QStringLiteral("nickname")).toString();
  return name.isEmpty() ? fallback : name;
}

// "上海 · 晴 · 5°" for a user's city, as the cover shows it; empty without a city.
QString weatherLine(const QJsonObject& user) {
  // An empty user object ends here too, so weatherFor is asked only about a real city name.
  const QString city = user.value(QStringLiteral("city")).toString();
  if (city.isEmpty()) return {};
  const QJsonObject weather = couple_routes::weatherFor(city);
  // The two texts are filled together and the number after them. toInt() gives 0 when the
  // temperature is absent or not a whole number.
  return QStringLiteral("%1 · %2 · %3°")
      .arg(weather.value(QStringLiteral("citynamecn")).toString(), weather.value(QStringLiteral("condition")).toString())
      .arg(weather.value(QStringLiteral("temp")).toInt());
}

// The plug-ins' icons: a coloured disc with a simple mark, drawn here.
QByteArray pluginIcon(const QString& name) {
  // A new QImage holds undefined pixels, so the transparent fill has to come before any drawing,
  // or the corners around the disc would show rubbish. The disc is 100 wide and leaves a margin of
  // 2 on each side.
  QImage image(104, 104, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (name == QLatin1String("weather")) {
    painter.setBrush(QColor(0x7e, 0xc8, 0xe3));
    painter.drawEllipse(QRectF(2, 2, 100, 100));
    painter.setBrush(QColor(0xff, 0xd2, 0x4d));
    painter.drawEllipse(QRectF(30, 30, 44, 44));
  } else if (name == QLatin1String("sunshine")) {
    painter.setBrush(QColor(0xff, 0xb3, 0x47));
    painter.drawEllipse(QRectF(2, 2, 100, 100));
    painter.setBrush(Qt::white);
    // Pie angles count in sixteenths of a degree, anticlockwise from three o'clock, so 180 * 16
    // gives the upper half: a sun cut off flat at y = 70, the middle of its rectangle.
    painter.drawPie(QRectF(22, 40, 60, 60), 0, 180 * 16);
  } else {
    painter.setBrush(QColor(0xe0, 0x24, 0x5e));
    painter.drawEllipse(QRectF(2, 2, 100, 100));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(30, 44, 44, 34));
    painter.drawRect(QRectF(26, 34, 52, 10));
  }
  // Ends the painting before the image is read for saving. The painter must not be active on the
  // image when the image is destroyed.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The PNG goes through the buffer into bytes, which is why the buffer had to be opened for
  // writing first.
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

// Adds the routes to the couple's service. Handlers that need the reader or the database capture
// couple by reference, so it must outlive the service's use of them; the others build their page
// from fixed text or from the address alone.
void registerWebPageRoutes(CoupleService& couple) {
  Service& s = couple.service();
  s.addRoute("GET", "/mall/goods/show", [](const Call&) {
    // The amount is in hundredths: 6800 stands for the ¥ 68.00 shown above the button, so the two
    // must be changed together. The answer comes back through ok or fail and shows in the state
    // element.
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
  s.addRoute("GET", "/web/companion", [&couple](const Call& call) {
    // Without a valid token or a city the line is empty, and the banner shows a fixed greeting in
    // its place.
    const QString weather = weatherLine(readersOf(couple, call).me);
    return html(page(
        QStringLiteral("zove"),
        QStringLiteral(".weather{height:160px;background:#7ec8e3;color:#fff;padding:16px;font-size:28px}"
                       ".film{display:block;height:90px;border-bottom:1px dashed #ccc;padding:8px;color:#333}"
                       ".film img{float:left;width:60px;height:90px;object-fit:cover;margin-right:12px}"),
        QStringLiteral("<div class=weather>%1</div>"
                       "<a class=film href='/web/film/1'><img src='/web/pictures/poster-1.jpg'>爱在黎明破晓前 · 8.7</a>"
                       "<a class=film href='/web/film/2'><img src='/web/pictures/poster-2.jpg'>怦然心动 · 9.1</a>")
            .arg(weather.isEmpty() ? QStringLiteral("今天也要好好在一起") : escaped(weather))));
  });
  // The discover tab's plug-ins.
  s.addRoute("GET", "/plugin/weather", [&couple](const Call& call) {
    const Readers readers = readersOf(couple, call);
    QString rows;
    // Both rows are drawn whatever is known. An empty user gives the fallback name and the words
    // for a city not set, so a page opened without a token still shows two rows.
    for (const auto& [user, fallback] : {std::pair{readers.me, QStringLiteral("我")}, std::pair{readers.partner, QStringLiteral("TA")}}) {
      const QString line = weatherLine(user);
      rows += QStringLiteral("<div class=row><div class=who>%1</div><div class=sky>%2</div></div>")
                  .arg(escaped(nameOf(user, fallback)), line.isEmpty() ? QStringLiteral("还没有设置城市") : escaped(line));
    }
    return html(page(QStringLiteral("天气"),
                     QStringLiteral(".top{background:#7ec8e3;color:#fff;padding:20px 16px;font-size:22px}"
                                    ".row{padding:16px;border-bottom:1px solid #eee}.who{color:#999;font-size:14px}"
                                    ".sky{font-size:24px;color:#333;margin-top:4px}"),
                     QStringLiteral("<div class=top>两个人的天气</div>") + rows));
  });
  s.addRoute("GET", "/plugin/sunshine", [&couple](const Call& call) {
    const Readers readers = readersOf(couple, call);
    // Takes the quote with the earliest date, so the page shows the same one from day to day while
    // the table is unchanged. An empty table leaves the quote's element empty.
    const auto quote = couple.database().queryOne("SELECT content FROM quotes ORDER BY date LIMIT 1");
    const QString weather = weatherLine(readers.me);
    const QString partner = nameOf(readers.partner, QStringLiteral("TA"));
    // The note's text is wrapped twice, and the order matters. scriptText makes it a script
    // literal, then escaped turns the literal's double quotes into entities so that they cannot
    // end the onclick attribute. The browser undoes the entities first and then runs the script,
    // which sees the plain literal.
    return html(page(
        QStringLiteral("晨间问候"),
        QStringLiteral(".sun{background:#ffb347;color:#fff;padding:24px 16px;font-size:26px}"
                       ".line{padding:16px;font-size:18px;color:#333}.quote{padding:0 16px;color:#888}"
                       "#write{position:absolute;left:20px;right:20px;top:300px;height:48px;background:#ffb347;"
                       "color:#fff;border:0;font-size:18px}#state{position:absolute;top:370px;left:20px}"),
        QStringLiteral("<div class=sun>早安，%1</div><div class=line>%2</div><div class=quote>%3</div>"
                       "<button id=write onclick=\"korrinCall('createNote', {editable: true, text: %4, "
                       "title: '晨间问候'})\">给%5写一句早安</button><div id=state></div>")
            .arg(escaped(nameOf(readers.me, QStringLiteral("你"))),
                 weather.isEmpty() ? QStringLiteral("新的一天开始了") : escaped(QStringLiteral("今天 ") + weather),
                 quote ? escaped(quote->value(QStringLiteral("content")).toString()) : QString(),
                 escaped(scriptText(QStringLiteral("早安，") + partner)), escaped(partner))));
  });
  s.addRoute("GET", "/plugin/mall", [](const Call&) {
    // As in the mall, the amount is in hundredths: 3900 for the ¥ 39.00 on show.
    return html(page(
        QStringLiteral("礼物小店"),
        QStringLiteral(".goods{display:block;width:100%;height:200px;object-fit:cover;background:#f4b6c2}"
                       ".name{padding:12px;font-size:18px}.price{padding:0 12px;color:#e0245e;font-size:20px}"
                       "#pay{position:absolute;left:20px;right:20px;top:310px;height:48px;background:#e0245e;"
                       "color:#fff;border:0;font-size:18px}#state{position:absolute;top:380px;left:20px}"),
        QStringLiteral(
            "<img class=goods src='/web/pictures/goods-2.jpg'><div class=name>情侣手绳 · 一对</div>"
            "<div class=price>¥ 39.00</div>"
            "<button id=pay onclick=\"korrinCall('goToPay', {data: {id: 'ch_gift_1', channel: 'alipay', "
            "amount: 3900, credential: {alipay: {orderInfo: 'gift-1'}}}}, 'ok', 'fail')\">送给TA</button>"
            "<div id=state></div>")));
  });
  // The pattern lets through just the three names, so pluginIcon's last branch is reached here
  // only for mall. Captures count from 0 for the first bracketed group, not for the whole match.
  s.addRoute("GET", "/plugin/icons/(weather|sunshine|mall)\\.png", [](const Call& call) {
    Reply reply;
    reply.body = pluginIcon(call.captures.value(0));
    reply.contentType = "image/png";
    return reply;
  });
  s.addRoute("GET", "/web/film/([0-9]+)", [](const Call& call) {
    // The pattern admits digits only, so the film's number can go into the title and the picture's
    // address without escaping.
    return html(page(QStringLiteral("电影 %1").arg(call.captures.value(0)),
                     QStringLiteral(".poster{display:block;width:100%;height:300px;object-fit:cover;background:#333}"),
                     QStringLiteral("<img class=poster src='/web/pictures/poster-%1.jpg'>").arg(call.captures.value(0))));
  });
  // The pictures these pages and the companion page's films show, drawn here.
  s.addRoute("GET", "/web/pictures/(goods|poster)-([1-9])\\.jpg", [](const Call& call) {
    // One digit from 1 to 9 is all the pattern allows, so the conversion cannot fail and the index
    // is never 0.
    const int index = call.captures.value(1).toInt();
    const bool goods = call.captures.value(0) == QLatin1String("goods");
    Reply reply;
    // Goods are drawn wide and posters tall, at the two-to-three shape the companion page also
    // gives its thumbnails (60 by 90).
    reply.body = demo_media::jpeg(goods ? demo_media::goods(index, 640, 440) : demo_media::poster(index, 400, 600));
    reply.contentType = "image/jpeg";
    return reply;
  });
  s.addRoute("GET", "/qa.html", [](const Call&) {
    return html(page(QString(), QStringLiteral("h2{padding:12px}p{padding:0 12px}"),
                     QStringLiteral("<h2>常见问题</h2><p>如何和另一半一起用？另一半装好云笺集后，用你注册的邮箱和密码登录，"
                                    "选择和你不同的性别，两个人就在同一个帐号里了。</p>")));
  });
  s.addRoute("GET", "/join_us.html", [](const Call&) {
    return html(page(QString(), QStringLiteral("h2{padding:12px}p{padding:0 12px}"),
                     QStringLiteral("<h2>加入我们</h2><p>我们在找喜欢记录生活的你。</p>")));
  });
}

}  // namespace standin
