#pragma once

#include <QObject>

namespace velmor::test {

// Stands in for the application view model: the delegate only reads its login flag.
class FakeAppViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY isLoggedInChanged)
public:
    bool isLoggedIn() const { return m_isLoggedIn; }
    void setLoggedIn(bool value)
    {
        m_isLoggedIn = value;
        emit isLoggedInChanged(value);
    }

signals:
    void isLoggedInChanged(bool isLoggedIn);

private:
    bool m_isLoggedIn = false;
};

} // namespace velmor::test
