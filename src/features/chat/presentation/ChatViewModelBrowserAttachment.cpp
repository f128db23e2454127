#include "features/chat/presentation/ChatViewModel.h"

#include <QTimer>
#include <QUrl>

namespace velmor {

std::optional<ChatViewModel::BrowserInputAttachmentState> ChatViewModel::makeBrowserInputAttachment() const
{
    if (!m_isBrowserPaneVisible || !m_browserViewModel)
        return std::nullopt;
    const std::optional<BrowserTabViewModel> tab = m_browserViewModel->selectedTab();
    const std::optional<BrowserPreparedContext> prepared = tab ? tab->latestPreparedContext : std::nullopt;
    const std::optional<BrowserContextSnapshot> snapshot = tab ? tab->latestContext : std::nullopt;

    const QString current = tab && tab->currentURL ? tab->currentURL->toString().trimmed() : QString();
    const QString preparedURL = prepared ? prepared->snapshot.metadata.urlString.trimmed() : QString();
    const QString snapshotURL = snapshot ? snapshot->metadata.urlString.trimmed() : QString();

    if (!current.isEmpty() && current.toLower() == QStringLiteral("about:blank"))
        return std::nullopt;

    QString resolved;
    if (isAttachableBrowserURL(current)) {
        resolved = current;
    } else {
        // A tab that momentarily has no address keeps the chip of the page it showed while one
        // of its contexts still belongs to that page.
        if (!m_browserInputAttachment)
            return std::nullopt;
        resolved = m_browserInputAttachment->pageID.trimmed();
        const bool preparedBelongs = isAttachableBrowserURL(preparedURL) && preparedURL == resolved;
        const bool snapshotBelongs = isAttachableBrowserURL(snapshotURL) && snapshotURL == resolved;
        if (!(preparedBelongs || snapshotBelongs) || !isAttachableBrowserURL(resolved))
            return std::nullopt;
    }

    const bool preparedMatches = isAttachableBrowserURL(preparedURL) && preparedURL == resolved;
    const bool snapshotMatches = isAttachableBrowserURL(snapshotURL) && snapshotURL == resolved;

    bool hasSelection = false;
    if (preparedMatches)
        hasSelection = prepared->selectedText && !prepared->selectedText->trimmed().isEmpty();
    else if (snapshotMatches)
        hasSelection = !snapshot->selectedText.trimmed().isEmpty();

    QString tabTitle;
    if (current == resolved) {
        const std::optional<BrowserTabViewModel> again = m_browserViewModel->selectedTab();
        tabTitle = again ? again->pageTitle : QString();
    }
    const QUrl parsed(resolved, QUrl::StrictMode);
    const QString host = parsed.isValid() ? parsed.host().trimmed() : QString();
    const QString preparedTitle = preparedMatches ? prepared->snapshot.metadata.title : QString();
    const QString snapshotTitle = snapshotMatches ? snapshot->metadata.title : QString();

    QString title = resolved;
    for (const QString& candidate : {tabTitle, preparedTitle, snapshotTitle, host, resolved}) {
        const QString trimmed = candidate.trimmed();
        if (!trimmed.isEmpty()) {
            title = trimmed;
            break;
        }
    }

    BrowserInputAttachmentState state;
    state.pageID = resolved;
    state.title = title;
    state.host = host;
    state.urlString = resolved;
    state.hasSelection = hasSelection;
    state.isPreparing = !preparedMatches;
    return state;
}

void ChatViewModel::refreshBrowserInputAttachment()
{
    std::optional<BrowserInputAttachmentState> candidate = makeBrowserInputAttachment();
    if (!candidate) {
        if (m_browserInputAttachment)
            setBrowserInputAttachment(std::nullopt);
        return;
    }
    // The user's choice holds for the page it was made on; a new page starts switched off.
    candidate->isEnabled = m_browserInputAttachment && m_browserInputAttachment->pageID == candidate->pageID
        && m_browserInputAttachment->isEnabled;
    setBrowserInputAttachment(std::move(candidate));
}

void ChatViewModel::toggleBrowserContextAttachment()
{
    if (!m_browserInputAttachment)
        return;
    BrowserInputAttachmentState toggled = *m_browserInputAttachment;
    toggled.isEnabled = !toggled.isEnabled;
    setBrowserInputAttachment(std::move(toggled));
}

void ChatViewModel::attachBrowserViewModel(BrowserViewModel* browser, bool isPaneVisible)
{
    BrowserViewModel* previous = m_browserViewModel.data();
    m_browserViewModel = browser;
    m_isBrowserPaneVisible = isPaneVisible;
    if (previous == browser) {
        refreshBrowserInputAttachment();
        return;
    }
    QObject::disconnect(m_browserViewModelObserver);
    m_browserViewModelObserver = {};
    if (browser) {
        // The refresh runs on a later turn, once the announced change has landed.
        m_browserViewModelObserver = QObject::connect(browser, &BrowserViewModel::changed, this, [this]() {
            QPointer<ChatViewModel> self(this);
            QTimer::singleShot(0, this, [self]() {
                if (self)
                    self->refreshBrowserInputAttachment();
            });
        });
    }
    refreshBrowserInputAttachment();
}

} // namespace velmor
