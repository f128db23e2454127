#pragma once

// What the composer of one chat pane has in hand: the draft, the editor's height, the browser
// context switch, the attachments waiting and a few presentation flags. One per pane session,
// so a pane keeps its draft while another is written in. Every change of a field emits its own
// signal and `changed()`. GUI thread only.

#include "features/chat/domain/ImportError.h"

#include <QObject>
#include <QString>

#include <optional>

namespace velmor {

class ChatComposerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString draftText READ draftText WRITE setDraftText NOTIFY draftTextChanged)
    Q_PROPERTY(double inputHeight READ inputHeight WRITE setInputHeight NOTIFY inputHeightChanged)
    Q_PROPERTY(bool isBrowserContextEnabled READ isBrowserContextEnabled WRITE setBrowserContextEnabled NOTIFY
                   isBrowserContextEnabledChanged)
    Q_PROPERTY(int pendingAttachmentCount READ pendingAttachmentCount WRITE setPendingAttachmentCount NOTIFY
                   pendingAttachmentCountChanged)
    Q_PROPERTY(quint64 resetGeneration READ resetGeneration WRITE setResetGeneration NOTIFY resetGenerationChanged)
    Q_PROPERTY(bool showLastUserMessage READ showLastUserMessage WRITE setShowLastUserMessage NOTIFY
                   showLastUserMessageChanged)
    Q_PROPERTY(bool canAutoClose READ canAutoClose WRITE setCanAutoClose NOTIFY canAutoCloseChanged)
    Q_PROPERTY(bool showMusicPlayer READ showMusicPlayer WRITE setShowMusicPlayer NOTIFY showMusicPlayerChanged)
public:
    static constexpr double defaultInputHeight = 28.0;

    explicit ChatComposerState(QObject* parent = nullptr) : QObject(parent) {}

    const QString& draftText() const { return m_draftText; }
    double inputHeight() const { return m_inputHeight; }
    bool isBrowserContextEnabled() const { return m_isBrowserContextEnabled; }
    int pendingAttachmentCount() const { return m_pendingAttachmentCount; }
    quint64 resetGeneration() const { return m_resetGeneration; }
    bool showLastUserMessage() const { return m_showLastUserMessage; }
    bool canAutoClose() const { return m_canAutoClose; }
    bool showMusicPlayer() const { return m_showMusicPlayer; }
    // The last refused attachment import.
    const std::optional<ImportError>& fileImportError() const { return m_fileImportError; }

    void setDraftText(const QString& text);
    void setInputHeight(double height);
    void setBrowserContextEnabled(bool enabled);
    // Never below 0.
    void setPendingAttachmentCount(int count);
    void setResetGeneration(quint64 generation);
    void setShowLastUserMessage(bool show);
    void setCanAutoClose(bool canClose);
    void setShowMusicPlayer(bool show);
    void setFileImportError(std::optional<ImportError> error);

signals:
    void changed();
    void draftTextChanged();
    void inputHeightChanged();
    void isBrowserContextEnabledChanged();
    void pendingAttachmentCountChanged();
    void resetGenerationChanged();
    void showLastUserMessageChanged();
    void canAutoCloseChanged();
    void showMusicPlayerChanged();
    void fileImportErrorChanged();

private:
    QString m_draftText;
    double m_inputHeight = defaultInputHeight;
    bool m_isBrowserContextEnabled = false;
    int m_pendingAttachmentCount = 0;
    quint64 m_resetGeneration = 0;
    bool m_showLastUserMessage = true;
    bool m_canAutoClose = true;
    bool m_showMusicPlayer = false;
    std::optional<ImportError> m_fileImportError;
};

} // namespace velmor
