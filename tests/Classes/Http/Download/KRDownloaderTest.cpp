#include "Classes/Http/Download/KRDataRequestOperation.h"
#include "Classes/Http/Download/KRDownloader.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Net/URLError.h"
#include "standin/common/Fault.h"
#include "standin/demo/DemoContent.h"
#include "tests/Classes/Http/Upload/CloudStoreFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include <vector>

namespace {

// Results are counted rather than flagged, so a block that had run twice by the time of a check
// would show as 2 where the tests expect 1.
struct Outcome {
  std::vector<std::pair<qint64, qint64>> progress;
  int successes = 0;
  int failures = 0;
  int kind = 0;
  KRDownloadedObject object;
  QUrl fileURL;
  std::optional<fnd::Error> error;
  [[nodiscard]] bool done() const { return successes + failures > 0; }
};

// The blocks are set before start because a cached address is answered inside start; set later,
// they would miss it. The blocks and the caller share ownership of the Outcome, so a late callback
// still has somewhere to write. Several callers pass a temporary downloader, so nothing in the
// test holds it after this returns and the running download has to last without their help.
std::shared_ptr<Outcome> startDownload(const std::shared_ptr<KRDownloader>& downloader) {
  auto out = std::make_shared<Outcome>();
  downloader->setProgressBlock([out](qint64 read, qint64 expected) { out->progress.emplace_back(read, expected); });
  downloader->setSuccessBlock([out](int kind, const KRDownloadedObject& object, const QUrl& fileURL) {
    ++out->successes;
    out->kind = kind;
    out->object = object;
    out->fileURL = fileURL;
  });
  downloader->setFailureBlock([out](const std::optional<fnd::Error>& error) {
    ++out->failures;
    out->error = error;
  });
  downloader->start();
  return out;
}

// The pixels vary so that the JPEG stays much larger than a flat picture would. The masks wrap
// each channel at 256: at x = 40 red is 280 & 0xFF = 24.
QByteArray jpegBytes(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 13) & 0xFF, ((x ^ y) * 3) & 0xFF));
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 95);
  return bytes;
}

class Downloads : public media_test::MediaRoad {
 protected:
  void TearDown() override {
    // The logger is one shared instance, so a level raised by captureLog would otherwise carry
    // over into later tests.
    KRLogger::instance()->setLevel(loggerLevel_);
    media_test::MediaRoad::TearDown();
  }
  // Every log line, with the thread it came from, to consoleLines().
  void captureLog() {
    // Call this before the download whose lines a test wants to read.
    KRLogger::instance()->setLevel(15);
    captureConsole();
  }
  [[nodiscard]] static QStringList resourceFiles() {
    // A folder that does not exist lists as empty too, so isEmpty() holds even when no download
    // has ever created it.
    return QDir(fnd::Sandbox::documentsPath() + "/resource").entryList(QDir::Files);
  }
  // The count runs on through a whole test: the cancellation test waits for 1 and then, for its
  // second download, for 2.
  [[nodiscard]] int getCount() const { return static_cast<int>(store_->downloadService("yunjianji").calls().size()); }

  // Read while the fixture is being constructed, before a test body can call captureLog, so it
  // holds the level to go back to.
  int loggerLevel_ = KRLogger::instance()->level();
};

