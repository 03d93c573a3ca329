// Draws the product images of data/: the application icon, the two splash screens and the
// dashboard logo. Run it once after changing a design and commit its output:
//   build/dev/tools/draw_product_images data
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <cmath>
#include <cstdio>

namespace {

// The constants below fill this by position, so a field moved here silently swaps colours there.
// glow and staff carry their own transparency in the fourth number.
struct Palette {
    QColor sky_top, sky_bottom, glow, ink, soft_ink, accent, accent_deep, staff;
};

const Palette DARK{QColor("#0b1220"), QColor("#10324f"),        QColor(96, 205, 255, 70),
                   QColor("#ffffff"), QColor("#c8d7e6"),        QColor("#60cdff"),
                   QColor("#0f6cbd"), QColor(139, 223, 255, 38)};
const Palette LIGHT{QColor("#ffffff"), QColor("#d8eafc"),       QColor(47, 115, 183, 40),
                    QColor("#102033"), QColor("#4f6175"),       QColor("#1f6feb"),
                    QColor("#0b3d91"), QColor(31, 111, 235, 34)};

// The motif: a 3.5-inch floppy disk whose label is a piano keyboard, with a beamed pair of
// notes rising from its shutter. Drawn into a square of side `size` at the painter's origin.
void draw_floppy(QPainter& p, double size, const QColor& body_top, const QColor& body_bottom) {
    const double s = size;
    QPainterPath body;
    // Corner radius; at a side of 190 it is 13.3 pixels and the chamfer 24.7.
    const double r = s * 0.07;
    const double cut = s * 0.13; // the chamfered corner of a real disk
    body.moveTo(r, 0);
    body.lineTo(s - cut, 0);
    body.lineTo(s, cut);
    body.lineTo(s, s - r);
    // Each rounded corner is a curve whose control point is the square's own corner. The outline
    // runs clockwise from the top left and ends where it began.
    body.quadTo(s, s, s - r, s);
    body.lineTo(r, s);
    body.quadTo(0, s, 0, s - r);
    body.lineTo(0, r);
    body.quadTo(0, 0, r, 0);

    // Soft shadow below the disk.
    for (int i = 6; i >= 1; --i) {
        // Six faint copies, each 1.2% of the side lower than the next, add up where they overlap:
        // about 21% black under all six, fading to 4% at the far edge. The lowest copy reaches
        // 7.2% of the side below the square, so callers must leave room there.
        p.save();
        p.translate(0, s * 0.012 * i);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawPath(body);
        p.restore();
    }

    QLinearGradient body_fill(0, 0, s, s);
    body_fill.setColorAt(0, body_top);
    body_fill.setColorAt(1, body_bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(body_fill);
    p.drawPath(body);

    // The metal shutter with its slot.
    const QRectF shutter(s * 0.24, 0, s * 0.50, s * 0.33);
    QLinearGradient metal(shutter.topLeft(), shutter.topRight());
    metal.setColorAt(0, QColor("#dfe7ef"));
    metal.setColorAt(0.5, QColor("#ffffff"));
    metal.setColorAt(1, QColor("#b9c7d6"));
    p.setBrush(metal);
    // The plate starts 2% of the side above the disk's edge, and nothing clips it.
    p.drawRoundedRect(shutter.adjusted(0, -s * 0.02, 0, 0), s * 0.025, s * 0.025);
    p.setBrush(QColor("#1d2a3a"));
    p.drawRoundedRect(QRectF(s * 0.56, s * 0.06, s * 0.10, s * 0.21), s * 0.015, s * 0.015);

    // The label: a piano keyboard of seven white keys and five black keys.
    const QRectF label(s * 0.12, s * 0.47, s * 0.76, s * 0.45);
    p.setBrush(QColor("#f7fafd"));
    p.drawRoundedRect(label, s * 0.03, s * 0.03);
    // The keys keep 69% of the side, so each white key is 9.86% wide: 18.7 pixels on a disk of
    // 190.
    const QRectF keys = label.adjusted(s * 0.035, s * 0.05, -s * 0.035, -s * 0.035);
    const double key_w = keys.width() / 7.0;
    // Below a side of 250 the outline would get thinner than one pixel, so it is held there.
    p.setPen(QPen(QColor("#9fb4c8"), std::max(1.0, s * 0.004)));
    p.setBrush(QColor("#ffffff"));
    for (int i = 0; i < 7; ++i)
        p.drawRoundedRect(QRectF(keys.left() + i * key_w, keys.top(), key_w, keys.height()),
                          s * 0.008, s * 0.008);
    p.setPen(Qt::NoPen);
    // Spans exactly the height of the black keys, which is 60% of the white ones.
    QLinearGradient ebony(0, keys.top(), 0, keys.top() + keys.height() * 0.6);
    ebony.setColorAt(0, QColor("#28364a"));
    ebony.setColorAt(1, QColor("#0d1520"));
    p.setBrush(ebony);
    // Black key i is centred on the line between white keys i - 1 and i. Skipping 3 leaves the gap
    // between E and F, so the octave starts at C.
    for (int i : {1, 2, 4, 5, 6}) {
        const double cx = keys.left() + i * key_w;
        p.drawRoundedRect(QRectF(cx - key_w * 0.3, keys.top(), key_w * 0.6, keys.height() * 0.6),
                          s * 0.006, s * 0.006);
    }
}

// A beamed pair of eighth notes; `h` is the height of the stems. A halo in the colour behind
// them keeps the notes apart from the disk they overlap.
void draw_notes(QPainter& p, QPointF origin, double h, const QColor& color, const QColor& halo) {
    const double head_w = h * 0.36;
    const double head_h = h * 0.26;
    const double gap = h * 0.62;
    const double stem = h * 0.075;
    QPainterPath glyph;
    for (int i = 0; i < 2; ++i) {
        QPainterPath head;
        // Built around zero so that the rotation turns the head about its own centre. The origin
        // passed in is therefore the centre of the left head.
        head.addEllipse(QRectF(-head_w / 2, -head_h / 2, head_w, head_h));
        QTransform place;
        // Qt applies the last call first to the points: tilt, then move. The second head sits 0.62
        // h to the right and 0.12 h higher.
        place.translate(i * gap, i * -h * 0.12);
        place.rotate(-22);
        glyph.addPath(place.map(head));
    }
    // The right edges of the stems. At 0.42 of the head's width they fall just inside the head,
    // whose half width is 0.5, so stem and head join without a gap.
    const double x1 = head_w * 0.42;
    const double x2 = gap + head_w * 0.42;
    glyph.addRect(QRectF(x1 - stem, -h, stem, h));
    // Raised by the same 0.12 h as its head, so it ends at the head's centre and the beam slopes
    // in parallel with the heads.
    glyph.addRect(QRectF(x2 - stem, -h * 1.12, stem, h * 1.0));
    QPainterPath beam;
    beam.moveTo(x1 - stem, -h);
    beam.lineTo(x2, -h * 1.12);
    beam.lineTo(x2, -h * 1.12 + h * 0.2);
    beam.lineTo(x1 - stem, -h + h * 0.2);
    beam.closeSubpath();
    glyph.addPath(beam);
    // Heads, stems and beam overlap, and the default odd-even rule would leave holes there. It
    // must be set before simplified(), which uses it to merge the parts into one outline.
    glyph.setFillRule(Qt::WindingFill);
    glyph = glyph.simplified();

    p.save();
    p.translate(origin);
    if (halo.alpha() > 0) {
        // Half of the stroke lies outside the glyph, 0.045 h or about 3 pixels at a height of 72;
        // the coloured fill drawn next covers the rest. A fully transparent halo skips this step.
        p.setPen(QPen(halo, h * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(halo);
        p.drawPath(glyph);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(glyph);
    p.restore();
}

QPainterPath rounded_square(double size, double radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
    return path;
}

QImage draw_icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the margin and the area outside the rounded corners
    // are not painted later.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const double margin = s * 0.04;
    p.translate(margin, margin);
    // From here on all positions are fractions of this inner square, 471 pixels wide for an icon
    // of 512.
    const double inner = s - 2 * margin;

    QLinearGradient background(0, 0, inner, inner);
    background.setColorAt(0, QColor("#1f6feb"));
    background.setColorAt(0.55, QColor("#0f6cbd"));
    background.setColorAt(1, QColor("#093f70"));
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawPath(rounded_square(inner, inner * 0.22));
    // A white highlight near the top left, drawn through the same rounded shape so that it does
    // not spill into the transparent corners.
    QRadialGradient shine(QPointF(inner * 0.25, inner * 0.1), inner * 0.9);
    shine.setColorAt(0, QColor(255, 255, 255, 70));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(shine);
    p.drawPath(rounded_square(inner, inner * 0.22));

    p.save();
    // The disk covers 17% to 79% of the width and 23% to 85% of the height, which leaves room for
    // its shadow below.
    p.translate(inner * 0.17, inner * 0.23);
    draw_floppy(p, inner * 0.62, QColor("#1d2a3a"), QColor("#0b1220"));
    p.restore();
    // The halo has the colour of the background's middle stop, so it blends in where the notes
    // rise above the disk.
    draw_notes(p, QPointF(inner * 0.63, inner * 0.33), inner * 0.25, QColor("#8bdfff"),
               QColor("#0f6cbd"));
    return image;
}

QImage draw_hero_logo(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double disk = height * 0.78;
    p.save();
    p.translate(width * 0.5 - disk * 0.62, height * 0.14);
    // Turns the disk about its top left corner, which lifts the right side. With a height of 264
    // the right corner rises some 21 pixels to about 15 from the top, and the shadow ends near
    // 257, so both still fit.
    p.rotate(-6);
    draw_floppy(p, disk, QColor("#1f6feb"), QColor("#093f70"));
    p.restore();
    draw_notes(p, QPointF(width * 0.60, height * 0.42), height * 0.32, QColor("#60cdff"),
               QColor("#0b3d91"));
    return image;
}

// Five gently waving staff lines with a few note heads on them.
void draw_staff(QPainter& p, const QRectF& area, const QColor& color) {
    // The lines share one wave and differ only by 14 pixels each, so their spacing stays constant
    // across the width.
    auto wave_y = [&](double x, int line) {
        const double t = (x - area.left()) / area.width();
        return area.top() + line * 14.0 + std::sin(t * 3.1 + 0.6) * 26.0;
    };
    p.setPen(QPen(color, 1.4));
    p.setBrush(Qt::NoBrush);
    for (int line = 0; line < 5; ++line) {
        QPainterPath wave;
        wave.moveTo(area.left(), wave_y(area.left(), line));
        // The last step can stop short of the right edge. The splash passes an area from -10 to
        // 730, where the last point is at 728, beyond the visible 720.
        for (double x = area.left(); x <= area.right(); x += 6)
            wave.lineTo(x, wave_y(x, line));
        p.drawPath(wave);
    }
    QColor head = color;
    // Overlapping faint lines need stronger heads: an alpha of 38 becomes 114. The limit keeps
    // brighter colours in range.
    head.setAlpha(std::min(255, color.alpha() * 3));
    p.setPen(Qt::NoPen);
    p.setBrush(head);
    // x is a position on the canvas and not relative to the area. The 7 added below is half the
    // line spacing, which puts a head in the space under its line.
    const struct {
        double x;
        int line;
    } heads[] = {{380, 1}, {430, 2}, {480, 0}, {560, 3}, {610, 2}, {665, 1}};
    for (const auto& note : heads) {
        p.save();
        p.translate(note.x, wave_y(note.x, note.line) + 7);
        p.rotate(-20);
        p.drawEllipse(QRectF(-9, -6, 18, 12));
        p.restore();
    }
}

QImage draw_splash(const Palette& c, bool dark) {
    const int w = 720;
    const int h = 520;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, w * 0.35, h);
    sky.setColorAt(0, c.sky_top);
    sky.setColorAt(1, c.sky_bottom);
    // The opaque sky covers every pixel, which is why this image needs no fill beforehand.
    p.fillRect(image.rect(), sky);
    QRadialGradient glow(QPointF(w * 0.26, h * 0.40), w * 0.42);
    glow.setColorAt(0, c.glow);
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(image.rect(), glow);
    // Painted before the disk, so the disk hides the lines behind it, and before the shift below,
    // which must not move it.
    draw_staff(p, QRectF(-10, h * 0.62, w + 20, 60), c.staff);

    // The disk and its notes on the left.
    const double disk = 190;
    // Stays in force for the disk, the notes and the text until the transform is reset; the name's
    // baseline of 214 lands at 236. It stands outside save(), so restore() returns to it.
    p.translate(0, 22);
    p.save();
    p.translate(78, 118);
    p.rotate(-5);
    if (dark)
        draw_floppy(p, disk, QColor("#1f6feb"), QColor("#093f70"));
    else
        draw_floppy(p, disk, QColor("#2f73b7"), QColor("#0b3d91"));
    p.restore();
    draw_notes(p, QPointF(236, 176), 72, c.accent, c.sky_top);

    // The word mark on the right.
    QFont name(QStringLiteral("DejaVu Sans"));
    // Sizes in pixels keep the text independent of the screen's resolution setting.
    name.setPixelSize(58);
    name.setWeight(QFont::Light);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(name);
    p.setPen(c.ink);
    const double text_left = 318;
    p.drawText(QPointF(text_left, 214), QStringLiteral("Vorlaquinte"));

    QFont eyebrow(QStringLiteral("DejaVu Sans"));
    eyebrow.setPixelSize(13);
    eyebrow.setWeight(QFont::Bold);
    eyebrow.setLetterSpacing(QFont::AbsoluteSpacing, 3.2);
    p.setFont(eyebrow);
    p.setPen(c.accent);
    p.drawText(QPointF(text_left + 3, 146),
               QStringLiteral("MIDI  \u00B7  KARAOKE  \u00B7  FLOPPY"));

    p.setPen(QPen(c.accent, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(text_left + 4, 238), QPointF(text_left + 74, 238));

    QFont tagline(QStringLiteral("DejaVu Sans"));
    tagline.setPixelSize(17);
    p.setFont(tagline);
    p.setPen(c.soft_ink);
    p.drawText(QPointF(text_left + 3, 272), QStringLiteral("Your MIDI collection, kept in order."));

    // A calm band at the bottom for the start-up messages.
    p.resetTransform();
    // Needs the reset above to line up with the real bottom edge. The gradient starts fully
    // transparent at 424, so the band has no visible upper border.
    QLinearGradient band(0, h - 96, 0, h);
    band.setColorAt(0, QColor(0, 0, 0, 0));
    band.setColorAt(1, dark ? QColor(0, 0, 0, 120) : QColor(255, 255, 255, 170));
    p.fillRect(QRectF(0, h - 96, w, 96), band);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawRect(QRectF(0, h - 4, w, 4));
    return image;
}

bool save(const QImage& image, const QString& folder, const char* name) {
    const QString path = folder + u'/' + QLatin1String(name);
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    // Has to come before the application object, which chooses its platform when constructed. The
    // tool then runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // The chain stops at the first image that cannot be written, so the later ones are not drawn.
    const bool ok = save(draw_icon(512), folder, "app-icon.png") &&
                    save(draw_splash(DARK, true), folder, "splash-dark.png") &&
                    save(draw_splash(LIGHT, false), folder, "splash-light.png") &&
                    save(draw_hero_logo(336, 264), folder, "app-hero-logo.png");
    return ok ? 0 : 1;
}
