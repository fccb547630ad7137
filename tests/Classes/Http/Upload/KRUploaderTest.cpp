/*
 * These tests drive the uploader against the loopback store and compare three views of each
 * transfer: what the callbacks got, what the store recorded, and which toasts and analytics events
 * came out. startUpload begins a transfer and returns an Outcome at once; the test then waits on
 * done() before reading it. The first tests cover tokens, followed by data and file uploads,
 * failures, restarts and the existence check. The CloudStoreUtils tests at the end use no fixture,
 * since they only compare built URLs, types and signatures with expected texts.
 */
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestVideo.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Net/URLError.h"
#include "standin/common/Fault.h"
#include "tests/Classes/Http/Upload/CloudStoreFixture.h"

#include <QFile>
#include <QJsonObject>

#include <vector>

namespace {

using media_test::MediaRoad;

// Fractions are kept in order of arrival so a test can check that progress does not run backwards;
// lastExpected holds the total from the latest progress call.
struct Outcome {
  std::vector<float> fractions;
  qint64 lastExpected = 0;
  int successes = 0;
  int failures = 0;
  QString key;
  fnd::Error error;
  [[nodiscard]] bool done() const { return successes + failures > 0; }
};

// The callbacks hold the outcome and not the uploader. Unlike a handler that only sets the flag
// when claiming, the failure callback here writes claim into handled either way.
std::shared_ptr<Outcome> startUpload(const std::shared_ptr<KRUploader>& uploader, bool claim = false) {
  auto out = std::make_shared<Outcome>();
  uploader->startWithProgress(
      [out](float fraction, qint64, qint64 expected) {
        out->fractions.push_back(fraction);
        out->lastExpected = expected;
      },
      [out](const QString& key) {
        ++out->successes;
        out->key = key;
      },
      [out, claim](const fnd::Error& error, bool* handled) {
        ++out->failures;
        out->error = error;
        *handled = claim;
      });
  return out;
}

// Repeatable content that differs from byte to byte: it begins 7, 138, 13 (2 * 131 + 7 = 269, cut
// to 8 bits) and repeats after 256 bytes. The buffer may start uninitialised because the loop
// writes each position.
QByteArray someBytes(int size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  }
  return bytes;
}

// Returns the first form part named "file", or a default-constructed part when there is none, so a
// missing file shows up as a failed comparison in the caller.
standin::Service::Part filePart(const standin::Service::RecordedCall& call) {
  for (const auto& part : call.parts) {
    if (part.name == QLatin1String("file")) {
      return part;
    }
  }
  return {};
}

class Uploads : public MediaRoad {};

TEST_F(Uploads, TheTokenIsSignedWithTheConfiguredSecretOverTheEncodedPolicy) {
  const QString token = KRUploader::uploadTokenWithScope(QStringLiteral("yunjianji"));
  const QStringList parts = token.split(QLatin1Char(':'));
  // A token is access key, signature and encoded policy, joined by colons. This has to be an
  // ASSERT because the parts are indexed below.
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0], QStringLiteral("Qk7TmZr2Lx9VbN4cWp6YsGd8Hf3Jt5Ra1Ue0KiXo"));
  const auto policy = fnd::Json::parseObject(fnd::Base64::decodeUrlSafe(parts[2]).value_or(QByteArray()));
  ASSERT_TRUE(policy);
  // QJsonObject keeps its keys sorted, so this list does not depend on the order in which the
  // policy was written.
  EXPECT_EQ(policy->keys(), (QStringList{"deadline", "scope"}));
  EXPECT_EQ(policy->value("scope").toString(), QStringLiteral("yunjianji"));
  // A token lasts 3600 seconds from the virtual time at which it was made.
  EXPECT_EQ(policy->value("deadline").toInteger(), static_cast<qint64>(korrintest::kFixedNow) + 3600);
  // The signature covers the encoded policy text as it stands in the token, not the JSON decoded
  // from it.
  const QByteArray mac =
      fnd::Crypto::hmacSha1(QByteArrayLiteral("Pz4vRt8KmW2qLc6NbX0sYh5GdJ3fTa7UeQ1oVi9B"), parts[2].toUtf8());
  EXPECT_EQ(parts[1], fnd::Base64::encodeUrlSafe(mac));
  EXPECT_FALSE(parts[1].contains('+') || parts[1].contains('/') || parts[2].contains('+') || parts[2].contains('/'));
  // checkToken answers with the reason for refusal, so an empty text means the token is accepted.
  EXPECT_TRUE(store_->checkToken(token, nullptr).isEmpty());
}

