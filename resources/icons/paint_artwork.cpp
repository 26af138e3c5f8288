// Paints ORN's artwork: the application icon (a ringed planet) at every size
// the desktop asks for, and the picture of the About dialog (the same planet
// and a small moon over a field of stars).
//
//     paint_artwork <icons folder> <dialogs folder>
//
// writes orn-<size>.png into the first folder and about.png into the second.
// The PNG files are kept in the repository; run the build target
// orn_paint_artwork after changing this program.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRadialGradient>
#include <QRectF>
#include <QString>
#include <QTextStream>

#include <cstdint>

namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int kPictureWidth = 150;
constexpr int kPictureHeight = 116;
constexpr int kStarCount = 140;
// The ring's tilt against the horizontal, in degrees.
constexpr double kRingTilt = -18.0;
// The icon's planet: radius and edge width as shares of the icon's size; the
// edge never thinner than a pixel.
constexpr double kIconPlanetShare = 0.235;
constexpr double kIconEdgeShare = 1.0 / 96;
constexpr double kThinnestEdge = 1.0;
// The dark gap in the ring, as a share of the planet's radius; left out
// where it would be thinner than a pixel.
constexpr double kDivisionShare = 0.05;
constexpr QPointF kPicturePlanet(68, 62);
constexpr double kPicturePlanetRadius = 27;
constexpr QPointF kPictureMoon(128, 22);
constexpr double kPictureMoonRadius = 7;

// The planet's bands, from its north pole down: colour and share of the disc.
struct Band {
    QRgb colour;
    double share;
};
constexpr Band kBands[] = {
    {0xffc9a46c, 0.16}, {0xffe2c48f, 0.12}, {0xffb7864e, 0.10}, {0xfff0dcae, 0.14},
    {0xffc08a55, 0.08}, {0xffe9d1a0, 0.16}, {0xffa8743f, 0.10}, {0xffd6b27a, 0.14},
};

// A ringed planet whose disc has the given centre and radius; the ring
// reaches 2.1 radii out. outline, when not zero, is the width of a dark edge
// round the disc and the ring, which keeps small icons legible.
void paintPlanet(QPainter& painter, QPointF centre, double radius, double outline) {
    painter.save();
    painter.translate(centre);
    painter.rotate(kRingTilt);
    const QPen edge = outline > 0 ? QPen(QColor(0x3a, 0x28, 0x14, 150), outline) : QPen(Qt::NoPen);

    const QRectF ringOuter(-2.1 * radius, -0.62 * radius, 4.2 * radius, 1.24 * radius);
    const QRectF ringInner(-1.45 * radius, -0.40 * radius, 2.9 * radius, 0.80 * radius);
    const QRectF division(-1.78 * radius, -0.515 * radius, 3.56 * radius, 1.03 * radius);
    QPainterPath ring;
    ring.addEllipse(ringOuter);
    ring.addEllipse(ringInner);
    QLinearGradient ringColour(ringOuter.topLeft(), ringOuter.topRight());
    ringColour.setColorAt(0.0, QColor(0x8a, 0x7a, 0x62));
    ringColour.setColorAt(0.5, QColor(0xe8, 0xda, 0xbf));
    ringColour.setColorAt(1.0, QColor(0x8a, 0x7a, 0x62));
    const auto paintRing = [&] {
        painter.setPen(edge);
        painter.setBrush(ringColour);
        painter.drawPath(ring);
        if (radius * kDivisionShare >= kThinnestEdge) {
            painter.setPen(QPen(QColor(0x5a, 0x4a, 0x38), radius * kDivisionShare));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(division);
        }
    };

    // The whole ring first: its far half lies behind the disc.
    paintRing();

    // The disc: bands across it, then light from the upper left and a dark limb.
    const QRectF disc(-radius, -radius, 2 * radius, 2 * radius);
    QPainterPath discPath;
    discPath.addEllipse(disc);
    painter.save();
    painter.setClipPath(discPath);
    double top = -radius;
    for (const Band& band : kBands) {
        const double height = band.share * 2 * radius;
        painter.fillRect(QRectF(-radius, top, 2 * radius, height + 0.5),
                         QColor::fromRgb(band.colour));
        top += height;
    }
    QRadialGradient light(QPointF(-0.35 * radius, -0.45 * radius), 1.5 * radius);
    light.setColorAt(0.0, QColor(255, 255, 240, 70));
    light.setColorAt(0.55, QColor(0, 0, 0, 0));
    light.setColorAt(1.0, QColor(20, 10, 0, 200));
    painter.fillPath(discPath, light);
    painter.restore();
    painter.strokePath(discPath, edge);

    // The near half of the ring again, in front of the disc. Inside the disc
    // the ring never reaches the clip's edge, so no seam shows.
    painter.save();
    painter.setClipRect(QRectF(ringOuter.left() - outline, 0, ringOuter.width() + 2 * outline,
                               ringOuter.height() / 2 + outline));
    paintRing();
    painter.restore();
    painter.restore();
}

QImage paintIcon(int size) {
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPlanet(painter, QPointF(size / 2.0, size / 2.0), size * kIconPlanetShare,
                qMax(kThinnestEdge, size * kIconEdgeShare));
    return icon;
}

// A small deterministic generator, so that the stars come out the same on
// every run.
class Stars {
public:
    double next() {
        FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(FState >> 11) / static_cast<double>(1ULL << 53);
    }

private:
    std::uint64_t FState = 0x4f524eULL;
};

QImage paintPicture() {
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    picture.fill(QColor(4, 6, 16));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    Stars stars;
    for (int i = 0; i < kStarCount; ++i) {
        const QPointF at(stars.next() * kPictureWidth, stars.next() * kPictureHeight);
        const int level = 90 + static_cast<int>(stars.next() * 165);
        const double size = stars.next() < 0.9 ? 0.8 : 1.6;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(level, level, qMin(255, level + 20)));
        painter.drawEllipse(at, size / 2, size / 2);
    }
    paintPlanet(painter, kPicturePlanet, kPicturePlanetRadius, 0);

    // A small grey moon with its night side away from the light.
    QRadialGradient moonLight(kPictureMoon + QPointF(-0.6, -0.6) * kPictureMoonRadius,
                              1.7 * kPictureMoonRadius);
    moonLight.setColorAt(0.0, QColor(0xd8, 0xd8, 0xd0));
    moonLight.setColorAt(0.6, QColor(0x70, 0x70, 0x6a));
    moonLight.setColorAt(1.0, QColor(0x08, 0x08, 0x0a));
    painter.setBrush(moonLight);
    painter.drawEllipse(kPictureMoon, kPictureMoonRadius, kPictureMoonRadius);
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: paint_artwork <icons folder> <dialogs folder>\n";
        return 2;
    }
    const QString iconFolder = QString::fromLocal8Bit(argv[1]);
    const QString dialogFolder = QString::fromLocal8Bit(argv[2]);
    for (const int size : kIconSizes) {
        const QString file = QStringLiteral("%1/orn-%2.png").arg(iconFolder).arg(size);
        if (!paintIcon(size).save(file)) {
            err << "cannot write " << file << '\n';
            return 1;
        }
    }
    const QString file = dialogFolder + QStringLiteral("/about.png");
    if (!paintPicture().save(file)) {
        err << "cannot write " << file << '\n';
        return 1;
    }
    return 0;
}
