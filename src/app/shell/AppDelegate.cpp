#include "app/shell/AppDelegate.h"

#include "app/shell/OverlayPanel.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>

namespace velmor {

namespace {

// The status item's artwork: a small gear-like ring, drawn so no asset file is needed.
QIcon statusItemIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 7));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(14, 14, 36, 36));
    painter.setPen(QPen(QColor(60, 60, 60), 8, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
        painter.save();
        painter.translate(32, 32);
        painter.rotate(i * 45.0);
        painter.drawLine(QPointF(0, -24), QPointF(0, -29));
        painter.restore();
    }
    painter.end();
    QIcon icon;
    icon.addPixmap(pixmap);
    return icon;
}

const QScreen* screenFor(const OverlayPanel* panel)
{
    if (panel && panel->isVisible() && panel->screen())
        return panel->screen();
    return nullptr;
}

} // namespace

AppDelegate::AppDelegate(platform::UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
}

AppDelegate::~AppDelegate()
{
    removeMouseMonitors();
    removeStatusItem();
    delete m_panel;
}

void AppDelegate::setContentFactories(ChatContentFactory chat, ResultContentFactory result)
{
    m_chatFactory = std::move(chat);
    m_resultFactory = std::move(result);
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_defaults.registerDefaults({{showStatusItemKey, true}});
    updateStatusItemVisibility();
    if (!m_launched) {
        m_launched = true;
        connect(&m_defaults, &platform::UserDefaults::changed, this, [this] { updateStatusItemVisibility(); });
    }
}

void AppDelegate::installDependencies(const ApplicationDependencies& dependencies)
{
    const bool rebuildContent = !m_dependencies || !(*m_dependencies == dependencies);
    const bool renewSubscription = !m_dependencies || m_dependencies->appViewModel != dependencies.appViewModel;
    m_dependencies = dependencies;

    if (renewSubscription) {
        QObject::disconnect(m_loginConnection);
        m_loginConnection = {};
        if (QObject* appViewModel = dependencies.appViewModel) {
            const QMetaObject* meta = appViewModel->metaObject();
            const int index = meta->indexOfProperty("isLoggedIn");
            if (index >= 0 && meta->property(index).hasNotifySignal()) {
                const QMetaMethod notify = meta->property(index).notifySignal();
                const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("updateStatusItemVisibility()"));
                m_loginConnection = QObject::connect(appViewModel, notify, this, slot, Qt::QueuedConnection);
            }
        }
    }

    if (m_panel && rebuildContent) {
        installContent(makeChatContent());
        applyChatMode();
    } else if (!m_panel) {
        buildPanel();
    }
    updateStatusItemVisibility();
}

bool AppDelegate::isLoggedIn() const
{
    if (!m_dependencies || !m_dependencies->appViewModel)
        return false;
    return m_dependencies->appViewModel->property("isLoggedIn").toBool();
}

bool AppDelegate::isStatusItemWanted() const
{
    return m_dependencies && isLoggedIn() && m_defaults.boolValue(showStatusItemKey);
}

void AppDelegate::updateStatusItemVisibility()
{
    const bool wanted = isStatusItemWanted();
    if (wanted)
        installStatusItem();
    else
        removeStatusItem();
    if (wanted != m_statusItemWanted) {
        m_statusItemWanted = wanted;
        emit statusItemWantedChanged(wanted);
    }
}

bool AppDelegate::statusItemAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void AppDelegate::installStatusItem()
{
    if (m_statusItem)
        return;
    m_statusItem = new QSystemTrayIcon(statusItemIcon(), this);
    m_statusItem->setToolTip(QStringLiteral("Velmor"));
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            togglePanel();
    });
    m_statusItem->show();
}

void AppDelegate::removeStatusItem()
{
    if (!m_statusItem)
        return;
    m_statusItem->hide();
    delete m_statusItem;
    m_statusItem = nullptr;
}

