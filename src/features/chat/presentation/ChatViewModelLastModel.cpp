#include "features/chat/presentation/ChatViewModel.h"

#include "features/models/domain/ModelSelection.h"
#include "platform/UserDefaults.h"

namespace velmor {

namespace {

// The model's own entry that the stored choice names (trimmed, any letter case). Model's
// matching helpers answer with the choice's text; the saved selection carries the entry itself.
std::optional<QString> ownEntry(const std::optional<QStringList>& entries, const std::optional<QString>& choice)
{
    if (!entries || !choice)
        return std::nullopt;
    const QString wanted = choice->trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const QString& entry : *entries)
        if (entry.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return entry;
    return std::nullopt;
}

} // namespace

void ChatViewModel::persistSelectedModel(const std::optional<Model>& model)
{
    if (!model)
        return;
    ModelSelection selection;
    selection.modelID = model->modelID;
    // A stored choice the model does not offer (or offers with other blanks or letter case) is
    // replaced by the model's own entry, or dropped.
    selection.selectreasoningEffort = ownEntry(model->reasoningEffort, model->selectedReasoningEffort);
    selection.selectVerbosity = ownEntry(model->verbosity, model->selectedVerbosity);
    platform::UserDefaults& defaults = userDefaults();
    defaults.setData(lastModelDataKey, selection.toJsonText());
    defaults.setString(lastModelIDKey, model->modelID);
}

} // namespace velmor
