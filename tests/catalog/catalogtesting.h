// Helpers of the catalog tests: a generated volume whose every file's facts
// the test knows, the catalogs to test against (an SQLite file, or a fresh
// database on the throwaway PostgreSQL cluster that CTest starts), and
// running the built orn-index.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "catalog.h"
#include "pdslayouts.h"
#include "testimages.h"
#include "testutils.h"
#include "unprivileged.h"

namespace catalog {
// How test names and messages show a back end.
inline void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::SQLite ? "SQLite" : "PostgreSQL");
}
}  // namespace catalog

namespace catalogtest {

namespace fs = std::filesystem;

constexpr int kRunTimeoutMs = 120000;
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Frames are small: the catalog cares about labels, and a small frame keeps
// a volume of hundreds quick to write and to decode.
constexpr int kFrameWidth = 48;
constexpr int kFrameHeight = 40;

// The PostgreSQL cluster CTest starts writes its location (or why there is
// none) into a file in the build tree; this variable names another.
const char kServerLocationFileVariable[] = "ORN_TEST_PG_LOCATION_FILE";
const char kNoServerPrefix[] = "absent: ";

// Names the cases of a table by their row: Row0, Row1, ...
struct RowName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& info) const {
        return "Row" + std::to_string(info.index);
    }
};

inline QString qs(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Seconds since 1970 of a UTC date and time, by Qt's own calendar.
inline double Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                  int msec = 0) {
    return double(QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec),
                            QTimeZone::utc())
                      .toMSecsSinceEpoch()) /
           1000.0;
}

enum class Layout {
    Compressed,  // a compressed frame whose label places its records
    Attached,    // uncompressed 8-bit, label at the start
    Detached,    // uncompressed 16-bit .IMG with a .LBL beside it
    Damaged,     // a compressed frame cut short
    Refused,     // a lookalike in another compression
};

// What the test knows of one generated file.
struct FixtureFile {
    int number = 0;
    std::string relPath;  // below the volume's root, '/' separated
    Layout layout = Layout::Compressed;
    std::string target;  // "" for refused files (their label names none)
    std::string filter;
    std::string camera;
    std::string timeKeyword;  // START_TIME, IMAGE_TIME or "" (no time)
    std::optional<double> time;
    double exposure = 0;
    bool calibrationGroup = false;  // the nested CALIBRATION group with LINES = 3
    std::string note;

    std::string kind() const {
        switch (layout) {
            case Layout::Compressed:
            case Layout::Damaged:
                return "compressed";
            case Layout::Attached:
            case Layout::Detached:
                return "uncompressed";
            case Layout::Refused:
                return "refused";
        }
        return "";
    }
    std::string name() const { return fs::path(relPath).filename().string(); }
};

const char* const kTargets[] = {"JUPITER", "IO", "EUROPA", "BANDED GIANT", "GANYMEDE"};
const char* const kFilters[] = {"VIOLET", "CLEAR", "GREEN", "ORANGE"};
const char* const kCameras[] = {"NARROW ANGLE CAMERA", "WIDE ANGLE CAMERA"};
// Notes with SQL, quotes and LIKE's wildcards in them: they must come back as
// plain text and match only as plain text.
const char* const kNotes[] = {
    "volcanic PLUME over the limb",
    "Robert'); DROP TABLE files;--",
    "100% cloud, thin haze",
    "under_score and 'single quotes'",
    "nothing of note",
};

// A literal with quotes and a comma, for CSV.
const char kShortNote[] = "a \"quoted\" word, and a comma";

// A volume of `count` files in nested folders, with labels that vary by
// number: targets, filters, cameras, times in both forms (or none),
// exposures, nested objects and groups, and every layout.
class FixtureVolume {
public:
    FixtureVolume(const fs::path& root, int count) : m_root(root) {
        for (int i = 0; i < count; ++i) {
            m_files.push_back(make(i));
        }
        for (const FixtureFile& f : m_files) {
            write(f);
        }
    }

    const fs::path& root() const { return m_root; }
    const std::vector<FixtureFile>& files() const { return m_files; }
    std::string path(const FixtureFile& f) const { return (m_root / f.relPath).string(); }

