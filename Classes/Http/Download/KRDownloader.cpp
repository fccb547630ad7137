/*
 * Downloads media into a file cache and answers from that cache when it can. start() first looks
 * for a running operation with the same address and joins it, then tries the cache, and only then
 * queues a new operation. The body is written to a temporary file, moved to its cache path at the
 * end, and read back on a background queue before the callbacks run on the main thread.
 * Downloaders of one address share the operation and both paths, so the end handler must cope with
 * running once per waiter.
 */
#include "Classes/Http/Download/KRDownloader.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/services/Tools.h"
#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Views/Screen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr double kDownloadTimeout = 600.0;

void onMain(std::function<void()> work) { net::HttpOperation::performOnMainThread(std::move(work)); }

// For the log only: fields are joined as "{name: value; name: value}", and a missing response
// gives an empty text.
QString headerText(const std::optional<net::URLResponse>& response) {
  if (!response) {
    return {};
  }
  QStringList fields;
  for (const auto& [name, value] : response->headers) {
    fields.append(QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(value));
  }
  return QLatin1Char('{') + fields.join(QStringLiteral("; ")) + QLatin1Char('}');
}

// A large file is read in slices side by side: alone, one thread spends most of a video's read filling fresh
// pages. Empty when the file cannot be read whole.
QByteArray readWhole(const QString& path) {
  constexpr qint64 kSlice = 32LL * 1024 * 1024;
  constexpr qint64 kMostSlices = 4;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    return {};
  }
  const qint64 size = file.size();
  // Below 64 MiB a single read is used, so the code after this has at least two slices to share
  // out.
  if (size < 2 * kSlice) {
    return file.readAll();
  }
  // The bytes start out uninitialised, so the array may be returned only if each slice was filled
  // completely.
  QByteArray data(size, Qt::Uninitialized);
  char* const bytes = data.data();
  // 100 MiB gives 3 slices; 200 MiB would give 6 and is held to 4.
  const qint64 slices = std::min(kMostSlices, size / kSlice);
  std::atomic<bool> whole{true};
  const auto readSlice = [&](qint64 index) {
    // One slice's end is computed like the next one's start, so rounding leaves no gap or overlap:
    // 100 bytes in 3 slices split as 0-33, 33-66 and 66-100.
    const qint64 from = size * index / slices;
    const qint64 to = size * (index + 1) / slices;
    // Each slice opens the file for itself, because a shared QFile has a single read position.
    QFile part(path);
    if (!part.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !part.seek(from) ||
        part.read(bytes + from, to - from) != to - from) {
      whole = false;
    }
  };
  std::vector<std::thread> helpers;
  for (qint64 index = 1; index < slices; ++index) {
    helpers.emplace_back(readSlice, index);
  }
  readSlice(0);
  // The helpers use this function's locals by reference, so they must be joined before the result
  // is read or the function returns.
  for (auto& helper : helpers) {
    helper.join();
  }
  return whole ? data : QByteArray();
}

}  // namespace

// Prepares the request without starting it. The three media kinds ask for their own type through
// Accept; another kind sends no such header from here. The timeout is 600 seconds.
std::shared_ptr<KRDownloader> KRDownloader::initWithUrl(const QUrl& url, int type) {
  std::shared_ptr<KRDownloader> downloader(new KRDownloader());
  downloader->downloadType_ = type;
  net::URLRequest request(url);
  request.setTimeoutInterval(kDownloadTimeout);
  switch (type) {
    case KRMediaTypeImage:
      request.setValueForHTTPHeaderField(QStringLiteral("image/*"), QStringLiteral("Accept"));
      break;
    case KRMediaTypeAudio:
      request.setValueForHTTPHeaderField(QStringLiteral("audio/*"), QStringLiteral("Accept"));
      break;
    case KRMediaTypeVideo:
      request.setValueForHTTPHeaderField(QStringLiteral("video/*"), QStringLiteral("Accept"));
      break;
    default:
      break;
  }
  downloader->urlRequest_ = request;
  downloader->downloadQueue_ = fnd::DispatchQueue::createConcurrent(QStringLiteral("com.norvale.korrin.download"));
  downloader->cacheQueue_ = fnd::DispatchQueue::createConcurrent(QStringLiteral("com.norvale.korrin.cache"));
  return downloader;
}

