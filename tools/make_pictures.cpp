// Draws the application's pictures from tools/pictures.json into the resources folder.
// Usage: korrin_make_pictures <pictures.json> <Resources folder>, or --self-test (no font needed)
//
// Every picture is shapes and glyphs of an icon font, drawn as outlines (never through the font rasteriser, whose
// hinting varies between machines), so a run on the same Qt gives the same bytes. The manifest format:
//
//   "font": icon font file (TrueType); "text_font": font file for "text" layers
//   "colors": global variables; "templates": name -> layers; "variant_sets": name -> variants
//   "groups": [{"dir": folder below Resources ("" = top), "scale": 1 or 2, "vars": {...}, "pictures": [...]}]
//   picture: {"name", "size": n | [w, h] (points), "template"?, "layers"?, "vars"?, "variants"?: set name | list}
//   variant: {"suffix": appended to the name, "vars": {...}}; a picture without variants is written once.
//   Scale 2 writes "<name>@2x.png" at twice the point size; scale 1 writes "<name>.png".
//
// Layers, coordinates in points:
//   {"rect": [x, y, w, h]?, "radius"?, "fill"?, "stroke"?, "width"?, "dash"?}       whole picture without "rect"
//   {"circle": [cx, cy, r] | [cx, cy, rx, ry], "fill"?, "stroke"?, "width"?}
//   {"ring": [cx, cy, r], "color", "width"}
//   {"path": [[x, y], ...], "closed"?, "fill"?, "stroke"?, "width"?}                 round caps and joins
//   {"glyph": "e88a" (code point), "icon"?: its name, for the reader, "at": [cx, cy], "size": em size, "color"}
//                                                                                     centred on its outline
//   {"text": "QQ", "at": [cx, cy], "size": pixel size, "color", "font"?: font file}   centred, from "text_font"
//                                                                                     unless "font" names another
//   {"repeat": [[dx, dy], [nx, ny]], "layers": [...]}                                 a tiled group
// A colour is "RRGGBB", "RRGGBBAA", a gradient {"top", "bottom"} or {"left", "right"}, or "$var". Any string
// starting with "$" is replaced from the variant's vars, then the picture's, the group's and the global ones; last
// come "$w", "$h" (the size) and "$cx", "$cy" (the centre).

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// The one error type of the tool. draw catches it to put the picture's name in front and throws it
// again; main turns it into a message and exit code 1.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Being noreturn lets callers end a branch here without a return value, as resolve and brushOf do.
[[noreturn]] void fail(const QString& what) { throw Failure(what.toStdString()); }

// Variable scopes, innermost first.
using Scopes = std::vector<QJsonObject>;

// Follows "$name" strings until a plain value is reached and returns other values unchanged. Only
// the value itself is looked up: strings inside an array or object stay as they are, so numbers
// and brushOf resolve the parts they read.
QJsonValue resolve(const QJsonValue& value, const Scopes& scopes, int depth = 0) {
  if (value.isString() && value.toString().startsWith(QLatin1Char('$'))) {
    const QString key = value.toString().mid(1);
    // A picture's var may name one its variants set, so lookups start innermost each time; a cycle must end.
    if (depth > 16) fail(QStringLiteral("$%1 refers to itself through other vars").arg(key));
    for (const QJsonObject& scope : scopes) {
      // The lookup restarts at the innermost scope. If a picture sets x to "$c", a variant's c
      // wins over the global c. With x = "$y" and y = "$x" the lookups alternate until depth 17,
      // where the check above throws.
      if (scope.contains(key)) return resolve(scope.value(key), scopes, depth + 1);
    }
    fail(QStringLiteral("no value for $%1").arg(key));
  }
  return value;
}