    // The absolute paths of the files a predicate picks, sorted.
    std::vector<std::string> pick(const std::function<bool(const FixtureFile&)>& wanted) const {
        std::vector<std::string> out;
        for (const FixtureFile& f : m_files) {
            if (wanted(f)) {
                out.push_back(path(f));
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Rewrites a file with another target, its time moved on so that any
    // file system tells it changed.
    void retarget(FixtureFile* f, const std::string& target) {
        f->target = target;
        write(*f);
        const fs::path p = m_root / f->relPath;
        fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(10));
        for (FixtureFile& mine : m_files) {
            if (mine.number == f->number) {
                mine = *f;
            }
        }
    }

    FixtureFile add(int number) {
        m_files.push_back(make(number));
        write(m_files.back());
        return m_files.back();
    }

    void remove(int number) {
        const auto it = std::find_if(m_files.begin(), m_files.end(),
                                     [&](const FixtureFile& f) { return f.number == number; });
        fs::remove(m_root / it->relPath);
        if (it->layout == Layout::Detached) {
            fs::remove((m_root / it->relPath).replace_extension(".LBL"));
        }
        m_files.erase(it);
    }

    static FixtureFile make(int i) {
        FixtureFile f;
        f.number = i;
        static const Layout kLayouts[] = {
            Layout::Compressed, Layout::Compressed, Layout::Attached, Layout::Compressed,
            Layout::Detached,   Layout::Compressed, Layout::Damaged,  Layout::Compressed,
            Layout::Refused,    Layout::Compressed, Layout::Attached};
        f.layout = kLayouts[i % std::size(kLayouts)];
        char name[32];
        const char* extension =
            f.layout == Layout::Attached || f.layout == Layout::Detached ? "IMG" : "IMQ";
        std::snprintf(name, sizeof name, "C%03d/F%05d.%s", i / 40, i, extension);
        f.relPath = std::string(i % 2 == 0 ? "DATA/" : "DATA/DEEPER/") + name;
        if (f.layout == Layout::Refused) {
            return f;  // its label is the lookalike's own
        }
        f.target = kTargets[i % std::size(kTargets)];
        f.filter = kFilters[(i / 3) % std::size(kFilters)];
        f.camera = kCameras[(i / 2) % std::size(kCameras)];
        f.exposure = 0.5 * (1 + (i * 7) % 24);  // 0.5 to 12: numbers that sort wrongly as text
        // Times a day and 1 h 7 min 30.5 s apart from 1979-03-01; every
        // seventh file has none, every third of the rest says IMAGE_TIME.
        if (i % 7 != 6) {
            f.timeKeyword = i % 3 == 1 ? "IMAGE_TIME" : "START_TIME";
            f.time = Utc(1979, 3, 1) + i * (86400.0 + 4050.5);
        }
        f.calibrationGroup = i % 4 == 0;
        f.note = kNotes[i % std::size(kNotes)];
        return f;
    }

    // The time as a label writes it: the calendar form with Z, or the day-of-year form.
    static std::string timeText(const FixtureFile& f) {
        const QDateTime t =
            QDateTime::fromMSecsSinceEpoch(qint64(*f.time * 1000), QTimeZone::utc());
        if (f.number % 2 == 0) {
            return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
        }
        return QStringLiteral("%1-%2T%3")
            .arg(t.date().year())
            .arg(t.date().dayOfYear(), 3, 10, QLatin1Char('0'))
            .arg(t.toString(QStringLiteral("HH:mm:ss.zzz")))
            .toStdString();
    }

    static std::vector<std::string> keywords(const FixtureFile& f) {
        std::vector<std::string> k;
        // Symbols where the value allows one, quoted text otherwise.
        const bool blank = f.target.find(' ') != std::string::npos;
        k.push_back("TARGET_NAME = " + (blank ? "\"" + f.target + "\"" : f.target));
        k.push_back("FILTER_NAME = " + f.filter);
        k.push_back("INSTRUMENT_NAME = \"" + f.camera + "\"");
        if (f.time) {
            k.push_back(f.timeKeyword + " = " + timeText(f));
        }
        char exposure[64];
        std::snprintf(exposure, sizeof exposure, "EXPOSURE_DURATION = %.3f <SECONDS>", f.exposure);
        k.push_back(exposure);
        char id[64];
        std::snprintf(id, sizeof id, "FRAME_ID = \"F%05d\"", f.number);
        k.push_back(id);
        k.push_back("NOTE = \"" + f.note + "\"");
        k.push_back(std::string("SHORT_NOTE = '") + kShortNote + "'");
        k.push_back("OBJECT = INSTRUMENT_STATE");
        k.push_back("  GAIN_MODE = " + std::string(f.number % 2 ? "HIGH" : "LOW"));
        if (f.calibrationGroup) {
            k.push_back("  GROUP = CALIBRATION");
            k.push_back("    LINES = 3");
            k.push_back("  END_GROUP = CALIBRATION");
        }
        k.push_back("END_OBJECT = INSTRUMENT_STATE");
        return k;
    }

    void write(const FixtureFile& f) const {
        const fs::path p = m_root / f.relPath;
        fs::create_directories(p.parent_path());
        pdsenc::Bytes bytes;
        if (f.layout == Layout::Compressed || f.layout == Layout::Damaged) {
            pdsenc::LabelledFramePlan plan;
            plan.image =
                pdsenc::PlanetImageSized(std::uint64_t(f.number), kFrameWidth, kFrameHeight);
            plan.keywords = keywords(f);
            bytes = pdsenc::Serialize(pdsenc::EncodeLabelledFrame(plan));
            if (f.layout == Layout::Damaged) {
                bytes.resize(bytes.size() - bytes.size() / 4);  // the last lines are lost
            }
        } else if (f.layout == Layout::Refused) {
            bytes = pdsenc::OtherCompressionFile("OTHER_SQUEEZE");
        } else {
            pdsenc::RawFramePlan plan;
            plan.width = kFrameWidth;
            plan.height = kFrameHeight;
            plan.bits = f.layout == Layout::Detached ? 16 : 8;
            plan.values = pdsenc::PlanetValues(std::uint64_t(f.number), kFrameWidth, kFrameHeight,
                                               0, f.layout == Layout::Detached ? 4095 : 255);
            plan.keywords = keywords(f);
            plan.dataName = p.filename().string();
            if (f.layout == Layout::Attached) {
                bytes = pdsenc::AttachedRawFile(plan);
            } else {
                bytes = pdsenc::RawSamples(plan);
                const std::string label = pdsenc::DetachedLabel(plan);
                std::ofstream(fs::path(p).replace_extension(".LBL"), std::ios::binary) << label;
            }
        }
        ASSERT_TRUE(testutils::writeFile(p.string(), bytes)) << p;
    }

private:
    fs::path m_root;
    std::vector<FixtureFile> m_files;
};

// --- Catalogs under test ---

using catalog::Backend;

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// The throwaway cluster's location, or "" with `why` when there is none.
inline QString ServerLocation(QString* why) {
    QByteArray file = qgetenv(kServerLocationFileVariable);
    if (file.isEmpty()) {
        file = ORN_TEST_PG_LOCATION_FILE;
    }
    if (!QFile::exists(QString::fromLocal8Bit(file))) {
        *why = QStringLiteral(
                   "no cluster: the PostgreSQL tests run through CTest, which starts "
                   "one before them (%1 is missing)")
                   .arg(QString::fromLocal8Bit(file));
        return QString();
    }
    std::ifstream in(file.toStdString());
    std::string line;
    std::getline(in, line);
    if (line.rfind(kNoServerPrefix, 0) == 0) {
        *why = QString::fromStdString(line);
        return QString();
    }
    if (line.empty()) {
        *why =
            QStringLiteral("the cluster did not start: see %1").arg(QString::fromLocal8Bit(file));
    }
    return QString::fromStdString(line);
}

// A catalog location of its own for one test: an SQLite file in `dir`, or a
// new database on the cluster. "" with `why` when PostgreSQL is not at hand.
inline QString FreshLocation(Backend backend, const fs::path& dir, QString* why) {
    if (backend == Backend::SQLite) {
        return qs(dir / "catalog.sqlite");
    }
    const QString server = ServerLocation(why);
    if (server.isEmpty()) {
        return QString();
    }
    // postgresql://user@host:port/postgres?host=... : a database per test, named by
    // process and count so that tests running side by side never meet.
    static std::atomic<int> counter{0};
    const QString database = QStringLiteral("orn_test_%1_%2").arg(getpid()).arg(counter++);
    {
        QUrl url(server);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), database);
        const QUrlQuery options(url);
        db.setHostName(options.queryItemValue(QStringLiteral("host")));
        db.setPort(url.port());
        db.setUserName(url.userName());
        db.setDatabaseName(url.path().mid(1));
        if (!db.open()) {
            *why = QStringLiteral("cannot reach the cluster: ") + db.lastError().text();
        } else {
            QSqlQuery create(db);
            if (!create.exec(QStringLiteral("CREATE DATABASE %1").arg(database))) {
                *why = QStringLiteral("cannot create a database: ") + create.lastError().text();
            }
        }
    }
    QSqlDatabase::removeDatabase(database);
    if (!why->isEmpty()) {
        return QString();
    }
    QUrl url(server);
    url.setPath(QLatin1Char('/') + database);
    return url.toString();
}

