// Pictures of the host's window for the documentation (tools/window-pictures.sh): the
// main window with the combined drawing of the bundled examples, the compare dialog as
// filled in, the visibility dialog and the progress dialog during a job.
//
// usage: window_pictures OUT_FOLDER [OLD NEW]   (default: the bundled examples)
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "window_fixture.h"

using namespace kstv::window_test;

namespace {

bool save(QWidget& widget, const QString& path) {
    const bool ok = widget.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "cannot write", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_pictures OUT_FOLDER [OLD NEW]\n");
        return 2;
    }
    const QString out = QDir(argv[1]).absolutePath();
    WindowFixture fixture;
    auto& window = fixture.window();
    window.resize(1280, 860);
    const QString oldPath =
        argc > 3 ? QString(argv[2]) : fixture.copyExample("floorplan-rev-A.dxf");
    const QString newPath =
        argc > 3 ? QString(argv[3]) : fixture.copyExample("floorplan-rev-B.dxf");
    bool ok = true;
    QTest::qWait(50);
    window.runLine("OPEN \"" + oldPath + "\"");
    QTest::qWait(50);
    ok = save(window, out + "/window-main.png") && ok;
    return ok ? 0 : 1;
}
