// The work a reply asks the client to do on its own: search directives and computer-use
// instructions are recorded per thread in the shared automation centre when the reply arrives,
// and taken up when the reply's task has ended.
#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/sending/ReplyDirectiveRules.h"
#include "features/workspace/domain/ChatAutomationCenter.h"
#include "platform/Error.h"

#include <QJsonDocument>
#include <QTimer>

namespace {

constexpr qint64 maxAutomationFileBytes = 8388608;
constexpr int maxAutomationFileCharacters = 480000;

} // namespace

namespace velmor {

QString computerUseExecutionKey(const ComputerUseInstruction& instruction)
{
    const QString idempotencyKey = instruction.idempotencyKey.value_or(QString()).trimmed();
    if (!idempotencyKey.isEmpty())
        return idempotencyKey;
    const QString domain = instruction.domain.value_or(QString()).trimmed().toLower();
    const QString action = normalizedComputerUseAction(instruction).value_or(QString());
    // QJsonObject keeps its keys sorted, so equal parameters always give the same text.
    const QJsonObject params = instruction.params ? AnyCodable::toJson(*instruction.params) : QJsonObject();
    const QString paramsText = QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact));
    return QStringList{instruction.version.value_or(QString()), instruction.kind.value_or(QString()),
                       instruction.status.value_or(QString()), domain, action, paramsText}
        .join(QStringLiteral("::"));
}

void ChatViewModel::scheduleSearchDirectives(const QString& threadID, const QString& messageID,
                                             const QString& replyText)
{
    const QStringList queries = searchDirectiveQueries(replyText);
    if (queries.isEmpty())
        return;
    ChatAutomationCenter::shared().schedulePendingDirectives(queries, searchAssistantSignature(messageID, replyText),
                                                             threadID);
}

void ChatViewModel::queueComputerUseInstructions(const QString& threadID, const QString& messageID,
                                                 const QList<ContentPart>& parts)
{
    const QList<ComputerUseInstruction> instructions = computerUseInstructions(parts);
    if (instructions.isEmpty())
        return;
    QList<ChatAutomationCenter::KeyedInstruction> keyed;
    QStringList keys;
    for (const ComputerUseInstruction& instruction : instructions) {
        const QString key = computerUseExecutionKey(instruction);
        keyed.append({key, instruction});
        keys.append(key);
    }
    ChatAutomationCenter& center = ChatAutomationCenter::shared();
    if (!center.enqueueComputerUseInstructions(keyed, computerUseAssistantSignature(messageID, keys), threadID))
        return;
    center.clearPendingDirectives(threadID);
}

void ChatViewModel::setWorkspaceSearchService(std::shared_ptr<WorkspaceSearchService> service)
{
    m_workspaceSearch = std::move(service);
}

void ChatViewModel::setComputerUseExecutor(std::shared_ptr<ComputerUseExecutor> executor)
{
    m_computerUseExecutor = std::move(executor);
}

void ChatViewModel::continueWorkspaceAutomation(const QString& threadID)
{
    QCoro::Task<> task = runWorkspaceAutomation(threadID);
    Q_UNUSED(task) // runs on; every step checks that the chat is still there
}

QCoro::Task<> ChatViewModel::runWorkspaceAutomation(QString threadID)
{
    QPointer<ChatViewModel> self(this);
    QCoro::Task<bool> computerUse = runQueuedComputerUse(threadID);
    const bool handled = co_await computerUse;
    if (handled || !self)
        co_return;
    QCoro::Task<bool> searches = self->runPendingSearchDirectives(threadID);
    co_await searches;
}