// The length is checked apart from the parse because "12345" is valid hexadecimal but no colour.
// With eight digits the alpha comes last: "FF000080" gives red 255 and alpha 128.
QColor colorOf(const QString& hex) {
  bool ok = false;
  const uint v = hex.toUInt(&ok, 16);
  if (!ok || (hex.size() != 6 && hex.size() != 8)) fail(QStringLiteral("bad colour \"%1\"").arg(hex));
  if (hex.size() == 6) return QColor::fromRgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  return QColor::fromRgb((v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// A solid colour or a two-stop gradient across `area`.
QBrush brushOf(const QJsonValue& raw, const Scopes& scopes, const QRectF& area) {
  // Resolved before its type is tested, so a variable may stand for a whole gradient as well as
  // for a colour.
  const QJsonValue value = resolve(raw, scopes);
  if (value.isString()) return colorOf(value.toString());
  const QJsonObject g = value.toObject();
  QLinearGradient gradient;
  QString from, to;
  if (g.contains(QLatin1String("top"))) {
    // The gradient runs in the layer's own coordinates from edge to edge of `area`, so its end
    // colours fall on the edges of the shape and not of the picture.
    gradient = QLinearGradient(area.topLeft(), area.bottomLeft());
    from = resolve(g.value(QLatin1String("top")), scopes).toString();
    // A missing second colour reads as an empty string, which colorOf rejects.
    to = resolve(g.value(QLatin1String("bottom")), scopes).toString();
  } else if (g.contains(QLatin1String("left"))) {
    gradient = QLinearGradient(area.topLeft(), area.topRight());
    from = resolve(g.value(QLatin1String("left")), scopes).toString();
    to = resolve(g.value(QLatin1String("right")), scopes).toString();
  } else {
    fail(QStringLiteral("a fill is a colour or a gradient with top/bottom or left/right"));
  }
  gradient.setColorAt(0, colorOf(from));
  gradient.setColorAt(1, colorOf(to));
  return gradient;
}

// Reads a list of numbers whose length must lie within the given bounds. The list or single
// entries may be variables, so ["$cx", "$cy", 3] works for a circle.
std::vector<double> numbers(const QJsonValue& raw, const Scopes& scopes, qsizetype minCount, qsizetype maxCount,
                            const char* what) {
  // A value that is not an array turns into an empty one and fails the count check, since the
  // callers here all ask for at least two numbers.
  const QJsonArray array = resolve(raw, scopes).toArray();
  if (array.size() < minCount || array.size() > maxCount) fail(QStringLiteral("bad \"%1\"").arg(QLatin1String(what)));
  std::vector<double> out;
  for (const QJsonValue& v : array) {
    const QJsonValue n = resolve(v, scopes);
    if (!n.isDouble()) fail(QStringLiteral("\"%1\" holds a non-number").arg(QLatin1String(what)));
    out.push_back(n.toDouble());
  }
  return out;
}

// The fallback is for an absent key only; a key that is present with something other than a number
// stops the run.
double number(const QJsonObject& layer, const char* key, const Scopes& scopes, double fallback) {
  if (!layer.contains(QLatin1String(key))) return fallback;
  const QJsonValue v = resolve(layer.value(QLatin1String(key)), scopes);
  if (!v.isDouble()) fail(QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
  return v.toDouble();
}

// Paints layer lists. The methods call each other in a circle: draw hands each layer to drawLayer,
// and a "repeat" layer calls draw again for its inner list.
class Painter {
 public:
  Painter(const QString& iconFont, const QString& textFont) : iconFontPath_(iconFont), textFontPath_(textFont) {}

  // Layers are painted in list order, so later ones cover earlier ones. `size` is the picture's
  // size in points, used by rectangles that give none of their own.
  void draw(QPainter& p, const QJsonArray& layers, const Scopes& scopes, const QSizeF& size) {
    for (const QJsonValue& v : layers) drawLayer(p, v.toObject(), scopes, size);
  }

 private:
  // The outline of `text` in a font file at `pixelSize`, or a failure naming the missing glyph.
  QPainterPath outline(const QString& fontPath, const QString& text, double pixelSize) {
    // The pixel size is in layer points, because the painter is already scaled: size 24 in a scale
    // 2 picture gives an em of 48 real pixels.
    QRawFont font(fontPath, pixelSize, QFont::PreferNoHinting);
    if (!font.isValid()) fail(QStringLiteral("cannot load font %1").arg(fontPath));
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    if (glyphs.isEmpty()) fail(QStringLiteral("no glyphs for \"%1\"").arg(text));
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    QPainterPath path;
    double x = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      // Index 0 is a font's placeholder for a missing character. Stopping here keeps an empty box
      // from ending up in a picture unnoticed.
      if (glyphs[i] == 0) fail(QStringLiteral("%1 has no glyph for U+%2").arg(fontPath).arg(text[i].unicode(), 4, 16));
      // Each glyph's outline starts at the baseline origin, so it is moved right by the advances
      // of the glyphs before it. Nothing else, such as kerning, affects the spacing.
      path.addPath(font.pathForGlyph(glyphs[i]).translated(x, 0));
      x += advances[i].x();
    }
    return path;
  }

  // The fill goes first so that the stroke lies on top of it. With neither key the layer paints
  // nothing. Gradients of both span the bare outline, without the pen's width.
  static void fillAndStroke(QPainter& p, const QPainterPath& path, const QJsonObject& layer, const Scopes& scopes) {
    if (layer.contains(QLatin1String("fill"))) {
      p.fillPath(path, brushOf(layer.value(QLatin1String("fill")), scopes, path.boundingRect()));
    }
    if (layer.contains(QLatin1String("stroke"))) {
      QPen pen(brushOf(layer.value(QLatin1String("stroke")), scopes, path.boundingRect()),
               number(layer, "width", scopes, 1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      if (layer.contains(QLatin1String("dash"))) {
        const double dash = number(layer, "dash", scopes, 2);
        // Round caps would reach half a pen width into the gaps, so dashed lines get flat ones.
        pen.setCapStyle(Qt::FlatCap);
        // Qt measures dash patterns in pen widths: "dash" 2 with "width" 3 draws 6 points and
        // skips 6.
        pen.setDashPattern({dash, dash});
      }
      p.strokePath(path, pen);
    }
  }

  static void drawOutlineAt(QPainter& p, const QPainterPath& path, const QJsonObject& layer, const Scopes& scopes) {
    const std::vector<double> at = numbers(layer.value(QLatin1String("at")), scopes, 2, 2, "at");
    const QRectF bounds = path.boundingRect();
    // Centres the visible outline, not the baseline or advance box. Outlines rise above the
    // baseline into negative y, so bounds centred on (10, -8) and an "at" of (12, 12) give a shift
    // of (2, 20).
    const QPainterPath placed = path.translated(at[0] - bounds.center().x(), at[1] - bounds.center().y());
    p.fillPath(placed, brushOf(layer.value(QLatin1String("color")), scopes, placed.boundingRect()));
  }

  // The first shape key found, in the order of the branches below, decides the kind of layer; one
  // without any of them is a rectangle.
  void drawLayer(QPainter& p, const QJsonObject& layer, const Scopes& scopes, const QSizeF& size) {
    static const QSet<QString> known{"rect", "radius", "fill",  "stroke", "width", "dash", "circle", "ring",   "color",
                                     "path", "closed", "glyph", "at",     "size",  "text", "repeat", "layers", "icon",
                                     "font"};
    // Without this check a misspelt "circle" would fall through to the last branch and be treated
    // as a rectangle over the whole picture. The set is common to all kinds, so a known key passes
    // even on a kind that doesn't read it.
    for (auto it = layer.begin(); it != layer.end(); ++it) {
      if (!known.contains(it.key())) fail(QStringLiteral("unknown layer key \"%1\"").arg(it.key()));
    }
    if (layer.contains(QLatin1String("circle"))) {
      const auto c = numbers(layer.value(QLatin1String("circle")), scopes, 3, 4, "circle");
      QPainterPath path;
      // With three numbers the one radius serves both axes.
      path.addEllipse(QPointF(c[0], c[1]), c[2], c.size() == 4 ? c[3] : c[2]);
      fillAndStroke(p, path, layer, scopes);
    } else if (layer.contains(QLatin1String("ring"))) {
      const auto c = numbers(layer.value(QLatin1String("ring")), scopes, 3, 3, "ring");
      QPainterPath path;
      path.addEllipse(QPointF(c[0], c[1]), c[2], c[2]);
      // The pen is centred on the radius: radius 10 with width 2 covers 9 to 11. A ring takes its
      // paint from "color", where a circle's outline uses "stroke".
      p.strokePath(path, QPen(brushOf(layer.value(QLatin1String("color")), scopes, path.boundingRect()),
                              number(layer, "width", scopes, 1)));
    } else if (layer.contains(QLatin1String("path"))) {
      QPainterPath path;
      const QJsonArray points = resolve(layer.value(QLatin1String("path")), scopes).toArray();
      if (points.size() < 2) fail(QStringLiteral("a path needs two points"));
      for (qsizetype i = 0; i < points.size(); ++i) {
        const auto pt = numbers(points[i], scopes, 2, 2, "path");
        if (i == 0) {
          path.moveTo(pt[0], pt[1]);
        } else {
          path.lineTo(pt[0], pt[1]);
        }
      }
      // An absent "closed" reads as false. Closing adds the line back to the first point, so a
      // stroke gets a round join there and no two caps.
      if (resolve(layer.value(QLatin1String("closed")), scopes).toBool()) path.closeSubpath();
      fillAndStroke(p, path, layer, scopes);
    } else if (layer.contains(QLatin1String("glyph"))) {
      bool ok = false;
      const uint code = resolve(layer.value(QLatin1String("glyph")), scopes).toString().toUInt(&ok, 16);
      // The code is turned into a single QChar, which holds 16 bits, so code points above FFFF
      // cannot be given.
      if (!ok || code > 0xFFFF) fail(QStringLiteral("a glyph is a hexadecimal code point"));
      drawOutlineAt(p, outline(iconFontPath_, QString(QChar(char16_t(code))), number(layer, "size", scopes, 24)), layer,
                    scopes);
    } else if (layer.contains(QLatin1String("text"))) {
      const QString text = resolve(layer.value(QLatin1String("text")), scopes).toString();
      const QString fontPath = layer.contains(QLatin1String("font"))
                                   ? resolve(layer.value(QLatin1String("font")), scopes).toString()
                                   : textFontPath_;
      drawOutlineAt(p, outline(fontPath, text, number(layer, "size", scopes, 12)), layer, scopes);
    } else if (layer.contains(QLatin1String("repeat"))) {
      // The pair itself is read without resolve, so it must be written out in the layer; the steps
      // and counts inside it may be variables.
      const QJsonArray r = layer.value(QLatin1String("repeat")).toArray();
      if (r.size() != 2) fail(QStringLiteral("repeat is [[dx, dy], [nx, ny]]"));
      const auto step = numbers(r[0], scopes, 2, 2, "repeat");
      const auto count = numbers(r[1], scopes, 2, 2, "repeat");
      // Tiles go row by row. A step of [10, 5] with counts [3, 2] paints six tiles, at x 0, 10, 20
      // and y 0, 5. Counts lose their fraction, and a zero paints nothing.
      for (int y = 0; y < int(count[1]); ++y) {
        for (int x = 0; x < int(count[0]); ++x) {
          // Saving and restoring keeps one tile's offset from adding to the next, and lets a
          // repeat inside a repeat start from the outer tile.
          p.save();
          p.translate(step[0] * x, step[1] * y);
          // `size` stays that of the whole picture, so a rectangle without "rect" inside a tile is
          // picture-sized, starting at the tile's corner.
          draw(p, layer.value(QLatin1String("layers")).toArray(), scopes, size);
          p.restore();
        }
      }
    } else {
      // A rectangle, the whole picture unless given.
      QRectF r(QPointF(0, 0), size);
      if (layer.contains(QLatin1String("rect"))) {
        const auto v = numbers(layer.value(QLatin1String("rect")), scopes, 4, 4, "rect");
        r = QRectF(v[0], v[1], v[2], v[3]);
      }
      QPainterPath path;
      const double radius = number(layer, "radius", scopes, 0);
      path.addRoundedRect(r, radius, radius);
      fillAndStroke(p, path, layer, scopes);
    }
  }

  // Fonts are opened only when a glyph or text layer is drawn. That is why selfTest can run with a
  // manifest that names neither font.
  QString iconFontPath_;
  QString textFontPath_;
};

// A single number means a square: 4 becomes 4 by 4.
QSizeF sizeOf(const QJsonValue& raw, const Scopes& scopes) {
  const QJsonValue v = resolve(raw, scopes);
  if (v.isDouble()) return {v.toDouble(), v.toDouble()};
  const auto wh = numbers(v, scopes, 2, 2, "size");
  return {wh[0], wh[1]};
}

QByteArray encode(const QImage& drawn) {
  // An opaque picture needs no alpha channel; fixed metadata keeps the bytes the same from run to run.
  QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
  // Both loops stop at the first pixel that isn't fully opaque. The rows can be read as QRgb
  // because the image was just converted to ARGB32.
  bool opaque = true;
  for (int y = 0; y < image.height() && opaque; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) != 255) {
        opaque = false;
        break;
      }
    }
  }
  if (opaque) image = image.convertToFormat(QImage::Format_RGB32);
  // Both scales get the same density, so an "@2x" file differs from its scale 1 counterpart in
  // pixels, not in its metadata.
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.setQuality(0);  // the strongest compression
  if (!writer.write(image)) fail(QStringLiteral("cannot encode: %1").arg(writer.errorString()));
  return bytes;
}

// Writes every picture of the manifest below `resources`; the number written.
int draw(const QJsonObject& root, const QString& resources) {
  const QJsonObject globals = root.value(QLatin1String("colors")).toObject();
  const QJsonObject templates = root.value(QLatin1String("templates")).toObject();
  const QJsonObject variantSets = root.value(QLatin1String("variant_sets")).toObject();
  // One painter serves the whole manifest; what varies from picture to picture is passed in with
  // each call.
  Painter painter(root.value(QLatin1String("font")).toString(), root.value(QLatin1String("text_font")).toString());

  static const QSet<QString> pictureKeys{"name", "size", "template", "layers", "vars", "variants"};
  // Covers all groups of this run, so a clash between two groups in the same folder is found too.
  // The names include "@2x", so one picture at both scales is no clash.
  QSet<QString> written;
  int count = 0;
  for (const QJsonValue& groupValue : root.value(QLatin1String("groups")).toArray()) {
    const QJsonObject group = groupValue.toObject();
    const QString dir = group.value(QLatin1String("dir")).toString();
    const int scale = group.value(QLatin1String("scale")).toInt(2);
    if (scale != 1 && scale != 2) fail(QStringLiteral("scale is 1 or 2"));
    const QJsonObject groupVars = group.value(QLatin1String("vars")).toObject();
    QDir().mkpath(QDir(resources).filePath(dir));
    for (const QJsonValue& pictureValue : group.value(QLatin1String("pictures")).toArray()) {
      const QJsonObject picture = pictureValue.toObject();
      const QString name = picture.value(QLatin1String("name")).toString();
      // Errors from any depth come through here to gain the picture's name. The first one ends the
      // run, and pictures already written stay on disk.
      try {
        for (auto it = picture.begin(); it != picture.end(); ++it) {
          if (!pictureKeys.contains(it.key())) fail(QStringLiteral("unknown key \"%1\"").arg(it.key()));
        }
        QJsonArray layers;
        if (picture.contains(QLatin1String("template"))) {
          const QString t = picture.value(QLatin1String("template")).toString();
          if (!templates.contains(t)) fail(QStringLiteral("no template \"%1\"").arg(t));
          layers = templates.value(t).toArray();
        }
        // A picture's own layers come after those of its template and so paint over them.
        for (const QJsonValue& v : picture.value(QLatin1String("layers")).toArray()) layers.append(v);
        // The default is one empty variant, with no suffix and no vars, so a picture without
        // variants goes through the same loop exactly once.
        QJsonArray variants{QJsonObject{}};
        const QJsonValue variantValue = picture.value(QLatin1String("variants"));
        if (variantValue.isString()) {
          // An unknown set would otherwise read as an empty list, and the picture would be left
          // out without a word.
          if (!variantSets.contains(variantValue.toString())) fail(QStringLiteral("no variant set"));
          variants = variantSets.value(variantValue.toString()).toArray();
        } else if (variantValue.isArray()) {
          variants = variantValue.toArray();
        }
        for (const QJsonValue& variantJson : variants) {
          const QJsonObject variant = variantJson.toObject();
          // resolve searches from front to back, so the order of this list is the precedence of
          // the variables.
          Scopes scopes{variant.value(QLatin1String("vars")).toObject(),
                        picture.value(QLatin1String("vars")).toObject(), groupVars, globals};
          const QString fileName = name + variant.value(QLatin1String("suffix")).toString() +
                                   (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
          const QString relative = dir.isEmpty() ? fileName : dir + QLatin1Char('/') + fileName;
          // Without this, two variants with the same suffix would overwrite each other and still
          // both be counted.
          if (written.contains(relative)) fail(QStringLiteral("%1 is drawn twice").arg(relative));
          written.insert(relative);

          const QSizeF size = sizeOf(picture.value(QLatin1String("size")), scopes);
          // Added after sizeOf has run, so a "size" can't refer to "$w" or the others. Being last
          // in the list, these values give way to a var of the same name in any other scope.
          scopes.push_back(QJsonObject{
              {"w", size.width()}, {"h", size.height()}, {"cx", size.width() / 2}, {"cy", size.height() / 2}});
          // Points become whole pixels by rounding: 8.3 points at scale 2 is 16.6, so 17 pixels.
          QImage image(qRound(size.width() * scale), qRound(size.height() * scale),
                       QImage::Format_ARGB32_Premultiplied);
          // A new QImage has undefined contents, and the layers need not cover every pixel.
          image.fill(Qt::transparent);
          {
            // The inner block ends the painter before encode reads the image.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // From here on the layers draw in points at either scale.
            p.scale(scale, scale);
            painter.draw(p, layers, scopes, size);
          }
          QFile out(QDir(resources).filePath(relative));
          if (!out.open(QIODevice::WriteOnly) || out.write(encode(image)) < 0) {
            fail(QStringLiteral("cannot write %1").arg(out.fileName()));
          }
          ++count;
        }
      } catch (const Failure& f) {
        fail(QStringLiteral("%1: %2").arg(name, QString::fromStdString(f.what())));
      }
    }
  }
  return count;
}

QJsonObject readManifest(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read %1").arg(path));
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  // A null document means the text did not parse; the message then carries the parser's reason and
  // the offset where it stopped.
  if (doc.isNull()) fail(QStringLiteral("%1: %2 at offset %3").arg(path, error.errorString()).arg(error.offset));
  return doc.object();
}

// The promises the committed pictures rest on, without the icon font: the same manifest gives the same bytes,
// variables resolve innermost first, and a bad manifest stops the run naming the picture.
bool selfTest() {
  // Scale 1 makes a point equal a pixel, so the checks below can probe exact positions. Fonts are
  // left out on purpose of the layers: the good pictures use shapes only.
  const auto manifest = [](const QJsonArray& pictures) {
    return QJsonObject{
        {"colors", QJsonObject{{"c", "0000FF"}, {"edge", "00FF00"}}},
        {"variant_sets",
         QJsonObject{{"two", QJsonArray{QJsonObject{{"suffix", "_a"}},
                                        QJsonObject{{"suffix", "_b"}, {"vars", QJsonObject{{"c", "FF0000"}}}}}}}},
        {"groups", QJsonArray{QJsonObject{{"dir", "t.bundle"}, {"scale", 1}, {"pictures", pictures}}}}};
  };
  // A full background in "$c" with a strip one point wide in "$edge" on its left. Variant "_a"
  // keeps the global blue, "_b" sets its own red, and both keep the green strip.
  const QJsonObject shapes{{"name", "p"},
                           {"size", QJsonArray{8, 4}},
                           {"variants", "two"},
                           {"layers", QJsonArray{QJsonObject{{"fill", "$c"}},
                                                 QJsonObject{{"rect", QJsonArray{0, 0, 1, 4}}, {"fill", "$edge"}}}}};
  QTemporaryDir first, second;
  bool ok = true;
  // A failed check is printed and remembered but does not stop the test, so one run can report
  // several.
  const auto expect = [&ok](bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "self-test: %s\n", what);
    ok = ok && condition;
  };
  // These two calls also write the files that the following checks read, so they have to come
  // first.
  expect(draw(manifest({shapes}), first.path()) == 2 && draw(manifest({shapes}), second.path()) == 2,
         "two pictures from one entry with two variants");
  const auto bytes = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QString a = first.filePath(QStringLiteral("t.bundle/p_a.png"));
  // An unreadable file gives empty bytes. Without the first test, two missing files would count as
  // equal.
  expect(!bytes(a).isEmpty() && bytes(a) == bytes(second.filePath(QStringLiteral("t.bundle/p_a.png"))),
         "the same manifest gives the same bytes");
  const QImage imageA(a), imageB(first.filePath(QStringLiteral("t.bundle/p_b.png")));
  // Pixel (5, 2) lies on the background and (0, 2) in the strip. The strip's edge falls on a pixel
  // boundary, so antialiasing mixes no colours there.
  expect(imageA.size() == QSize(8, 4) && imageA.pixel(5, 2) == qRgb(0, 0, 255) && imageA.pixel(0, 2) == qRgb(0, 255, 0),
         "global colours at scale 1");
  expect(imageB.pixel(5, 2) == qRgb(255, 0, 0), "a variant's colour over the global one");

  // Pairs a faulty picture with words its error must contain. They cover a misspelt layer key, an
  // undefined variable, a cycle, two variants with one file name, a colour of five digits and a
  // font that can't be loaded.
  const std::vector<std::pair<QJsonObject, const char*>> broken{
      {QJsonObject{{"name", "bad"}, {"size", 4}, {"layers", QJsonArray{QJsonObject{{"circel", 1}}}}},
       "unknown layer key"},
      {QJsonObject{{"name", "bad"}, {"size", 4}, {"layers", QJsonArray{QJsonObject{{"fill", "$none"}}}}}, "no value"},
      {QJsonObject{{"name", "bad"},
                   {"size", 4},
                   {"vars", QJsonObject{{"x", "$y"}, {"y", "$x"}}},
                   {"layers", QJsonArray{QJsonObject{{"fill", "$x"}}}}},
       "refers to itself"},
      {QJsonObject{{"name", "bad"}, {"size", 4}, {"variants", QJsonArray{QJsonObject{}, QJsonObject{}}}},
       "drawn twice"},
      {QJsonObject{{"name", "bad"}, {"size", 4}, {"layers", QJsonArray{QJsonObject{{"fill", "12345"}}}}},
       "bad colour"},
      {QJsonObject{{"name", "bad"},
                   {"size", 4},
                   {"layers", QJsonArray{QJsonObject{{"text", "a"}, {"font", "/nonexistent/layer.ttf"}}}}},
       "cannot load font /nonexistent/layer.ttf"}};
  for (const auto& [picture, message] : broken) {
    QString what;
    try {
      // The folder can be used again for pictures with the same name, because the check for double
      // names starts afresh with each draw.
      draw(manifest({picture}), first.path());
    } catch (const Failure& f) {
      what = QString::fromStdString(f.what());
    }
    // If nothing was thrown, `what` is still empty and fails here. The "bad: " at the start shows
    // that draw put the picture's name in front.
    expect(what.startsWith(QLatin1String("bad: ")) && what.contains(QLatin1String(message)), message);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QGuiApplication, whose constructor picks the platform plugin. Offscreen lets
  // the tool run on a machine without a display; a value already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc == 2 && qstrcmp(argv[1], "--self-test") == 0) return selfTest() ? 0 : 1;
  // QGuiApplication has by now taken Qt's own options out of argc, so only the tool's arguments
  // are counted. Wrong usage exits with 2, a failed run with 1.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <pictures.json> <Resources folder> | --self-test\n", argv[0]);
    return 2;
  }
  try {
    std::printf("%d pictures written\n",
                draw(readManifest(QString::fromLocal8Bit(argv[1])), QString::fromLocal8Bit(argv[2])));
    return 0;
  } catch (const Failure& f) {
    std::fprintf(stderr, "%s\n", f.what());
    return 1;
  }
}