TEST_F(Downloads, AnImageStreamsIntoTheCacheWithProgressAndIsThenAnsweredFromIt) {
  captureLog();
  const QByteArray bytes = jpegBytes(640, 480);
  store_->putObject("yunjianji", "image_1.JPG", bytes, "image/jpeg");
  const QUrl url(downloadAddress("image_1.JPG"));
  auto downloader = KRDownloader::initWithUrl(url, KRMediaTypeImage);
  EXPECT_EQ(downloader->urlRequest().valueForHTTPHeaderField("Accept"), QStringLiteral("image/*"));
  EXPECT_EQ(downloader->urlRequest().timeoutInterval(), 600.0);
  auto out = startDownload(downloader);
  ASSERT_TRUE(runUntil([&] { return out->done(); }, 20));
  ASSERT_EQ(out->successes, 1);
  EXPECT_EQ(out->kind, KRMediaTypeImage);
  ASSERT_TRUE(out->object.image);
  EXPECT_EQ(out->object.image->scale(), 2.0);
  // The object's name ends in .JPG, yet the cache path is expected in lower case.
  const QString cachePath = KRDownloader::cachePathWithURL(url);
  EXPECT_TRUE(cachePath.endsWith(".jpg"));
  EXPECT_EQ(out->fileURL, QUrl::fromLocalFile(cachePath));
  QFile cached(cachePath);
  ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
  EXPECT_EQ(cached.readAll(), bytes);
  // The in-progress file has to be gone by the time success is heard; only the cache file remains.
  EXPECT_FALSE(QFileInfo::exists(KRDownloader::tmpPathWithURL(url)));
  ASSERT_FALSE(out->progress.empty());
  EXPECT_EQ(out->progress.back(), std::make_pair(qint64(bytes.size()), qint64(bytes.size())));
  // Pairs compare by their first value and then their second, so with a steady expected size this
  // says the bytes read never go down.
  EXPECT_TRUE(std::is_sorted(out->progress.begin(), out->progress.end()));
  EXPECT_EQ(events_, QStringList{"4_download_success|1"});
  EXPECT_EQ(getCount(), 1);
  // value(0) gives an empty string when no line matches, so a missing log line fails the check
  // instead of indexing past the end.
  EXPECT_TRUE(consoleLines().filter("download success").value(0).startsWith("[L:8][T:download]download|"))
      << consoleLines().join('\n').toStdString();

  // Cached now: answered before start returns, with no object, no progress and no request.
  auto again = startDownload(KRDownloader::initWithUrl(url, KRMediaTypeImage));
  // There is no runUntil before these checks: an answer that was merely queued for later would
  // leave successes at 0.
  EXPECT_EQ(again->successes, 1);
  EXPECT_TRUE(again->object.isNil());
  EXPECT_TRUE(again->progress.empty());
  EXPECT_EQ(again->fileURL, out->fileURL);
  EXPECT_EQ(getCount(), 1);
  // A cached answer brings a nil object, so the picture itself has to be fetched through
  // cachedData, which takes the address.
  EXPECT_TRUE(downloader->cachedData(url).image);
}

