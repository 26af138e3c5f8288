// The scenes and labels of the sample volume.
#include "samplegen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "pdslayouts.h"
#include "samplegen_render.h"
#include "testimages.h"

namespace samplegen {
namespace {

// Each scene function paints a frame of floating-point light levels, in most scenes by locating
// each pixel on a body, taking brightness from noise fields and multiplying by the light at that
// point. Scenes with relief first fill a height field for the whole frame and shade in a second
// pass. SampleVolume walks the table from scenes(), renders each entry, reads it out through that
// entry's camera and labels the image it got. SampleVolumeExtras renders two of the moons again,
// resamples them and packs them as finished files in other layouts. Scenes share no state: each
// builds its own generators from constants.
constexpr double kPi = 3.14159265358979323846;
constexpr int kSize = Frame::kSize;

using HeightField = std::vector<double>;

HeightField emptyHeights() {
    // Row by row, so pixel (x, y) sits at y * kSize + x. Pixels off the body are left at 0.
    return HeightField(std::size_t(kSize) * kSize, 0.0);
}

// Runs `pixel` over every pixel of the frame.
void forEachPixel(Frame& frame, const std::function<double(int, int)>& pixel) {
    // The callback's result replaces what the pixel held, so anything added on top, such as the
    // hot pixels of darkFrame, has to come after this pass.
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            frame.at(x, y) = pixel(x, y);
        }
    }
}

// ---------------------------------------------------------------- gas giants

// Brightness of a giant's cloud bands at a point: zones and belts by
// latitude, bent by turbulence, streaked along the bands, with darker poles.
double bands(const Noise& noise, const SurfacePoint& s, double contrast, double turbulence) {
    const Vec3 p = s.body;
    // The noise shifts the latitude before the sines see it, so whole bands meander together. With
    // turbulence 0 they would follow the parallels exactly.
    const double lat = s.latitude + turbulence * 0.06 * noise.fbm(p * 3.1, 5);
    // At contrast 1 the three waves swing by at most 0.13 + 0.07 + 0.04 = 0.24, which keeps this
    // term between 0.46 and 0.94. The slowest wave repeats every 2 pi / 12 = 0.52 radians, about
    // 30 degrees of latitude.
    double b = 0.70 + contrast * (0.13 * std::sin(lat * 12.0 + 0.6) +
                                  0.07 * std::sin(lat * 23.0 + 1.9) + 0.04 * std::sin(lat * 47.0));
    // With y scaled by 70 and x and z by 4, the noise changes 17.5 times faster across the bands
    // than along them, which draws it out into streaks.
    b += 0.05 * turbulence * noise.fbm(Vec3{p.x * 4.0, p.y * 70.0, p.z * 4.0}, 4);
    // The cube holds the darkening near the poles: at 30 degrees of latitude polar is 0.125 and
    // costs about 4 percent, at the pole it is 1 and costs 35 percent.
    const double polar = std::pow(std::abs(std::sin(s.latitude)), 3.0);
    b *= 1.0 - 0.35 * polar;
    b += 0.05 * polar * noise.fbm(p * 14.0, 4);
    return b;
}

// An oval storm at (longitude, latitude) with semi-axes in radians: a bright
// core inside a darker collar.
double storm(const Noise& noise, const SurfacePoint& s, double brightness, double lon0, double lat0,
             double along, double across) {
    double dl = s.longitude - lon0;
    // Folds the difference into -pi..pi, so that an oval lying across the longitude seam stays
    // whole: 3.1 - (-3.1) = 6.2 becomes about -0.08.
    dl = std::remainder(dl, 2.0 * kPi);
    // Distance in units of the oval: 0 at its centre, 1 on the ellipse given by the two semi-axes.
    const double e = std::sqrt((dl / along) * (dl / along) +
                               ((s.latitude - lat0) / across) * ((s.latitude - lat0) / across));
    // The core is 1 in the centre and has dropped to 0.17 at e = 1, just where the collar is
    // strongest.
    const double core = std::exp(-1.8 * e * e);
    const double collar = std::exp(-((e - 1.0) / 0.22) * ((e - 1.0) / 0.22));
    // Far from the oval, core and collar both vanish and the brightness comes back unchanged, so
    // storms can be chained, each taking the last one's result. On the rim, with brightness 0.7
    // and no noise, this gives 0.58 + 0.15 - 0.10 = 0.64.
    return brightness * (1.0 - core) + (0.93 + 0.04 * noise.fbm(s.body * 30.0, 3)) * core -
           0.10 * collar;
}

Frame bandedGiant() {
    const Noise noise(11);
    Body giant{402, 405, 328, 0.935, Radians(7), Radians(-4), 0.4};
    const Vec3 sun = Normalize({-0.28, 0.16, 1.0});
    Frame frame;
    forEachPixel(frame, [&](int x, int y) {
        const SurfacePoint s = Locate(giant, x, y);
        if (s.coverage <= 0) {
            // Written 0.0, not 0: the lambda's return type is deduced, and both returns must be
            // double.
            return 0.0;
        }
        double b = bands(noise, s, 1.0, 1.0);
        b = storm(noise, s, b, 0.35, Radians(-22), 0.20, 0.085);
        b = storm(noise, s, b, -0.6, Radians(33), 0.06, 0.04);
        return s.coverage * 228.0 * b * Minnaert(s.normal, sun, 0.84);
    });
    return frame;
}