TEST_F(Uploads, TheStoreRefusesTokensWithABadSignatureScopeOrDeadline) {
  const QString good = KRUploader::uploadTokenWithScope(QStringLiteral("yunjianji"));
  const QStringList parts = good.split(QLatin1Char(':'));
  const QString otherScope = KRUploader::uploadTokenWithScope(QStringLiteral("somebody-else"));
  struct Case {
    const char* name;
    QString token;
    QString why;
  };
  // Each case spoils one thing. The unknown bucket's token is correctly signed, so it gets past
  // the signature and is refused for its scope; the first case joins that token's signature to the
  // good policy.
  const std::vector<Case> cases = {
      {"signature of another policy", parts[0] + ':' + otherScope.split(':')[1] + ':' + parts[2], "bad signature"},
      {"foreign access key", QStringLiteral("AK:") + parts[1] + ':' + parts[2], "unknown access key"},
      {"unknown bucket", otherScope, "unknown bucket"},
      {"two parts", parts[0] + ':' + parts[1], "malformed token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reason is only visible by asking the store directly; over HTTP, below, the four cases
    // look alike as status 401.
    EXPECT_EQ(store_->checkToken(c.token, nullptr), c.why);
    auto uploader = KRUploader::uplaodData(QByteArrayLiteral("x"), QStringLiteral("k"), 1);
    // The form carries the broken token in place of the uploader's own.
    auto request = uploader->configueRequest();
    QByteArray body = request.httpBody();
    // The swap is made in the finished body, so the rest of the form stays as the uploader built
    // it.
    body.replace(uploader->token().toUtf8(), c.token.toUtf8());
    request.setHTTPBody(body);
    auto operation = net::HttpOperation::make(request);
    // Set by either callback, with -1 for a failure that brought no response, so the wait ends in
    // that case too and the comparison with 401 fails visibly.
    std::optional<int> status;
    operation->setCompletionBlock(
        [&](const auto& op, const QByteArray&) { status = op->response()->statusCode; },
        [&](const auto& op, const fnd::Error&) { status = op->response() ? op->response()->statusCode : -1; });
    operation->start();
    ASSERT_TRUE(runUntil([&] { return status.has_value(); }, 10));
    EXPECT_EQ(*status, 401);
  }
  // The four refused forms all used this key, so one lookup shows that none of them was stored.
  EXPECT_FALSE(store_->hasObject("yunjianji", "k"));

  // A token made an hour and a second before the upload has run out.
  auto late = KRUploader::uplaodData(QByteArrayLiteral("late"), QStringLiteral("late"), 1);
  // One second beyond the 3600 the token allows. The uploader has to be made before the clock
  // moves, or its token would be fresh.
  fnd::Clock::advanceVirtual(3601);
  auto out = startUpload(late, true);
  ASSERT_TRUE(runUntil([&] { return out->done(); }, 10));
  EXPECT_EQ(out->failures, 1);
  // The HTTP status of a refusal travels in the error's userInfo under this key, while the error
  // code itself stays a general one.
  EXPECT_EQ(out->error.userInfo.value(fnd::kStringEncodingErrorKey).toInt(), 401);
  EXPECT_FALSE(store_->hasObject("yunjianji", "late"));
}

TEST_F(Uploads, DataUploadReportsProgressAndTheStoredKey) {
  const QByteArray bytes = someBytes(600 * 1024);
  auto uploader = KRUploader::uplaodData(bytes, QStringLiteral("image_abc.jpg"), KRMediaTypeImage);
  auto out = startUpload(uploader);
  // The operation is held while the transfer runs and is let go by the time the success callback
  // has been seen.
  EXPECT_TRUE(uploader->requestOperation());
  ASSERT_TRUE(runUntil([&] { return out->done(); }, 20));
  ASSERT_EQ(out->successes, 1);
  EXPECT_EQ(out->key, QStringLiteral("image_abc.jpg"));
  EXPECT_FALSE(uploader->requestOperation());
  ASSERT_FALSE(out->fractions.empty());
  // Equal neighbours pass as well: progress may stand still but not fall.
  EXPECT_TRUE(std::is_sorted(out->fractions.begin(), out->fractions.end()));
  EXPECT_FLOAT_EQ(out->fractions.back(), 1.0F);
  // The expected total counts the whole multipart body, with its other fields and boundaries, so
  // it is larger than the 614400 bytes of data.
  EXPECT_GT(out->lastExpected, bytes.size());

  const auto stored = store_->object("yunjianji", "image_abc.jpg");
  EXPECT_EQ(stored.data, bytes);
  EXPECT_EQ(stored.contentType, QStringLiteral("image/jpeg"));
  const auto calls = store_->uploadService().calls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].body.value("key").toString(), QStringLiteral("image_abc.jpg"));
  // The key, the token and the file. When the store picks the key, that part is left out.
  EXPECT_EQ(calls[0].parts.size(), 3U);
  EXPECT_EQ(filePart(calls[0]).fileName, QStringLiteral("image_abc.jpg"));
  EXPECT_EQ(events_, QStringList{"4_upload_success|1"});
  EXPECT_TRUE(toastTexts().isEmpty());
  EXPECT_TRUE(uploader->urlResquest().valueForHTTPHeaderField("User-Agent").endsWith(" cloud-korrin-ios"));
  EXPECT_EQ(uploader->urlResquest().timeoutInterval(), 60.0);
}