TEST_F(Downloads, RefusedOrEmptyDownloadsFailAndLeaveNothingInTheCache) {
  struct Case {
    const char* name;
    QByteArray body;
    QString contentType;
    std::optional<long long> code;  // absent: failure without an error
    std::function<void()> arrange;
  };
  const std::vector<Case> cases = {
      {"missing object", {}, {}, net::kURLErrorBadServerResponse, {}},
      {"unlisted content type", "abc", "application/octet-stream", -1016, {}},
      {"no content type", "abc", "", -1016, {}},
      {"server error", "abc", "audio/amr", net::kURLErrorBadServerResponse,
       [this] { store_->downloadService("yunjianji").injectFault(standin::Fault::httpStatus("/", 500, 500)); }},
      {"empty body", "", "audio/aac", std::nullopt, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Events pile up over a test, and each case compares the whole list with a single entry.
    events_.clear();
    // Each case gets its own key, voice_1.amr to voice_5.amr, so none can be answered by a file or
    // transfer of an earlier one.
    const QString key = QStringLiteral("voice_%1.amr").arg(++n);
    // Leaves the object out only for the missing object case. The server error case expects the
    // same code but has an arrange step, so its object is stored; an absent code differs from any
    // value, so the empty body is stored as well.
    if (c.code != net::kURLErrorBadServerResponse || c.arrange) {
      store_->putObject("yunjianji", key, c.body, c.contentType);
    }
    if (c.arrange) {
      c.arrange();
    }
    auto out = startDownload(KRDownloader::initWithUrl(QUrl(downloadAddress(key)), KRMediaTypeAudio));
    ASSERT_TRUE(runUntil([&] { return out->done(); }, 10));
    EXPECT_EQ(out->failures, 1);
    EXPECT_EQ(out->error.has_value(), c.code.has_value());
    // The empty body fails without an error, so it has no code to compare, and its events are not
    // compared either.
    if (c.code && out->error) {
      EXPECT_EQ(out->error->code, *c.code);
      EXPECT_EQ(events_, QStringList{QStringLiteral("4_download_fail|%1").arg(*c.code)});
    }
    EXPECT_TRUE(resourceFiles().isEmpty()) << resourceFiles().join(",").toStdString();
  }
}

TEST_F(Downloads, TheVoiceTypeTheProgramUploadsIsAccepted) {
  // The name says .amr while the content type is audio/m4a, so acceptance here has to come from
  // the type the server sends.
  store_->putObject("yunjianji", "audio_1.amr", "#!AMR voice", "audio/m4a");
  auto out = startDownload(KRDownloader::initWithUrl(QUrl(downloadAddress("audio_1.amr")), KRMediaTypeAny));
  ASSERT_TRUE(runUntil([&] { return out->done(); }, 10));
  ASSERT_EQ(out->successes, 1);
  EXPECT_EQ(out->object.data, QByteArray("#!AMR voice"));
  // The kind given to initWithUrl comes back unchanged.
  EXPECT_EQ(out->kind, KRMediaTypeAny);
}

TEST_F(Downloads, TheDemoMediaDownloadAsTheirScreensAskForThem) {
  QString error;
  ASSERT_TRUE(standin::demo_content::putMedia(*store_, &error)) << error.toStdString();
  namespace demo = standin::demo_content;
  const std::vector<std::pair<QString, int>> media = {{demo::kVoiceKey, KRMediaTypeAudio},
                                                      {demo::kVideoKey, KRMediaTypeVideo},
                                                      {demo::kPictureKeys[0], KRMediaTypeImage}};
  for (const auto& [key, kind] : media) {
    SCOPED_TRACE(key.toStdString());
    auto out = startDownload(KRDownloader::initWithUrl(QUrl(downloadAddress(key)), kind));
    ASSERT_TRUE(runUntil([&] { return out->done(); }, 20));
    EXPECT_EQ(out->successes, 1);
    // QFileInfo reports size 0 for a file that is not there, so this also proves that the file
    // exists.
    EXPECT_TRUE(QFileInfo(out->fileURL.toLocalFile()).size() > 0);
  }
}

TEST_F(Downloads, ALargeVideoStreamsThroughAndIsHandedOverWhole) {
  // Large enough to be read back in slices; every byte tells its place.
  QByteArray bytes(70 * 1024 * 1024 + 3, Qt::Uninitialized);
  // Multiplying by a large odd constant and keeping bits 24 to 31 scatters the values: i = 1 gives
  // 0x9E and i = 2 gives 0x3C. A slice dropped, repeated or swapped would therefore show up. The
  // length, 73,400,323, is odd, so slices of an even size leave a short last one.
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 2654435761U) >> 24);
  }
  store_->putObject("yunjianji", "long.mp4", bytes, "video/mp4");
  const QUrl url(downloadAddress("long.mp4"));
  auto out = startDownload(KRDownloader::initWithUrl(url, KRMediaTypeVideo));
  ASSERT_TRUE(runUntil([&] { return out->done(); }, 60));
  ASSERT_EQ(out->successes, 1);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two arrays of 70 MiB.
  EXPECT_TRUE(out->object.data == bytes);
  EXPECT_EQ(out->progress.back(), std::make_pair(qint64(bytes.size()), qint64(bytes.size())));
  EXPECT_TRUE(KRDownloader::initWithUrl(url, KRMediaTypeVideo)->cachedData(url).data == bytes);
}

TEST_F(Downloads, CancelledOrTimedOutDownloadsLeaveNoCacheFile) {
  store_->putObject("yunjianji", "v.mp4", QByteArray(1000, 'v'), "video/mp4");
  const QUrl url(downloadAddress("v.mp4"));

  // The delay holds the answer back so that cancel finds the download still running.
  store_->downloadService("yunjianji").injectFault(standin::Fault::delay("/", 2));
  auto cancelled = KRDownloader::initWithUrl(url, KRMediaTypeVideo);
  auto out = startDownload(cancelled);
  // Waiting for the request to reach the service makes this a cancel in mid-transfer, not one
  // before anything was sent.
  ASSERT_TRUE(runUntil([&] { return getCount() == 1; }, 10));
  cancelled->cancel();
  // The operation is let go as soon as cancel returns, while the failure block may still come
  // later, hence the wait that follows.
  EXPECT_FALSE(cancelled->requestOperation());
  ASSERT_TRUE(runUntil([&] { return out->done(); }, 10));
  ASSERT_TRUE(out->error);
  EXPECT_EQ(out->error->code, net::kURLErrorCancelled);

  store_->downloadService("yunjianji").injectFault(standin::Fault::delay("/", 3));
  auto late = startDownload(KRDownloader::initWithUrl(url, KRMediaTypeVideo));
  // The same address is asked for again; had the cancelled download left a cache file, no second
  // request would arrive and this wait would fail.
  ASSERT_TRUE(runUntil([&] { return getCount() == 2; }, 10));
  // One more than the 600.0 timeout that the image test reads from the request.
  advance(601);
  ASSERT_TRUE(runUntil([&] { return late->done(); }, 10));
  ASSERT_TRUE(late->error);
  EXPECT_EQ(late->error->code, net::kURLErrorTimedOut);
  EXPECT_TRUE(resourceFiles().isEmpty());
}

