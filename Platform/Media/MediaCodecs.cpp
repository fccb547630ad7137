#include "Platform/Media/MediaCodecs.h"

#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/Console.h"

#include <QStringList>

#include <map>
#include <mutex>
#include <set>

namespace media {

namespace {

// What opening one file gave: the codecs, or why not. Kept for the life of the process, as the module is.
struct Opened {
  const MediaCodecs* codecs = nullptr;
  QString failure;
};

struct Loader {
  std::mutex mutex;
  QString chosen;
  const MediaCodecs* found = nullptr;  // the usual search's result, once it succeeded
  std::map<QString, Opened> opened;
  std::set<QString> reported;
};

Loader& loader() {
  static Loader* const instance = new Loader;  // never destroyed: media calls may run in late threads
  return *instance;
}

Opened openModule(const QString& path) {
  Opened opened;
  opened.codecs =
      fnd::Bundle::openModule<const MediaCodecs>(path, kMediaCodecsEntry, QStringLiteral("codec"), &opened.failure);
  return opened;
}

QStringList searchPath(const Loader& l) {
  if (!l.chosen.isEmpty()) {
    return {l.chosen};
  }
#ifdef KORRIN_MEDIA_CODECS_MODULE
  const QString built = QStringLiteral(KORRIN_MEDIA_CODECS_MODULE);
#else
  const QString built;
#endif
  return fnd::Bundle::modulePlaces(QString::fromLatin1(kMediaCodecsFileName), built);
}

}  // namespace

const MediaCodecs* mediaCodecs(QString* reason) {
  Loader& l = loader();
  const std::lock_guard lock(l.mutex);
  if (l.chosen.isEmpty() && l.found) {
    return l.found;
  }
  QStringList failures;
  for (const QString& path : searchPath(l)) {
    auto known = l.opened.find(path);
    if (known == l.opened.end()) {
      known = l.opened.emplace(path, openModule(path)).first;
    }
    if (known->second.codecs) {
      if (l.chosen.isEmpty()) {
        l.found = known->second.codecs;
      }
      return known->second.codecs;
    }
    failures << known->second.failure;
  }
  const QString text =
      QStringLiteral("the media codecs are not available (%1)").arg(failures.join(QStringLiteral("; ")));
  // Said once: every sound and movie after the first would say it again.
  if (l.reported.insert(text).second) {
    fnd::Console::log(QStringLiteral("media: ") + text);
  }
  if (reason) {
    *reason = text;
  }
  return nullptr;
}

const MediaCodecs* audioCodecs(fnd::Error* error) {
  QString reason;
  const MediaCodecs* codecs = mediaCodecs(&reason);
  if (!codecs && error) {
    *error = makeError(kErrorUnavailable, reason);
  }
  return codecs;
}

const MediaCodecs* videoCodecs(fnd::Error* error) {
  QString reason;
  const MediaCodecs* codecs = mediaCodecs(&reason);
  if (!codecs && error) {
    *error = videoError(VideoErrorCode::Unavailable, reason);
  }
  return codecs;
}

void setMediaCodecsModule(const QString& path) {
  Loader& l = loader();
  const std::lock_guard lock(l.mutex);
  l.chosen = path;
}

}  // namespace media
