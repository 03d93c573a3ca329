// Draws the small images the two style sheets need, because a style sheet cannot draw arrows or
// check marks itself: chevrons for choices, number fields and scroll bars, and the tick and dash
// of the dark check indicators. Each image comes at its own size and at twice it (the "@2x"
// file Qt picks on high-density screens). Run it once after changing a design and commit its
// output:
//   build/dev/tools/draw_theme_images app/gui/theme_images
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

// The drawings are made on a canvas of this logical size.
constexpr int ARROW_WIDTH = 10;
constexpr int ARROW_HEIGHT = 6;
constexpr int MARK_SIZE = 10;

enum class Direction { Down, Up, Left, Right };

using Drawing = std::function<void(QPainter&)>;

QPen round_pen(const QColor& color, double width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A chevron pointing in `direction`, filling a canvas of ARROW_WIDTH by ARROW_HEIGHT (turned
// for left and right).
Drawing chevron(Direction direction, const QColor& color) {
    return [direction, color](QPainter& p) {
        const double w = ARROW_WIDTH;
        const double h = ARROW_HEIGHT;
        if (direction == Direction::Left || direction == Direction::Right) {
            p.translate(h, 0);
            p.rotate(90);
        }
        if (direction == Direction::Up || direction == Direction::Right) {
            p.translate(w, h);
            p.rotate(180);
        }
        const double inset = 1.2;
        QPainterPath path;
        path.moveTo(inset, inset);
        path.lineTo(w / 2, h - inset);
        path.lineTo(w - inset, inset);
        p.setPen(round_pen(color, 1.7));
        p.drawPath(path);
    };
}

Drawing tick(const QColor& color) {
    return [color](QPainter& p) {
        QPainterPath path;
        path.moveTo(1.5, 5.2);
        path.lineTo(4.0, 7.8);
        path.lineTo(8.6, 2.4);
        p.setPen(round_pen(color, 1.8));
        p.drawPath(path);
    };
}

Drawing dash(const QColor& color) {
    return [color](QPainter& p) {
        p.setPen(round_pen(color, 1.8));
        p.drawLine(QPointF(2.2, 5.0), QPointF(7.8, 5.0));
    };
}

QImage render(const Drawing& drawing, QSize size, int scale) {
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    drawing(p);
    return image;
}

bool save(const Drawing& drawing, QSize size, const QString& folder, const QString& name) {
    for (int scale : {1, 2}) {
        const QString path = folder + u'/' + name + QLatin1String(scale == 2 ? "@2x.png" : ".png");
        if (!render(drawing, size, scale).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
            return false;
        }
    }
    return true;
}

struct StateColours {
    const char* theme;
    QColor normal;
    QColor disabled;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <theme images folder>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    const QSize upright(ARROW_WIDTH, ARROW_HEIGHT);
    const QSize sideways(ARROW_HEIGHT, ARROW_WIDTH);
    bool ok = true;
    // Arrows take their control's text colour; disabled ones are muted like disabled text.
    for (const StateColours& c : {StateColours{"dark", QColor("#f3f2f1"), QColor("#7d7d7d")},
                                  StateColours{"light", QColor("#102033"), QColor("#9eb0c2")}}) {
        const QString theme = QLatin1String(c.theme);
        for (const auto& [state, colour] :
             {std::pair{QString(), c.normal}, std::pair{QStringLiteral("-disabled"), c.disabled}}) {
            ok = save(chevron(Direction::Down, colour), upright, folder,
                      QStringLiteral("arrow-down-") + theme + state) &&
                 ok;
            ok = save(chevron(Direction::Up, colour), upright, folder,
                      QStringLiteral("arrow-up-") + theme + state) &&
                 ok;
        }
    }
    // Only the dark sheet draws scroll bars of its own.
    ok = save(chevron(Direction::Left, QColor("#f3f2f1")), sideways, folder,
              QStringLiteral("arrow-left-dark")) &&
         ok;
    ok = save(chevron(Direction::Right, QColor("#f3f2f1")), sideways, folder,
              QStringLiteral("arrow-right-dark")) &&
         ok;
    // Ticks stand in white on the button colour; disabled ones in the muted text of disabled
    // playback buttons, on the muted box.
    const QSize mark(MARK_SIZE, MARK_SIZE);
    for (const StateColours& c : {StateColours{"dark", QColor("#ffffff"), QColor("#9fb4c8")},
                                  StateColours{"light", QColor("#ffffff"), QColor("#50657a")}}) {
        const QString theme = QLatin1String(c.theme);
        for (const auto& [state, colour] :
             {std::pair{QString(), c.normal}, std::pair{QStringLiteral("-disabled"), c.disabled}}) {
            ok = save(tick(colour), mark, folder, QStringLiteral("check-tick-") + theme + state) &&
                 ok;
            ok = save(dash(colour), mark, folder,
                      QStringLiteral("check-partial-") + theme + state) &&
                 ok;
        }
    }
    return ok ? 0 : 1;
}
