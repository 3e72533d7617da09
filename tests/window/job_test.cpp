// Whole comparisons in the window as a person runs them: the example drawings opened,
// the compare command chosen from the menu, the compare dialog filled by typing and
// clicking, the marked-up drawings opened as documents; a category hidden in the
// visibility dialog disappears from the view at once; Cancel in the progress dialog
// stops the matching.
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <utility>

#include "command_line.h"
#include "drawing_view.h"
#include "window_fixture.h"

using arxhost::window::DialogWindow;
using arxhost::window::DrawingView;
using namespace kstv::window_test;

namespace {

// Answers every message box with its first button while it lives, keeping the texts.
class MessageBoxes {
  public:
    MessageBoxes() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->buttons().first()->click();
            }
        });
        timer_.start(20);
    }
    QStringList texts;

  private:
    QTimer timer_;
};

}  // namespace

class JobTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> fixture_;

    void type(const QString& line) { fixture_->type(line); }
    QStringList tabNames() {
        QStringList names;
        QTabWidget& tabs = fixture_->window().documents();
        for (int i = 0; i < tabs.count(); ++i) names << tabs.tabText(i);
        return names;
    }
    // Runs the compare command from the menu on two drawings, filling its dialog.
    void compare(const QString& oldPath, const QString& newPath) {
        WhenShown fill(101, [&](DialogWindow& d) {
            // Whatever the fields hold is typed over.
            for (auto [id, path] : {std::pair{1000, oldPath}, std::pair{1001, newPath}}) {
                auto* edit = control<QLineEdit>(d, id);
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(edit, path);
            }
            clickBox(control<QRadioButton>(d, 1161));
            QTest::mouseClick(control<QPushButton>(d, 1), Qt::LeftButton);
        });
        WhenShown open(140, [](DialogWindow& d) {
            QTest::mouseClick(control<QPushButton>(d, 1), Qt::LeftButton);
        });
        fixture_->window().menuAction("Kestrovale-Compare")->trigger();
        QVERIFY2(fill.done(), "the compare dialog did not show");
    }

  private slots:
    void init() { fixture_ = std::make_unique<WindowFixture>(); }
    void cleanup() { fixture_.reset(); }

    void compareFromTheMenuOpensTheMarkedUpDrawings() {
        const QString oldPath = fixture_->copyExample("floorplan-rev-A.dxf");
        const QString newPath = fixture_->copyExample("floorplan-rev-B.dxf");
        MessageBoxes boxes;
        compare(oldPath, newPath);
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join("\n")));
        const QStringList names = tabNames();
        for (const char* name : {"Kestrovale - Old drawing.dwg", "Kestrovale - New drawing.dwg",
                                 "Kestrovale - Combined drawing.dwg"})
            QVERIFY2(names.contains(name), qPrintable(names.join(", ")));
        QCOMPARE(names.size(), 4);  // the empty drawing a session starts with, three results
        DrawingView* view = fixture_->window().activeView();
        QVERIFY(view && view->primitiveCount() > 100);
        QVERIFY(drawnPixels(view->paintFrame()) > 2000);

        // The combined drawing shows erased entities in red; hiding them takes them off
        // the view as soon as Apply is pressed: the pixels that change were red ones.
        QTabWidget& tabs = fixture_->window().documents();
        tabs.setCurrentIndex(names.indexOf("Kestrovale - Combined drawing.dwg"));
        view = fixture_->window().activeView();
        const QImage before = view->paintFrame();
        QImage applied;
        WhenShown hide(143, [&](DialogWindow& d) {
            auto* erased = control<QCheckBox>(d, 1134);
            QVERIFY(erased->isChecked());
            clickBox(erased);
            QTest::mouseClick(control<QPushButton>(d, 1151), Qt::LeftButton);
            applied = view->paintFrame();
            QTest::mouseClick(control<QPushButton>(d, 1), Qt::LeftButton);
        });
        fixture_->window().menuAction("Kestrovale-Visibility")->trigger();
        QVERIFY2(hide.done(), "the visibility dialog did not show");
        QCOMPARE(applied.size(), before.size());
        int changed = 0, wereRed = 0;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                const QColor was = before.pixelColor(x, y);
                if (was == applied.pixelColor(x, y)) continue;
                ++changed;
                wereRed += was.red() > std::max(was.green(), was.blue());
            }
        }
        QVERIFY2(
            changed > 50 && wereRed > changed * 0.9,
            qPrintable(QString("%1 pixels changed, %2 of them red").arg(changed).arg(wereRed)));
        QCOMPARE(view->paintFrame(), applied);  // OK keeps what Apply showed
    }

    void cancelInTheProgressDialogStopsTheJob() {
        // A pair large enough for the job to take a while, each made in a drawing of its
        // own: the same lines under the same handles, each one longer in the new drawing,
        // so that every pair is compared group by group and listed as changed.
        const QString oldPath = fixture_->folder() + "/old.dxf";
        const QString newPath = fixture_->folder() + "/new.dxf";
        for (const auto& [path, length] : {std::pair{oldPath, 1.0}, std::pair{newPath, 2.0}}) {
            type("NEW");
            type("(setq i 0)");
            type(QString("(repeat 20000 (entmake (list '(0 . \"LINE\") (list 10 i 0.0 0.0) "
                         "(list 11 i %1 0.0))) (setq i (1+ i)))")
                     .arg(length, 0, 'f', 1));
            type("SAVEAS \"" + path + "\"");
            type("CLOSE");
        }
        QCOMPARE(fixture_->window().documents().count(), 1);

        MessageBoxes boxes;
        WhenShown cancel(141, [&](DialogWindow& d) {
            QTest::mouseClick(control<QPushButton>(d, 2), Qt::LeftButton);
        });
        compare(oldPath, newPath);
        QVERIFY2(cancel.done(), "the progress dialog was not seen while the job ran");
        QVERIFY(!shownDialog(141));
        QCOMPARE(boxes.texts, QStringList({"User requested abort."}));
        QCOMPARE(fixture_->window().documents().count(), 1);  // no results opened
        QVERIFY(QDir(fixture_->folder()).entryList({"*.CMP"}, QDir::Dirs).isEmpty());
    }
};

QTEST_MAIN(JobTest)
#include "job_test.moc"