Frame cloudBelts() {
    const Noise noise(12);
    struct Vortex {
        // Centre and radius in pixels; twist is the turn at the centre in radians, its sign giving
        // the direction.
        double x, y, radius, twist;
    };
    const Vortex vortices[] = {{250, 300, 70, 2.6},
                               {560, 470, 55, -2.2},
                               {640, 190, 40, 2.0},
                               {140, 610, 48, -2.4},
                               {430, 660, 36, 2.2}};
    Frame frame;
    forEachPixel(frame, [&](int x, int y) {
        double px = x, py = y;
        double whiteSpot = 0;
        // Vortices turn the cloud field around their centres.
        for (const Vortex& v : vortices) {
            // Taken from the position as the vortices before it left it, so the order of the list
            // matters where two overlap. Both offsets are saved before px changes, since the new
            // py needs the old dx.
            const double dx = px - v.x, dy = py - v.y;
            const double d2 = (dx * dx + dy * dy) / (v.radius * v.radius);
            // The turn dies away outwards: a twist of 2.6 radians at the centre is 0.96 at one
            // radius and almost nothing at two and a half. The fade is smooth, so the streaks are
            // wound up and not torn.
            const double angle = v.twist * std::exp(-d2);
            const double c = std::cos(angle), sn = std::sin(angle);
            px = v.x + dx * c - dy * sn;
            py = v.y + dx * sn + dy * c;
            whiteSpot += std::exp(-d2 * 2.5);
        }
        const double u = px / kSize, v = py / kSize;
        const double q = noise.fbm({u * 3.0, v * 3.0, 0.5}, 5);
        // The first noise displaces the lookup of the second, which gives folded, swirling shapes
        // that a single lookup would not.
        const double r = noise.fbm({u * 3.0 + 4.0 * q, v * 3.0 + 4.0 * q, 1.7}, 5);
        // Latitude lines bow a little, as on a sphere seen at an angle.
        const double lat = v + 0.07 * (u - 0.5) * (u - 0.5) + 0.035 * r;
        double b = 0.62 + 0.16 * std::sin(lat * 21.0) + 0.08 * std::sin(lat * 47.0 + 1.0) +
                   0.06 * noise.fbm({u * 8.0, lat * 120.0, 2.9}, 4);
        // The sum of the white spots can pass 1 where vortices overlap, hence the limit. In a full
        // spot half of the cloud pattern remains: b = 0.62 becomes 0.31 + 0.475 = 0.785.
        b = b * (1.0 - 0.5 * std::min(whiteSpot, 1.0)) + 0.95 * std::min(whiteSpot, 1.0) * 0.5;
        // Falls from 1 at the left edge to 0.55 at the right. It uses the turned position u, so
        // the shading is carried round with the clouds inside a vortex.
        const double light = 1.0 - 0.45 * u * u;  // towards the terminator
        return 235.0 * b * light;
    });
    return frame;
}

// ----------------------------------------------------------- airless bodies

// An albedo pattern of a rocky body: darker plains and bright rays round a
// young crater.
// Dark lava plains: 1 inside them, 0 outside.
double maria(const Noise& noise, Vec3 p) {
    // In crateredMoon both the albedo and the crater heights go through this function with the
    // same noise, so the dark ground and the flattened ground coincide. Changing the thresholds
    // moves both.
    return Smoothstep(0.10, 0.26, noise.fbm(p * 1.3, 5));
}

double rayedAlbedo(const Noise& noise, Vec3 p, const Crater& young) {
    double albedo = 0.66 - 0.28 * maria(noise, p) + 0.05 * noise.fbm(p * 9.0, 4);
    // Angle from the crater's centre in crater radii. Rounding can carry the dot product of two
    // unit vectors slightly past 1, where acos would return NaN, hence the clamp.
    const double d = std::acos(std::clamp(Dot(p, young.centre), -1.0, 1.0)) / young.radius;
    if (d > 0.8) {
        // Two axes in the plane tangent at the crater, used to measure the direction round it. The
        // cross product vanishes if the crater's centre lies on the y axis, so a young crater must
        // stay away from there.
        const Vec3 e1 = Normalize(Cross(young.centre, {0, 1, 0}));
        const Vec3 e2 = Cross(young.centre, e1);
        const double theta = std::atan2(Dot(p, e2), Dot(p, e1));
        // The noise is read along a circle and not by theta itself, so it joins up where theta
        // jumps from pi to -pi. Cutting the negative half and squaring leaves narrow rays with
        // empty gaps between them.
        const double ray = std::pow(
            std::max(0.0, noise.at(std::cos(theta) * 9.0, std::sin(theta) * 9.0, 3.3)), 2.0);
        // The rays reach far, falling to 37 percent five radii beyond the rim; the bright halo
        // does the same within half a radius.
        albedo += 0.5 * ray * std::exp(-(d - 1.0) / 5.0) + 0.12 * std::exp(-(d - 1.0) * 2.0);
    }
    return albedo;
}

// What rockyHeights and the shading passes need to know of a body. The scenes fill it by position,
// so the order of the fields matters; crateredMoon stops after the craters and takes the defaults
// for the last two.
struct RockyScene {
    Body body;
    Vec3 sun;
    std::vector<Crater> craters;
    double roughness = 0.6;  // pixels of small-scale relief
    double brightness = 245.0;
};

// Relief fades out at the very limb, where screen-space slopes would
// otherwise catch the edge of the disk.
double limbFade(const SurfacePoint& s) {
    // 1 out to 0.94 of the disk's radius, 0.5 at 0.97 and 0 from the limb outwards.
    return Clamp01((1.0 - s.rho) / 0.06);
}

// Heights of a body's surface in pixels: craters and rough ground.
// `ground`, when given, makes the height of a point from the height its
// craters give it (both in pixels).
HeightField rockyHeights(const RockyScene& scene, const Noise& noise,
                         const std::function<double(Vec3, double)>& ground = nullptr) {
    HeightField height = emptyHeights();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const SurfacePoint s = Locate(scene.body, x, y);
            if (s.coverage <= 0) {
                continue;
            }
            // CraterHeight works in body radii; the product is in pixels. A height of 0.01 on a
            // 330-pixel body is 3.3 pixels.
            const double craters = CraterHeight(scene.craters, s.body) * scene.body.radius;
            // The fine roughness is added after `ground` has had its say, so flooded plains lose
            // their craters but not their small-scale texture.
            const double h = (ground ? ground(s.body, craters) : craters) +
                             scene.roughness * noise.fbm(s.body * 28.0, 4);
            height[std::size_t(y) * kSize + x] = h * limbFade(s);
        }
    }
    return height;
}

Frame crateredMoon() {
    const Noise noise(31);
    pdsenc::Random rng(31);
    RockyScene scene{{400, 400, 330, 1.0, Radians(12), Radians(5), 0.0},
                     Normalize({0.64, 0.26, 0.72}),
                     ScatterCraters(rng, 2200, 0.008, 0.24)};
    const Crater young = MakeCrater(Normalize({-0.25, 0.35, 0.9}), 0.035, 0.015);
    // The young crater also goes into the list, or the rays would spread from bare ground. This
    // has to happen before the heights are computed.
    scene.craters.push_back(young);
    // The plains flooded the older craters.
    const HeightField height = rockyHeights(scene, noise, [&](Vec3 p, double craters) {
        // A crater keeps a quarter of its height in the middle of a plain (4 pixels become 1) and
        // all of it outside.
        return craters * (1.0 - 0.75 * maria(noise, p));
    });
    Frame frame;
    forEachPixel(frame, [&](int x, int y) {
        const SurfacePoint s = Locate(scene.body, x, y);
        if (s.coverage <= 0) {
            return 0.0;
        }
        const Vec3 n = Bump(s.normal, height, x, y, 1.3);
        return s.coverage * scene.brightness * rayedAlbedo(noise, s.body, young) *
               Regolith(n, scene.sun);
    });
    return frame;
}

