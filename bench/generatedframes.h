// The frames of the benchmarks' generated catalogs: what each frame's label
// says (target, filter, time, exposure, id, cycling through fixed lists so
// that queries have known shares of the frames), the few thumbnails they
// share, and storing such rows in batches.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "catalog.h"
#include "indexer.h"
#include "pdsframe.h"
#include "testimages.h"

namespace generated {

// Distinct thumbnails among the frames.
constexpr int kPictures = 16;
constexpr int kStoreBatch = 1000;
// 1979-03-01T00:00:00Z, then 97 frames a day.
constexpr double kFirstFrameTime = 289094400;
constexpr double kFrameInterval = 86400.0 / 97;

inline const char* const kTargets[] = {"JUPITER",  "IO",     "EUROPA", "GANYMEDE",
                                       "CALLISTO", "SATURN", "TITAN",  "RINGS"};
inline const char* const kFilters[] = {"VIOLET", "BLUE", "CLEAR",  "GREEN",
                                       "ORANGE", "UV",   "CH4_JS", "SODIUM"};

inline std::string Spacecraft(int i) {
    return std::string("VOYAGER_") + (i % 2 ? "1" : "2");
}
inline const char* Target(int i) {
    return kTargets[i % std::size(kTargets)];
}
inline const char* Filter(int i) {
    return kFilters[(i / 3) % std::size(kFilters)];
}

// When frame i was taken, as labels write it (UTC, milliseconds).
inline std::string StartTime(int i) {
    return QDateTime::fromMSecsSinceEpoch(qint64((kFirstFrameTime + i * kFrameInterval) * 1000),
                                          QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
        .toStdString();
}

inline std::string Exposure(int i) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f <SECONDS>", 0.005 * (1 + (i * 37) % 2000));
    return text;
}

inline std::string ImageId(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "C%07d", i);
    return text;
}

// The kPictures thumbnails, as the catalog stores them.
inline std::vector<QByteArray> Thumbnails() {
    std::vector<QByteArray> pictures;
    for (int p = 0; p < kPictures; ++p) {
        const pdsenc::Image image = pdsenc::PlanetImage(std::uint64_t(p));
        Frame frame;
        frame.width = image.width;
        frame.height = image.height;
        frame.levels = image.pixels;
        pictures.push_back(catalog::ThumbnailPng(ShrinkToThumbnail(frame)));
    }
    return pictures;
}

// Stores row(0) to row(count - 1), kStoreBatch a transaction; false, with
// the reason printed, when the catalog fails.
inline bool StoreRows(catalog::Catalog& catalog, int count,
                      const std::function<catalog::IndexedFile(int)>& row) {
    std::vector<catalog::IndexedFile> batch;
    catalog::Problem problem;
    for (int i = 0; i < count; ++i) {
        batch.push_back(row(i));
        if (int(batch.size()) == kStoreBatch || i + 1 == count) {
            if (!catalog.store(batch, &problem)) {
                std::fprintf(stderr, "%s\n", problem.text.toLocal8Bit().constData());
                return false;
            }
            batch.clear();
        }
    }
    return true;
}

}  // namespace generated
