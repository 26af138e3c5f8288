// Viewer speed, on Qt's offscreen platform unless another is chosen.
//
// Targets: a colour-cycling tick (the table update, the colour-table write and
// the repaint of the visible part of the image) within 5 ms, a tenth of the
// 50 ms period; a magnifier update on a mouse move (rectangle, stretch and the
// synchronous repaint of the view) within 2 ms. The counter "paints" is the
// number of paint events of the image per tick: 1 shows the repaint was timed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <memory>

#include "greypalette.h"
#include "imagecontrol.h"
#include "pdsencoder.h"
#include "reginifile.h"
#include "testimages.h"
#include "tfullresview.h"
#include "widgetbench.h"

namespace {

// The designed window, and one large enough to show the whole image.
constexpr int kDesignedWidth = 738;
constexpr int kDesignedHeight = 518;
constexpr int kLargeWidth = 1000;
constexpr int kLargeHeight = 1000;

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

// One viewer on a realistic frame, shown at the given size.
struct ShownViewer {
    ShownViewer(int width, int height) {
        const QString path = dir.filePath(QStringLiteral("BENCH.IMQ"));
        const pdsenc::Bytes file =
            pdsenc::EncodeFile(pdsenc::PlanetImage(42), pdsenc::SampleLabel("BENCH", 40));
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
    view.Image->installEventFilter(&counter);
    view.StraightCycle1Click();
    view.Cycler->stop();  // the ticks are driven here, one per iteration
    for (auto _ : state) {
        view.CyclerTimer();
        QCoreApplication::processEvents();
    }
    state.counters["paints"] =
        benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
    state.counters["viewport_px"] =
        view.ImageView->viewport()->width() * view.ImageView->viewport()->height();
}
BENCHMARK(BM_CycleTick)
    ->Args({kDesignedWidth, kDesignedHeight})
    ->Args({kLargeWidth, kLargeHeight})
    ->Unit(benchmark::kMillisecond);

void BM_SweepTick(benchmark::State& state) {
    ShownViewer shown(kDesignedWidth, kDesignedHeight);
    TFullResView& view = *shown.view;
    view.HighContrastCycle1Click();
    view.Cycler->stop();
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
    view.ZoomFactor->setValue(static_cast<int>(state.range(0)));
    constexpr int kStep = 7;
    int x = 0;
    for (auto _ : state) {
        x = (x + kStep) % 800;
        view.ImageMouseMove(x, 799 - x);
    }
}
BENCHMARK(BM_MagnifierMove)->Arg(10)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv, [] { OpenSettings(QStringLiteral("OrnViewerBench")); });
}