Frame fracturedIceMoon() {
    const Noise noise(41);
    pdsenc::Random rng(41);
    RockyScene scene{{405, 395, 335, 1.0, Radians(-8), Radians(-12), 1.3},
                     Normalize({-0.34, 0.24, 0.9}),
                     ScatterCraters(rng, 40, 0.006, 0.05),
                     0.3,
                     250.0};
    // Long, gently wavy fractures: arcs of great circles, each cut to a part of
    // its length, bent a little by noise.
    struct Fracture {
        Vec3 axis;      // the pole of its great circle
        Vec3 along;     // where on the circle the arc lies
        // The limits drawn below run from -0.3 to 0.6 for draws between 0 and 1, so an arc reaches
        // between about 107 and 53 degrees to either side of `along`.
        double extent;  // the arc covers the points within this of `along` (a cosine)
        // Distance from the plane of the great circle, in body radii. On this 335-pixel moon,
        // 0.004 to 0.012 is about 1.3 to 4 pixels.
        double width;
        double darkness;
    };
    std::vector<Fracture> fractures;
    for (int i = 0; i < 30; ++i) {
        // Three Gaussian draws, normalized, favour no direction on the sphere. Inside braces the
        // draws run from left to right, so a seed gives the same axes each time.
        const Vec3 axis = Normalize({rng.gaussian(), rng.gaussian(), rng.gaussian()});
        // The cross product is perpendicular to the axis, so `along` lies on the fracture's own
        // great circle.
        const Vec3 along = Normalize(Cross(axis, {rng.gaussian(), rng.gaussian(), rng.gaussian()}));
        fractures.push_back({axis, along, -0.3 + 0.9 * rng.uniform(), 0.004 + 0.008 * rng.uniform(),
                             0.2 + 0.35 * rng.uniform()});
    }
    // The sum of the fractures at one point, starting from values that change nothing: shade is
    // multiplied, ridge is added to.
    struct Lines {
        double shade = 1.0;  // albedo factor
        double ridge = 0.0;  // raised ground along the fractures, in pixels
    };
    // Called in both passes, for the ridge when the heights are built and for the shade when the
    // pixels are lit. Using one function keeps the dark lines on top of their raised ground.
    auto lineae = [&](Vec3 p) {
        Lines l;
        const double wobble = 0.025 * noise.fbm(p * 5.0, 3);
        for (const Fracture& f : fractures) {
            // 0 on the bent line and 1 one width away from it. The wobble can be larger than the
            // widths, so it visibly bends the arc; all fractures share it at a given point.
            const double d = (Dot(p, f.axis) + wobble) / f.width;
            // A Gaussian profile across the line, times a smooth start and end along it, so that
            // arcs taper out instead of being cut off.
            const double line =
                std::exp(-d * d) * Smoothstep(f.extent, f.extent + 0.2, Dot(p, f.along));
            // Multiplying keeps the shade above 0 however many lines cross: two full fractures of
            // darkness 0.5 leave a quarter. The ridges add up instead, 3.6 pixels where two cross.
            l.shade *= 1.0 - f.darkness * line;
            l.ridge += 1.8 * line;
        }
        // Fine, tangled cracks between the long ones.
        l.shade *= 1.0 - 0.15 * noise.ridge(p * 3.0 + Vec3{-2.3, 5.1, 0.8}, 4, 0.008);
        return l;
    };
    const HeightField height = rockyHeights(
        scene, noise, [&](Vec3 p, double craters) { return craters + lineae(p).ridge; });
    Frame frame;
    forEachPixel(frame, [&](int x, int y) {
        const SurfacePoint s = Locate(scene.body, x, y);
        if (s.coverage <= 0) {
            return 0.0;
        }
        double albedo = 0.80 + 0.07 * noise.fbm(s.body * 3.0, 5) -
                        0.16 * Smoothstep(0.1, 0.45, noise.fbm(s.body * 1.1 + Vec3{9, 9, 9}, 4));
        albedo *= lineae(s.body).shade;
        const Vec3 n = Bump(s.normal, height, x, y, 0.8);
        // Direct sunlight by the cosine law, held at 0 on the night side. It is mixed 70 to 30
        // with the Regolith term used alone on the other rocky bodies.
        const double mu0 = std::max(Dot(n, scene.sun), 0.0);
        return s.coverage * scene.brightness * albedo * (0.3 * Regolith(n, scene.sun) + 0.7 * mu0);
    });
    return frame;
}

Frame irregularBody() {
    const Noise noise(51);
    pdsenc::Random rng(51);
    RockyScene scene{{410, 390, 300, 0.56, 0.0, Radians(28), 0.5},
                     Normalize({-0.72, 0.33, 0.6}),
                     ScatterCraters(rng, 160, 0.02, 0.3),
                     1.4,
                     255.0};
    // A lumpy outline: the body's radius changes with the direction from its centre.
    auto lumpy = [&](int x, int y) {
        const double dx = x - scene.body.cx, dy = y - scene.body.cy;
        const double theta = std::atan2(dy, dx);
        // The noise is read round a circle, so the outline closes on itself at theta = pi.
        const double k =
            1.0 + 0.11 * noise.fbm({std::cos(theta) * 1.6, std::sin(theta) * 1.6, 7.0}, 3);
        // Dividing pulls the lookup inwards, which pushes the outline outwards. Where k is 1.1, a
        // pixel 330 pixels from the centre along the long axis looks up the smooth body at 300,
        // its edge.
        return std::pair<double, double>{scene.body.cx + dx / k, scene.body.cy + dy / k};
    };
    HeightField height = emptyHeights();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // The shading pass below bends its pixels with the same function; if the two differed,
            // the relief would slide off the surface it belongs to.
            const auto [px, py] = lumpy(x, y);
            const SurfacePoint s = Locate(scene.body, px, py);
            if (s.coverage > 0) {
                // Stored under the real pixel and not the bent position, because Bump is called
                // with x and y. Only the broad 18-pixel swells fade at the limb; the other terms
                // keep their height.
                height[std::size_t(y) * kSize + x] =
                    CraterHeight(scene.craters, s.body) * scene.body.radius +
                    3.0 * noise.ridge(s.body * 1.7, 3, 0.05) +
                    scene.roughness * noise.fbm(s.body * 24.0, 4) +
                    18.0 * noise.fbm(s.body * 1.4, 3) * limbFade(s);
            }
        }
    }
    Frame frame;
    forEachPixel(frame, [&](int x, int y) {
        const auto [px, py] = lumpy(x, y);
        const SurfacePoint s = Locate(scene.body, px, py);
        if (s.coverage <= 0) {
            return 0.0;
        }
        const Vec3 n = Bump(s.normal, height, x, y, 1.0);
        const double albedo = 0.52 + 0.05 * noise.fbm(s.body * 6.0, 4);
        return s.coverage * scene.brightness * albedo * Regolith(n, scene.sun);
    });
    return frame;
}

