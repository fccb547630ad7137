#include "Platform/UI/Views/TextFit.h"

#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Text/DrawnText.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <cxxabi.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <typeinfo>

namespace ui {

namespace {

QString className(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  QString name = QString::fromUtf8(status == 0 && demangled != nullptr ? demangled : type.name());
  std::free(demangled);  // NOLINT(cppcoreguidelines-no-malloc): the demangler's buffer
  if (name.startsWith(QLatin1String("ui::"))) {
    name.remove(0, 4);
  }
  // A view private to its file is named by its class alone.
  name.remove(QLatin1String("(anonymous namespace)::"));
  return name;
}

QString pathOf(const View& view, const View& root) {
  QStringList parts;
  const View* v = &view;
  while (v != nullptr) {
    const View& current = *v;
    QString part = className(typeid(current));
    const View::Ptr parent = v->superview();
    if (parent && parent->subviews().size() > 1) {
      for (std::size_t i = 0; i < parent->subviews().size(); ++i) {
        if (parent->subviews()[i].get() == v) {
          part += QStringLiteral("[%1]").arg(i);
        }
      }
    }
    if (const auto controller = v->owningController()) {
      const Responder& owner = *controller;
      parts.prepend(className(typeid(owner)) + QStringLiteral(".view"));
      break;
    }
    parts.prepend(part);
    if (v == &root) {
      break;
    }
    v = parent.get();
  }
  return parts.join(QStringLiteral(" > "));
}

// A picture as drawn: its pixels (one per point) and the box its opaque pixels take, in its own coordinates.
struct Drawn {
  QImage pixels;
  Rect opaque;
};

constexpr int kOpaqueAlpha = 128;

Drawn drawnPicture(View& picture) {
  Drawn drawn;
  const Image::Ptr shot = picture.snapshotImage(1);
  if (!shot) return drawn;
  drawn.pixels = shot->cgImage().convertToFormat(QImage::Format_ARGB32);
  int left = drawn.pixels.width();
  int top = drawn.pixels.height();
  int right = -1;
  int bottom = -1;
  for (int y = 0; y < drawn.pixels.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(drawn.pixels.constScanLine(y));
    for (int x = 0; x < drawn.pixels.width(); ++x) {
      if (qAlpha(line[x]) >= kOpaqueAlpha) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (right >= 0) {
    const Rect b = picture.bounds();
    drawn.opaque = {b.minX() + left, b.minY() + top, double(right - left + 1), double(bottom - top + 1)};
  }
  return drawn;
}

struct Walk {
  View& root;
  Rect window;
  std::vector<TextFit::Cut> cuts;
  std::map<const View*, Drawn> pictures;

  const Drawn& picture(View& view) {
    auto it = pictures.find(&view);
    if (it == pictures.end()) it = pictures.emplace(&view, drawnPicture(view)).first;
    return it->second;
  }

  // The first picture drawn over the text (a later sibling of its view or of an ancestor) whose edge runs through
  // the glyph box `ink`: its opaque part covers some of the box, not all, and reaches past it.
  std::shared_ptr<View> pictureEdgeThrough(View& view, const Rect& ink) {
    // The antialiased rim of the glyphs and of the picture is no edge.
    const Rect glyphs = ink.insetBy(1, 1);
    if (glyphs.isEmpty()) return nullptr;
    const Rect glyphsInRoot = view.convertRectToView(glyphs, &root);
    for (View* v = &view; v != nullptr && v != &root;) {
      const View::Ptr parent = v->superview();
      if (!parent) break;
      bool above = false;
      for (const auto& sibling : parent->subviews()) {
        if (sibling.get() == v) {
          above = true;
          continue;
        }
        if (!above) continue;
        const auto* image = dynamic_cast<const ImageView*>(sibling.get());
        if (image == nullptr || !image->image() || sibling->isHidden() || sibling->alpha() <= 0) continue;
        const Rect box = sibling->convertRectFromView(glyphsInRoot, &root);
        if (!box.intersects(sibling->bounds())) continue;
        const Drawn& drawn = picture(*sibling);
        if (drawn.opaque.isEmpty() || !drawn.opaque.intersects(box)) continue;
        // Placed among the glyphs (an emoticon), not across them.
        if (box.contains(drawn.opaque)) continue;
        bool on = false;
        bool off = false;
        const Rect b = sibling->bounds();
        const int x0 = int(std::floor(box.minX() - b.minX()));
        const int x1 = int(std::ceil(box.maxX() - b.minX()));
        const int y0 = int(std::floor(box.minY() - b.minY()));
        const int y1 = int(std::ceil(box.maxY() - b.minY()));
        for (int y = y0; y < y1 && !(on && off); ++y) {
          for (int x = x0; x < x1; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < drawn.pixels.width() && y < drawn.pixels.height();
            (inside && qAlpha(drawn.pixels.pixel(x, y)) >= kOpaqueAlpha ? on : off) = true;
          }
        }
        if (on && off) return sibling;
      }
      v = parent.get();
    }
    return nullptr;
  }

  // `clip`: what the clipping ancestors leave of the root, none when nothing clips (or a scroll view does).
  void visit(View& view, const std::optional<Rect>& clip) {
    if (view.isHidden() || view.alpha() <= 0) {
      return;
    }
    checkText(view, clip);
    std::optional<Rect> inner = clip;
    if (dynamic_cast<const ScrollView*>(&view) != nullptr) {
      inner.reset();
    } else if (view.clipsToBounds()) {
      const Rect box = view.convertRectToView(view.bounds(), &root);
      inner = clip ? clip->intersection(box) : box;
    }
    const auto subviews = view.subviews();
    for (const auto& sub : subviews) {
      visit(*sub, inner);
    }
  }

  void checkText(View& view, const std::optional<Rect>& clip) {
    if (const auto* label = dynamic_cast<const Label*>(&view)) {
      if (label->textColor().isInvisible() && !label->attributedText()) {
        return;
      }
      checkInk(view, clip, label->text(), label->textInkBounds(), view.bounds());
    } else if (const auto* field = dynamic_cast<const TextField*>(&view)) {
      checkInk(view, clip, field->hasText() ? field->displayText() : field->placeholder(), field->textInkBounds(),
               view.bounds());
    }
    // A field that draws more than its line (a suggestion) reports that part too.
    if (auto* drawing = dynamic_cast<DrawsText*>(&view)) {
      for (const DrawnText& drawn : drawing->drawnTexts()) {
        checkInk(view, clip, drawn.text(), drawn.inkBounds(), view.bounds().intersection(drawn.clip));
      }
    }
  }

  // `box`: where the view's drawing of this text ends, in its own coordinates.
  void checkInk(View& view, const std::optional<Rect>& clip, const QString& text, const Rect& ink, const Rect& box) {
    if (ink.isEmpty()) {
      return;
    }
    // Wholly outside the window: not on screen at all.
    if (!view.convertRectToView(ink, &root).intersects(window)) {
      return;
    }
    Rect shown = box;
    if (clip) {
      shown = shown.intersection(view.convertRectFromView(*clip, &root));
    }
    if (shown.isEmpty() || !shown.intersects(ink)) {
      return;
    }
    const double t = TextFit::kTolerance;
    if (ink.minX() < shown.minX() - t || ink.minY() < shown.minY() - t || ink.maxX() > shown.maxX() + t ||
        ink.maxY() > shown.maxY() + t) {
      cuts.push_back({view.sharedView(), pathOf(view, root), text, shown, ink, nullptr});
    } else if (const auto picture = pictureEdgeThrough(view, ink)) {
      cuts.push_back({view.sharedView(), pathOf(view, root), text,
                      view.convertRectFromView(picture->bounds(), picture.get()), ink, picture});
    }
  }
};

QString number(double v) { return QString::number(v, 'f', 1); }

}  // namespace

Rect TextFit::lineBox(const Rect& designed, const Font& font) {
  const double line = std::ceil(TextMetrics::current().lineHeight(font));
  if (designed.size.height >= line) {
    return designed;
  }
  return {designed.origin.x, designed.origin.y + (designed.size.height - line) / 2, designed.size.width, line};
}

std::vector<TextFit::Cut> TextFit::check(View& root) {
  root.layoutIfNeeded();
  Walk walk{root, root.bounds(), {}, {}};
  walk.visit(root, std::nullopt);
  return std::move(walk.cuts);
}

QString TextFit::describe(const Cut& cut) {
  if (cut.picture) {
    return QStringLiteral("%1 \"%2\": glyphs %3 x %4 are crossed by the edge of the picture %5")
        .arg(cut.path, cut.text, number(cut.ink.width()), number(cut.ink.height()),
             pathOf(*cut.picture, *cut.picture));
  }
  QStringList sides;
  const double t = kTolerance;
  if (cut.ink.maxY() > cut.shown.maxY() + t) {
    sides << QStringLiteral("%1 below").arg(number(cut.ink.maxY() - cut.shown.maxY()));
  }
  if (cut.ink.minY() < cut.shown.minY() - t) {
    sides << QStringLiteral("%1 above").arg(number(cut.shown.minY() - cut.ink.minY()));
  }
  if (cut.ink.maxX() > cut.shown.maxX() + t) {
    sides << QStringLiteral("%1 right").arg(number(cut.ink.maxX() - cut.shown.maxX()));
  }
  if (cut.ink.minX() < cut.shown.minX() - t) {
    sides << QStringLiteral("%1 left").arg(number(cut.shown.minX() - cut.ink.minX()));
  }
  return QStringLiteral("%1 \"%2\": glyphs %3 x %4 pass the %5 x %6 that shows by %7")
      .arg(cut.path, cut.text, number(cut.ink.width()), number(cut.ink.height()), number(cut.shown.width()),
           number(cut.shown.height()), sides.join(QStringLiteral(", ")));
}

QString TextFit::describe(const std::vector<Cut>& cuts) {
  QStringList lines;
  for (const Cut& cut : cuts) {
    lines << describe(cut);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace ui