// --- Running orn-index ---

struct RunResult {
    int exitCode = -1;  // -1 when it did not end normally
    bool killed = false;
    QByteArray out;
    QByteArray err;
};

using testutils::UnprivilegedPrefix;

inline QString IndexProgram() {
    return QString::fromStdString(testutils::binDir() + "/orn-index");
}

// Starts orn-index; `environment` adds NAME=VALUE entries.
inline void StartIndex(QProcess& process, const QStringList& args,
                       const QStringList& environment = {}, const QStringList& prefix = {}) {
    QStringList command = prefix;
    command << IndexProgram() << args;
    QStringList env = QProcess::systemEnvironment();
    env += environment;
    process.setEnvironment(env);
    process.start(command.takeFirst(), command);
}

inline RunResult Finish(QProcess& process) {
    RunResult result;
    if (!process.waitForFinished(kRunTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.killed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = result.killed ? -1 : process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

inline RunResult RunIndexProgram(const QStringList& args, const QStringList& environment = {},
                                 const QStringList& prefix = {}) {
    QProcess process;
    StartIndex(process, args, environment, prefix);
    return Finish(process);
}

// The lines of an output, without the empty last one.
inline QStringList Lines(const QByteArray& out) {
    QStringList lines = QString::fromLocal8Bit(out).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

inline std::vector<std::string> Sorted(const QStringList& lines) {
    std::vector<std::string> out;
    for (const QString& l : lines) {
        out.push_back(l.toStdString());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace catalogtest