// ------------------------------------------------------------- other scenes

Frame ringedPlanet() {
    const Noise noise(21);
    // Used for the globe's tilt, the ring plane's normal and the ring lookup, so that globe and
    // rings stay in line. It must not be 0: the lookup divides by its sine.
    const double opening = Radians(24);
    Body planet{400, 400, 150, 0.9, opening, Radians(-10), 0.0};
    const Vec3 sun = Normalize({-0.8, 0.3, 0.5});
    // A unit vector, with z pointing to the viewer: cos and sin of one angle.
    const Vec3 ringNormal{0, std::cos(opening), std::sin(opening)};
    // The rings by distance from the centre in radii.
    struct RingSample {
        double opacity;
        // Already weighted with the opacity, so the final mix adds it as it is and does not
        // multiply by the opacity again.
        double brightness;
    };
    auto ring = [](double rho) {
        // 1 between the two radii, with edges 0.012 wide, about 1.8 pixels on this globe. At 1.52,
        // where the inner and main rings meet, the two edges add up to 1 and leave no seam.
        auto band = [rho](double from, double to) {
            constexpr double kEdge = 0.006;
            return Smoothstep(from - kEdge, from + kEdge, rho) *
                   (1.0 - Smoothstep(to - kEdge, to + kEdge, rho));
        };
        // Stays within 0..1 (0.5 with swings of 0.3 and 0.2), so the main ring's opacity runs from
        // 0.70 to 0.92.
        const double ringlets = 0.5 + 0.3 * std::sin(rho * 97.0) + 0.2 * std::sin(rho * 41.0 + 1.0);
        const double inner = band(1.24, 1.52) * (0.10 + 0.05 * ringlets);
        const double main = band(1.52, 1.95) * (0.70 + 0.22 * ringlets);
        // The last factor cuts a thin gap at 2.21 radii into the outer ring. Between 1.95 and 2.02
        // no ring is drawn, which makes the wide gap.
        const double outer =
            band(2.02, 2.27) * (0.45 + 0.08 * ringlets) * (1.0 - band(2.205, 2.215));
        return RingSample{std::min(inner + main + outer, 0.95),
                          inner * 0.55 + main * 1.0 + outer * 0.85};
    };
    // A point of the view (in planet radii, roll undone) for a pixel.
    auto view = [&](int x, int y) {
        // Image rows count downwards while the scene's y points up, hence the minus sign.
        return RotateZ({(x - planet.cx) / planet.radius, -(y - planet.cy) / planet.radius, 0},
                       -planet.roll);
    };
    Frame frame;
    forEachPixel(frame, [&](int x, int y) {
        const SurfacePoint s = Locate(planet, x, y);
        double planetLevel = 0;
        // Far behind everything, so that off the globe the rings count as in front.
        double planetZ = -1e9;
        const Vec3 v = view(x, y);
        if (s.coverage > 0) {
            double b = bands(noise, s, 0.55, 0.5);
            // Undoes the flattening, so the globe can be treated as a unit sphere. Edge pixels can
            // lie just outside that sphere, which is why the root below is held at 0.
            const double ys = v.y / planet.polar;
            planetZ = std::sqrt(std::max(0.0, 1.0 - v.x * v.x - ys * ys));
            // The rings' shadow on the globe.
            const Vec3 point{v.x, v.y, planetZ};
            // Solves for the point where the ray from the globe towards the sun meets the ring
            // plane; a negative t lies on the side away from the sun and casts nothing. The sun
            // must not lie in the ring plane, or this divides by 0.
            const double t = -Dot(point, ringNormal) / Dot(sun, ringNormal);
            if (t > 0) {
                const Vec3 hit = point + sun * t;
                // Even the densest ring, at opacity 0.95, leaves about 19 percent of the light.
                b *= 1.0 - 0.85 * ring(std::sqrt(Dot(hit, hit))).opacity;
            }
            planetLevel = 220.0 * b * Minnaert(s.normal, sun, 0.8);
        }
        // Where the line of sight crosses the ring plane.
        const double along = -v.y / std::sin(opening);
        const Vec3 point{v.x, v.y, along * std::cos(opening)};
        const RingSample r = ring(std::sqrt(v.x * v.x + along * along));
        double ringLevel = 200.0 * r.brightness;
        const double alpha = r.opacity;
        // The globe's shadow on the rings.
        if (Dot(point, sun) < 0 && Dot(point, point) - Dot(point, sun) * Dot(point, sun) < 1.0) {
            ringLevel *= 0.06;
        }
        const double globe = s.coverage * planetLevel;
        // The ring is nearer, so it covers the globe by its opacity. Otherwise the globe hides it,
        // apart from limb pixels that the globe covers only in part.
        if (point.z > planetZ) {
            return globe * (1.0 - alpha) + ringLevel;
        }
        return s.coverage * planetLevel + (1.0 - s.coverage) * ringLevel;
    });
    return frame;
}

Frame crescent() {
    const Noise noise(61);
    Body world{360, 410, 290, 1.0, Radians(10), 0.0, 0.0};
    // The negative z puts the sun behind the world. The angle between sun and viewer is
    // acos(-0.842), about 147 degrees, the phase the label states; change the two together.
    const Vec3 sun = Normalize({0.52, 0.14, -0.84});
    const double sunAngle = std::atan2(sun.y, sun.x);
    Frame frame;
    forEachPixel(frame, [&](int x, int y) {
        const SurfacePoint s = Locate(world, x, y);
        double level = 0;
        if (s.coverage > 0) {
            const double clouds =
                0.8 + 0.12 * noise.fbm(Vec3{s.body.x * 3, s.body.y * 9, s.body.z * 3}, 5);
            level = s.coverage * 255.0 * clouds * Minnaert(s.normal, sun, 0.75);
        }
        // The atmosphere scatters sunlight forward: a thin bright ring round the
        // whole limb, strongest towards the sun.
        const double altitude = (s.rho - 1.0) * world.radius;
        const double angle = std::atan2(-(y - world.cy), x - world.cx);
        const double towardsSun = 0.5 + 0.5 * std::cos(angle - sunAngle);
        // Fades over 7 pixels outwards but only 2.5 inwards. Both forms are 1 at the limb, so they
        // meet without a step.
        const double glow = altitude > 0 ? std::exp(-altitude / 7.0) : std::exp(altitude / 2.5);
        // Added off the body as well. The ring has 150 levels at the limb nearest the sun and 12
        // percent of that, 18, on the opposite side.
        return level + 150.0 * glow * (0.12 + 0.88 * std::pow(towardsSun, 3.0));
    });
    return frame;
}

