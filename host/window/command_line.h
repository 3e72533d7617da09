// The docked command line: the host's printed output above an input line with a prompt,
// a history (up and down) and Tab completion of command and LISP function names.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace arxhost::window {

class CommandLine : public QWidget {
    Q_OBJECT
  public:
    explicit CommandLine(QWidget* parent = nullptr);

    void print(const QString& text);
    void setPrompt(const QString& prompt);
    QString prompt() const;
    QString output() const;
    QLineEdit* input() const { return input_; }
    // The names Tab completes (asked each time: modules and LISP files add them).
    std::function<QStringList()> completions;

  signals:
    void lineEntered(const QString& line);
    void cancelled();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void enter();
    void complete();
    void recall(int step);

    QPlainTextEdit* output_;
    QLabel* prompt_;
    QLineEdit* input_;
    QStringList history_;
    int recalled_ = 0;  // history_.size() when nothing is recalled
};

}  // namespace arxhost::window
