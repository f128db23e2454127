// The chat's model when threads change: a loaded thread's model, the last choice of a new chat,
// the default, and the reset before another thread is opened.
#include "ChatSendTestSupport.h"

#include "features/models/domain/ModelSelection.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

Model catalogueModel(const QString& id, const QString& name)
{
    Model model;
    model.modelID = id;
    model.name = name;
    model.provider = "openai";
    model.reasoningEffort = QStringList{"low", "high"};
    model.verbosity = QStringList{"short", "long"};
    return model;
}

// A catalogue whose lookups of chosen IDs wait for the test.
struct Catalogue {
    QList<Model> models{catalogueModel("m-a", "alpha"), catalogueModel("m-b", "beta")};
    std::optional<Model> defaultModel;
    QHash<QString, std::shared_ptr<TestGate>> holds;

    std::function<QCoro::Task<std::optional<Model>>(std::optional<QString>)> lookup()
    {
        return [this](std::optional<QString> id) -> QCoro::Task<std::optional<Model>> {
            if (!id)
                co_return defaultModel;
            const QString key = *id;
            if (const std::shared_ptr<TestGate> hold = holds.value(key)) {
                QCoro::Task<> wait = hold->pass();
                co_await wait;
            }
            for (const Model& model : models)
                if (model.modelID == key || model.name == key)
                    co_return model;
            co_return std::nullopt;
        };
    }
};

Message writtenBy(const QString& model, const QString& effort, const std::optional<QString>& verbosity)
{
    Message message;
    message.sender = MessageSender::assistant;
    message.model = model;
    ReasoningPart reasoning;
    reasoning.effort = effort;
    message.reasoning = reasoning;
    message.verbosity = verbosity;
    return message;
}

} // namespace

TEST(ChatSendModelChoiceTest, ALoadedThreadTakesTheModelOfItsLastMessage)
{
    struct Case {
        QString key;
        QString effort;
        std::optional<QString> verbosity;
        std::optional<QString> modelID, expectedEffort, expectedVerbosity, error;
    };
    const std::vector<Case> cases = {
        {"m-a", "HIGH", QString("short"), QString("m-a"), QString("high"), QString("short"), std::nullopt},
        {"beta", "extreme", std::nullopt, QString("m-b"), std::nullopt, std::nullopt, std::nullopt}, // by name
        {"m-gone", "low", std::nullopt, QString("m-1"), QString("high"), std::nullopt,
         QString("No local model found: m-gone")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        SendFixture f;
        Catalogue catalogue;
        f.chat->modelLookup = catalogue.lookup();
        f.chat->adoptMessageModel(c.key, writtenBy(c.key, c.effort, c.verbosity));
        waitUntil([&] { return f.chat->selectedModel()->modelID != "m-1" || f.chat->errorMessage(); });
        EXPECT_EQ(f.chat->selectedModel()->modelID, c.modelID);
        EXPECT_EQ(f.chat->errorMessage(), c.error);
        if (!c.error) {
            EXPECT_EQ(f.chat->selectedModel()->selectedReasoningEffort.value_or("").toLower(),
                      c.expectedEffort.value_or(""));
            EXPECT_EQ(f.chat->selectedModel()->selectedVerbosity, c.expectedVerbosity);
        }
    }
}

TEST(ChatSendModelChoiceTest, ASlowLookupForAThreadLeftMeanwhileNeverLands)
{
    SendFixture f;
    Catalogue catalogue;
    catalogue.holds.insert("m-a", std::make_shared<TestGate>());
    catalogue.holds["m-a"]->isOpen = false;
    f.chat->modelLookup = catalogue.lookup();
    f.chat->adoptMessageModel("m-a", writtenBy("m-a", "low", std::nullopt)); // thread 1, slow
    f.chat->resetForThreadSwitch();
    f.chat->adoptMessageModel("m-b", writtenBy("m-b", "low", std::nullopt)); // thread 2
    waitUntil([&] { return f.chat->selectedModel()->modelID == "m-b"; });
    catalogue.holds["m-a"]->open();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.chat->selectedModel()->modelID, "m-b");

    // The reset alone also drops a lookup still running for the thread being left.
    catalogue.holds["m-a"]->isOpen = false;
    f.chat->adoptMessageModel("m-a", writtenBy("m-a", "low", std::nullopt));
    f.chat->resetForThreadSwitch();
    catalogue.holds["m-a"]->open();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.chat->selectedModel()->modelID, "m-b");
}

TEST(ChatSendModelChoiceTest, ANewChatRestoresTheLastChoiceOrTakesTheDefault)
{
    SendFixture f(true, false);
    Catalogue catalogue;
    f.chat->modelLookup = catalogue.lookup();
    ModelSelection stored{"m-a", QString("low"), QString("loud")};
    f.defaults.setData(ChatViewModel::lastModelDataKey, stored.toJsonText());
    f.chat->restoreLastSelectedModel("m-a");
    waitUntil([&] { return f.chat->selectedModel().has_value(); });
    ASSERT_TRUE(f.chat->selectedModel().has_value());
    EXPECT_EQ(f.chat->selectedModel()->selectedReasoningEffort, "low");
    EXPECT_FALSE(f.chat->selectedModel()->selectedVerbosity.has_value()); // not one of its entries

    // An empty catalogue: the built-in model, remembered as the last choice.
    SendFixture g(true, false);
    g.chat->modelLookup = catalogue.lookup();
    g.chat->selectDefaultModel();
    waitUntil([&] { return g.chat->selectedModel().has_value(); });
    EXPECT_EQ(g.chat->selectedModel()->modelID, "675e834ef4ff929df850808c");
    EXPECT_EQ(g.defaults.string(ChatViewModel::lastModelIDKey), "675e834ef4ff929df850808c");
}

TEST(ChatSendModelChoiceTest, TheThreadSwitchResetKeepsProjectAndModel)
{
    SendFixture f;
    Thread thread = openThread("t1");
    thread.isReceivingStream = true;
    f.chat->setThread(thread);
    f.chat->currentThread = thread;
    f.chat->setProject(Project{"p-1"});
    f.chat->setStreamingContent("partial");
    f.chat->setIncomingMessage("draft");
    f.chat->setHasMore(false);
    f.chat->setIsUploadingAttachments(true);
    f.chat->resetForThreadSwitch();
    EXPECT_FALSE(f.chat->thread().has_value());
    EXPECT_FALSE(f.chat->currentThread.has_value());
    EXPECT_EQ(f.chat->streamingContent(), "");
    EXPECT_EQ(f.chat->incomingMessage(), "");
    EXPECT_TRUE(f.chat->hasMore());
    EXPECT_FALSE(f.chat->isUploadingAttachments());
    EXPECT_EQ(f.chat->project(), Project{"p-1"});
    EXPECT_EQ(f.chat->selectedModel()->modelID, "m-1");
}