TEST_F(Downloads, LaterDownloadersOfARunningAddressJoinItAndAllAreAnswered) {
  const QByteArray bytes(256 * 1024, 's');
  store_->putObject("yunjianji", "sticker.gif", bytes, "image/gif");
  // Keeps the first transfer running while the other two start; otherwise they might be answered
  // from the cache instead of joining.
  store_->downloadService("yunjianji").injectFault(standin::Fault::delay("/", 1));
  const QUrl url(downloadAddress("sticker.gif"));
  auto first = startDownload(KRDownloader::initWithUrl(url, KRMediaTypeOther));
  auto second = startDownload(KRDownloader::initWithUrl(url, KRMediaTypeOther));
  auto third = startDownload(KRDownloader::initWithUrl(url, KRMediaTypeAny));
  ASSERT_TRUE(runUntil([&] { return first->done() && second->done() && third->done(); }, 20));
  EXPECT_EQ(getCount(), 1);
  for (const auto& out : {first, second, third}) {
    EXPECT_EQ(out->successes, 1);
    EXPECT_EQ(out->object.data, bytes);
    ASSERT_FALSE(out->progress.empty());
    EXPECT_EQ(out->progress.back().first, bytes.size());
  }
  // Joining goes by address and not by kind: the third asks for another kind, shares the transfer
  // and still hears its own kind.
  EXPECT_EQ(first->kind, KRMediaTypeOther);
  EXPECT_EQ(third->kind, KRMediaTypeAny);
  EXPECT_EQ(resourceFiles().size(), 1);
}

TEST_F(Downloads, ATransferCutShortNeverReachesTheCache) {
  // A server that promises more bytes than it sends, then hangs up.
  QTcpServer server;
  // No port is named, so the system picks a free one, and the address below has to ask for it.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
    QTcpSocket* socket = server.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
      socket->readAll();
      // Status and content type are ones a video download accepts, so the 99,000 missing bytes are
      // the only thing left to fail it.
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 100000\r\n\r\n");
      socket->write(QByteArray(1000, 'x'));
      socket->flush();
      socket->disconnectFromHost();
    });
  });
  captureLog();
  const QUrl url(QStringLiteral("http://127.0.0.1:%1/cut.mp4").arg(server.serverPort()));
  auto out = startDownload(KRDownloader::initWithUrl(url, KRMediaTypeVideo));
  ASSERT_TRUE(runUntil([&] { return out->done(); }, 10));
  EXPECT_EQ(out->successes, 0);
  ASSERT_TRUE(out->error);
  EXPECT_EQ(out->error->code, net::kURLErrorNetworkConnectionLost);
  EXPECT_TRUE(resourceFiles().isEmpty());
  EXPECT_TRUE(consoleLines().filter(" fail ").value(0).startsWith("[L:4][T:download]download|"))
      << consoleLines().join('\n').toStdString();
}

