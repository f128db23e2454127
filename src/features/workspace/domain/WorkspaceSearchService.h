#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmor {

// The search of a project's bound folder that answers a reply's search directives. The chat
// holds one optionally; without one, directives are taken as handled and nothing is searched.
class WorkspaceSearchService {
public:
    virtual ~WorkspaceSearchService() = default;

    // The folder bound to the project, none when it has no binding. Throws a velmor::Error when
    // the binding exists but cannot be resolved.
    virtual std::optional<QString> workspaceFolder(const QString& projectID) = 0;
    // Searches the folder for the queries and returns the text the follow-up message carries.
    // Full files are read up to both limits. Throws a velmor::Error when the search fails.
    virtual QCoro::Task<QString> automationPayload(QString folder, QStringList queries, qint64 maxFileBytes,
                                                   int maxFileCharacters) = 0;
};

} // namespace velmor
