// Viewer speed, on Qt's offscreen platform unless another is chosen.
//
// Targets: a colour-cycling tick (the table update, the colour-table write and
// the repaint of the visible part of the image) within 5 ms, a tenth of the
// 50 ms period; a magnifier update on a mouse move (rectangle, stretch and the
// synchronous repaint of the view) within 2 ms. The counter "paints" is the
// number of paint events of the image per tick: 1 shows the repaint was timed.
//
// The status bar: a mouse move over the image (the event delivered to the
// picture control, its picture pixel, the readout and the new text, and the
// repaint of the status bar) within 0.2 ms, at 1:1 and zoomed in, magnifier
// hidden. Applying a stretch within 2 ms with the repaint of the visible
// image and of the histogram panel (BM_StretchShown); BM_StretchApply times
// the stretch alone (its 256 levels, the colour-table write, the panel's
// mapping and limits), BM_StretchPercent the automatic one (percentiles of
// the histogram, then the table). "status_paints" counts the paint events of
// the status bar and its label per move: the repaint was timed.
//
// Measured when they were added (2 shared cores, RelWithDebInfo, offscreen,
// taskset -c 1, median of 5 repetitions, real time / CPU time):
//   BM_StatusBarMove/0 (1:1)      53 us / 51 us
//   BM_StatusBarMove/2 (3 x)      60 us / 54 us
//   BM_StretchShown/0 (8-bit)     1.19 ms / 0.85 ms
//   BM_StretchShown/1 (16-bit)    1.28 ms / 0.94 ms
//   BM_StretchApply/0, /1         7.6 us, 16 us
//   BM_StretchPercent/0, /1       48 us, 59 us
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <memory>

#include "greypalette.h"
#include "histogrampanel.h"
#include "imagecontrol.h"
#include "pdsencoder.h"
#include "pdslayouts.h"
#include "reginifile.h"
#include "testimages.h"
#include "tfullresview.h"
#include "viewerlayout.h"
#include "widgetbench.h"

