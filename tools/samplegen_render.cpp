// The sample volume's renderer.
#include "samplegen_render.h"

#include <algorithm>
#include <cmath>

namespace samplegen {
namespace {

// Draws bodies, craters, noise and stars as unclamped doubles and turns the finished frame into
// bytes. Locate maps a pixel to the view-space normal that Bump and the brightness models take,
// and to the unit-sphere point that CraterHeight takes. Light can be summed freely, because levels
// are rounded and clipped only in ReadOut. Normals and sun directions must be unit vectors in the
// same view space, with z towards the viewer.
constexpr double kPi = 3.14159265358979323846;
constexpr double kMinCosine = 0.02;  // keeps limb terms finite
constexpr int kMaxGrey = 255;

// Each step can be undone, so different inputs give different outputs; 0 stays 0, which is why the
// constructor adds a constant to the variant.
std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Slope and curvature are both zero at t = 0 and t = 1, so neighbouring noise cells join without
// visible creases.
double fade(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

}  // namespace

Vec3 Normalize(Vec3 v) {
    const double n = std::sqrt(Dot(v, v));
    return n > 0 ? v * (1.0 / n) : v;
}

Vec3 RotateX(Vec3 v, double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

Vec3 RotateY(Vec3 v, double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

Vec3 RotateZ(Vec3 v, double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

double Smoothstep(double edge0, double edge1, double x) {
    const double t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

double Clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

Noise::Noise(std::uint64_t variant) : m_key(mix(variant + 0x632BE59BD9B4E019ULL)) {}

double Noise::lattice(std::int64_t x, std::int64_t y, std::int64_t z) const {
    // Each axis has its own multiplier, so that swapped coordinates such as (1, 2, 0) and (2, 1,
    // 0) hash differently. Negative coordinates wrap as unsigned values.
    const std::uint64_t h = mix(m_key ^ mix(std::uint64_t(x) * 0x9E3779B97F4A7C15ULL ^
                                            std::uint64_t(y) * 0xC2B2AE3D27D4EB4FULL ^
                                            std::uint64_t(z) * 0x165667B19E3779F9ULL));
    // The shift leaves 53 bits, which a double holds exactly; scaling by 2 / 2^53 and subtracting
    // 1 gives [-1, 1).
    return double(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

double Noise::at(double x, double y, double z) const {
    // Floor, not truncation, keeps the fraction in [0, 1) below zero: -0.25 lies in cell -1 at
    // 0.75.
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const auto ix = std::int64_t(fx), iy = std::int64_t(fy), iz = std::int64_t(fz);
    const double tx = fade(x - fx), ty = fade(y - fy), tz = fade(z - fz);
    const double c00 = lerp(lattice(ix, iy, iz), lattice(ix + 1, iy, iz), tx);
    const double c10 = lerp(lattice(ix, iy + 1, iz), lattice(ix + 1, iy + 1, iz), tx);
    const double c01 = lerp(lattice(ix, iy, iz + 1), lattice(ix + 1, iy, iz + 1), tx);
    const double c11 = lerp(lattice(ix, iy + 1, iz + 1), lattice(ix + 1, iy + 1, iz + 1), tx);
    return lerp(lerp(c00, c10, ty), lerp(c01, c11, ty), tz);
}

// Dividing by the summed amplitudes (1.75 for three octaves) keeps the range whatever the count;
// octaves must be at least 1, or this is 0 / 0.
double Noise::fbm(Vec3 p, int octaves) const {
    double sum = 0, amplitude = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * at(p);
        total += amplitude;
        amplitude *= 0.5;
        // Each octave is also shifted, so that lattice points never line up.
        p = p * 2.03 + Vec3{17.1, -9.7, 5.3};
    }
    return sum / total;
}

// Where the noise equals the width the result is exp(-1), about 0.37, and at twice the width about
// 0.02.
double Noise::ridge(Vec3 p, int octaves, double width) const {
    const double n = fbm(p, octaves) / width;
    return std::exp(-n * n);
}

pdsenc::Image ReadOut(const Frame& frame, const Camera& camera, std::uint64_t variant) {
    pdsenc::Random rng(variant);
    pdsenc::Image image;
    for (int y = 0; y < Frame::kSize; ++y) {
        for (int x = 0; x < Frame::kSize; ++x) {
            // Negative levels count as no light, which also keeps the variance below from going
            // negative. With the default camera a signal of 100 has variance 1 + 2, a deviation of
            // about 1.7.
            const double signal = std::max(frame.at(x, y), 0.0);
            const double sigma =
                std::sqrt(camera.readNoise * camera.readNoise + camera.shotGain * signal);
            const double v = camera.offset + signal + rng.gaussian() * sigma;
            // Clipping comes before the narrowing, or 260 would wrap round to 4.
            image.at(x, y) = std::uint8_t(std::clamp(std::lround(v), 0L, long(kMaxGrey)));
        }
    }
    return image;
}

SurfacePoint Locate(const Body& body, double px, double py) {
    SurfacePoint s;
    // View plane, y up, in radii; undo the roll so the pole is along y.
    const Vec3 v =
        RotateZ({(px - body.cx) / body.radius, -(py - body.cy) / body.radius, 0}, -body.roll);
    // Stretching y by the flattening makes the outline a unit circle. Tilt and spin enter only the
    // body coordinates further down.
    const double ys = v.y / body.polar;
    s.rho = std::sqrt(v.x * v.x + ys * ys);
    // A ramp one pixel wide: 0.5 on the limb, 0 half a pixel outside. Off the disk the normal and
    // body point stay zero, so check coverage before using them.
    s.coverage = Clamp01(0.5 + (1.0 - s.rho) * body.radius);
    if (s.coverage <= 0) {
        return s;
    }
    // On the limb the point is pulled just inside, so that it has a normal.
    const double k = s.rho > 0.9999 ? 0.9999 / s.rho : 1.0;
    // At the limb this leaves z at about 0.014 instead of zero.
    const Vec3 unit{v.x * k, ys * k, std::sqrt(std::max(0.0, 1.0 - s.rho * s.rho * k * k))};
    // Dividing y by the flattening gives the ellipsoid's normal, not the sphere's; the roll is
    // then put back, as normals are in view space.
    s.normal = RotateZ(Normalize({unit.x, unit.y / body.polar, unit.z}), body.roll);
    s.body = RotateY(RotateX(unit, -body.tilt), body.spin);
    s.latitude = std::asin(std::clamp(s.body.y, -1.0, 1.0));
    s.longitude = std::atan2(s.body.x, s.body.z);
    return s;
}

double Minnaert(Vec3 normal, Vec3 sun, double k) {
    const double mu0 = Dot(normal, sun);
    if (mu0 <= 0) {
        return 0;
    }
    // With k below 1 the power of mu is negative and would grow without limit towards the limb.
    const double mu = std::max(normal.z, kMinCosine);
    return std::pow(mu0, k) * std::pow(mu, k - 1.0);
}

double Regolith(Vec3 normal, Vec3 sun) {
    const double mu0 = Dot(normal, sun);
    if (mu0 <= 0) {
        return 0;
    }
    const double mu = std::max(normal.z, kMinCosine);
    // Facing sun and viewer this gives 1. With both cosines at 0.1 it still gives 0.55, so a fully
    // lit disk darkens little towards its edge.
    return 0.5 * (2.0 * mu0 / (mu0 + mu)) + 0.5 * mu0;
}

constexpr double kApronReach = 2.0;  // the apron ends at twice the radius

Crater MakeCrater(Vec3 centre, double radius, double depth) {
    // Storing the cosine lets CraterHeight reject distant points without an acos.
    return {centre, radius, depth, std::cos(kApronReach * radius)};
}

std::vector<Crater> ScatterCraters(pdsenc::Random& rng, int count, double smallest,
                                   double largest) {
    std::vector<Crater> craters;
    craters.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // The number of craters larger than r falls as 1 / r^2, as on old surfaces.
        const double radius = std::min(smallest / std::sqrt(1.0 - rng.uniform()), largest);
        // A uniform height along the axis with a uniform angle spreads centres evenly by area,
        // without crowding at the poles.
        const double z = 2.0 * rng.uniform() - 1.0;
        const double phi = 2.0 * kPi * rng.uniform();
        const double r = std::sqrt(1.0 - z * z);
        craters.push_back(MakeCrater({r * std::cos(phi), z, r * std::sin(phi)}, radius,
                                     radius * (0.28 + 0.12 * rng.uniform())));
    }
    // Larger craters are older: the smaller ones are cut into them, not the reverse.
    std::sort(craters.begin(), craters.end(),
              [](const Crater& a, const Crater& b) { return a.radius > b.radius; });
    return craters;
}

// Craters are applied in list order, so the list must run from old to new, as ScatterCraters
// returns it.
double CraterHeight(const std::vector<Crater>& craters, Vec3 p) {
    double h = 0;
    for (const Crater& c : craters) {
        const double cosine = Dot(p, c.centre);
        if (cosine < c.reach) {
            continue;
        }
        // Rounding can push the cosine past 1, where acos gives NaN. From here t is 1 at the rim.
        const double t = std::acos(std::min(cosine, 1.0)) / c.radius;
        const double rim = 0.22 * c.depth;
        if (t < 1.0) {
            // A bowl, flat-floored and with a central peak in the larger ones; it
            // replaces the older ground it is dug into.
            double bowl = -c.depth + (c.depth + rim) * t * t;
            if (c.radius > 0.06) {
                bowl = std::max(bowl, -0.8 * c.depth) +
                       0.35 * c.depth * std::exp(-(t / 0.16) * (t / 0.16));
            }
            // Inside 0.8 radii the bowl fully replaces the older ground; by the rim it has faded
            // to old ground plus rim height, which is where the apron starts, so there is no step.
            const double w = 1.0 - Smoothstep(0.8, 1.0, t);
            h = (h + rim) * (1.0 - w) + bowl * w;
        } else {
            const double fall = (kApronReach - t) / (kApronReach - 1.0);
            h += rim * fall * fall * fall;
        }
    }
    return h;
}

Vec3 Bump(Vec3 normal, const std::vector<double>& height, int x, int y, double strength) {
    const int n = Frame::kSize;
    // At the frame's edges the difference becomes one-sided, and the divisor drops from 2 to 1
    // with it.
    const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, n - 1);
    const int y0 = std::max(y - 1, 0), y1 = std::min(y + 1, n - 1);
    const double gx =
        (height[std::size_t(y) * n + x1] - height[std::size_t(y) * n + x0]) / (x1 - x0);
    const double gy =
        (height[std::size_t(y1) * n + x] - height[std::size_t(y0) * n + x]) / (y1 - y0);
    // Image y runs down, view y up.
    return Normalize(normal + Vec3{-gx * strength, gy * strength, 0});
}

void AddStar(Frame& frame, double x, double y, double peak, double sigma) {
    // About four deviations out the spot is down to exp(-8), 0.0003 of its peak, so the cut does
    // not show.
    const int reach = int(std::ceil(4 * sigma));
    for (int py = int(y) - reach; py <= int(y) + reach; ++py) {
        for (int px = int(x) - reach; px <= int(x) + reach; ++px) {
            if (px < 0 || py < 0 || px >= Frame::kSize || py >= Frame::kSize) {
                continue;
            }
            const double dx = px - x, dy = py - y;
            frame.at(px, py) += peak * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
        }
    }
}

}  // namespace samplegen
