// The automation loop with local work installed: searches and computer-use instructions of a
// reply run once, and their results go back in one hidden follow-up message.
#include "ChatSendTestSupport.h"

#include "features/workspace/domain/ChatAutomationCenter.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

class FakeSearch : public WorkspaceSearchService {
public:
    QList<QStringList> searches;
    std::optional<QString> workspaceFolder(const QString& projectID) override
    {
        return projectID == "p1" ? std::optional<QString>("/work/p1") : std::nullopt;
    }
    QCoro::Task<QString> automationPayload(QString folder, QStringList queries, qint64 maxBytes, int maxChars) override
    {
        searches << queries;
        co_return "found in " + folder + " " + QString::number(maxBytes) + "/" + QString::number(maxChars);
    }
};

class FakeExecutor : public ComputerUseExecutor {
public:
    QStringList runs; // "<key>@<folder>"
    QCoro::Task<ComputerUseExecutionResult> execute(ComputerUseInstruction, QString key,
                                                    ComputerUseExecutionContext context) override
    {
        runs << key + "@" + context.workspaceFolder.value_or("-");
        ComputerUseExecutionResult result;
        result.status = key.endsWith("bad") ? ComputerUseExecutionStatus::failed : ComputerUseExecutionStatus::success;
        result.summary = "did " + key;
        co_return result;
    }
};

ContentPart instructionPart(const QString& key)
{
    ContentPart part(ContentPart::ContentType::computer_use);
    ComputerUseInstruction instruction;
    instruction.action = "read_file";
    instruction.idempotencyKey = key;
    part.computerUse = instruction;
    return part;
}

struct LoopFixture : SendFixture {
    QString threadID;
    std::shared_ptr<FakeSearch> search = std::make_shared<FakeSearch>();
    std::shared_ptr<FakeExecutor> executor = std::make_shared<FakeExecutor>();
    QStringList knownModels{"m-a"};

    explicit LoopFixture(QString id) : threadID(std::move(id))
    {
        chat->setWorkspaceSearchService(search);
        chat->setComputerUseExecutor(executor);
        chat->modelLookup = [this](std::optional<QString> key) -> QCoro::Task<std::optional<Model>> {
            if (!key || !knownModels.contains(*key))
                co_return std::nullopt;
            Model model = testModel();
            model.modelID = *key;
            co_return model;
        };
        Thread thread = openThread(threadID);
        thread.projectID = "p1";
        Message reply;
        reply.id = "a0";
        reply.messageID = "a0";
        reply.sender = MessageSender::assistant;
        reply.model = "m-a";
        reply.verbosity = "short";
        thread.messages = QList<Message>{reply};
        chat->setThread(thread);
    }
    ~LoopFixture() { ChatAutomationCenter::shared().resetAutomationState(threadID); }

    // Runs one continuation to its end.
    void continueLoop()
    {
        QCoro::Task<> run = chat->runWorkspaceAutomation(threadID);
        QCoro::waitFor(run);
    }
    QList<Message> followUps() const
    {
        QList<Message> found;
        for (const Message& message : chat->thread()->messages.value_or(QList<Message>()))
            if (message.sender == MessageSender::user)
                found << message;
        return found;
    }
};

} // namespace

TEST(ChatReceiveAutomationLoopTest, ASearchReplyIsSearchedOnceAndAnsweredOnce)
{
    LoopFixture f("loop-search");
    const QString reply = "Looking\n##SEARCH: budget\n  ##search: budget\n##SEARCH: Budget\n";
    f.chat->scheduleSearchDirectives(f.threadID, "a1", reply);
    f.chat->scheduleSearchDirectives(f.threadID, "a1", reply); // a second pane with the same reply
    f.continueLoop();

    ASSERT_EQ(f.search->searches, (QList<QStringList>{{"budget", "Budget"}}));
    ASSERT_EQ(f.service->sent.size(), 1u);
    const SendMessageRequest& frame = f.service->sent.front();
    EXPECT_EQ(frame.userMessage, "found in /work/p1 8388608/480000");
    EXPECT_EQ(frame.userWrapper, "");
    EXPECT_EQ(frame.model, "m-a");
    EXPECT_EQ(frame.reasoningEffort, "high") << "the model's own choice when the reply names none";
    EXPECT_EQ(frame.verbosity, "short") << "the reply's verbosity";
    EXPECT_EQ(frame.threadType, "project");
    EXPECT_EQ(frame.projectID, "p1");
    EXPECT_EQ(frame.summaryUpdateInstant, true);

    const QList<Message> followUps = f.followUps();
    ASSERT_EQ(followUps.size(), 1);
    EXPECT_EQ(followUps.first().type, "internal_search_context");
    EXPECT_EQ(followUps.first().content.first().text, "");
    EXPECT_EQ(followUps.first().content.first().wrapper, frame.userMessage);
    EXPECT_EQ(followUps.first().messageID, frame.messageID);
    EXPECT_EQ(f.repository->stored.size(), 1) << "saved before it was sent";
    EXPECT_TRUE(f.chat->thread()->isReceivingStream);

    // The same reply again: nothing new is searched or sent.
    f.chat->scheduleSearchDirectives(f.threadID, "a1", reply);
    f.continueLoop();
    EXPECT_EQ(f.search->searches.size(), 1);
    EXPECT_EQ(f.service->sent.size(), 1u);
}

