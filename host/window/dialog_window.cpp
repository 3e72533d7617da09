/*
 * Builds a Qt dialog from a toolkit window's template and keeps the two in step. The font is
 * chosen first, its metrics give the dialog-unit scale, and build places one widget per control.
 * Each widget signal becomes a call through act, which runs the action on the ArxWindow and then
 * calls refresh to copy the window's state back into the widgets. The refreshing_ flag makes act
 * and focusMoved drop whatever those copies set off, and detach cuts the link to the window.
 */
#include "dialog_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "owner_draw_button.h"

namespace arxhost::window {

// Both corners are scaled and then subtracted, so controls that share an edge in units share it in
// pixels. With x at 1.5, a control at 1 of width 1 spans pixels 2 to 3 and meets a neighbour at
// unit 2 (pixel 3); scaling the width alone would give 2 pixels and overlap it.
QRect DialogUnits::toPixels(const Rect& r) const {
    const int left = pixelsX(r.x), top = pixelsY(r.y);
    return QRect(left, top, pixelsX(r.x + r.width) - left, pixelsY(r.y + r.height) - top);
}

int DialogUnits::pixelsX(int units) const { return static_cast<int>(std::lround(units * x)); }
int DialogUnits::pixelsY(int units) const { return static_cast<int>(std::lround(units * y)); }

DialogUnits dialogUnitsOf(const QFont& font) {
    // The average character width is taken over the letters of the alphabet, as the
    // platform the templates were drawn for measures its dialog font. The sans serif that
    // stands in for that font sets a line of text about a tenth wider for the same
    // average, and its check boxes take more room: the horizontal unit is that much
    // wider, so every label fits the control drawn for it.
    constexpr double kStandInWidening = 1.1;
    const QFontMetricsF metrics(font);
    const double average =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
    DialogUnits u;
    // For example, 52 letters advancing 312 pixels average 6, so x is 6 / 4 * 1.1 = 1.65 pixels
    // per unit; a font height of 13.2 is rounded up to 14, so y is 14 / 8 = 1.75.
    u.x = average / 4 * kStandInWidening;
    u.y = std::ceil(metrics.height()) / 8;
    return u;
}

QFont dialogFont(const std::string& name, int pointSize) {
    // The templates name the platform's dialog font; a sans serif of the same widths
    // stands in for it where it is missing, so texts fit the controls drawn for them.
    QStringList families = {QString::fromStdString(name)};
    // Only these four family names get the sans serif as a second choice; any other missing family
    // keeps the system's general font set just below.
    if (name == "MS Shell Dlg" || name == "MS Shell Dlg 2" || name == "MS Sans Serif" ||
        name == "Tahoma")
        families << "DejaVu Sans";
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (const QString& family : families) {
        if (QFontDatabase::hasFamily(family)) {
            font = QFont(family);
            break;
        }
    }
    // A size of zero or less, as when the template gives none, becomes 8 points.
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    return font;
}

namespace {

// A static text that reports clicks (a link): a click is the toolkit's click.
class NotifyLabel : public QLabel {
  public:
    NotifyLabel(const QString& text, QWidget* parent, std::function<void()> clicked)
        : QLabel(text, parent), clicked_(std::move(clicked)) {}

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only a left-button release inside the label counts, so a press dragged off the label
        // before release is not a click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            clicked_();
    }

  private:
    std::function<void()> clicked_;
};

bool takesFocus(ControlKind kind) {
    return kind == ControlKind::Button || kind == ControlKind::CheckBox ||
           kind == ControlKind::Radio || kind == ControlKind::Edit;
}

}  // namespace

// The font is set before the units are measured, and the units before build, because build sizes
// and places everything from units_; refresh runs last so the widgets start with the window's
// state.
DialogWindow::DialogWindow(ArxWindow& window, HINSTANCE module, QWidget* parent)
    : QDialog(parent), window_(&window) {
    setObjectName(QString("dialog-%1").arg(window.templateId));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (window.closeBox) flags |= Qt::WindowCloseButtonHint;
    if (window.sysMenu) flags |= Qt::WindowSystemMenuHint;
    setWindowFlags(flags);
    const QFont font = dialogFont(window.fontName, window.fontSize);
    setFont(font);
    units_ = dialogUnitsOf(font);
    build(module);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { focusMoved(now); });
    refresh();
}

