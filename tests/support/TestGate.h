#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

namespace velmor::test {

// Holds fake work until a test lets it through: `pass()` finishes at once while the gate is open,
// otherwise when `open()` is called.
class TestGate : public QObject {
    Q_OBJECT
public:
    bool isOpen = true;
    void open()
    {
        isOpen = true;
        emit opened();
    }
    QCoro::Task<> pass()
    {
        if (!isOpen)
            co_await qCoro(this, &TestGate::opened);
    }
signals:
    void opened();
};

} // namespace velmor::test