TEST_F(Downloads, OneCallerOperationsHandOverTheBodyOrWhatItsProcessingMadeOfIt) {
  store_->putObject("yunjianji", "clip.amr", "#!AMR clip", "audio/amr");
  store_->putObject("yunjianji", "page.amr", "<html>", "text/html");
  const net::URLRequest clip(QUrl(downloadAddress("clip.amr")));

  // Processed off the main thread, answered on it.
  struct Heard {
    std::any result;
    int status = 0;
    bool processedOnMain = true;
    bool answeredOnMain = false;
    std::optional<fnd::Error> error;
    bool done = false;
  };
  // The two thread flags start at the opposite of what is expected, so a block that never ran
  // cannot pass the checks.
  auto heard = std::make_shared<Heard>();
  const auto success = [heard](const net::URLRequest&, const std::optional<net::URLResponse>& response,
                               const std::any& result) {
    heard->result = result;
    heard->status = response ? response->statusCode : 0;
    heard->answeredOnMain = fnd::Thread::isMainThread();
    heard->done = true;
  };
  const auto failure = [heard](const net::URLRequest&, const std::optional<net::URLResponse>& response,
                               const fnd::Error& error) {
    heard->status = response ? response->statusCode : 0;
    heard->error = error;
    heard->done = true;
  };
  // The operation is not kept, so once started it has to reach its blocks without a holder.
  KRDataRequestOperation::dataRequestOperationWithRequest(
      clip,
      [heard](const QByteArray& data) {
        heard->processedOnMain = fnd::Thread::isMainThread();
        return std::any(data.size());
      },
      success, failure)
      ->start();
  ASSERT_TRUE(runUntil([&] { return heard->done; }, 20));
  // any_cast needs the exact type and throws on another, even another integer type. The ten is the
  // length of "#!AMR clip".
  EXPECT_EQ(std::any_cast<qsizetype>(heard->result), qsizetype(10));
  EXPECT_EQ(heard->status, 200);
  EXPECT_FALSE(heard->processedOnMain);
  EXPECT_TRUE(heard->answeredOnMain);

  // Without processing the body itself; a type it does not take fails with the response.
  *heard = Heard{};
  // The blocks hold the same pointer, so resetting the object in place lets them be used again and
  // clears done for the next wait.
  KRDataRequestOperation::dataRequestOperationWithRequest(clip, nullptr, success, failure)->start();
  ASSERT_TRUE(runUntil([&] { return heard->done; }, 20));
  EXPECT_EQ(std::any_cast<QByteArray>(heard->result), QByteArray("#!AMR clip"));
  *heard = Heard{};
  KRDataRequestOperation::dataRequestOperationWithRequest(net::URLRequest(QUrl(downloadAddress("page.amr"))), nullptr,
                                                          success, failure)
      ->start();
  ASSERT_TRUE(runUntil([&] { return heard->done; }, 20));
  ASSERT_TRUE(heard->error);
  EXPECT_EQ(heard->error->code, -1016);
  // The status is 200 although the operation failed, which shows that the content type was refused
  // and not the answer itself.
  EXPECT_EQ(heard->status, 200);

  // The short form hands over the data only.
  std::optional<QByteArray> data;
  // This form has no failure block: a failed request would show only as the next wait running out.
  // The block writes to a local by reference, so that wait must stay in this scope.
  KRDataRequestOperation::dataRequestOperationWithRequest(clip, [&](const QByteArray& body) { data = body; })->start();
  ASSERT_TRUE(runUntil([&] { return data.has_value(); }, 20));
  EXPECT_EQ(*data, QByteArray("#!AMR clip"));
}

TEST(DownloaderNames, InProgressFilesAndKindsFollowTheAddress) {
  // Host and query both count towards the name, so two addresses that end in the same file name do
  // not write to one in-progress file.
  EXPECT_NE(KRDownloader::tmpPathWithURL(QUrl("http://a.example/x/p.jpg")),
            KRDownloader::tmpPathWithURL(QUrl("http://b.example/x/p.jpg")));
  EXPECT_NE(KRDownloader::tmpPathWithURL(QUrl("http://a.example/x/p.jpg?imageView2/2/w/480")),
            KRDownloader::tmpPathWithURL(QUrl("http://a.example/x/p.jpg")));
  EXPECT_TRUE(KRDownloader::tmpPathWithURL(QUrl("http://a.example/p.jpg")).endsWith(".tmp"));
  const std::vector<std::pair<const char*, int>> kinds = {{"p.PNG", 1}, {"p.jpeg", 1},  {"p.gif", 1},
                                                          {"v.aac", 2}, {"v.amr", 2},   {"m.MOV", 4},
                                                          {"m.mp4", 4}, {"x.m4a", 256}, {"noext", 256}};
  // Letter case is ignored, as p.PNG and m.MOV show. An extension that is not recognised gets 256,
  // the same as no extension, and m4a is one of those.
  for (const auto& [name, kind] : kinds) {
    EXPECT_EQ(KRDownloader::fileTypeWithURL(QUrl(QStringLiteral("http://h/") + name)), kind) << name;
  }
  EXPECT_FALSE(KRDownloader::initWithUrl(QUrl("http://h/a"), KRMediaTypeAny)
                   ->urlRequest()
                   .allHTTPHeaderFields()
                   .contains({QStringLiteral("Accept"), QStringLiteral("image/*")}));
  // The extension decides here: .cur is taken, .m4a is not.
  EXPECT_TRUE(KRDataRequestOperation::canProcessRequest(net::URLRequest(QUrl("http://h/a.cur"))));
  EXPECT_FALSE(KRDataRequestOperation::canProcessRequest(net::URLRequest(QUrl("http://h/a.m4a"))));
}

}  // namespace