QCoro::Task<bool> ChatViewModel::runQueuedComputerUse(QString threadID)
{
    QPointer<ChatViewModel> self(this);
    ChatAutomationCenter& center = ChatAutomationCenter::shared();
    const std::shared_ptr<ComputerUseExecutor> executor = m_computerUseExecutor;
    if (!executor) {
        // Nothing on this system can carry the instructions out: the batch leaves the queue with
        // none of its keys marked as run, and the user is told so.
        const std::optional<ChatAutomationCenter::PendingComputerUseAutomation> batch =
            center.dequeueNextComputerUseExecution(threadID);
        if (!batch)
            co_return false;
        center.completeComputerUseExecution(threadID, batch->assistantSignature, {});
        //: The assistant asked for actions on this computer; none of them ran.
        setErrorMessage(tr("Computer use is not available on this system; %n instruction(s) were not run.", nullptr,
                           int(batch->instructions.size())));
        co_return true;
    }
    if (center.state(threadID).pendingComputerUseQueue.isEmpty())
        co_return false;
    QCoro::Task<std::optional<QString>> project = automationProjectID(threadID);
    const std::optional<QString> projectID = co_await project;
    if (!self)
        co_return false;
    ComputerUseExecutionContext context{threadID, projectID, std::nullopt};
    if (projectID && self->m_workspaceSearch) {
        try {
            context.workspaceFolder = self->m_workspaceSearch->workspaceFolder(*projectID);
        } catch (...) {
            // An unresolvable folder only means the instructions run without one.
        }
    }
    QList<ComputerUseExecutionResult> results;
    std::optional<InternalAutomationModelContext> modelContext;
    bool ran = false;
    while (const std::optional<ChatAutomationCenter::PendingComputerUseAutomation> batch =
               center.dequeueNextComputerUseExecution(threadID)) {
        if (!modelContext) {
            QCoro::Task<std::optional<InternalAutomationModelContext>> lookup = self->automationModelContext(threadID);
            modelContext = co_await lookup;
            if (!self)
                co_return false;
            if (!modelContext) {
                center.requeueComputerUseExecution(threadID, batch->assistantSignature);
                //: 最新助手消息所用的模型不可用于电脑操作自动化
                self->setErrorMessage(
                    tr("The model used by the latest assistant message is not available for Computer Use automation."));
                co_return true;
            }
        }
        QStringList keys;
        for (const ChatAutomationCenter::KeyedInstruction& keyed : batch->instructions) {
            keys << keyed.executionKey;
            // Instructions run one after another: a later one may depend on an earlier one's files.
            QCoro::Task<ComputerUseExecutionResult> execution =
                executor->execute(keyed.instruction, keyed.executionKey, context);
            ComputerUseExecutionResult result = co_await execution;
            result.executionKey = keyed.executionKey;
            results.append(result);
        }
        center.completeComputerUseExecution(threadID, batch->assistantSignature, keys);
        ran = true;
        if (!self)
            co_return false;
    }
    if (!ran)
        co_return false;
    QCoro::Task<bool> send = self->sendInternalAutomationMessage(computerUseResultsPayload(results), threadID, projectID,
                                                                 QStringLiteral("internal_computer_use_context"),
                                                                 *modelContext);
    co_await send;
    co_return true;
}

QCoro::Task<bool> ChatViewModel::runPendingSearchDirectives(QString threadID)
{
    QPointer<ChatViewModel> self(this);
    ChatAutomationCenter& center = ChatAutomationCenter::shared();
    const std::optional<ChatAutomationCenter::PendingDirectives> directives =
        center.beginPendingDirectivesExecution(threadID);
    if (!directives)
        co_return false;
    const auto finish = [&](bool succeeded) {
        center.finishPendingDirectivesExecution(threadID, directives->signature, succeeded);
    };
    const std::shared_ptr<WorkspaceSearchService> search = m_workspaceSearch;
    if (!search) {
        // No folder can be searched on this system: handled, as for a thread without a project.
        finish(true);
        co_return true;
    }
    QCoro::Task<std::optional<QString>> project = automationProjectID(threadID);
    const std::optional<QString> projectID = co_await project;
    if (!self) {
        finish(false); // the chat went away: another chat may take the directives up
        co_return false;
    }
    if (!projectID) {
        finish(true);
        co_return true;
    }
    std::optional<QString> folder;
    try {
        folder = search->workspaceFolder(*projectID);
    } catch (const Error& error) {
        finish(true);
        self->setErrorMessage(error.localizedDescription());
        co_return true;
    }
    if (!folder) {
        finish(true);
        co_return true;
    }
    if (!center.reserveAutomationRound(threadID)) {
        finish(true);
        //: 工作区自动化已停止：已达到最大搜索轮数
        self->setErrorMessage(tr("Workspace automation stopped: maximum search rounds reached."));
        co_return true;
    }
    QCoro::Task<std::optional<InternalAutomationModelContext>> lookup = self->automationModelContext(threadID);
    const std::optional<InternalAutomationModelContext> modelContext = co_await lookup;
    if (!self) {
        finish(false);
        co_return true;
    }
    if (!modelContext) {
        finish(false); // stays pending for a later continuation
        //: 最新助手消息所用的模型不可用于工作区自动化
        self->setErrorMessage(
            tr("The model used by the latest assistant message is not available for workspace automation."));
        co_return true;
    }
    QString payload;
    try {
        QCoro::Task<QString> searching =
            search->automationPayload(*folder, directives->directives, maxAutomationFileBytes, maxAutomationFileCharacters);
        payload = co_await searching;
    } catch (const Error& error) {
        finish(true);
        if (self) {
            //: 工作区自动化失败：%1
            self->setErrorMessage(tr("Workspace automation failed: %1").arg(error.localizedDescription()));
        }
        co_return true;
    } catch (const std::exception& error) {
        finish(true);
        if (self)
            self->setErrorMessage(tr("Workspace automation failed: %1").arg(QString::fromUtf8(error.what())));
        co_return true;
    }
    if (!self) {
        finish(false);
        co_return true;
    }
    QCoro::Task<bool> send = self->sendInternalAutomationMessage(payload, threadID, projectID,
                                                                 QStringLiteral("internal_search_context"), *modelContext);
    const bool sent = co_await send;
    finish(sent);
    co_return true;
}

void ChatViewModel::resetWorkspaceAutomation(const QString& threadID)
{
    QTimer::singleShot(0, [threadID]() { ChatAutomationCenter::shared().resetAutomationState(threadID); });
}

} // namespace velmor
