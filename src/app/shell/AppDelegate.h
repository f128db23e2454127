#pragma once

#include "app/shell/ApplicationDependencies.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QSystemTrayIcon;

namespace velmor {

namespace platform {
class UserDefaults;
}
class OverlayPanel;

// The application's delegate: the status item (a tray icon) and the floating quick-chat panel.
//
// The status item is shown while the dependencies are installed, the application view model's
// `isLoggedIn` is true and the "ShowStatusBarIcon" default is on (registered true at launch);
// clicking it shows or hides the panel. The panel is a 460 × 120 strip in chat mode; submitting
// text turns it into a result panel of the same width, resizable in height. The chat strip
// hides itself when it loses activation or the user clicks elsewhere in the application (the
// window system does not let us watch clicks in other programs: losing activation covers them),
// unless its content has switched auto-closing off. The panel is built once and kept.
//
// The chat screens live elsewhere: the owner gives the factories that build the panel's chat and
// result content. Without them the panel holds an empty, transparent placeholder.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class UIMode { chat, result };

    static inline const QString showStatusItemKey = QStringLiteral("ShowStatusBarIcon");
    static constexpr int fixedContentWidth = 460;
    static constexpr int fixedContentHeight = 120;
    static constexpr int resultBottomBarHeight = 52;
    static constexpr int resultTopMinHeight = 120;
    static constexpr int resultMinimumHeight = resultBottomBarHeight + resultTopMinHeight;
    static constexpr int resultInitialHeight = 600;
    static constexpr int fallbackScreenHeight = 1000;

    struct ChatContent {
        ApplicationDependencies dependencies;
        std::function<bool()> canAutoClose;           // true once the delegate is gone
        std::function<void(bool)> setCanAutoClose;
        std::function<void(const QString&)> submit; // opens the result panel with the text
    };
    struct ResultContent {
        ApplicationDependencies dependencies;
        QString initialText;
        std::function<void()> close; // back to the hidden chat strip
        int cornerRadius = 16;
    };
    using ChatContentFactory = std::function<QWidget*(const ChatContent&)>;
    using ResultContentFactory = std::function<QWidget*(const ResultContent&)>;

    explicit AppDelegate(platform::UserDefaults& defaults, QObject* parent = nullptr);
    ~AppDelegate() override;

    void setContentFactories(ChatContentFactory chat, ResultContentFactory result);

    // Registers the default, shows the status item when wanted, and follows the defaults.
    void applicationDidFinishLaunching();
    // Same members again: nothing is rebuilt; a new application view model renews the login
    // subscription; any new member rebuilds the panel's content.
    void installDependencies(const ApplicationDependencies& dependencies);

    bool isStatusItemWanted() const;
    QSystemTrayIcon* statusItem() const { return m_statusItem; }
    // Whether the desktop shows tray icons at all; without one the menu offers `togglePanel`.
    static bool statusItemAvailable();

signals:
    // Whether the status item is wanted changed (emitted whether or not a tray shows it): a
    // desktop without a tray offers the same action from the menu while it is wanted.
    void statusItemWantedChanged(bool wanted);

public slots:
    void updateStatusItemVisibility();

public:
    void togglePanel();
    void showResult(const QString& text);
    void closeResult();

    UIMode uiMode() const { return m_uiMode; }
    OverlayPanel* panel() const { return m_panel; }
    bool canAutoClose() const { return m_canAutoClose; }
    void setCanAutoClose(bool value) { m_canAutoClose = value; }
    bool hasMouseMonitor() const { return m_mouseMonitorInstalled; }

    // The size a resize may reach: chat mode is fixed; result mode keeps the width and bounds the
    // height between the minimum and the screen's free height.
    static QSize allowedPanelSize(UIMode mode, QSize proposed, int screenHeight);
    // Top-left corner of a panel placed at fractions of the free area of `visibleFrame`; `fy`
    // counts from the bottom (0.06: just above the bottom edge).
    static QPoint originByFraction(const QRect& visibleFrame, QSize panelSize, double fx, double fy);
    // Below the status item, kept inside the screen; the top-right corner without one.
    static std::optional<QPoint> originNearStatusItem(const std::optional<QRect>& itemRect, QSize panelSize,
                                                      const std::optional<QRect>& visibleFrame);

    // Hides the chat strip when a press lands outside it (global coordinates).
    void closeIfClickedOutside(QPoint globalPosition);
    // Called when the panel loses activation.
    void windowDidResignKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isLoggedIn() const;
    void installStatusItem();
    void removeStatusItem();
    void buildPanel();
    QWidget* makeChatContent();
    void installContent(QWidget* content);
    void applyChatMode();
    void applyResultMode();
    int screenHeight() const;
    bool placePanelByFraction(UIMode mode);
    void placePanelNearStatusItem();
    void installMouseMonitors();
    void removeMouseMonitors();
    void hidePanel();
    void windowWillClose();

    platform::UserDefaults& m_defaults;
    std::optional<ApplicationDependencies> m_dependencies;
    ChatContentFactory m_chatFactory;
    ResultContentFactory m_resultFactory;
    QSystemTrayIcon* m_statusItem = nullptr;
    QPointer<OverlayPanel> m_panel;
    QMetaObject::Connection m_loginConnection;
    UIMode m_uiMode = UIMode::chat;
    std::optional<double> m_chatPercentX = 0.5;
    std::optional<double> m_chatPercentY = 0.06;
    std::optional<double> m_resultPercentX = 0.7;
    std::optional<double> m_resultPercentY = 0.2;
    bool m_canAutoClose = true;
    bool m_mouseMonitorInstalled = false;
    bool m_launched = false;
    bool m_statusItemWanted = false;
};

} // namespace velmor