TEST(ChatReceiveAutomationLoopTest, SearchesThatCannotBeAnsweredNow)
{
    // No model for the latest reply: the directives wait and run once a model resolves.
    LoopFixture f("loop-nomodel");
    f.knownModels.clear();
    f.chat->scheduleSearchDirectives(f.threadID, "a1", "##SEARCH: plan");
    f.continueLoop();
    EXPECT_TRUE(f.search->searches.isEmpty());
    EXPECT_EQ(f.chat->errorMessage(),
              "The model used by the latest assistant message is not available for workspace automation.");
    EXPECT_EQ(ChatAutomationCenter::shared().state(f.threadID).pendingDirectives, QStringList{"plan"});
    f.knownModels << "m-a";
    f.continueLoop();
    EXPECT_EQ(f.search->searches.size(), 1);
    EXPECT_EQ(f.service->sent.size(), 1u);

    // A follow-up that cannot be saved leaves the directives pending.
    LoopFixture g("loop-nosave");
    g.repository->failPersist = true;
    g.chat->scheduleSearchDirectives(g.threadID, "a1", "##SEARCH: plan");
    g.continueLoop();
    EXPECT_EQ(g.chat->errorMessage(), "Unable to save workspace automation context.");
    EXPECT_TRUE(g.service->sent.empty());
    EXPECT_TRUE(g.followUps().isEmpty());
    EXPECT_EQ(ChatAutomationCenter::shared().state(g.threadID).pendingDirectives, QStringList{"plan"});

    // A thread outside any project has no folder to search: handled without a message.
    LoopFixture h("loop-noproject");
    Thread thread = *h.chat->thread();
    thread.projectID.reset();
    h.chat->setThread(thread);
    h.chat->scheduleSearchDirectives(h.threadID, "a1", "##SEARCH: plan");
    h.continueLoop();
    EXPECT_TRUE(h.search->searches.isEmpty());
    EXPECT_TRUE(ChatAutomationCenter::shared().state(h.threadID).pendingDirectives.isEmpty());
    EXPECT_FALSE(h.chat->errorMessage());
}

TEST(ChatReceiveAutomationLoopTest, ComputerUseRunsFirstInOrderAndAnswersOnceForAllBatches)
{
    LoopFixture f("loop-cu");
    f.chat->scheduleSearchDirectives(f.threadID, "a0", "##SEARCH: later");
    f.chat->queueComputerUseInstructions(f.threadID, "a1", {instructionPart("k1"), instructionPart("k2-bad")});
    f.chat->queueComputerUseInstructions(f.threadID, "a2", {instructionPart("k1"), instructionPart("k3")});
    f.continueLoop();

    EXPECT_EQ(f.executor->runs, (QStringList{"k1@/work/p1", "k2-bad@/work/p1", "k3@/work/p1"}))
        << "a key already queued is not run twice";
    EXPECT_TRUE(f.search->searches.isEmpty()) << "queued instructions cleared the waiting directives";
    ASSERT_EQ(f.service->sent.size(), 1u);
    const QJsonObject payload = QJsonDocument::fromJson(f.service->sent.front().userMessage.toUtf8()).object();
    const QJsonArray results = payload.value("results").toArray();
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results.at(1).toObject().value("status").toString(), "failed") << "a failure does not stop the run";
    EXPECT_EQ(results.at(2).toObject().value("summary").toString(), "did k3");
    EXPECT_EQ(f.followUps().value(0).type, "internal_computer_use_context");
    EXPECT_EQ(ChatAutomationCenter::shared().state(f.threadID).executedComputerUseKeys,
              (QSet<QString>{"k1", "k2-bad", "k3"}));

    // Run keys never run again.
    f.chat->queueComputerUseInstructions(f.threadID, "a3", {instructionPart("k1")});
    f.continueLoop();
    EXPECT_EQ(f.executor->runs.size(), 3);
    EXPECT_EQ(f.service->sent.size(), 1u);
}

TEST(ChatReceiveAutomationLoopTest, ComputerUseWithoutAModelWaitsInTheQueue)
{
    LoopFixture f("loop-cu-nomodel");
    f.knownModels.clear();
    f.chat->queueComputerUseInstructions(f.threadID, "a1", {instructionPart("k1")});
    f.continueLoop();
    EXPECT_TRUE(f.executor->runs.isEmpty());
    EXPECT_EQ(f.chat->errorMessage(),
              "The model used by the latest assistant message is not available for Computer Use automation.");
    EXPECT_EQ(ChatAutomationCenter::shared().state(f.threadID).pendingComputerUseQueue.size(), 1);

    // The chat's own model stands in for a reply whose model left the catalogue, on screen only.
    Model selected = testModel();
    selected.modelID = "M-A";
    f.chat->setSelectedModel(selected);
    f.continueLoop();
    EXPECT_EQ(f.executor->runs, QStringList{"k1@/work/p1"});
    ASSERT_EQ(f.service->sent.size(), 1u);
    EXPECT_EQ(f.service->sent.front().model, "M-A");
}