// One queue serves all downloaders, which lets operationWithURLRequest() find a download that
// another one started.
const std::shared_ptr<net::OperationQueue>& KRDownloader::sharedDataRequestOperationQueue() {
  static const std::shared_ptr<net::OperationQueue> queue = net::OperationQueue::make();
  return queue;
}

// Only the full encoded address is compared, query included; headers and media kind play no part.
// If several unfinished operations match, the last in the queue is taken.
std::shared_ptr<KRDataRequestOperation> KRDownloader::operationWithURLRequest(const net::URLRequest& request) {
  std::shared_ptr<KRDataRequestOperation> found;
  const QString address = request.url().toString(QUrl::FullyEncoded);
  for (const auto& operation : sharedDataRequestOperationQueue()->operations()) {
    if (operation->isFinished() || operation->request().url().toString(QUrl::FullyEncoded) != address) {
      continue;
    }
    if (auto media = std::dynamic_pointer_cast<KRDataRequestOperation>(operation)) {
      found = media;
    }
  }
  return found;
}

QString KRDownloader::cachePathWithURL(const QUrl& url) {
  const auto link = fnd::URL::URLWithString(url.toString(QUrl::FullyEncoded));
  // An address that cannot be turned into a link gives an empty path, which the cache lookups
  // treat as a miss.
  return link ? Tools::locationPathWithURL(*link) : QString();
}

std::optional<QUrl> KRDownloader::cachedURL(const QUrl& url) const {
  const QString path = cachePathWithURL(url);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    return std::nullopt;
  }
  return QUrl::fromLocalFile(path);
}

KRDownloadedObject KRDownloader::cachedData(const QUrl& url) const {
  KRDownloadedObject object;
  const QString path = cachePathWithURL(url);
  // A miss returns an object with neither image nor data set.
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    return object;
  }
  const QByteArray data = readWhole(path);
  if (downloadType_ == KRMediaTypeImage) {
    object.image = ui::Image::imageWithData(data, ui::Screen::mainScreen().scale());
  } else {
    object.data = data;
  }
  return object;
}

QString KRDownloader::tmpPathWithURL(const QUrl& url) {
  // Named after the whole address: two addresses that share a path must not share a file in progress.
  return fnd::Sandbox::temporaryPath() + QLatin1Char('/') +
         fnd::Crypto::md5Hex(url.toString(QUrl::FullyEncoded).toUtf8()) + QStringLiteral(".tmp");
}

int KRDownloader::fileTypeWithURL(const QUrl& url) {
  // Taken from the path without the query and lowered first, so /a/B.JPG?x=1 counts as an image.
  const QString extension = QFileInfo(url.path()).suffix().toLower();
  if (extension == QLatin1String("png") || extension == QLatin1String("jpg") || extension == QLatin1String("jpeg") ||
      extension == QLatin1String("gif")) {
    return KRMediaTypeImage;
  }
  if (extension == QLatin1String("aac") || extension == QLatin1String("amr")) {
    return KRMediaTypeAudio;
  }
  if (extension == QLatin1String("mov") || extension == QLatin1String("mp4")) {
    return KRMediaTypeVideo;
  }
  return KRMediaTypeOther;
}