TEST_F(Uploads, FileUploadToTheCommunityBucketAndAKeyChosenByTheStore) {
  const QString path = sandboxRoot() + "/voice.m4a";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(someBytes(4096));
  // Closing flushes the file, so the uploader finds all 4096 bytes on disk.
  file.close();

  // The key "?" leaves the choice to the store: no key is sent, and the success callback reports
  // the one the store made up.
  auto uploader = KRUploader::uploadLocalFile(path, QStringLiteral("?"), QStringLiteral("norv-omela"), 2);
  auto out = startUpload(uploader);
  ASSERT_TRUE(runUntil([&] { return out->done(); }, 10));
  ASSERT_EQ(out->successes, 1);
  EXPECT_FALSE(out->key.isEmpty());
  const auto calls = store_->uploadService().calls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_FALSE(calls[0].body.contains("key"));
  // A local file is announced under its full path, where the data upload above used its key.
  EXPECT_EQ(filePart(calls[0]).fileName, path);
  EXPECT_EQ(store_->object("norv-omela", out->key).contentType, QStringLiteral("audio/m4a"));
}

// The cases run one after another on a single fixture, so the loop itself resets toasts, events
// and the store's reply mode. In each case arrange runs before make, so the fault or the lost
// network is in place before the uploader exists.
TEST_F(Uploads, FailuresGoThroughTheFailurePathAndTheCentralHandlerUnlessClaimed) {
  struct Case {
    const char* name;
    // A function and not a ready uploader, so that nothing is built until its case is reached.
    std::function<std::shared_ptr<KRUploader>()> make;
    std::function<void()> arrange;
    bool claim;
    int status;  // the store's refusal, or 0 for a transport failure
    QStringList toasts;
  };
  // The store's refusals show nothing centrally; transport failures do, unless claimed.
  const std::vector<Case> cases = {
      {"reply without a key",
       [] { return KRUploader::uplaodData("abc", "nokey.jpg", 1); },
       [this] { store_->setOmitKeyInReply(true); },
       false,
       200,
       {}},
      {"unreadable file",
       [this] { return KRUploader::uploadLocalFile(sandboxRoot() + "/missing.jpg", "m.jpg", 1); },
       [] {},
       false,
       400,
       {}},
      {"store error",
       [] { return KRUploader::uplaodData("abc", "e.jpg", 1); },
       [this] { store_->uploadService().injectFault(standin::Fault::httpStatus("/", 503, 503)); },
       false,
       503,
       {}},
      {"offline",
       [] { return KRUploader::uplaodData("abc", "o.jpg", 1); },
       [] { net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable); },
       false,
       0,
       {"无网络,请检查你的网络"}},
      {"claimed offline",
       [] { return KRUploader::uplaodData("abc", "o.jpg", 1); },
       [] { net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable); },
       true,
       0,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KRToast::clearHistory();
    events_.clear();
    store_->setOmitKeyInReply(false);
    c.arrange();
    auto out = startUpload(c.make(), c.claim);
    ASSERT_TRUE(runUntil([&] { return out->done(); }, 10));
    // Put back before the checks, so the next case starts from the real network status.
    net::Reachability::clearSimulatedStatus();
    EXPECT_EQ(out->successes, 0);
    EXPECT_EQ(out->failures, 1);
    // A refusal by status and a 200 reply without a key end in the same domain and code; only the
    // status in userInfo tells them apart.
    if (c.status != 0) {
      EXPECT_EQ(out->error.domain, KRUploader::kErrorDomain);
      EXPECT_EQ(out->error.code, net::kURLErrorBadServerResponse);
      EXPECT_EQ(out->error.userInfo.value(fnd::kStringEncodingErrorKey).toInt(), c.status);
    } else {
      EXPECT_EQ(out->error.code, net::kURLErrorNotConnectedToInternet);
    }
    EXPECT_EQ(toastTexts(), c.toasts);
    // The failure event is logged for claimed errors too: claiming silences the toast, not the
    // analytics.
    EXPECT_EQ(events_, QStringList{QStringLiteral("4_upload_fail|%1").arg(out->error.code)});
  }
}

