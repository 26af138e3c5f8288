// A small procedural renderer for the sample volume: value noise, lit
// spheres and ellipsoids seen from far away, craters, and the camera's own
// marks (offset, vignetting, noise) on an 800 x 800 frame of grey levels.
#pragma once

#include <cstdint>
#include <vector>

#include "pdsencoder.h"
#include "testimages.h"

namespace samplegen {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
inline double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalize(Vec3 v);
// Rotations about the view axes, angles in radians.
Vec3 RotateX(Vec3 v, double angle);
Vec3 RotateY(Vec3 v, double angle);
Vec3 RotateZ(Vec3 v, double angle);

double Smoothstep(double edge0, double edge1, double x);
double Clamp01(double x);
double Radians(double degrees);

// Smooth lattice noise in [-1, 1] and its fractal sum (octaves halving in
// amplitude, doubling in frequency), normalised to about [-1, 1].
class Noise {
public:
    explicit Noise(std::uint64_t variant);
    double at(double x, double y, double z) const;
    double at(Vec3 p) const { return at(p.x, p.y, p.z); }
    double fbm(Vec3 p, int octaves) const;
    // 1 on the zero lines of the noise, falling to 0 at `width`: thin
    // meandering lines, as of fractures.
    double ridge(Vec3 p, int octaves, double width) const;

private:
    double lattice(std::int64_t x, std::int64_t y, std::int64_t z) const;
    std::uint64_t m_key;
};

// A frame of grey levels, row-major; values outside 0..255 are clipped when
// the camera "reads it out".
struct Frame {
    static constexpr int kSize = pdsenc::kWidth;
    std::vector<double> level = std::vector<double>(std::size_t(kSize) * kSize, 0.0);
    double& at(int x, int y) { return level[std::size_t(y) * kSize + x]; }
    double at(int x, int y) const { return level[std::size_t(y) * kSize + x]; }
};

// What the camera adds: a dark offset, shot and read noise, and quantising.
struct Camera {
    double offset = 4.0;
    double readNoise = 1.0;  // deviation in grey levels
    double shotGain = 0.02;  // shot-noise variance per grey level of signal
};
pdsenc::Image ReadOut(const Frame& frame, const Camera& camera, std::uint64_t variant);

// A body seen from far away (orthographic): an ellipsoid of semi-axes
// (radius, radius * polar, radius) in pixels, its pole tipped `tilt` towards
// the viewer and turned `roll` in the image plane, spinning by `spin`.
struct Body {
    double cx = 400, cy = 400, radius = 300;
    double polar = 1.0;
    double tilt = 0, roll = 0, spin = 0;
};

// One pixel of a body: where the line of sight meets it.
struct SurfacePoint {
    double coverage = 0;  // 0 off the disk, 1 inside, in between on the limb
    double rho = 0;       // distance from the centre in radii (of the undistorted disk)
    Vec3 normal;          // in view space: x right, y up, z towards the viewer
    Vec3 body;            // the point on the unit sphere in body coordinates
    double latitude = 0, longitude = 0;
};
SurfacePoint Locate(const Body& body, double px, double py);

// Brightness models: Minnaert (gas giants, limb darkening with k < 1) and a
// mix of Lambert and Lommel-Seeliger (airless, dusty surfaces).
double Minnaert(Vec3 normal, Vec3 sun, double k);
double Regolith(Vec3 normal, Vec3 sun);

// Craters on a sphere: bowl, raised rim and a little ejecta apron.
struct Crater {
    Vec3 centre;    // unit vector, body coordinates
    double radius;  // angular radius, radians
    double depth;   // in body radii
    double reach;   // cosine of the angle at which the apron ends
};
Crater MakeCrater(Vec3 centre, double radius, double depth);
std::vector<Crater> ScatterCraters(pdsenc::Random& rng, int count, double smallest, double largest);
// The height the craters give a point of the unit sphere.
double CraterHeight(const std::vector<Crater>& craters, Vec3 p);

// A height field in pixels over the frame; its slopes tilt the normals of a
// body (bump mapping), which is what makes craters read as relief.
Vec3 Bump(Vec3 normal, const std::vector<double>& height, int x, int y, double strength);

// Stars: a Gaussian spot of `peak` grey levels and deviation `sigma` pixels.
void AddStar(Frame& frame, double x, double y, double peak, double sigma);

}  // namespace samplegen
