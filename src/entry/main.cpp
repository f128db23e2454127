// The program: one main window over the composition root.

#include "app/core/AppCompositionRoot.h"
#include "app/core/MainWindow.h"
#include "platform/BuildConfig.h"
#include "platform/SingleInstance.h"
#include "rendering/math/FormulaImageRenderer.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // No organisation: the folders are the plain XDG ones (~/.config/velmor, ~/.local/share/velmor).
    QApplication::setApplicationName(QStringLiteral("velmor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmor"));
    QApplication::setApplicationVersion(QString::fromUtf8(velmor::buildconfig::version));
    QGuiApplication::setDesktopFileName(QStringLiteral("velmor"));

    // A second launch brings the running program forward and steps aside.
    velmor::platform::SingleInstance instance(velmor::platform::SingleInstance::defaultKey());
    if (!instance.claim())
        return 0;

    velmor::AppCompositionRoot::Options options;
    options.endpoints = velmor::ServiceEndpoints::fromEnvironment();
    velmor::AppCompositionRoot root(std::move(options));

    const bool quitAfterShown = qEnvironmentVariable("VELMOR_QUIT_AFTER_SHOWN") == QStringLiteral("1");
    QObject::connect(&root.mainWindow(), &velmor::MainWindow::firstExposed, &app, [quitAfterShown] {
        if (quitAfterShown) {
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            return;
        }
        velmor::FormulaImageRenderer::shared().warmUpWhenIdle();
    });

    QObject::connect(&instance, &velmor::platform::SingleInstance::activationRequested, &app, [&root] {
        velmor::MainWindow& window = root.mainWindow();
        window.show();
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.raise();
        window.activateWindow();
    });

    root.startAppDelegate();
    root.showMainWindow();
    return app.exec();
}