TEST_F(Uploads, StartingARunningUploaderAgainCancelsTheFirstAttempt) {
  // The delay keeps the first attempt unanswered long enough for the second start to overtake it.
  store_->uploadService().injectFault(standin::Fault::delay("/", 3));
  auto uploader = KRUploader::uplaodData(someBytes(1000), QStringLiteral("again.jpg"), 1);
  std::vector<long long> failures;
  int successes = 0;
  uploader->startWithProgress(
      {}, [&](const QString&) { ++successes; },
      [&](const fnd::Error& error, bool* handled) {
        failures.push_back(error.code);
        *handled = true;
      });
  // Waits until the store has seen the first request, so the restart cancels one that is really
  // under way and not one still to be sent.
  ASSERT_TRUE(runUntil([&] { return !store_->uploadService().calls().empty(); }, 10));
  // start() takes no callbacks and goes on with those given above, so the cancelled attempt and
  // the successful one report to the same handlers.
  uploader->start();
  ASSERT_TRUE(runUntil([&] { return successes == 1; }, 10));
  // Exactly one failure, the cancellation of the first attempt; the second adds none.
  EXPECT_EQ(failures, std::vector<long long>{net::kURLErrorCancelled});
  EXPECT_TRUE(store_->hasObject("yunjianji", "again.jpg"));
}

TEST_F(Uploads, TheExistenceCheckAsksTheBucketsDownloadHost) {
  store_->putObject("yunjianji", "here.jpg", "x", "image/jpeg");
  store_->putObject("norv-omela", "there.jpg", "x", "image/jpeg");
  EXPECT_TRUE(KRUploader::uplaodData("x", "here.jpg", 1)->existInRemote());
  // The object exists, but in the other bucket. Without a bucket argument the check asks
  // yunjianji, and the next line finds it by naming norv-omela.
  EXPECT_FALSE(KRUploader::uplaodData("x", "there.jpg", 1)->existInRemote());
  EXPECT_TRUE(KRUploader::uplaodData("x", "there.jpg", "norv-omela", 1)->existInRemote());
  EXPECT_FALSE(KRUploader::uplaodData("x", "gone.jpg", 1)->existInRemote());

  // Emptied so that the check two lines on speaks only for the unknown bucket, which must answer
  // no without falling back to this host, although here.jpg is stored there.
  store_->downloadService("yunjianji").clearCalls();
  EXPECT_FALSE(KRUploader::uplaodData("x", "here.jpg", "elsewhere", 1)->existInRemote());
  EXPECT_TRUE(store_->downloadService("yunjianji").calls().empty());

  const auto heads = store_->downloadService("norv-omela").calls();
  // Guards the call to back() below, which must not be made on an empty list.
  ASSERT_FALSE(heads.empty());
  EXPECT_EQ(heads.back().method, QStringLiteral("HEAD"));
}

