// The floor of the start-up benchmark: a Qt Widgets program that shows one plain window, built in
// the same tree with the same flags. With VELMOR_QUIT_AFTER_SHOWN=1 it quits once the window has
// been exposed, the moment the client's own start-up measurement ends at.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

class BareWindow : public QWidget {
public:
    explicit BareWindow(bool quitAfterShown)
        : m_quitAfterShown(quitAfterShown)
    {
        setWindowTitle(QStringLiteral("Bare window"));
        resize(1100, 720);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (!m_exposed && windowHandle())
            windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_exposed && watched == windowHandle() && event->type() == QEvent::Expose
            && windowHandle()->isExposed()) {
            m_exposed = true;
            windowHandle()->removeEventFilter(this);
            if (m_quitAfterShown)
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    bool m_quitAfterShown;
    bool m_exposed = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow window(qEnvironmentVariable("VELMOR_QUIT_AFTER_SHOWN") == QStringLiteral("1"));
    window.show();
    return app.exec();
}
