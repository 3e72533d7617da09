// Pictures of the host's window for the documentation (tools/window-pictures.sh): the
// compare dialog as filled in for the bundled examples, the main window with their
// combined drawing, the visibility dialog, and the progress dialog during a job on a
// generated pair of 100,000 entities.
//
// usage: window_pictures OUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "command_line.h"
#include "window_fixture.h"

using arxhost::window::DialogWindow;
using namespace kstv::window_test;

namespace {

// The window as a person sees it: Qt's offscreen platform draws no frames, so the
// picture gets a plain title bar with the window's caption.
bool save(QWidget& widget, const QString& path) {
    const QPixmap inside = widget.grab();
    const int bar = 26;
    QImage picture(inside.width() + 2, inside.height() + bar + 1, QImage::Format_RGB32);
    picture.fill(QColor(0x3c, 0x4a, 0x5c));
    QPainter painter(&picture);
    QFont font = widget.font();
    font.setBold(true);
    font.setPointSize(9);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(10, 0, picture.width() - 20, bar), Qt::AlignVCenter | Qt::AlignLeft,
                     widget.windowTitle());
    painter.drawPixmap(1, bar, inside);
    painter.end();
    const bool ok = picture.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "cannot write", qPrintable(path));
    return ok;
}

void type(DialogWindow& d, int id, const QString& text) {
    auto* edit = control<QLineEdit>(d, id);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// Runs the compare command from the menu; `during` is called once the progress dialog
// shows the job half-way or more.
void compare(arxhost::window::HostWindow& window, const QString& oldPath, const QString& newPath,
             const QString& dialogPicture, const std::function<void(DialogWindow&)>& during) {
    WhenShown fill(101, [&](DialogWindow& d) {
        type(d, 1000, oldPath);
        type(d, 1001, newPath);
        clickBox(control<QRadioButton>(d, 1161));
        if (!dialogPicture.isEmpty()) save(d, dialogPicture);
        QTest::mouseClick(control<QPushButton>(d, 1), Qt::LeftButton);
    });
    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        DialogWindow* d = shownDialog(141);
        auto* bar = d ? control<QProgressBar>(*d, 1115) : nullptr;
        if (seen || !bar || !during || bar->value() < (bar->minimum() + bar->maximum()) / 2) return;
        seen = true;
        during(*d);
    });
    watch.start(5);
    WhenShown open(140, [](DialogWindow& d) {
        QTest::mouseClick(control<QPushButton>(d, 1), Qt::LeftButton);
    });
    window.menuAction("Kestrovale-Compare")->trigger();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_pictures OUT_FOLDER\n");
        return 2;
    }
    const QString out = QDir(argv[1]).absolutePath();
    bool ok = true;
    {
        WindowFixture fixture;
        auto& window = fixture.window();
        window.resize(1280, 860);
        const QString oldPath = fixture.copyExample("floorplan-rev-A.dxf");
        const QString newPath = fixture.copyExample("floorplan-rev-B.dxf");
        compare(window, oldPath, newPath, out + "/window-compare-dialog.png", {});
        QTabWidget& tabs = window.documents();
        for (int i = 0; i < tabs.count(); ++i)
            if (tabs.tabText(i) == "Kestrovale - Combined drawing.dwg") tabs.setCurrentIndex(i);
        QTest::qWait(100);
        ok = save(window, out + "/window-main.png") && ok;
        WhenShown look(143, [&](DialogWindow& d) {
            ok = save(d, out + "/window-visibility-dialog.png") && ok;
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        window.menuAction("Kestrovale-Visibility")->trigger();
        ok = look.done() && ok;
    }
    {
        // The progress dialog during a big job.
        WindowFixture fixture;
        auto& window = fixture.window();
        const QString oldPath = fixture.folder() + "/old.dxf";
        const QString newPath = fixture.folder() + "/new.dxf";
        for (const QString& line :
             {QString("NEW"), QString("(setq i 0)"),
              QString("(repeat 100000 (entmake (list '(0 . \"LINE\") (list 10 (* 2 i) 0.0 0.0)"
                      " (list 11 (* 2 i) 1.0 0.0) '(62 . 3))) (setq i (1+ i)))"),
              "SAVEAS \"" + oldPath + "\"",
              QString("(entmake '((0 . \"CIRCLE\") (10 5.0 5.0 0.0) (40 . 2.0)))"),
              "SAVEAS \"" + newPath + "\"", QString("CLOSE")})
            window.runLine(line);
        bool grabbed = false;
        compare(window, oldPath, newPath, {},
                [&](DialogWindow& d) { grabbed = save(d, out + "/window-progress-dialog.png"); });
        ok = grabbed && ok;
    }
    return ok ? 0 : 1;
}