TEST_F(Uploads, AnExistenceCheckThatGetsNoAnswerInFiveSecondsSaysNo) {
  store_->putObject("yunjianji", "slow.jpg", "x", "image/jpeg");
  // The object is there, so a prompt answer would be yes. Held back for 8 seconds it misses the
  // limit of 5, and no answer counts as no.
  store_->downloadService("yunjianji").injectFault(standin::Fault::delay("/", 8));
  EXPECT_FALSE(KRUploader::uplaodData("x", "slow.jpg", 1)->existInRemote());
}

TEST(CloudStoreUtils, SuffixesAndTypesByCode) {
  const QString host = QStringLiteral("media.example");
  // Codes 0 and 1 share a square crop, and 3 and 4 share a width. Codes outside the known range,
  // such as 6 and -1, add no suffix and give the plain address.
  const std::vector<std::pair<int, QString>> images = {{0, "?imageView2/1/w/150/h/150"},
                                                       {1, "?imageView2/1/w/150/h/150"},
                                                       {2, "?imageView2/2/w/480"},
                                                       {3, "?imageView2/2/w/250"},
                                                       {4, "?imageView2/2/w/250"},
                                                       {5, "?imageView2/1/w/120/h/120"},
                                                       {6, ""},
                                                       {-1, ""}};
  for (const auto& [size, suffix] : images) {
    EXPECT_EQ(KRCloudStoreUtils::imageURLWithPath("a.jpg", host, size).toString(),
              "http://media.example/a.jpg" + suffix)
        << size;
  }
  // Video frames treat unknown codes differently from images: -1 and 9 fall back to the 480 by 480
  // frame of code 2, because without a suffix the address would be the video itself.
  const std::vector<std::pair<int, QString>> frames = {
      {4, "?vframe/jpg/offset/0/w/150"},       {3, "?vframe/jpg/offset/0/w/250"},
      {0, "?vframe/jpg/offset/0/w/150/h/150"}, {1, "?vframe/jpg/offset/0/w/150/h/150"},
      {2, "?vframe/jpg/offset/0/w/480/h/480"}, {-1, "?vframe/jpg/offset/0/w/480/h/480"},
      {9, "?vframe/jpg/offset/0/w/480/h/480"}};
  for (const auto& [size, suffix] : frames) {
    EXPECT_EQ(KRCloudStoreUtils::videoFirstFrameURLWithPath("v.mp4", host, size).toString(),
              "http://media.example/v.mp4" + suffix)
        << size;
  }
  EXPECT_EQ(KRCloudStoreUtils::audioURLWithPath("a.amr", host).toString(),
            QStringLiteral("http://media.example/a.amr"));

  auto image = std::make_shared<KRRestImage>(QJsonObject{{"host", host}, {"path", "p.jpg"}});
  auto video = std::make_shared<KRRestVideo>(QJsonObject{{"host", host}, {"path", "p.mp4"}});
  // The kind of suffix follows the type of the media object: the same code 2 gives a scaled
  // picture for an image and a first frame for a video.
  EXPECT_EQ(KRCloudStoreUtils::mediaThumbnailsURLWithObj(image, 2)->toString(),
            QStringLiteral("http://media.example/p.jpg?imageView2/2/w/480"));
  EXPECT_EQ(KRCloudStoreUtils::mediaThumbnailsURLWithObj(video, 2)->toString(),
            QStringLiteral("http://media.example/p.mp4?vframe/jpg/offset/0/w/480/h/480"));
  // No URL comes back for audio, nor for an image that has neither host nor path, so callers must
  // test the result before using it.
  EXPECT_FALSE(KRCloudStoreUtils::mediaThumbnailsURLWithObj(std::make_shared<KRRestAudio>(), 2));
  EXPECT_FALSE(KRCloudStoreUtils::mediaThumbnailsURLWithObj(std::make_shared<KRRestImage>(), 2));

  // Only 1, 2 and 4 have a type of their own; other values, such as 3, are sent as plain binary
  // data.
  const std::vector<std::pair<int, QString>> types = {{1, "image/jpeg"},
                                                      {2, "audio/m4a"},
                                                      {4, "video/mp4"},
                                                      {3, "application/octet-stream"},
                                                      {256, "application/octet-stream"}};
  for (const auto& [type, mime] : types) {
    EXPECT_EQ(KRUploader::mimeTypeWithType(type), mime) << type;
  }

  // The signed text is the path followed by a line feed, so leaving out the "\n" would give a
  // different signature.
  const QByteArray mac = fnd::Crypto::hmacSha1(QByteArrayLiteral("Pz4vRt8KmW2qLc6NbX0sYh5GdJ3fTa7UeQ1oVi9B"),
                                               QByteArrayLiteral("/bucket/key\n"));
  EXPECT_EQ(KRCloudStoreUtils::accessTokenWithPath("/bucket/key"),
            "QBox Qk7TmZr2Lx9VbN4cWp6YsGd8Hf3Jt5Ra1Ue0KiXo:" + fnd::Base64::encodeUrlSafe(mac));
}

