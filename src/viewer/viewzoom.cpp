// Zoom steps, fit to window and the zoom's text.
#include "viewzoom.h"

#include <algorithm>
#include <cmath>

namespace {

// Scales this close (relative) count as the same step: fit and the steps are
// computed in floating point.
constexpr double kSameScale = 1e-9;
constexpr double kPercent = 100.0;
constexpr double kTenths = 10.0;

}  // namespace

double NextViewScale(double scale) {
    for (const double step : kViewScaleSteps) {
        if (step > scale * (1 + kSameScale)) {
            return step;
        }
    }
    return kViewScaleSteps.back();
}

double PreviousViewScale(double scale) {
    for (auto step = kViewScaleSteps.rbegin(); step != kViewScaleSteps.rend(); ++step) {
        if (*step < scale * (1 - kSameScale)) {
            return *step;
        }
    }
    return kViewScaleSteps.front();
}

double FitViewScale(QSize viewport, QSize frame) {
    if (frame.isEmpty() || viewport.isEmpty()) {
        return 1.0;
    }
    const double scale = std::min(static_cast<double>(viewport.width()) / frame.width(),
                                  static_cast<double>(viewport.height()) / frame.height());
    return std::clamp(scale, kMinViewScale, kMaxViewScale);
}

QString ZoomText(double scale) {
    const double tenths = std::round(scale * kPercent * kTenths) / kTenths;
    return QStringLiteral("Zoom %1%")
        .arg(QString::number(tenths, 'f', tenths == std::floor(tenths) ? 0 : 1));
}
