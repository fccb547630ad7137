#include "Platform/UI/Views/TextFit.h"

#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Text/DrawnText.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Label.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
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

struct Walk {
  View& root;
  Rect window;
  std::vector<TextFit::Cut> cuts;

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
      cuts.push_back({view.sharedView(), pathOf(view, root), text, shown, ink});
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
  Walk walk{root, root.bounds(), {}};
  walk.visit(root, std::nullopt);
  return std::move(walk.cuts);
}

QString TextFit::describe(const Cut& cut) {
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