Frame starField() {
    pdsenc::Random rng(71);
    Frame frame;
    constexpr int kStars = 420;
    for (int i = 0; i < kStars; ++i) {
        const double magnitude = 7.5 * rng.uniform();
        // The astronomers' scale: 2.5 magnitudes are a factor of 10. Magnitude 0 peaks at 250 and
        // magnitude 7.5 at 0.25, so most stars are faint.
        const double peak = 250.0 * std::pow(10.0, -0.4 * magnitude);
        AddStar(frame, rng.uniform() * kSize, rng.uniform() * kSize, peak,
                0.8 + 0.6 * peak / 250.0);
    }
    // A small, distant moon at half phase.
    const Body moon{612, 214, 9, 1.0, 0, 0, 0};
    const Vec3 sun = Normalize({1.0, 0.2, 0.1});
    // Only a small box round the moon is visited. Centre (612, 214) and radius 9 fit inside it;
    // moving or enlarging the moon means moving the box. The light is added, so the stars already
    // drawn remain.
    for (int y = 200; y < 230; ++y) {
        for (int x = 598; x < 628; ++x) {
            const SurfacePoint s = Locate(moon, x, y);
            frame.at(x, y) += s.coverage * 190.0 * Regolith(s.normal, sun);
        }
    }
    return frame;
}

Frame reseauFlatField() {
    const Noise noise(81);
    pdsenc::Random rng(81);
    struct Dust {
        double x, y, radius;
    };
    std::vector<Dust> dust;
    for (int i = 0; i < 7; ++i) {
        dust.push_back({rng.uniform() * kSize, rng.uniform() * kSize, 10 + 16 * rng.uniform()});
    }
    constexpr int kGrid = 9;
    // Marks run from 44 to 44 + 8 * 89 = 756, so the middle one falls on the optical centre at
    // 400.
    constexpr double kSpacing = 89.0;
    constexpr double kDotRadius = 2.6;
    // A corner mark is 503 pixels out, giving k = 1.063 and a shift of about 23 pixels along each
    // axis. That must stay well below half the spacing, 44.5, because the nearest mark is looked
    // up on the unbent grid.
    constexpr double kBarrel = 2.5e-7;  // the optics bend the grid a little
    Frame frame;
    forEachPixel(frame, [&](int x, int y) {
        const double dx = x - 400.0, dy = y - 400.0;
        // 566 is the distance from the centre to a corner, so r2 reaches 1 there and the corners
        // lose 30 percent.
        const double r2 = (dx * dx + dy * dy) / (566.0 * 566.0);
        double level = 172.0 * (1.0 - 0.30 * r2) * (0.97 + 0.06 * x / kSize) *
                       (1.0 + 0.01 * noise.fbm({x / 90.0, y / 90.0, 0.0}, 3));
        for (const Dust& d : dust) {
            const double dist = std::hypot(x - d.x, y - d.y);
            // Darkest at the radius and not in the middle, so each speck shows as a ring a few
            // pixels wide.
            level *= 1.0 - 0.06 * std::exp(-((dist - d.radius) / 3.0) * ((dist - d.radius) / 3.0));
        }
        // The nearest reseau mark.
        const double gx = std::round((x - 44.0) / kSpacing), gy = std::round((y - 44.0) / kSpacing);
        if (gx >= 0 && gx < kGrid && gy >= 0 && gy < kGrid) {
            const double mx0 = 44.0 + gx * kSpacing - 400.0, my0 = 44.0 + gy * kSpacing - 400.0;
            const double k = 1.0 + kBarrel * (mx0 * mx0 + my0 * my0);
            const double dist = std::hypot(x - (400.0 + mx0 * k), y - (400.0 + my0 * k));
            // The centre of a mark keeps 12 percent of the light; from 3.4 pixels outwards the
            // level is untouched.
            level *= 0.12 + 0.88 * Smoothstep(kDotRadius - 0.8, kDotRadius + 0.8, dist);
        }
        return level;
    });
    return frame;
}

Frame darkFrame() {
    pdsenc::Random rng(91);
    // Drawn before the pixel pass, one value a row, so that a whole row shares its offset and
    // shows as a faint stripe.
    std::vector<double> rowOffset(kSize);
    for (double& r : rowOffset) {
        r = 0.8 * rng.gaussian();
    }
    Frame frame;
    forEachPixel(frame, [&](int x, int y) {
        // Amplifier glow from one corner, a faint ramp, and per-row bias.
        const double glow = 14.0 * std::exp(-std::hypot(x - 799.0, y - 0.0) / 140.0);
        return 9.0 + 2.0 * y / kSize + rowOffset[std::size_t(y)] + glow;
    });
    for (int i = 0; i < 45; ++i) {
        frame.at(rng.below(kSize), rng.below(kSize)) += 40 + rng.below(215);
    }
    return frame;
}

Frame hazyLimb() {
    const Noise noise(101);
    // The centre lies far below the frame, so the limb crosses column 400 at row 262 and drops
    // only about 35 pixels towards the sides.
    Body world{400, 262 + 2300, 2300, 1.0, 0.0, Radians(8), 0.0};
    const Vec3 sun = Normalize({-0.3, 0.6, 0.74});
    Frame frame;
    forEachPixel(frame, [&](int x, int y) {
        const SurfacePoint s = Locate(world, x, y);
        const double altitude = (s.rho - 1.0) * world.radius;
        // Haze layers above the limb, lit where the limb is.
        double haze = 0;
        if (altitude > -6) {
            const double h = std::max(altitude, 0.0);
            // A soft layer, brightest `at` pixels above the limb and down to 37 percent one width
            // away.
            auto layer = [h](double at, double width) {
                return std::exp(-((h - at) / width) * ((h - at) / width));
            };
            haze = 80.0 * std::exp(-h / 20.0) + 38.0 * layer(15, 3.5) + 22.0 * layer(32, 4.5) +
                   11.0 * layer(55, 6.0);
            // The noise depends on x alone, so all layers in a column brighten and dim together.
            haze *= 0.85 + 0.15 * noise.fbm({x / 60.0, 0.3, 0.0}, 3);
        }
        double surface = 0;
        if (s.coverage > 0) {
            // Only a small patch of this huge body is in view; without the scaling the noise would
            // hardly change across it.
            const Vec3 p = s.body * 30.0;
            const double warp = noise.fbm(p * 0.7, 4);
            const double clouds = 0.70 + 0.16 * noise.fbm({p.x + 2.0 * warp, p.y * 4.0, p.z}, 7) +
                                  0.06 * std::sin(p.y * 9.0 + 3.0 * warp);
            surface = s.coverage * 230.0 * clouds * Minnaert(s.normal, sun, 0.9);
        }
        return surface + haze;
    });
    return frame;
}

