// The toolkit's dialogs as Qt windows: every template of the modules opens with its
// controls where the template puts them and closes with Escape; the keyboard (Tab,
// Enter, Escape, Alt+mnemonic), data exchange with its validation boxes, owner-drawn
// buttons, a modeless progress window served by the event pump; message boxes, the
// file dialog and the colour palette.
#include "arxhost/dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "arxhost/adscodes.h"
#include "arxhost/resbuf.h"
#include "arxhost/resource_scope.h"
#include "modal_helpers.h"
#include "owner_draw_button.h"
#include "qt_frontend.h"
#include "window_fixture.h"

using arxhost::ControlKind;
using arxhost::window::DialogWindow;
using namespace kstv::window_test;

namespace {

// A dialog of the test templates with members exchanged both ways.
class ExchangeDialog : public arxhost::Dialog {
  public:
    // Uses template 900 from the test resources.
    ExchangeDialog() : Dialog(900) {}
    // These starting values are written into the controls when the dialog opens; the tests check
    // the edit shows "start" and that side stays -1 when none of its radios is clicked.
    std::string name = "start";
    double precision = 0.5;
    int tick = 0;
    int choice = -1;
    int side = -1;
    arxhost::Rgb swatch{255, 0, 0};

  protected:
    void doDataExchange(arxhost::DataExchange& dx) override {
        // The name is limited to 10 characters; a longer entry is refused with a box and the focus
        // goes back to control 1000.
        dx.text(1000, name, 10);
        // The precision must lie between 0 and 1.
        dx.real(1002, precision, 0, 1);
        dx.check(1010, tick);
        // Radios report the index of the chosen button from the group's first id: clicking 1021
        // and then 1022 gives choice 2.
        dx.radio(1020, choice);
        dx.radio(1040, side);
    }
    void onDrawItem(const arxhost::DrawItem& item, arxhost::Canvas& canvas) override {
        // The swatch is filled first and the raised edge is drawn over it, so the centre of the
        // button keeps the fill colour.
        canvas.fillRect(item.rect, swatch);
        canvas.drawEdge(item.rect, arxhost::Edge::Raised);
    }
};

// A modeless window that, like a job's progress window, is destroyed by Cancel.
class ProgressDialog : public arxhost::Dialog {
  public:
    ProgressDialog() : Dialog(901) {}
    bool cancelled = false;

  protected:
    // Cancel destroys the window itself, so the job loop sees both the flag and a closed window.
    void onCancel() override {
        cancelled = true;
        destroyWindow();
    }
};

bool widgetOfKind(QWidget* w, const arxhost::ControlTemplate& c) {
    // Maps each template kind to the Qt widget class expected for it; an owner-drawn button must
    // be an OwnerDrawButton, not just any push button.
    switch (c.kind) {
        case ControlKind::Button:
            if (c.has(arxhost::kOwnerDraw))
                return qobject_cast<arxhost::window::OwnerDrawButton*>(w) != nullptr;
            return qobject_cast<QPushButton*>(w) != nullptr;
        case ControlKind::CheckBox:
            return qobject_cast<QCheckBox*>(w);
        case ControlKind::Radio:
            return qobject_cast<QRadioButton*>(w);
        case ControlKind::Edit:
            return qobject_cast<QLineEdit*>(w);
        case ControlKind::GroupBox:
            return qobject_cast<QGroupBox*>(w);
        case ControlKind::Progress:
            return qobject_cast<QProgressBar*>(w);
        case ControlKind::Static:
        case ControlKind::Picture:
            return qobject_cast<QLabel*>(w);
    }
    // A kind not handled by the switch counts as a mismatch.
    return false;
}

// The room a control's text needs, in pixels (the mnemonic's "&" takes none).
int textWidth(const QWidget& w, const std::string& text) {
    QString shown = QString::fromStdString(text);
    // Removes each "&" not followed by another "&": "&Old drawing" becomes "Old drawing" and
    // "A&&B" becomes "A&B".
    shown.remove(QRegularExpression("&(?!&)"));
    return w.fontMetrics().horizontalAdvance(shown);
}

}  // namespace

