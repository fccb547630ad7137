#include "Platform/UI/Text/Font.h"

#include "Platform/UI/Text/TextMetrics.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Once.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace ui {

namespace {

const QString kCjkFamily = QStringLiteral("Noto Sans CJK SC");
const QString kLatinFamily = QStringLiteral("DejaVu Sans");
const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");

struct Face {
  QStringList families;
  QFont::Weight weight = QFont::Normal;
  bool italic = false;
};

// "Family-Style" names: the style picks the weight; the family is used when installed, else the system face.
Face faceFor(const QString& name) {
  Face face;
  const QString lower = name.toLower();
  const auto has = [&](const char* word) { return lower.contains(QLatin1String(word)); };
  if (has("thin") || has("ultralight") || has("extralight")) {
    face.weight = QFont::ExtraLight;
  } else if (has("light")) {
    face.weight = QFont::Light;
  } else if (has("medium")) {
    face.weight = QFont::Medium;
  } else if (has("heavy") || has("black")) {
    face.weight = QFont::Black;
  } else if (has("bold")) {
    face.weight = QFont::Bold;
  }
  face.italic = has("italic") || has("oblique");
  const QString family = name.section(QLatin1Char('-'), 0, 0);
  QStringList families;
  if (!name.startsWith(QLatin1Char('.')) && QFontDatabase::hasFamily(family)) {
    families << family;
  }
  // The CJK family has no light faces; light Latin comes from DejaVu's.
  if (face.weight < QFont::Normal) {
    families << kLatinFamily << kCjkFamily;
  } else {
    families << kCjkFamily << kLatinFamily;
  }
  families << kEmojiFamily;
  families.removeDuplicates();
  face.families = families;
  return face;
}

}  // namespace

// Resolving a face asks the font database; a program uses a handful of name and size pairs, made again for every
// label and card, so each thread keeps the ones it made (shared, cheap to hand out).
std::shared_ptr<const Font::Data> Font::data(const QString& name, double size) {
  struct Key {
    QString name;
    double size;
    bool operator==(const Key& other) const { return size == other.size && name == other.name; }
  };
  struct Hash {
    std::size_t operator()(const Key& k) const noexcept { return qHash(k.name) ^ std::hash<double>()(k.size); }
  };
  // The bound only guards against a caller that invents sizes without end.
  constexpr std::size_t kLimit = 256;
  thread_local std::unordered_map<Key, std::shared_ptr<const Data>, Hash> cache;
  Key key{name, size};
  if (auto it = cache.find(key); it != cache.end()) {
    return it->second;
  }
  if (cache.size() >= kLimit) {
    cache.clear();
  }
  const Face face = faceFor(name);
  auto made = std::make_shared<Data>();
  made->name = name;
  made->size = size;
  made->qfont.setFamilies(face.families);
  made->qfont.setPointSizeF(size);
  made->qfont.setWeight(face.weight);
  made->qfont.setItalic(face.italic);
  // Unhinted outlines scale cleanly between the measuring device and 2x or 3x rendering.
  made->qfont.setHintingPreference(QFont::PreferNoHinting);
  made->qfont.setStyleStrategy(QFont::PreferAntialias);
  made->key = name + QLatin1Char('@') + QString::number(size, 'g', 10);
  return cache.emplace(std::move(key), std::move(made)).first->second;
}

void Font::prepareDatabase() {
  // Kept past the statics' end: the application object may itself be a static that ends after them.
  struct Preparation {
    fnd::Once once;
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;
    bool finished = false;
    bool ending = false;
  };
  static auto* const preparation = new Preparation;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    return;
  }
  preparation->once.call([] {
    // The database must not be loading while the application object takes the platform under it down; work not
    // begun by then is dropped, since its thread might be one the main thread waits for.
    qAddPostRoutine([] {
      std::unique_lock lock(preparation->mutex);
      preparation->ending = true;
      preparation->done.wait(lock, [] { return !preparation->started || preparation->finished; });
    });
    fnd::DispatchQueue::globalQueue()->async([] {
      {
        std::lock_guard lock(preparation->mutex);
        if (preparation->ending) {
          return;
        }
        preparation->started = true;
      }
      // Reading the families loads the system's configuration and font list; the styles of the faces every label
      // falls back through are read on first use of each family.
      (void)QFontDatabase::families();
      for (const QString& family : {kCjkFamily, kLatinFamily, kEmojiFamily}) {
        (void)QFontDatabase::styles(family);
      }
      std::lock_guard lock(preparation->mutex);
      preparation->finished = true;
      preparation->done.notify_all();
    });
  });
}

Font::Font() : Font(systemFontName(), 17) {}

Font::Font(const QString& fontName, double pointSize)
    : d_(data(fontName.isEmpty() ? systemFontName() : fontName, pointSize > 0 ? pointSize : 17)) {}

Font Font::systemFontOfSize(double pointSize) { return {systemFontName(), pointSize}; }

Font Font::boldSystemFontOfSize(double pointSize) { return {boldSystemFontName(), pointSize}; }

QString Font::familyName() const {
  if (d_->name.startsWith(QLatin1Char('.'))) {
    return QStringLiteral(".System");
  }
  return d_->name.section(QLatin1Char('-'), 0, 0);
}

bool Font::isBold() const { return d_->qfont.weight() >= QFont::DemiBold; }

double Font::ascender() const { return TextMetrics::current().ascender(*this); }
double Font::descender() const { return TextMetrics::current().descender(*this); }
double Font::lineHeight() const { return TextMetrics::current().lineHeight(*this); }

}  // namespace ui