Frame moonTransit() {
    const Noise noise(111);
    pdsenc::Random rng(111);
    Body giant{90, 430, 620, 0.94, Radians(5), Radians(6), 2.0};
    const Vec3 sun = Normalize({-0.22, 0.12, 0.97});
    RockyScene moon{
        {560, 250, 40, 1.0, 0.0, 0.0, 0.0}, sun, ScatterCraters(rng, 120, 0.03, 0.3), 0.15, 240.0};
    // No `ground` function here: the craters' heights are used as they are.
    const HeightField moonHeight = rockyHeights(moon, noise);
    // Where the moon's shadow falls on the clouds, below and left of it.
    constexpr double kShadowX = 470, kShadowY = 300, kShadowRadius = 41;
    Frame frame;
    forEachPixel(frame, [&](int x, int y) {
        double level = 0;
        const SurfacePoint g = Locate(giant, x, y);
        if (g.coverage > 0) {
            double b = bands(noise, g, 1.1, 1.2);
            b = storm(noise, g, b, 0.3, Radians(-8), 0.10, 0.05);
            // 0 in the middle of the shadow and 1 outside, over a soft edge from 37 to 45 pixels.
            // The clouds keep 5 percent of their light in full shadow.
            const double shadow = Smoothstep(kShadowRadius - 4, kShadowRadius + 4,
                                             std::hypot(x - kShadowX, y - kShadowY));
            level = g.coverage * 226.0 * b * Minnaert(g.normal, sun, 0.85) * (0.05 + 0.95 * shadow);
        }
        const SurfacePoint m = Locate(moon.body, x, y);
        if (m.coverage > 0) {
            const Vec3 n = Bump(m.normal, moonHeight, x, y, 0.6);
            const double albedo = 0.6 + 0.06 * noise.fbm(m.body * 5.0, 4);
            // The moon replaces the giant by its coverage instead of being added to it, so its
            // night side stays dark against the clouds.
            level = level * (1.0 - m.coverage) +
                    m.coverage * moon.brightness * albedo * Regolith(n, sun);
        }
        return level;
    });
    return frame;
}

// ------------------------------------------------------------------ labels

struct Scene {
    const char* fileName;
    const char* target;
    const char* description;  // one or more sentences, wrapped into note records
    const char* filter;
    double exposure;  // seconds
    double phase;     // degrees; negative where there is no target body
    double range;     // kilometres; 0 where there is none
    const char* time;
    std::function<Frame()> render;
    Camera camera;
    std::vector<std::string> extra;  // further keyword = value records
};

std::string fixed(double v, int digits) {
    char text[32];
    // snprintf never writes past the buffer; a number of more than 31 characters would be cut
    // short.
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

std::string scientific(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3E", v);
    return text;
}

// Breaks a text into quoted note records of at most `width` characters.
std::vector<std::string> noteRecords(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(start, end - start);
        // Counts the text alone. The keyword or indent and the quotes come on top, so a width of
        // 58 gives records of up to 73 characters. A word longer than the width is not split and
        // gets a line to itself.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    std::vector<std::string> records;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The keyword and opening quote go on the first record, the closing quote on the last; a
        // note of one line gets both. An empty text gives no records at all.
        records.push_back(std::string(i == 0 ? "FRAME_NOTE = \"" : "              ") + lines[i] +
                          (i + 1 == lines.size() ? "\"" : ""));
    }
    return records;
}

std::vector<std::string> labelFor(const Scene& scene, int index, const pdsenc::Image& image) {
    // Index 0 becomes "01" and index 9 becomes "10".
    const std::string number = (index + 1 < 10 ? "0" : "") + std::to_string(index + 1);
    std::vector<std::string> label = {
        "/* ORN sample volume: a synthetic frame rendered by the ORN sample",
        "   generator. It shows no real body and comes from no real mission. */",
        "PDS_VERSION_ID = PDS3",
        "RECORD_TYPE = VARIABLE_LENGTH",
        "SAMPLE_VOLUME_NAME = \"ORN SAMPLE FRAMES\"",
        "PRODUCT_ID = \"ORNS-" + number + "\"",
        "SPACECRAFT_NAME = \"WANDERLIGHT 7\"",
        "INSTRUMENT_NAME = \"LONG FOCUS IMAGER\"",
        "TARGET_NAME = \"" + std::string(scene.target) + "\"",
        "FRAME_START_TIME = " + std::string(scene.time),
        "FRAME_COUNT = " + std::to_string(40211 + 37 * index),
        "FILTER_NAME = \"" + std::string(scene.filter) + "\"",
        "EXPOSURE_DURATION = " + fixed(scene.exposure, 4) + " <SECOND>",
        "GAIN_STATE = \"" + std::string(scene.exposure > 1 ? "HIGH" : "LOW") + "\"",
    };
    // A range of 0 leaves out both records, since the pixel scale is derived from it: 2.45e5 km
    // gives 2.695 km a pixel.
    if (scene.range > 0) {
        label.push_back("TARGET_RANGE = " + scientific(scene.range) + " <KM>");
        label.push_back("PIXEL_SCALE = " + fixed(scene.range * 1.1e-5, 3) + " <KM>");
    }
    if (scene.phase >= 0) {
        label.push_back("PHASE_ANGLE = " + fixed(scene.phase, 1) + " <DEGREE>");
    }
    for (const std::string& e : scene.extra) {
        label.push_back(e);
    }
    for (const std::string& note : noteRecords(scene.description, 58)) {
        label.push_back(note);
    }
    long sum = 0;
    // Start at the opposite ends, so the first pixel sets both. The image must not be empty: the
    // mean divides by its size.
    int lowest = 255, highest = 0;
    for (const std::uint8_t p : image.pixels) {
        sum += p;
        lowest = std::min<int>(lowest, p);
        highest = std::max<int>(highest, p);
    }
    // The 800s are written out and not taken from the image, so they have to change with
    // Frame::kSize.
    const std::vector<std::string> imageObject = {
        "OBJECT = IMAGE",
        "  LINES = 800",
        "  LINE_SAMPLES = 800",
        "  SAMPLE_TYPE = UNSIGNED_INTEGER",
        "  SAMPLE_BITS = 8",
        "  COMPRESSION = \"FIRST DIFFERENCES, HUFFMAN CODED BY LINE\"",
        "  MINIMUM_LEVEL = " + std::to_string(lowest),
        "  MAXIMUM_LEVEL = " + std::to_string(highest),
        "  MEAN_LEVEL = " + fixed(double(sum) / double(image.pixels.size()), 2),
        "END_OBJECT = IMAGE",
    };
    label.insert(label.end(), imageObject.begin(), imageObject.end());
    return label;
}

