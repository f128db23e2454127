#include "features/chat/runtime/ChatComposerState.h"

#include <algorithm>

namespace velmor {

namespace {

// Stores `value` and announces it (its own signal, then the object's change) when it differs.
template<class T, class Signal>
void assign(ChatComposerState* state, T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    emit(state->*signal)();
    emit state->changed();
}

} // namespace

void ChatComposerState::setDraftText(const QString& text)
{
    assign(this, m_draftText, text, &ChatComposerState::draftTextChanged);
}

void ChatComposerState::setInputHeight(double height)
{
    assign(this, m_inputHeight, height, &ChatComposerState::inputHeightChanged);
}

void ChatComposerState::setBrowserContextEnabled(bool enabled)
{
    assign(this, m_isBrowserContextEnabled, enabled, &ChatComposerState::isBrowserContextEnabledChanged);
}

void ChatComposerState::setPendingAttachmentCount(int count)
{
    assign(this, m_pendingAttachmentCount, std::max(count, 0), &ChatComposerState::pendingAttachmentCountChanged);
}

void ChatComposerState::setResetGeneration(quint64 generation)
{
    assign(this, m_resetGeneration, generation, &ChatComposerState::resetGenerationChanged);
}

void ChatComposerState::setShowLastUserMessage(bool show)
{
    assign(this, m_showLastUserMessage, show, &ChatComposerState::showLastUserMessageChanged);
}

void ChatComposerState::setCanAutoClose(bool canClose)
{
    assign(this, m_canAutoClose, canClose, &ChatComposerState::canAutoCloseChanged);
}

void ChatComposerState::setShowMusicPlayer(bool show)
{
    assign(this, m_showMusicPlayer, show, &ChatComposerState::showMusicPlayerChanged);
}

void ChatComposerState::setFileImportError(std::optional<ImportError> error)
{
    assign(this, m_fileImportError, error, &ChatComposerState::fileImportErrorChanged);
}

} // namespace velmor