void AppDelegate::buildPanel()
{
    if (!m_dependencies)
        return;
    auto* panel = new OverlayPanel();
    panel->resize(fixedContentWidth, fixedContentHeight);
    connect(panel, &OverlayPanel::deactivated, this, &AppDelegate::windowDidResignKey);
    connect(panel, &OverlayPanel::closing, this, &AppDelegate::windowWillClose);
    m_panel = panel;
    installContent(makeChatContent());
    applyChatMode();
}

QWidget* AppDelegate::makeChatContent()
{
    QPointer<AppDelegate> self(this);
    ChatContent context;
    context.dependencies = m_dependencies.value_or(ApplicationDependencies{});
    context.canAutoClose = [self] { return self ? self->m_canAutoClose : true; };
    context.setCanAutoClose = [self](bool value) {
        if (self)
            self->m_canAutoClose = value;
    };
    context.submit = [self](const QString& text) {
        if (self)
            self->showResult(text);
    };
    QWidget* content = m_chatFactory ? m_chatFactory(context) : nullptr;
    return content ? content : new QWidget();
}

void AppDelegate::installContent(QWidget* content)
{
    if (m_panel)
        m_panel->setContent(content);
    else
        delete content;
}

void AppDelegate::applyChatMode()
{
    if (!m_panel)
        return;
    m_uiMode = UIMode::chat;
    const QPoint topLeft = m_panel->geometry().topLeft();
    const int bottom = m_panel->geometry().bottom();
    m_panel->setMinimumSize(fixedContentWidth, fixedContentHeight);
    m_panel->setMaximumSize(fixedContentWidth, fixedContentHeight);
    m_panel->resize(fixedContentWidth, fixedContentHeight);
    // The lower edge stays where it was, as the panel grows and shrinks upwards.
    if (m_panel->isVisible())
        m_panel->move(topLeft.x(), bottom - fixedContentHeight + 1);
}

void AppDelegate::applyResultMode()
{
    if (!m_panel)
        return;
    m_uiMode = UIMode::result;
    const int height = screenHeight();
    const int bottom = m_panel->geometry().bottom();
    const int left = m_panel->geometry().left();
    m_panel->setMinimumSize(fixedContentWidth, resultMinimumHeight);
    m_panel->setMaximumSize(fixedContentWidth, std::max(resultMinimumHeight, height));
    const int initial = std::min(height, resultInitialHeight);
    m_panel->resize(fixedContentWidth, std::max(resultMinimumHeight, initial));
    if (m_panel->isVisible())
        m_panel->move(left, bottom - m_panel->height() + 1);
}

int AppDelegate::screenHeight() const
{
    const QScreen* screen = screenFor(m_panel);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : fallbackScreenHeight;
}

QSize AppDelegate::allowedPanelSize(UIMode mode, QSize proposed, int screenHeight)
{
    if (mode == UIMode::chat)
        return {fixedContentWidth, fixedContentHeight};
    return {fixedContentWidth, std::min(screenHeight, std::max(proposed.height(), resultMinimumHeight))};
}

QPoint AppDelegate::originByFraction(const QRect& visibleFrame, QSize panelSize, double fx, double fy)
{
    fx = std::clamp(fx, 0.0, 1.0);
    fy = std::clamp(fy, 0.0, 1.0);
    const double x = visibleFrame.x() + fx * (visibleFrame.width() - panelSize.width());
    const double freeHeight = visibleFrame.height() - panelSize.height();
    const double y = visibleFrame.y() + freeHeight - fy * freeHeight;
    return {qRound(x), qRound(y)};
}

std::optional<QPoint> AppDelegate::originNearStatusItem(const std::optional<QRect>& itemRect, QSize panelSize,
                                                       const std::optional<QRect>& visibleFrame)
{
    const int w = panelSize.width();
    const int h = panelSize.height();
    if (itemRect && itemRect->isValid()) {
        int x = itemRect->center().x() - w / 2;
        int y = itemRect->bottom() + 1 + 8;
        if (!visibleFrame)
            return QPoint(x, y);
        x = std::max(visibleFrame->left(), std::min(visibleFrame->right() + 1 - w, x));
        // A panel tray at the bottom of the screen: open above the item instead of off screen.
        if (y + h > visibleFrame->bottom() + 1)
            y = std::max(visibleFrame->top(), itemRect->top() - 8 - h);
        return QPoint(x, y);
    }
    if (!visibleFrame)
        return std::nullopt;
    return QPoint(visibleFrame->right() + 1 - w - 12, visibleFrame->top() + 12);
}