std::vector<Scene> scenes() {
    Camera dim;
    dim.offset = 3.0;
    dim.readNoise = 1.1;
    Camera darkCamera;
    darkCamera.offset = 0.0;
    darkCamera.readNoise = 2.4;
    darkCamera.shotGain = 0.0;
    Camera lamp;
    lamp.shotGain = 0.05;
    // Entries fill Scene by position. An entry's place in the table also sets its product number,
    // frame count and noise seed, so inserting one in the middle changes all that follow.
    // SampleVolumeExtras uses ORNS-13 and ORNS-14, which a thirteenth scene here would repeat.
    return {
        {"GIANT01.IMQ",
         "BANDED GIANT",
         "Full disk of the banded giant at low phase. Two ovals are in view: a large one in the "
         "southern belt and a small one far to the north.",
         "CLEAR",
         0.48,
         15.2,
         6.83e6,
         "2291-03-17T04:12:09.330",
         bandedGiant,
         Camera{},
         {}},
        {"BELTS02.IMQ",
         "BANDED GIANT",
         "Close view of the equatorial belts. Vortices turn the cloud streaks; the light falls "
         "off towards the terminator on the right.",
         "VIOLET",
         0.96,
         41.0,
         1.12e6,
         "2291-03-19T22:40:51.002",
         cloudBelts,
         Camera{},
         {"MOSAIC_POSITION = \"2 OF 6\""}},
        {"MOON03.IMQ",
         "GREY CRATERED MOON",
         "Gibbous view of an old, heavily cratered moon. Dark plains fill the large basins; one "
         "young crater throws bright rays across them.",
         "CLEAR",
         0.12,
         43.5,
         2.45e5,
         "2291-04-02T11:05:44.918",
         crateredMoon,
         Camera{},
         {"SUB_SOLAR_LONGITUDE = 281.4 <DEGREE>", "SUB_SOLAR_LATITUDE = -3.2 <DEGREE>"}},
        {"RINGS04.IMQ",
         "RINGED GIANT",
         "The ringed giant with its rings open by about 24 degrees. The globe casts its shadow "
         "across the rings behind it, and the rings shade a band of the globe.",
         "GREEN",
         0.36,
         38.0,
         9.6e6,
         "2291-05-30T07:51:12.440",
         ringedPlanet,
         Camera{},
         {"RING_OPENING_ANGLE = 24.0 <DEGREE>"}},
        {"CRESC05.IMQ",
         "VEILED WORLD",
         "A thin crescent at high phase. Sunlight scattered forward by the upper atmosphere "
         "rings the whole limb.",
         "ORANGE",
         2.4,
         147.0,
         1.8e6,
         "2291-06-08T19:27:03.113",
         crescent,
         dim,
         {"ATMOSPHERE_NOTE = \"FORWARD-SCATTERING HAZE\""}},
        {"STARS06.IMQ",
         "STAR FIELD",
         "Pointing check on a star field. The small disk at upper right is a distant moon at "
         "half phase.",
         "CLEAR",
         5.76,
         -1,
         0,
         "2291-06-11T02:00:00.000",
         starField,
         dim,
         {"POINTING_MODE = \"INERTIAL\"", "STARS_IDENTIFIED = 212"}},
        {"CALIB07.IBG",
         "FLAT FIELD LAMP",
         "Calibration frame of the internal lamp. The nine by nine grid of dark dots is the "
         "reseau etched on the faceplate; dust shows as faint rings.",
         "CLEAR",
         0.24,
         -1,
         0,
         "2291-01-05T00:30:00.000",
         reseauFlatField,
         lamp,
         {"CALIBRATION_TYPE = \"FLAT FIELD\"", "RESEAU_MARKS = 81",
          "LAMP_CURRENT = 0.350 <AMPERE>"}},
        {"DARK08.IMQ",
         "DARK SKY",
         "Shutter-closed frame for the dark current: noise, a faint ramp down the frame, a glow "
         "from the amplifier corner and a few hot pixels.",
         "CLEAR",
         11.52,
         -1,
         0,
         "2291-01-05T00:45:00.000",
         darkFrame,
         darkCamera,
         {"CALIBRATION_TYPE = \"DARK CURRENT\"", "SHUTTER_STATE = \"CLOSED\"",
          "DETECTOR_TEMPERATURE = -81.6 <DEGC>"}},
        {"ICE09.IMQ",
         "FRACTURED ICE MOON",
         "A bright icy moon crossed by dark lineae of several ages. Craters are few and small: "
         "the surface is young.",
         "VIOLET",
         0.06,
         18.0,
         3.9e5,
         "2291-07-21T13:33:27.601",
         fracturedIceMoon,
         Camera{},
         {"SUB_SOLAR_LONGITUDE = 102.9 <DEGREE>"}},
        {"LIMB10.IMQ",
         "VEILED WORLD",
         "The limb seen edge on. Detached haze layers lie above the cloud deck.",
         "ORANGE",
         0.72,
         71.0,
         3.1e5,
         "2291-06-09T04:16:58.775",
         hazyLimb,
         Camera{},
         {"MOSAIC_POSITION = \"1 OF 1\""}},
        {"TRANSIT11.IMQ",
         "BANDED GIANT",
         "A small moon passes in front of the giant; its shadow falls on the clouds beside it.",
         "GREEN",
         0.48,
         12.0,
         4.4e6,
         "2291-03-18T16:02:37.250",
         moonTransit,
         Camera{},
         {"SECONDARY_TARGET = \"SMALL GREY MOON\""}},
        {"ROCK12.IMQ",
         "TUMBLING FRAGMENT",
         "An elongated small body seen from about 1500 km. Grooves and craters stand out in the "
         "low sunlight.",
         "CLEAR",
         0.18,
         52.0,
         1.5e3,
         "2291-08-02T09:48:20.064",
         irregularBody,
         dim,
         {"ROTATION_STATE = \"TUMBLING\""}},
    };
}

// A rendered scene resampled (bilinearly) onto a width x height frame, its
// shorter side filling the frame and the rest dark sky: the scene keeps its shape.
std::vector<double> resampled(const Frame& frame, int width, int height) {
    std::vector<double> out(std::size_t(width) * height, 0.0);
    // The shorter side decides: for 1204 x 1056 the scale is 1.32, and the scene takes up 1056
    // columns with 74 dark ones on either side.
    const double scale = double(std::min(width, height)) / kSize;
    for (int y = 0; y < height; ++y) {
        const double sy = (y + 0.5 - height / 2.0) / scale + kSize / 2.0 - 0.5;
        if (sy < 0 || sy > kSize - 1) {
            continue;
        }
        // Keeps y0 + 1 inside the frame: on the last row, 799, y0 is 798 and fy is 1.
        const int y0 = std::min(int(sy), kSize - 2);
        const double fy = sy - y0;
        for (int x = 0; x < width; ++x) {
            const double sx = (x + 0.5 - width / 2.0) / scale + kSize / 2.0 - 0.5;
            if (sx < 0 || sx > kSize - 1) {
                continue;
            }
            const int x0 = std::min(int(sx), kSize - 2);
            const double fx = sx - x0;
            const double top = frame.at(x0, y0) * (1 - fx) + frame.at(x0 + 1, y0) * fx;
            const double bottom = frame.at(x0, y0 + 1) * (1 - fx) + frame.at(x0 + 1, y0 + 1) * fx;
            out[std::size_t(y) * width + x] = top * (1 - fy) + bottom * fy;
        }
    }
    return out;
}

// The read-out of a resampled scene: offset, noise, and `scale` levels a unit.
std::vector<std::int32_t> readOutWide(const std::vector<double>& signal, double scale, double noise,
                                      std::int32_t top, std::uint64_t variant) {
    pdsenc::Random rng(variant);
    std::vector<std::int32_t> values(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        // The offset is in units of the signal and is scaled with it: a signal of 200 at scale 16
        // reads (4 + 200) * 16 = 3264 before noise.
        const double v = (4.0 + std::max(signal[i], 0.0)) * scale + rng.gaussian() * noise;
        // Noise can carry a value below 0 or past `top`, so the limit comes last.
        values[i] = std::int32_t(std::clamp(std::lround(v), 0L, long(top)));
    }
    return values;
}

constexpr int kWideLines = 1056;
constexpr int kWideSamples = 1204;
constexpr int kBrowseLines = 264;
constexpr int kBrowseSamples = 300;
// 264 lines of 4 cover the 1056 lines exactly. 300 samples of 4 reach only to column 1196, so the
// last few of the 1204 columns have no browse sample.
constexpr int kBrowseStep = 4;

}  // namespace

// Returns complete files as bytes, each in its own layout, whereas SampleVolume returns images
// with label lines and leaves the encoding to its caller.
std::vector<SampleFile> SampleVolumeExtras() {
    std::vector<SampleFile> files;

    // The cratered moon seen by another camera: a wider frame, 8-bit.
    const std::vector<std::int32_t> wide =
        readOutWide(resampled(crateredMoon(), kWideSamples, kWideLines), 1.0, 1.2, 255, 2013);
    pdsenc::Image image;
    image.width = kWideSamples;
    image.height = kWideLines;
    // Narrows to bytes without loss, because the read-out above was limited to 255.
    image.pixels.assign(wide.begin(), wide.end());
    pdsenc::LabelledFramePlan plan = pdsenc::MarsFramePlan(image);
    plan.keywords = {
        "/* ORN sample volume: a synthetic frame rendered by the ORN sample",
        "   generator. It shows no real body and comes from no real mission. */",
        "SAMPLE_VOLUME_NAME = \"ORN SAMPLE FRAMES\"",
        "PRODUCT_ID = \"ORNS-13\"",
        "SPACECRAFT_NAME = \"RUSTWING 2\"",
        "INSTRUMENT_NAME = \"WIDE FIELD CAMERA\"",
        "TARGET_NAME = \"GREY CRATERED MOON\"",
        "FRAME_START_TIME = 2291-04-02T11:20:02.500",
        "FILTER_NAME = \"RED\"",
        "EXPOSURE_DURATION = 0.1440 <SECOND>",
        "FRAME_NOTE = \"The cratered moon in a wider frame, its records placed by the",
        "              label's pointers, a line header table before the image.\"",
    };
    files.push_back({"MOON13.IMQ", pdsenc::Serialize(pdsenc::EncodeLabelledFrame(plan))});

    // Its browse copy: every fourth sample of every fourth line.
    pdsenc::Image browse;
    browse.width = kBrowseSamples;
    browse.height = kBrowseLines;
    browse.pixels.resize(std::size_t(kBrowseSamples) * kBrowseLines);
    for (int y = 0; y < kBrowseLines; ++y) {
        for (int x = 0; x < kBrowseSamples; ++x) {
            // Copied from the image after read-out, noise included, so browse samples equal the
            // full frame's samples exactly.
            browse.at(x, y) = image.at(x * kBrowseStep, y * kBrowseStep);
        }
    }
    files.push_back({"MOON13B.IBG", pdsenc::BrowseImageFile(browse)});

    // The icy moon calibrated to 12 bits, as a 16-bit frame with a detached label.
    pdsenc::RawFramePlan raw;
    raw.width = kSize;
    raw.height = kSize;
    raw.bits = 16;
    // The detached label points to its data by this name, so it must match the name the samples
    // are filed under below.
    raw.dataName = "ICE14.IMG";
    // At 16 levels a unit, 4095 is reached by a signal of about 252; brighter ground is cut off
    // there.
    raw.values = readOutWide(resampled(fracturedIceMoon(), kSize, kSize), 16.0, 6.0, 4095, 2014);
    raw.keywords = {
        "SAMPLE_VOLUME_NAME = \"ORN SAMPLE FRAMES\"",
        "PRODUCT_ID = \"ORNS-14\"",
        "TARGET_NAME = \"FRACTURED ICE MOON\"",
        "FRAME_START_TIME = 2291-07-21T13:33:27.601",
        "PROCESSING_LEVEL = \"CALIBRATED, 12 BITS IN 16\"",
    };
    files.push_back({"ICE14.IMG", pdsenc::RawSamples(raw)});
    const std::string label = pdsenc::DetachedLabel(raw);
    files.push_back({"ICE14.LBL", pdsenc::Bytes(label.begin(), label.end())});
    return files;
}

std::vector<SampleFrame> SampleVolume() {
    std::vector<SampleFrame> volume;
    const std::vector<Scene> all = scenes();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Scene& scene = all[i];
        SampleFrame frame;
        frame.fileName = scene.fileName;
        // Each frame gets its own noise seed from its index. The read-out must come before the
        // label, which measures the lowest, highest and mean level of the finished image.
        frame.image = ReadOut(scene.render(), scene.camera, 1000 + i);
        frame.label = labelFor(scene, int(i), frame.image);
        volume.push_back(std::move(frame));
    }
    return volume;
}

}  // namespace samplegen