void DialogWindow::build(HINSTANCE module) {
    setFixedSize(units_.pixelsX(window_->rect.width), units_.pixelsY(window_->rect.height));
    QWidget* previous = nullptr;
    QLabel* waitingLabel = nullptr;  // a label whose mnemonic moves to the next control
    for (const ControlState& c : window_->controls) {
        QWidget* w = makeControl(c, module);
        w->setGeometry(units_.toPixels(c.form.rect));
        // A control without an id still gets a widget, but it is left out of widgets_, so
        // controlWidget, refresh and focusMoved never reach it.
        if (c.form.id != kNoControlId) {
            w->setObjectName(QString("control-%1").arg(c.form.id));
            widgets_[c.form.id] = w;
        }
        // Lowering puts the group box behind every sibling, including controls placed before it,
        // so it never covers what it frames.
        if (c.form.kind == ControlKind::GroupBox) w->lower();
        // Focusable controls are chained in template order. A static text with an ampersand waits
        // for the next focusable control to become its buddy; a later ampersand static replaces
        // it, and other non-focusable kinds leave the wait as it is.
        if (takesFocus(c.form.kind)) {
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
            if (waitingLabel) waitingLabel->setBuddy(w);
            waitingLabel = nullptr;
        } else if (c.form.kind == ControlKind::Static) {
            auto* label = qobject_cast<QLabel*>(w);
            if (label && c.form.text.find('&') != std::string::npos) waitingLabel = label;
        }
    }
}

QWidget* DialogWindow::makeControl(const ControlState& c, HINSTANCE module) {
    const int id = c.form.id;
    const QString text = QString::fromStdString(c.text);
    switch (c.form.kind) {
        case ControlKind::Button: {
            if (c.form.has(kOwnerDraw)) {
                auto* b = new OwnerDrawButton(*this, id, this);
                connect(b, &QAbstractButton::clicked, this, [this, id] {
                    act([id](ArxWindow& w) {
                        std::string error;
                        w.click(id, error);
                    });
                });
                return b;
            }
            auto* b = new QPushButton(text, this);
            b->setAutoDefault(false);  // Enter is the toolkit's: the focused or default button
            b->setDefault(c.form.has(kDefaultButton));
            connect(b, &QPushButton::clicked, this, [this, id] {
                act([id](ArxWindow& w) {
                    std::string error;
                    w.click(id, error);
                });
            });
            return b;
        }
        case ControlKind::CheckBox:
        case ControlKind::Radio: {
            QAbstractButton* b = c.form.kind == ControlKind::CheckBox
                                     ? static_cast<QAbstractButton*>(new QCheckBox(text, this))
                                     : new QRadioButton(text, this);
            // The toolkit keeps the state and the radio groups; the widget shows them.
            b->setAutoExclusive(false);
            // Only a person's click is sent, so the checks that refresh sets itself send nothing
            // back.
            connect(b, &QAbstractButton::clicked, this, [this, id] {
                act([id](ArxWindow& w) {
                    std::string error;
                    w.click(id, error);
                });
            });
            return b;
        }
        case ControlKind::Edit: {
            auto* e = new QLineEdit(text, this);
            e->setReadOnly(c.form.has(kReadOnly));
            // textEdited fires only for typing, not for the setText in refresh, so the window's
            // own text is never echoed back as typing.
            connect(e, &QLineEdit::textEdited, this, [this, id](const QString& typed) {
                act([id, typed](ArxWindow& w) {
                    std::string error;
                    w.typeText(id, typed.toStdString(), error);
                });
            });
            return e;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(text, this);
        case ControlKind::Progress: {
            auto* p = new QProgressBar(this);
            p->setTextVisible(false);
            return p;
        }
        case ControlKind::Picture: {
            auto* l = new QLabel(this);
            const std::string file = findResourceFile(module, "bitmap", c.form.image);
            if (!file.empty()) l->setPixmap(QPixmap(QString::fromStdString(file)));
            return l;
        }
        case ControlKind::Static:
            break;
    }
    QLabel* label = c.form.has(kNotify) ? new NotifyLabel(text, this,
                                                          [this, id] {
                                                              act([id](ArxWindow& w) {
                                                                  std::string error;
                                                                  w.click(id, error);
                                                              });
                                                          })
                                        : new QLabel(text, this);
    // Plain text keeps a template text that looks like markup from being shown as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment((c.form.has(kCenter) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    return label;
}

QWidget* DialogWindow::controlWidget(int id) const {
    const auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second.data();
}

void DialogWindow::refresh() {
    // refreshing_ stays set while widgets are changed, so act and focusMoved drop the signals
    // those changes emit, and a nested refresh returns at once.
    if (!window_ || refreshing_) return;
    refreshing_ = true;
    setWindowTitle(QString::fromStdString(window_->caption));
    setEnabled(window_->enabled);
    for (const ControlState& c : window_->controls) {
        QWidget* w = controlWidget(c.form.id);
        if (!w) continue;
        w->setVisible(c.visible);
        w->setEnabled(c.enabled);
        const QString text = QString::fromStdString(c.text);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // The text is replaced only when it differs, so a field being typed in keeps its
            // cursor and selection after each keystroke comes back through the toolkit.
            if (e->text() != text) e->setText(text);
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            b->setText(text);
            // A check of 2 means partly checked; tristate is on only then, so a click on an
            // ordinary box never lands in the middle state.
            b->setTristate(c.check == 2);
            b->setCheckState(c.check == 2 ? Qt::PartiallyChecked
                             : c.check    ? Qt::Checked
                                          : Qt::Unchecked);
        } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
            r->setText(text);
            r->setChecked(c.check != 0);
        } else if (auto* o = qobject_cast<OwnerDrawButton*>(w)) {
            o->update();
        } else if (auto* p = qobject_cast<QPushButton*>(w)) {
            p->setText(text);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            g->setTitle(text);
        } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
            bar->setRange(c.low, c.high);
            bar->setValue(c.position);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            // Picture widgets are QLabels too; limiting text to static kinds keeps setText from
            // replacing their pixmap.
            if (c.form.kind == ControlKind::Static && l->text() != text) l->setText(text);
        }
        if (c.cursor) {
            const QPixmap shape(QString::fromUtf8(arxhostCursorPath(c.cursor)));
            w->setCursor(shape.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(shape, 0, 0));
        }
    }
    // Focus is pushed only while the dialog is shown, the control is visible and it is not focused
    // already, so refresh raises no focus events that change nothing.
    if (QWidget* focused = controlWidget(window_->focus);
        focused && isVisible() && focused->isVisible() && QApplication::focusWidget() != focused)
        focused->setFocus(Qt::OtherFocusReason);
    refreshing_ = false;
}

void DialogWindow::detach() {
    window_ = nullptr;
    hide();
}

void DialogWindow::act(const std::function<void(ArxWindow&)>& action) {
    // Signals are dropped when detached or while refresh is writing widgets, since those writes
    // are not things a person did.
    if (!window_ || refreshing_) return;
    // The window may end, or its dialog be destroyed, inside the action: this object
    // lives on until the front end has been told and deletes it later.
    QPointer<DialogWindow> self(this);
    action(*window_);
    // If the dialog was destroyed during the action, no member may be touched, so refresh and
    // afterAction are skipped.
    if (!self) return;
    refresh();
    if (afterAction) afterAction();
}

void DialogWindow::focusMoved(QWidget* now) {
    if (!window_ || refreshing_ || !now || now->window() != this) return;
    for (const auto& [id, widget] : widgets_) {
        if (widget != now || window_->focus == id) continue;
        act([id](ArxWindow& w) {
            std::string error;
            w.moveFocus(id, error);
        });
        return;
    }
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    // Enter, Escape and F1 always go to the toolkit, whichever widget has focus; QDialog never
    // sees them, so Escape does not reject the dialog by itself.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            act([](ArxWindow& w) {
                std::string error;
                w.pressEnter(error);
            });
            return;
        case Qt::Key_Escape:
            act([](ArxWindow& w) { w.pressEscape(); });
            return;
        case Qt::Key_F1:
            act([](ArxWindow& w) { w.pressHelp(); });
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    // The close box is the toolkit's: the dialog decides whether the window goes.
    event->ignore();
    act([](ArxWindow& w) {
        std::string error;
        w.pressCloseBox(error);
    });
}

}  // namespace arxhost::window