bool AppDelegate::placePanelByFraction(UIMode mode)
{
    const auto fx = mode == UIMode::result ? m_resultPercentX : m_chatPercentX;
    const auto fy = mode == UIMode::result ? m_resultPercentY : m_chatPercentY;
    if (!fx || !fy || !m_panel)
        return false;
    const QScreen* screen = screenFor(m_panel);
    if (!screen && m_statusItem && m_statusItem->geometry().isValid())
        screen = QGuiApplication::screenAt(m_statusItem->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    if (!screen)
        return false;
    m_panel->move(originByFraction(screen->availableGeometry(), m_panel->size(), *fx, *fy));
    return true;
}

void AppDelegate::placePanelNearStatusItem()
{
    if (!m_panel)
        return;
    std::optional<QRect> item;
    if (m_statusItem && m_statusItem->geometry().isValid())
        item = m_statusItem->geometry();
    const QScreen* screen = item ? QGuiApplication::screenAt(item->center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    std::optional<QRect> frame;
    if (screen)
        frame = screen->availableGeometry();
    if (const auto origin = originNearStatusItem(item, m_panel->size(), frame))
        m_panel->move(*origin);
}

void AppDelegate::togglePanel()
{
    if (!m_panel && m_dependencies)
        buildPanel();
    if (!m_panel)
        return;
    if (m_panel->isVisible()) {
        hidePanel();
        return;
    }
    if (!placePanelByFraction(m_uiMode))
        placePanelNearStatusItem();
    if (m_uiMode == UIMode::chat)
        installMouseMonitors();
    else
        removeMouseMonitors();
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

void AppDelegate::showResult(const QString& text)
{
    removeMouseMonitors();
    QPointer<AppDelegate> self(this);
    ResultContent context;
    context.dependencies = m_dependencies.value_or(ApplicationDependencies{});
    context.initialText = text;
    context.close = [self] {
        if (self)
            self->closeResult();
    };
    QWidget* content = m_resultFactory ? m_resultFactory(context) : nullptr;
    if (!content)
        content = new QWidget();
    installContent(content);
    applyResultMode();
    if (!m_panel)
        return;
    if (!placePanelByFraction(UIMode::result))
        placePanelNearStatusItem();
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

void AppDelegate::closeResult()
{
    if (m_panel)
        m_panel->hide();
    removeMouseMonitors();
    if (m_panel && m_dependencies) {
        installContent(makeChatContent());
        applyChatMode();
    }
}

void AppDelegate::hidePanel()
{
    if (m_panel)
        m_panel->hide();
    removeMouseMonitors();
}

void AppDelegate::windowDidResignKey()
{
    if (m_uiMode == UIMode::chat && m_canAutoClose)
        hidePanel();
}

void AppDelegate::windowWillClose()
{
    if (m_uiMode == UIMode::result && m_panel && m_dependencies) {
        installContent(makeChatContent());
        applyChatMode();
    }
    removeMouseMonitors();
}

void AppDelegate::closeIfClickedOutside(QPoint globalPosition)
{
    if (m_uiMode != UIMode::chat || !m_panel || !m_panel->isVisible())
        return;
    if (!m_panel->frameGeometry().contains(globalPosition) && m_canAutoClose)
        hidePanel();
}

void AppDelegate::installMouseMonitors()
{
    if (m_uiMode != UIMode::chat || m_mouseMonitorInstalled)
        return;
    qApp->installEventFilter(this);
    m_mouseMonitorInstalled = true;
}

void AppDelegate::removeMouseMonitors()
{
    if (!m_mouseMonitorInstalled)
        return;
    qApp->removeEventFilter(this);
    m_mouseMonitorInstalled = false;
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (m_mouseMonitorInstalled && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
            closeIfClickedOutside(mouse->globalPosition().toPoint());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmor
