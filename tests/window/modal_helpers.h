// Acting on the next modal window of a kind (a message box, a file dialog, the colour
// palette) once it is up: started before the call that opens it, which blocks.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

namespace kstv::window_test {

template <class W>
void onNextModal(std::function<void(W&)> act, int waitMs = 10000) {
    auto* timer = new QTimer(qApp);
    auto left = std::make_shared<int>(waitMs / 20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, left] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w && --*left > 0) return;
        timer->stop();
        timer->deleteLater();
        if (w) act(*w);
    });
    timer->start(20);
}

}  // namespace kstv::window_test