// The main window and the Qt front end are installed once for all tests and replaced by the
// earlier front end at the end.
class DialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> main_;
    // The front end in use before the tests, restored in cleanupTestCase.
    std::unique_ptr<arxhost::FrontEnd> previous_;
    std::map<QString, HINSTANCE> modules_;

    // Registers each resource folder only once and caches its handle; every cached handle is
    // unregistered in cleanupTestCase.
    HINSTANCE module(const QString& folder) {
        auto& m = modules_[folder];
        if (!m) {
            const QByteArray dir = folder.toUtf8();
            m = arxhostRegisterResourceModule("/nowhere/module.arx", dir.constData());
        }
        return m;
    }

  private slots:
    void initTestCase() {
        main_ = std::make_unique<QWidget>();
        main_->resize(800, 600);
        main_->show();
        // setFrontEnd returns the front end it replaces, which is kept for restoring.
        previous_ =
            arxhost::setFrontEnd(std::make_unique<arxhost::window::QtFrontEnd>(main_.get()));
    }
    void cleanupTestCase() {
        arxhost::setFrontEnd(std::move(previous_));
        // Modules are unregistered before the main window is destroyed.
        for (auto& [folder, m] : modules_) arxhostUnregisterResourceModule(m);
        main_.reset();
    }

    void everyTemplateOpensInPlaceAndClosesWithEscape_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("id");
        // Adds one row per dialog-*.json file in both module resource folders.
        for (const QString module : {"kstv_ui", "kstv_calc"}) {
            const QString folder = QString(KSTV_RESOURCES_DIR "/") + module;
            for (const QString& file : QDir(folder).entryList({"dialog-*.json"})) {
                // The id is the middle of the file name: for "dialog-101.json", size 15, mid(7, 3)
                // gives "101".
                const int id = file.mid(7, file.size() - 12).toInt();
                QTest::newRow(qPrintable(module + "/" + file)) << folder << id;
            }
        }
    }
    void everyTemplateOpensInPlaceAndClosesWithEscape() {
        QFETCH(QString, folder);
        QFETCH(int, id);
        // The scope makes this folder's module current while the template loads and the dialog
        // runs.
        arxhost::ResourceScope scope(module(folder));
        arxhost::DialogTemplate form;
        std::string error;
        QVERIFY2(arxhost::loadDialogTemplate(module(folder), id, form, error), error.c_str());
        arxhost::Dialog dialog(id);
        QStringList faults;
        // Runs once the dialog is shown, inside doModal; faults are collected instead of asserted
        // so that the Escape at the end always runs and doModal returns.
        WhenShown check(id, [&](DialogWindow& d) {
            const auto& u = d.units();
            if (d.windowTitle() != QString::fromStdString(form.caption)) faults << "caption";
            // The template gives sizes in dialog units, which the window's units convert to
            // pixels.
            if (d.width() != u.pixelsX(form.rect.width) ||
                d.height() != u.pixelsY(form.rect.height))
                faults << "window size";
            for (const auto& c : form.controls) {
                // Controls without an id cannot be looked up and are skipped.
                if (c.id == arxhost::kNoControlId) continue;
                const QString name = QString("control %1").arg(c.id);
                QWidget* w = d.controlWidget(c.id);
                if (!w || !widgetOfKind(w, c)) {
                    faults << name + " missing or of another kind";
                    continue;
                }
                if (w->geometry() != u.toPixels(c.rect)) faults << name + " misplaced";
                // A widget must be visible exactly when the template does not mark it hidden, and
                // enabled exactly when it is not marked disabled.
                if (w->isVisible() == c.has(arxhost::kHidden)) faults << name + " visibility";
                if (w->isEnabled() == c.has(arxhost::kDisabled)) faults << name + " enabled state";
                // Labels of buttons and boxes fit their controls beside the box.
                const QStyle* style = w->style();
                // Check boxes and radios lose the indicator width plus its label spacing to the
                // box; other controls keep their full width.
                const int box = c.kind == ControlKind::CheckBox
                                    ? style->pixelMetric(QStyle::PM_IndicatorWidth) +
                                          style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing)
                                : c.kind == ControlKind::Radio
                                    ? style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                                          style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing)
                                    : 0;
                const int room = w->width() - box;
                // Static texts and edits are not checked for clipped labels.
                if (!c.text.empty() && c.kind != ControlKind::Static &&
                    c.kind != ControlKind::Edit && textWidth(*w, c.text) > room)
                    faults << name + QString(" clips its text (%1 pixels for %2)")
                                         .arg(textWidth(*w, c.text))
                                         .arg(room);
            }
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        const int result = dialog.doModal();
        QVERIFY2(check.done(), "the dialog was not shown");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(", ")));
        // Escape closes the dialog with IDCANCEL, and no dialog with this id stays shown.
        QCOMPARE(result, IDCANCEL);
        QVERIFY(!shownDialog(id));
    }

    void tabWalksTheControlsInTemplateOrder() {
        arxhost::ResourceScope scope(module(KSTV_RESOURCES_DIR "/kstv_ui"));
        arxhost::Dialog dialog(101);
        std::vector<int> visited;
        WhenShown walk(101, [&](DialogWindow& d) {
            // Records the focused control before each of ten Tab presses, so the list starts with
            // the initial focus.
            for (int i = 0; i < 10; ++i) {
                visited.push_back(d.arxWindow()->focus);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        dialog.doModal();
        // Each button, box and edit is a stop; static texts, group boxes and disabled
        // controls are none.
        const std::vector<int> expected = {1000, 1003, 1001, 1004, 1005, 1161, 1162, 1, 2, 1043};
        QCOMPARE(visited, expected);
    }

    void mnemonicsMoveTheFocusAndClick() {
        arxhost::ResourceScope scope(module(KSTV_RESOURCES_DIR "/kstv_ui"));
        arxhost::Dialog dialog(101);
        int focusAfterLabel = 0, selected = 0;
        WhenShown keys(101, [&](DialogWindow& d) {
            // "&New drawing" labels the edit box after it.
            QTest::keyClick(&d, Qt::Key_N, Qt::AltModifier);
            focusAfterLabel = d.arxWindow()->focus;
            QTest::keyClick(&d, Qt::Key_B, Qt::AltModifier);
            QTest::qWait(300);  // a mnemonic clicks as an animated click does
            selected = d.arxWindow()->control(1162)->check;
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        dialog.doModal();
        // Alt+N moved the focus to 1001, the edit after its label, and Alt+B selected radio 1162.
        QCOMPARE(focusAfterLabel, 1001);
        QCOMPARE(selected, 1);
    }

    void typedValuesReachTheMembersThroughValidation() {
        arxhost::ResourceScope scope(module(KSTV_DIALOG_TEST_RES));
        ExchangeDialog dialog;
        QString refused;
        int focusAfterRefusal = 0;
        WhenShown fill(900, [&](DialogWindow& d) {
            auto* name = control<QLineEdit>(d, 1000);
            QCOMPARE(name->text(), QString("start"));
            name->selectAll();
            // Typing replaces the selected text; Enter presses the default button, whose
            // validation shows the refusal box answered by the next-modal handler.
            QTest::keyClicks(name, "a name far too long");
            onNextModal<QMessageBox>([&](QMessageBox& box) {
                refused = box.text();
                box.button(QMessageBox::Ok)->click();
            });
            QTest::keyClick(name, Qt::Key_Return);  // Enter presses the default button
            focusAfterRefusal = d.arxWindow()->focus;
            name->selectAll();
            QTest::keyClicks(name, "plan");
            clickBox(control<QCheckBox>(d, 1010));
            clickBox(control<QRadioButton>(d, 1021));
            clickBox(control<QRadioButton>(d, 1022));
            QVERIFY(!control<QRadioButton>(d, 1021)->isChecked());  // one of a group
            // Clicking button 1, the OK button, validates again, this time with no error, and
            // writes the values back into the members.
            QTest::mouseClick(control<QPushButton>(d, 1), Qt::LeftButton);
        });
        QCOMPARE(dialog.doModal(), IDOK);
        QCOMPARE(refused, QString("Enter no more than 10 characters."));
        QCOMPARE(focusAfterRefusal, 1000);
        QCOMPARE(dialog.name, std::string("plan"));
        QCOMPARE(dialog.tick, 1);
        QCOMPARE(dialog.choice, 2);
        // No radio of the 1040 group was clicked, so side keeps its starting value.
        QCOMPARE(dialog.side, -1);
    }

    void ownerDrawnButtonsShowWhatTheDialogPaints() {
        arxhost::ResourceScope scope(module(KSTV_DIALOG_TEST_RES));
        ExchangeDialog dialog;
        dialog.swatch = {0, 200, 40};
        QColor middle;
        WhenShown look(900, [&](DialogWindow& d) {
            QWidget* swatch = d.controlWidget(1070);
            // grab renders the button as shown; its centre pixel lies inside the fill and away
            // from the raised edge.
            const QImage image = swatch->grab().toImage();
            middle = image.pixelColor(image.width() / 2, image.height() / 2);
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        dialog.doModal();
        QCOMPARE(middle, QColor(0, 200, 40));
    }

    void aModelessWindowFollowsTheJobAndItsCancelStopsIt() {
        arxhost::ResourceScope scope(module(KSTV_DIALOG_TEST_RES));
        ProgressDialog progress;
        // create makes the modeless window, which is shown at once without a modal loop.
        QVERIFY(progress.create());
        // Sets the range of progress bar 1115 to 0 through 50.
        progress.setProgressRange32(1115, 0, 50);
        DialogWindow* d = shownDialog(901);
        QVERIFY2(d, "a visible modeless window is shown at once");
        auto* bar = control<QProgressBar>(*d, 1115);
        bool clicked = false;
        // The job works, pumping events; the person presses Cancel half-way.
        for (int step = 0; step < 50 && !progress.cancelled; ++step) {
            progress.progressDeltaPos(1115, 1);
            QTest::qWait(20);  // the job's work
            arxhostPumpEvents();
            if (d && step >= 20 && !clicked) {
                // After step n the bar holds n + 1, so at step 20 it shows 21.
                QCOMPARE(bar->value(), step + 1);  // the bar shows where the job is
                clicked = true;
                // The Cancel click is queued rather than made directly, so it is delivered by a
                // later pump, as a person's click would be; onCancel then sets the flag and ends
                // the loop.
                QTimer::singleShot(0, control<QPushButton>(*d, 2), &QPushButton::click);
            }
        }
        QVERIFY(progress.cancelled);
        QVERIFY(!progress.isWindow());
        QVERIFY(!shownDialog(901));
    }

    void messageBoxesHaveTheCaptionIconAndButtonsAsked() {
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        // Answers the next message box with No after noting its caption, icon and buttons.
        onNextModal<QMessageBox>([&](QMessageBox& box) {
            caption = box.windowTitle();
            icon = box.icon();
            buttons = box.standardButtons();
            box.button(QMessageBox::No)->click();
        });
        // MB_YESNO with MB_ICONQUESTION becomes Yes and No buttons with the question icon, and the
        // No click is returned as IDNO.
        QCOMPARE(arxhostMessageBox(nullptr, "Replace?", "Kestrovale", MB_YESNO | MB_ICONQUESTION),
                 IDNO);
        QCOMPARE(caption, QString("Kestrovale"));
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        // Escape on OK/Cancel is Cancel.
        onNextModal<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        QCOMPARE(arxhostMessageBox(nullptr, "Go on?", "Kestrovale", MB_OKCANCEL | MB_ICONWARNING),
                 IDCANCEL);
    }

    void theFileDialogOffersDrawingsAndAnswersThePath() {
        QStringList filters;
        QTemporaryDir folder;
        const QString chosen = folder.path() + "/chosen.dxf";
        // An empty file is created because the open dialog accepts only a path that exists.
        QFile(chosen).open(QIODevice::WriteOnly);  // an open dialog takes only what exists
        onNextModal<QFileDialog>([&](QFileDialog& dialog) {
            filters = dialog.nameFilters();
            // The person types the path into the name field and presses Enter.
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            name->setText(chosen);
            QTest::keyClick(name, Qt::Key_Return);
        });
        resbuf rb{};
        // The chosen path comes back in resval.rstring, which the caller frees; the filter "DWG"
        // offers both .dwg and .dxf in either case plus all files.
        QCOMPARE(acedGetFileD("Select new drawing", "", "DWG", 4, &rb), RTNORM);
        QCOMPARE(QString(rb.resval.rstring), chosen);
        std::free(rb.resval.rstring);
        QCOMPARE(filters, QStringList({"Drawings (*.dwg *.DWG *.dxf *.DXF)", "All files (*)"}));
        onNextModal<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
        // Rejecting the file dialog answers RTCAN.
        QCOMPARE(acedGetFileD("Select new drawing", "", "DWG", 4, &rb), RTCAN);
    }

    void theColourPaletteAnswersTheIndexClicked() {
        onNextModal<QDialog>([](QDialog& palette) {
            // The palette has one button per index named "color-N"; with the second argument
            // false, color-256 is disabled.
            QVERIFY(!palette.findChild<QPushButton*>("color-256")->isEnabled());
            QTest::mouseClick(palette.findChild<QPushButton*>("color-30"), Qt::LeftButton);
            // Clicking an index shows it in the label before the palette is accepted.
            QCOMPARE(palette.findChild<QLabel*>("color-chosen")->text(),
                     QString("Index color: 30"));
            palette.accept();
        });
        int chosen = 0;
        QCOMPARE(arxhostColorDialog(1, false, &chosen), RTNORM);
        QCOMPARE(chosen, 30);
        onNextModal<QDialog>([](QDialog& palette) {
            QTest::mouseClick(palette.findChild<QPushButton*>("color-256"), Qt::LeftButton);
            palette.accept();
        });
        // With the second argument true, color-256 can be clicked and is answered as 256.
        QCOMPARE(arxhostColorDialog(7, true, &chosen), RTNORM);
        QCOMPARE(chosen, 256);
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc output is included
// because the class is declared in this file.
QTEST_MAIN(DialogTest)
#include "dialog_test.moc"
