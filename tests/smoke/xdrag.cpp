// A source of drags for the smoke tests, as a file manager is: a small window
// titled "orn-test-xdrag" that, pressed with the left button, drags the path
// given (a file or a directory) as a file URL, for the pointer to drop
// wherever it is released. The smoke test moves the pointer with xdotool.
//
//   orn-test-xdrag PATH
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int kSide = 120;

class DragSource : public QWidget {
public:
    explicit DragSource(QString path) : FPath(std::move(path)) {
        setWindowTitle(QStringLiteral("orn-test-xdrag"));
        resize(kSide, kSide);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(QFileInfo(FPath).absoluteFilePath())});
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::LinkAction);
        std::printf("drop %s\n", done == Qt::IgnoreAction ? "refused" : "accepted");
        std::fflush(stdout);
    }

private:
    QString FPath;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: orn-test-xdrag PATH\n");
        return 2;
    }
    DragSource source(QString::fromLocal8Bit(argv[1]));
    source.move(0, 0);
    source.show();
    return QApplication::exec();
}