// Addresses built from host and path are the addresses their whole text parses to, whatever the parts hold.
TEST(CloudStoreUtils, AddressesAreWhatTheirWholeTextParsesTo) {
  // The parts are chosen to upset a builder that fills in host and path separately: a "?" or "#"
  // in the path starts a query or fragment once the whole text is parsed, and a "/" in the host
  // moves the rest into the path. Some hosts are malformed, and there both ways must agree as
  // well.
  const std::vector<std::pair<QString, QString>> parts = {
      {"media.example", "p3.jpg"},
      {"MEDIA.Example", "note/2015/a-b_c~d.jpg"},
      {"media.example", ""},
      {"media.example", "/lead"},
      {"media.example", "a b.jpg"},
      {"media.example", "a%20b.jpg"},
      {"media.example", "a%zz.jpg"},
      {"media.example", "q?x=1.jpg"},
      {"media.example", "f#frag.jpg"},
      {"media.example", QString::fromUtf8("照片.jpg")},
      {"media.example", "a/../b/./c.jpg"},
      {"media.example", "[x]{y}|z^.jpg"},
      {"user@media.example:8080", "p.jpg"},
      {"media.example/extra", "p.jpg"},
      {"", "p.jpg"},
      {"bad host", "p.jpg"},
      {"a..b", "p.jpg"},
      {QString::fromUtf8("bücher.example"), "p.jpg"},
      {"[::1]", "p.jpg"},
  };
  for (const auto& [host, path] : parts) {
    // Plain joining with one slash is the reference, so "/lead" gives a double slash and an empty
    // path leaves a trailing one.
    const QString text = "http://" + host + "/" + path;
    // One code for each form of suffix: width and height, width only, and none.
    for (const int size : {1, 3, 6}) {
      SCOPED_TRACE((text + " " + QString::number(size)).toStdString());
      const QUrl built = KRCloudStoreUtils::imageURLWithPath(path, host, size);
      const QUrl parsed = KRCloudStoreUtils::imageURLWithurlString(text, size);
      // Equality alone is not relied on: validity and the encoded, readable and decoded forms are
      // compared too, so a difference in escaping such as "a b" against "a%20b" is reported in the
      // form where it shows.
      EXPECT_EQ(built, parsed);
      EXPECT_EQ(built.isValid(), parsed.isValid());
      EXPECT_EQ(built.toString(QUrl::FullyEncoded), parsed.toString(QUrl::FullyEncoded));
      EXPECT_EQ(built.toString(), parsed.toString());
      EXPECT_EQ(built.path(QUrl::FullyDecoded), parsed.path(QUrl::FullyDecoded));
      EXPECT_EQ(KRCloudStoreUtils::videoFirstFrameURLWithPath(path, host, size),
                KRCloudStoreUtils::videoFirstFrameURLWithUrlString(text, size));
    }
    // Audio addresses take no size code, so one comparison for each pair of parts is enough.
    EXPECT_EQ(KRCloudStoreUtils::audioURLWithPath(path, host), QUrl(text, QUrl::TolerantMode));
  }
}

}  // namespace