namespace {

// The designed window, and one large enough to show the whole image.
constexpr int kDesignedWidth = 738;
constexpr int kDesignedHeight = 518;
constexpr int kLargeWidth = 1000;
constexpr int kLargeHeight = 1000;
constexpr int kWideWidth = 1204;
constexpr int kWideHeight = 1056;

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// One viewer on a realistic frame, shown at the given size: the
// outer-planet 800 x 800 frame, or a signed 16-bit frame of the Mars
// camera's size.
struct ShownViewer {
    ShownViewer(int width, int height, bool wide = false) {
        const QString path =
            dir.filePath(wide ? QStringLiteral("BENCH.IMG") : QStringLiteral("BENCH.IMQ"));
        pdsenc::Bytes file;
        if (wide) {
            pdsenc::RawFramePlan raw;
            raw.width = kWideWidth;
            raw.height = kWideHeight;
            raw.bits = 16;
            raw.isSigned = true;
            raw.values = pdsenc::PlanetValues(42, raw.width, raw.height, -2000, 30000);
            file = pdsenc::AttachedRawFile(raw);
        } else {
            file = pdsenc::EncodeFile(pdsenc::PlanetImage(42), pdsenc::SampleLabel("BENCH", 40));
        }
        std::ofstream(path.toStdString(), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        view = std::make_unique<TFullResView>(nullptr, path, &bitmap);
        view->show();
        view->resize(width, height);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    QImage bitmap = MakeImageBitmap();
    std::unique_ptr<TFullResView> view;
};

void BM_CycleTick(benchmark::State& state) {
    ShownViewer shown(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    TFullResView& view = *shown.view;
    PaintCounter counter;
    view.controls().Image->installEventFilter(&counter);
    view.StraightCycle1Click();
    view.controls().Cycler->stop();  // the ticks are driven here, one per iteration
    for (auto _ : state) {
        view.CyclerTimer();
        QCoreApplication::processEvents();
    }
    state.counters["paints"] =
        benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
    state.counters["viewport_px"] = view.controls().ImageView->viewport()->width() *
                                    view.controls().ImageView->viewport()->height();
}
BENCHMARK(BM_CycleTick)
    ->Args({kDesignedWidth, kDesignedHeight})
    ->Args({kLargeWidth, kLargeHeight})
    ->Unit(benchmark::kMillisecond);

void BM_SweepTick(benchmark::State& state) {
    ShownViewer shown(kDesignedWidth, kDesignedHeight);
    TFullResView& view = *shown.view;
    view.HighContrastCycle1Click();
    view.controls().Cycler->stop();
    for (auto _ : state) {
        view.CyclerTimer();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SweepTick)->Unit(benchmark::kMillisecond);

// A pointer path across the image, at the slider position given.
void BM_MagnifierMove(benchmark::State& state) {
    ShownViewer shown(kDesignedWidth, kDesignedHeight);
    TFullResView& view = *shown.view;
    view.DoZoomClick();
    view.controls().ZoomFactor->setValue(static_cast<int>(state.range(0)));
    constexpr int kStep = 7;
    int x = 0;
    for (auto _ : state) {
        x = (x + kStep) % 800;
        view.ImageMouseMove(x, 799 - x);
    }
}
BENCHMARK(BM_MagnifierMove)->Arg(10)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);

// A pointer path across the visible part of the image, one mouse move an
// iteration as the window system delivers it, at the zoom given (in steps
// from 1:1).
void BM_StatusBarMove(benchmark::State& state) {
    ShownViewer shown(kDesignedWidth, kDesignedHeight);
    TFullResView& view = *shown.view;
    for (int i = 0; i < state.range(0); ++i) {
        view.ZoomInClick();
    }
    QCoreApplication::processEvents();
    PaintCounter counter;
    view.controls().StatusBar->installEventFilter(&counter);
    view.controls().Readout->installEventFilter(&counter);
    QWidget* viewport = view.controls().ImageView->viewport();
    constexpr int kStep = 3;
    int x = 0;
    for (auto _ : state) {
        x = (x + kStep) % viewport->width();
        const QPointF at =
            view.controls().Image->mapFrom(viewport, QPointF(x, viewport->height() / 2));
        QMouseEvent move(QEvent::MouseMove, at, view.controls().Image->mapToGlobal(at),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.controls().Image, &move);
        QCoreApplication::processEvents();
    }
    state.counters["status_paints"] =
        benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
    state.SetLabel(view.controls().Readout->text().toStdString());
}
BENCHMARK(BM_StatusBarMove)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// Limits that move every iteration, so that every table differs; the panel
// shown, as when markers are dragged. Arg: 0 the 8-bit frame, 1 the 16-bit one.
void BM_StretchApply(benchmark::State& state) {
    ShownViewer shown(kDesignedWidth, kDesignedHeight, state.range(0) == 1);
    TFullResView& view = *shown.view;
    view.ShowHistogramClick();
    view.controls().Histogram->Gamma->setValue(1.5);
    QCoreApplication::processEvents();
    const double low = view.StretchLow();
    const double high = view.StretchHigh();
    const double step = (high - low) / 1000;
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % 400;
        view.StretchToLimits(low + i * step, high - i * step);
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_StretchApply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_StretchShown(benchmark::State& state) {
    ShownViewer shown(kDesignedWidth, kDesignedHeight, state.range(0) == 1);
    TFullResView& view = *shown.view;
    view.ShowHistogramClick();
    QCoreApplication::processEvents();
    PaintCounter counter;
    view.controls().Image->installEventFilter(&counter);
    const double low = view.StretchLow();
    const double high = view.StretchHigh();
    const double step = (high - low) / 1000;
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % 400;
        view.StretchToLimits(low + i * step, high - i * step);
        QCoreApplication::processEvents();
    }
    state.counters["paints"] =
        benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StretchShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The automatic stretch: percentiles of the histogram, then the table.
void BM_StretchPercent(benchmark::State& state) {
    ShownViewer shown(kDesignedWidth, kDesignedHeight, state.range(0) == 1);
    TFullResView& view = *shown.view;
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % 40;
        view.StretchToPercent(0.1 * i, 100 - 0.1 * i);
    }
}
BENCHMARK(BM_StretchPercent)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv, [] { OpenSettings(QStringLiteral("OrnViewerBench")); });
}
