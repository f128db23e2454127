#pragma once

// A scripted stand-in of the thread API: each operation answers with the JSON its script gives
// (read by the real wire types, so answers are as strict as the service's), or fails as the
// script throws. Every call is recorded as "<operation> <arguments>".

#include "backend/AuthError.h"
#include "features/threads/data/ThreadModuleAPIProtocol.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>

#include <functional>

namespace velmor::test {

class FakeThreadModuleAPI : public ThreadModuleAPIProtocol {
public:
    using Script = std::function<QJsonObject(const QStringList& arguments)>;

    // The answer of `operation` from now on.
    void answer(const QString& operation, Script script) { m_scripts.insert(operation, std::move(script)); }
    void answer(const QString& operation, const QJsonObject& json)
    {
        answer(operation, [json](const QStringList&) { return json; });
    }
    void fail(const QString& operation, AuthError error)
    {
        answer(operation, [error](const QStringList&) -> QJsonObject { throw error; });
    }

    QStringList calls;
    qsizetype count(const QString& operation) const
    {
        qsizetype n = 0;
        for (const QString& call : calls)
            n += call.section(u' ', 0, 0) == operation ? 1 : 0;
        return n;
    }

    QCoro::Task<ConversationThreadCursorResponseDTO> fetchThreadCursorPage(int limit, std::optional<QString> cursor,
                                                                           std::optional<QString> projectID,
                                                                           std::optional<QString> type) override
    {
        co_return ConversationThreadCursorResponseDTO::fromJson(
            run("fetchThreadCursorPage", {QString::number(limit), cursor.value_or("-"), projectID.value_or("-"),
                                          type.value_or("-")}));
    }
    QCoro::Task<ConversationThreadResponseDTO> fetchThread(QString threadID) override
    {
        co_return ConversationThreadResponseDTO::fromJson(run("fetchThread", {threadID}));
    }
    QCoro::Task<ConversationThreadResponseDTO> createThread(CreateConversationThreadRequestDTO request) override
    {
        co_return ConversationThreadResponseDTO::fromJson(run("createThread", {request.llmProvider}));
    }
    QCoro::Task<ConversationThreadResponseDTO> renameThread(QString threadID, QString name) override
    {
        co_return ConversationThreadResponseDTO::fromJson(run("renameThread", {threadID, name}));
    }
    QCoro::Task<ConversationThreadResponseDTO> assignThreadToProject(QString threadID, QString projectID) override
    {
        co_return ConversationThreadResponseDTO::fromJson(run("assignThreadToProject", {threadID, projectID}));
    }
    QCoro::Task<ConversationThreadResponseDTO> removeThreadFromProject(QString threadID) override
    {
        co_return ConversationThreadResponseDTO::fromJson(run("removeThreadFromProject", {threadID}));
    }
    QCoro::Task<void> deleteThread(QString threadID) override
    {
        run("deleteThread", {threadID});
        co_return;
    }
    QCoro::Task<ConversationThreadTasksResponseDTO> fetchThreadTasks(QString threadID) override
    {
        co_return ConversationThreadTasksResponseDTO::fromJson(run("fetchThreadTasks", {threadID}));
    }
    QCoro::Task<ConversationThreadMessageUserStateResponseDTO> favoriteMessage(QString threadID,
                                                                               QString messageID) override
    {
        co_return ConversationThreadMessageUserStateResponseDTO::fromJson(run("favoriteMessage", {threadID, messageID}));
    }
    QCoro::Task<ConversationThreadMessageUserStateResponseDTO> unfavoriteMessage(QString threadID,
                                                                                 QString messageID) override
    {
        co_return ConversationThreadMessageUserStateResponseDTO::fromJson(
            run("unfavoriteMessage", {threadID, messageID}));
    }
    QCoro::Task<ConversationThreadFavoriteMessagesResponseDTO> fetchFavoriteMessages(std::optional<QString> threadID,
                                                                                     int limit,
                                                                                     std::optional<QString> cursor) override
    {
        co_return ConversationThreadFavoriteMessagesResponseDTO::fromJson(
            run("fetchFavoriteMessages", {threadID.value_or("-"), QString::number(limit), cursor.value_or("-")}));
    }
    QCoro::Task<ConversationThreadShareLinkResponseDTO> createShareLink(QString threadID,
                                                                        std::optional<qint64> expiresIn) override
    {
        co_return ConversationThreadShareLinkResponseDTO::fromJson(
            run("createShareLink", {threadID, QString::number(expiresIn.value_or(-1))}));
    }
    QCoro::Task<void> deleteShareLink(QString threadID) override
    {
        run("deleteShareLink", {threadID});
        co_return;
    }
    QCoro::Task<ConversationThreadResponseDTO> postMessageUpload(ThreadMessageUploadKind kind,
                                                                 MultipartFormData form) override
    {
        co_return ConversationThreadResponseDTO::fromJson(
            run("postMessageUpload", {kind == ThreadMessageUploadKind::images ? "images" : "files"}));
    }

private:
    QJsonObject run(const QString& operation, const QStringList& arguments)
    {
        calls.append((QStringList{operation} + arguments).join(u' '));
        const auto script = m_scripts.constFind(operation);
        if (script == m_scripts.cend())
            throw AuthError::serverError(QStringLiteral("nothing scripted for ") + operation);
        return (*script)(arguments);
    }

    QHash<QString, Script> m_scripts;
};

} // namespace velmor::test
