// The main window as a person uses it: drawings opened from the command line show in
// tabs, the wheel zooms about the cursor, the middle button pans, ZOOM Extents and a
// change of the drawing show at once; the command line keeps a history and completes.
#include <QDockWidget>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include "arxhost/render.h"
#include "command_line.h"
#include "drawing_view.h"
#include "window_fixture.h"

using arxhost::window::DrawingView;
using namespace kstv::window_test;

class ViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> fixture_;

    void type(const QString& line) { fixture_->type(line); }
    QString output() { return fixture_->window().commandLine().output(); }
    DrawingView* openExample() {
        const QString path = fixture_->copyExample("floorplan-rev-A.dxf");
        type("OPEN \"" + path + "\"");
        return fixture_->window().activeView();
    }
    // The drawing point under a pixel.
    static arxhost::render::Pt under(const DrawingView& v, QPointF p) {
        const auto& view = v.view();
        return {p.x() / view.scale + view.x0, (view.height - p.y()) / view.scale + view.y0};
    }

  private slots:
    void init() { fixture_ = std::make_unique<WindowFixture>(); }
    void cleanup() { fixture_.reset(); }

    void openedDrawingsShowInTabs() {
        QTabWidget& tabs = fixture_->window().documents();
        QCOMPARE(tabs.count(), 1);  // the empty drawing a session starts with
        DrawingView* view = openExample();
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(tabs.tabText(tabs.currentIndex()), QString("floorplan-rev-A.dxf"));
        QVERIFY(view);
        QVERIFY(view->primitiveCount() > 100);
        // The whole plan is on screen: a good part of the view is drawn.
        QVERIFY2(drawnPixels(view->paintFrame()) > 2000, "the plan is not drawn");
        // Another tab chosen is the active document.
        tabs.setCurrentIndex(0);
        type("(getvar \"DWGNAME\")");
        QVERIFY2(output().trimmed().endsWith("\"Drawing1.dwg\""), qPrintable(output()));
        // A tab's close button closes its document.
        QWidget* close = tabs.tabBar()->tabButton(1, QTabBar::RightSide);
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(tabs.count(), 1);
        type("(getvar \"DWGNAME\")");
        QVERIFY2(output().trimmed().endsWith("\"Drawing1.dwg\""), qPrintable(output()));
    }

    void wheelZoomsAboutTheCursor() {
        DrawingView* view = openExample();
        const QPointF at(300, 200);
        const auto before = under(*view, at);
        const double scale = view->view().scale;
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QCOMPARE(view->view().scale, scale * 1.25 * 1.25);
        const auto after = under(*view, at);
        QVERIFY(std::abs(after.x - before.x) < 1e-6 * std::abs(before.x) + 1e-9);
        QVERIFY(std::abs(after.y - before.y) < 1e-6 * std::abs(before.y) + 1e-9);
    }

    // A drag with the middle button, or with the left one while the space bar is held,
    // moves the drawing with the mouse; a left drag alone does not.
    void draggingPans_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("space");
        QTest::addColumn<bool>("pans");
        QTest::newRow("middle button") << int(Qt::MiddleButton) << false << true;
        QTest::newRow("space and left button") << int(Qt::LeftButton) << true << true;
        QTest::newRow("left button alone") << int(Qt::LeftButton) << false << false;
    }
    void draggingPans() {
        QFETCH(int, button);
        QFETCH(bool, space);
        QFETCH(bool, pans);
        DrawingView* view = openExample();
        const auto b = static_cast<Qt::MouseButton>(button);
        const QPointF from(100, 100), to(160, 130);
        const auto before = under(*view, from);
        if (space) QTest::keyPress(view, Qt::Key_Space);
        QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), b, b,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, b,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), b, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(view, &release);
        if (space) QTest::keyRelease(view, Qt::Key_Space);
        // What was under the press is now under the release, or still under the press.
        const auto after = under(*view, pans ? to : from);
        QVERIFY(std::abs(after.x - before.x) < 1e-6);
        QVERIFY(std::abs(after.y - before.y) < 1e-6);
    }

    void zoomExtentsShowsTheWholeDrawing() {
        DrawingView* view = openExample();
        view->zoomAt(QPointF(10, 10), 40);
        const int zoomedIn = drawnPixels(view->paintFrame());
        type("ZOOM _E");
        // Every corner of what the drawing holds lies on screen again, and fills it.
        const auto& v = view->view();
        const auto e = view->extents();
        const auto low = v.toPixel({e.minX, e.minY}), high = v.toPixel({e.maxX, e.maxY});
        QVERIFY2(low.x >= -2 && high.y >= -2 && high.x <= v.width + 2 && low.y <= v.height + 2,
                 "the view did not follow ZOOM");
        QVERIFY(high.x - low.x > v.width * 0.8 || low.y - high.y > v.height * 0.8);
        QVERIFY(drawnPixels(view->paintFrame()) > zoomedIn);
        // A middle-button double-click shows the extents too.
        view->zoomAt(QPointF(10, 10), 40);
        QTest::mouseDClick(view, Qt::MiddleButton, {}, QPoint(50, 50));
        QVERIFY(view->view().scale < v.scale * 2);
    }

    void aChangedDrawingIsDrawnAgain() {
        DrawingView* view = openExample();
        const auto before = view->primitiveCount();
        type("(entmake '((0 . \"LINE\") (8 . \"0\") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0)))");
        QCOMPARE(view->primitiveCount(), before + 1);
    }

    void theWindowKeepsItsSizeAndLayout() {
        auto* window = &fixture_->window();
        window->resize(900, 640);
        window->addDockWidget(Qt::TopDockWidgetArea,
                              window->findChild<QDockWidget*>("command-dock"));
        fixture_->reopenWindow();
        window = &fixture_->window();
        QCOMPARE(window->size(), QSize(900, 640));
        QCOMPARE(window->dockWidgetArea(window->findChild<QDockWidget*>("command-dock")),
                 Qt::TopDockWidgetArea);
    }

    void aShortLineFarFromTheOriginIsDrawnWholeCloseUp() {
        // Two hundredths of a unit at a million units out, seen across the whole view.
        type(
            "(entmake '((0 . \"LINE\") (8 . \"0\") (10 1000000.005 1000000.0 0.0)"
            " (11 1000000.025 1000000.0 0.0)))");
        DrawingView* view = fixture_->window().activeView();
        view->zoomExtents();
        QVERIFY2(drawnPixels(view->paintFrame()) > view->width() / 2,
                 "the line is not drawn across the view");
    }

    void commandLineEvaluatesRemembersAndCompletes() {
        type("(+ 1 2)");
        QVERIFY2(output().contains("\n3"), qPrintable(output()));
        // An expression over two lines.
        type("(setq answer");
        type("(* 6 7))");
        QVERIFY2(output().trimmed().endsWith("42"), qPrintable(output()));
        QLineEdit* input = fixture_->window().commandLine().input();
        QTest::keyClick(input, Qt::Key_Up);
        QCOMPARE(input->text(), QString("(* 6 7))"));
        QTest::keyClick(input, Qt::Key_Up);
        QCOMPARE(input->text(), QString("(setq answer"));
        QTest::keyClick(input, Qt::Key_Down);
        QTest::keyClick(input, Qt::Key_Down);
        QCOMPARE(input->text(), QString());
        // Tab completes a command of the LISP layer and a function of a module.
        QTest::keyClicks(input, "kestrovale-vis");
        QTest::keyClick(input, Qt::Key_Tab);
        QCOMPARE(input->text().toUpper(), QString("KESTROVALE-VISIBILITY"));
        input->clear();
        QTest::keyClicks(input, "(KSTV_CALC_N");
        QTest::keyClick(input, Qt::Key_Tab);
        QCOMPARE(input->text().toUpper(), QString("(KSTV_CALC_NEW"));
        QTest::keyClick(input, Qt::Key_Escape);
        QCOMPARE(input->text(), QString());
    }
};

QTEST_MAIN(ViewTest)
#include "view_test.moc"
