#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmor {

// What a page says about itself.
struct BrowserPageMetadata {
    QString urlString;
    QString title;

    bool operator==(const BrowserPageMetadata&) const = default;
};

// The context captured from a page: its metadata and the text selected in it.
struct BrowserContextSnapshot {
    BrowserPageMetadata metadata;
    QString selectedText;

    bool operator==(const BrowserContextSnapshot&) const = default;
};

// A snapshot prepared for sending with a message.
struct BrowserPreparedContext {
    BrowserContextSnapshot snapshot;
    std::optional<QString> selectedText;

    bool operator==(const BrowserPreparedContext&) const = default;
};

// One tab, as far as others read it.
struct BrowserTabViewModel {
    QString id;
    std::optional<QUrl> currentURL;
    QString pageTitle;
    std::optional<BrowserContextSnapshot> latestContext;
    std::optional<BrowserPreparedContext> latestPreparedContext;

    bool operator==(const BrowserTabViewModel&) const = default;
};

// The in-app browser beside a chat: its tabs and which one is selected. The web engine that fills
// them comes with the browser feature; until then the state is set from outside. Every change is
// announced through `changed`.
class BrowserViewModel : public QObject {
    Q_OBJECT
public:
    explicit BrowserViewModel(QObject* parent = nullptr) : QObject(parent) {}

    const QList<BrowserTabViewModel>& tabs() const { return m_tabs; }
    const std::optional<QString>& selectedTabID() const { return m_selectedTabID; }

    // The tab whose ID is the selected one; none when there is none.
    std::optional<BrowserTabViewModel> selectedTab() const
    {
        if (!m_selectedTabID)
            return std::nullopt;
        for (const BrowserTabViewModel& tab : m_tabs)
            if (tab.id == *m_selectedTabID)
                return tab;
        return std::nullopt;
    }

    void setTabs(QList<BrowserTabViewModel> tabs)
    {
        if (tabs == m_tabs)
            return;
        m_tabs = std::move(tabs);
        emit changed();
    }
    void setSelectedTabID(std::optional<QString> id)
    {
        if (id == m_selectedTabID)
            return;
        m_selectedTabID = std::move(id);
        emit changed();
    }
    // Replaces the tab of the same ID, or adds it.
    void updateTab(const BrowserTabViewModel& tab)
    {
        for (BrowserTabViewModel& existing : m_tabs) {
            if (existing.id == tab.id) {
                if (existing == tab)
                    return;
                existing = tab;
                emit changed();
                return;
            }
        }
        m_tabs.append(tab);
        emit changed();
    }

signals:
    // Any of the published values changed.
    void changed();

private:
    QList<BrowserTabViewModel> m_tabs;
    std::optional<QString> m_selectedTabID;
};

} // namespace velmor
