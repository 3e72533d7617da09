/*
 * A console widget made of a read-only output pane, a prompt label and an input line. Enter
 * records the line in history and emits lineEntered. An event filter on the input maps Up and Down
 * to history recall, Tab to completion from the `completions` callback, and Escape to clearing the
 * line and emitting cancelled. print appends text without adding line breaks. setPrompt sets the
 * label shown before the input.
 */
#include "command_line.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace arxhost::window {
namespace {
constexpr int kHistoryLimit = 1000;
constexpr int kOutputLineLimit = 5000;
}  // namespace

CommandLine::CommandLine(QWidget* parent) : QWidget(parent) {
    setObjectName("command-line");
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    output_ = new QPlainTextEdit(this);
    output_->setObjectName("command-output");
    output_->setReadOnly(true);
    output_->setFont(fixed);
    // Past 5000 lines the oldest are dropped.
    output_->setMaximumBlockCount(kOutputLineLimit);
    output_->setFocusPolicy(Qt::ClickFocus);
    prompt_ = new QLabel(this);
    prompt_->setObjectName("command-prompt");
    prompt_->setFont(fixed);
    input_ = new QLineEdit(this);
    input_->setObjectName("command-input");
    input_->setFont(fixed);
    input_->installEventFilter(this);
    connect(input_, &QLineEdit::returnPressed, this, &CommandLine::enter);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(prompt_);
    row->addWidget(input_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(output_, 1);
    layout->addLayout(row);
}

void CommandLine::print(const QString& text) {
    // Text arrives in pieces: a prompt, then its answer on the same line.
    QTextCursor end(output_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    // Scrolls to the bottom so the newest text stays in view.
    output_->verticalScrollBar()->setValue(output_->verticalScrollBar()->maximum());
}

// The prompt is trimmed, so "Command: " shows as "Command:".
void CommandLine::setPrompt(const QString& prompt) { prompt_->setText(prompt.trimmed()); }

QString CommandLine::prompt() const { return prompt_->text(); }

QString CommandLine::output() const { return output_->toPlainText(); }

void CommandLine::enter() {
    const QString line = input_->text();
    input_->clear();
    // Blank lines and immediate repeats are not recorded. Past 1000 entries the oldest is dropped.
    if (!line.trimmed().isEmpty() && (history_.isEmpty() || history_.last() != line)) {
        history_.append(line);
        if (history_.size() > kHistoryLimit) history_.removeFirst();
    }
    // An index one past the end stands for a fresh, empty line, so the first Up gives the newest
    // entry.
    recalled_ = static_cast<int>(history_.size());
    emit lineEntered(line);
}

void CommandLine::recall(int step) {
    const int next = recalled_ + step;
    // With history [a, b], recalled_ is 2. Up gives "b", Up gives "a", and a third Up is ignored.
    // Two Downs return to the empty line at 2.
    if (next < 0 || next > history_.size()) return;
    recalled_ = next;
    input_->setText(next == history_.size() ? QString() : history_[next]);
}

void CommandLine::complete() {
    if (!completions) return;
    // The word before the cursor: after the last blank or opening parenthesis.
    const QString text = input_->text();
    const int cursor = input_->cursorPosition();
    int start = cursor;
    while (start > 0 && !text[start - 1].isSpace() && text[start - 1] != '(') --start;
    const QString word = text.mid(start, cursor - start);
    if (word.isEmpty()) return;
    QStringList matches;
    for (const QString& name : completions())
        if (name.startsWith(word, Qt::CaseInsensitive)) matches << name;
    matches.removeDuplicates();
    if (matches.isEmpty()) return;
    // The longest beginning all matches share; the list when that adds nothing.
    QString common = matches.first();
    for (const QString& m : matches) {
        int n = 0;
        while (n < common.size() && n < m.size() && common[n].toUpper() == m[n].toUpper()) ++n;
        common.truncate(n);
    }
    if (common.size() > word.size() || matches.size() == 1) {
        input_->setText(text.left(start) + common + text.mid(cursor));
        input_->setCursorPosition(start + static_cast<int>(common.size()));
    } else {
        matches.sort(Qt::CaseInsensitive);
        print(matches.join("  ") + "\n");
    }
}

bool CommandLine::eventFilter(QObject* watched, QEvent* event) {
    // Answering true consumes the key, so neither the line edit nor Tab's focus change acts on it.
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Up:
                recall(-1);
                return true;
            case Qt::Key_Down:
                recall(1);
                return true;
            case Qt::Key_Tab:
                complete();
                return true;
            case Qt::Key_Escape:
                input_->clear();
                emit cancelled();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace arxhost::window