void KRDownloader::start() {
  // A running download is looked up before the cache, and the result decides whether this call
  // creates and queues an operation or only adds a waiter.
  requestOperation_ = operationWithURLRequest(urlRequest_);
  const bool joining = requestOperation_ != nullptr;
  const QUrl url = urlRequest_.url();
  const QString cachePath = cachePathWithURL(url);
  if (!joining) {
    // A cache hit calls back before start() returns, with an empty object: the receiver gets the
    // file's address, not its contents. No operation is kept.
    if (const auto cached = cachedURL(url)) {
      if (successBlock_) {
        successBlock_(downloadType_, KRDownloadedObject{}, *cached);
      }
      return;
    }
    requestOperation_ = KRDataRequestOperation::make(urlRequest_);
  }

  // The handlers below work on copies, so they do not need this downloader to stay alive, and
  // blocks replaced later do not affect this run.
  const ProgressBlock progress = progressBlock_;
  const SuccessBlock success = successBlock_;
  const FailureBlock failure = failureBlock_;
  const int kind = downloadType_;
  const QString tmpPath = tmpPathWithURL(url);
  const auto queue = downloadQueue_;

  const auto end = [success, failure, kind, tmpPath, cachePath, queue, url](
                       const std::shared_ptr<KRDataRequestOperation>& operation,
                       const std::optional<fnd::Error>& error) {
    if (error) {
      const fnd::Error failed = *error;
      queue->async([failed, failure, url] {
        fnd::Thread::setCurrentName(QStringLiteral("download"));
        // Code -1 is left out of the log and the event count, yet the failure block still hears of
        // it.
        if (failed.code != -1) {
          KRLOG(4, "download", "download %1 fail %2", url.toString(), failed.localizedDescription());
        }
        onMain([failed, failure] {
          if (failed.code != -1) {
            KRHttpHooks::event(QStringLiteral("4_download_fail"), QString::number(failed.code));
          }
          if (failure) {
            failure(failed);
          }
        });
      });
      return;
    }
    // The first waiter to hear of the end moves the finished file in; the rest find it there. A failed
    // move (a cache file already there) is no failure: the read below decides.
    // An empty body is no medium: it never enters the cache, or every later start would answer it.
    if (QFileInfo(tmpPath).size() == 0) {
      // A missing file also has size 0, so waiters after the first come through here once the file
      // has been moved; the removal then finds nothing.
      QFile::remove(tmpPath);
    } else if (QFileInfo(tmpPath).isFile()) {
      // The rename does not create folders, so the cache folder has to exist first.
      QDir().mkpath(QFileInfo(cachePath).absolutePath());
      QFile::rename(tmpPath, cachePath);
    }
    const QString headers = headerText(operation->response());
    // Reading and decoding happen on the queue, which keeps large files from holding up the main
    // thread.
    queue->async([success, failure, kind, cachePath, headers] {
      fnd::Thread::setCurrentName(QStringLiteral("download"));
      KRLOG(8, "download", "download success %1", headers);
      const QByteArray data = readWhole(cachePath);
      // Covers a cache file that is missing, unreadable or empty; the failure block then gets no
      // error object.
      if (data.isEmpty()) {
        onMain([failure] {
          if (failure) {
            failure(std::nullopt);
          }
        });
        return;
      }
      KRDownloadedObject object;
      if (kind == KRMediaTypeImage) {
        object.image = ui::Image::imageWithData(data, ui::Screen::mainScreen().scale());
      } else {
        object.data = data;
      }
      onMain([success, kind, object, cachePath] {
        KRHttpHooks::event(QStringLiteral("4_download_success"), QString::number(kind));
        if (success) {
          success(kind, object, QUrl::fromLocalFile(cachePath));
        }
      });
    });
  };
  // Added before the operation is queued below, so a new download cannot end without its first
  // waiter.
  requestOperation_->addWaiter(
      [progress](qint64 read, qint64 expected) {
        if (progress) {
          progress(read, expected);
        }
      },
      end);

  // Only the creator sets the output file and queues the operation. A joiner worked out the same
  // temporary path, since it depends on the address alone.
  if (!joining) {
    QDir().mkpath(fnd::Sandbox::temporaryPath());
    requestOperation_->setOutputFilePath(tmpPath);
    sharedDataRequestOperationQueue()->addOperation(requestOperation_);
  }
}

void KRDownloader::cancel() {
  // Moving the pointer out leaves the member null, so a second call does nothing, as does a call
  // after a cache hit.
  if (auto operation = std::move(requestOperation_)) {
    operation->cancel();
  }
}
