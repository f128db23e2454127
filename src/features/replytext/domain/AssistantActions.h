#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmor {

struct AssistantActionsExtraction {
    QString body;
    QStringList actions; // in reading order, without duplicates

    bool operator==(const AssistantActionsExtraction&) const = default;
};

// Takes the trailing run of "##ACTION:" lines off a reply (prefix matched in any letter case on
// the trimmed line; blank lines may stand between them). The body keeps everything above,
// blank-line runs collapsed and trimmed. A run whose prompts are all empty is not an action run.
AssistantActionsExtraction extractAssistantActions(QStringView text);

} // namespace velmor
