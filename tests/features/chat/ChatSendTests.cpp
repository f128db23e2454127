// Sending from a chat: the frame each kind of send writes, one send at a time, stopping, and the
// failures that must end a send instead of leaving it hanging.
#include "ChatSendTestSupport.h"

#include "features/tasks/domain/TaskSummaryBuilder.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

// A prompt sent as JSON text compares as the object it encodes.
QJsonObject normalized(QJsonObject frame)
{
    for (const char* key : {"user_message", "user_wrapper"}) {
        const QJsonDocument parsed = QJsonDocument::fromJson(frame.value(key).toString().toUtf8());
        if (parsed.isObject())
            frame.insert(key, parsed.object());
    }
    return frame;
}

QJsonObject objectOf(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

OutgoingBrowserContext pageContext()
{
    OutgoingBrowserContext context;
    context.urlString = "https://example.test/a";
    context.normalizedURL = "https://example.test/a";
    context.title = "A page";
    context.host = "example.test";
    context.scheme = "https";
    context.isSecure = true;
    context.pageContent = "Body text";
    context.selectedText = "Bonjour";
    context.captureReason = "send";
    context.captureTime = QDateTime::fromString("2024-05-01T09:00:00Z", Qt::ISODate);
    return context;
}

struct FrameCase {
    const char* name;
    std::function<void(SendFixture&)> act;
    QJsonObject expected; // without "message_id", which is checked against the stored message
};

QJsonObject base(const QString& threadID, const QString& threadType, bool task)
{
    return QJsonObject{{"action", "send_message"},  {"thread_id", threadID},     {"model", "m-1"},
                       {"model_name", "gpt-test"},  {"reasoning_effort", "high"}, {"thread_type", threadType},
                       {"summary_update_instant", task}};
}

QJsonObject with(QJsonObject object, const QJsonObject& extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace

TEST(ChatSendFrameTest, EachKindOfSendWritesItsFrame)
{
    const QString imageInstructionFirstLine = "You are assisting the user with image generation.";
    const QString display = browserChatActionDisplayText(BrowserChatAction::translateSelection, "Bonjour");
    const std::vector<FrameCase> cases = {
        {"plain",
         [](SendFixture& f) {
             f.chat->setThread(openThread("t1"));
             f.chat->setIncomingMessage("  hello \n");
             f.chat->submitMessage(MessageMode::chat);
         },
         with(base("t1", "message", false), {{"user_message", "hello"}, {"user_wrapper", ""}})},
        {"new thread of an event",
         [](SendFixture& f) {
             f.chat->setProject(Project{"p-1"});
             f.chat->setEvent(Project{"ev-1"});
             f.chat->setIncomingMessage("hello");
             f.chat->submitMessage(MessageMode::task);
         },
         with(base("t-new", "event", true), {{"user_message", "hello"}, {"user_wrapper", ""}, {"project_id", "ev-1"}})},
        {"project",
         [](SendFixture& f) {
             f.chat->setThread(openThread("t1"));
             f.chat->setProject(Project{"p-1"});
             f.chat->setIncomingMessage("hello");
             f.chat->submitMessage(MessageMode::chat);
         },
         with(base("t1", "project", false), {{"user_message", "hello"}, {"user_wrapper", ""}, {"project_id", "p-1"}})},
        {"generation tool",
         [](SendFixture& f) {
             f.chat->setThread(openThread("t1"));
             f.chat->setIncomingMessage(" a cat ");
             f.chat->setSelectedGenerationTool(GenerationTool::image(ImageGenerationTool::gptImage));
             f.chat->submitGenerationToolMessage(MessageMode::chat);
             EXPECT_EQ(f.chat->selectedGenerationTool(), GenerationTool::none());
         },
         with(base("t1", "message", false),
              {{"user_message", QJsonObject{{"user_prompt", "a cat"}, {"tool_type", "image"}, {"tool_name", "gpt_image"},
                                            {"develop_instruction", "placeholder"}}},
               {"user_wrapper", " a cat "}})},
        {"browser action with its page",
         [](SendFixture& f) {
             f.chat->setThread(openThread("t1"));
             f.chat->setIncomingMessage("half-written");
             f.chat->submitBrowserChatAction({BrowserChatAction::translateSelection, pageContext(), "Bonjour"},
                                             MessageMode::task);
         },
         with(base("t1", "message", true),
              {{"user_message", objectOf(prepareOutgoingPayload("请翻译当前选中的文本。", display, pageContext()))},
               {"user_wrapper", display}})},
        {"attached page captured for a plain send",
         [](SendFixture& f) {
             f.chat->setThread(openThread("t1"));
             f.chat->attachBrowserViewModel(nullptr, true);
             BrowserInputAttachmentState attachment;
             attachment.isEnabled = true;
             f.chat->setBrowserInputAttachment(attachment);
             f.chat->browserContextCapture = [] { return std::optional<OutgoingBrowserContext>(pageContext()); };
             f.chat->setIncomingMessage("what is this?");
             f.chat->submitMessage(MessageMode::chat);
         },
         with(base("t1", "message", false),
              {{"user_message", objectOf(prepareOutgoingPayload("what is this?", "what is this?", pageContext()))},
               {"user_wrapper", "what is this?"}})},
        {"document edit",
         [](SendFixture& f) {
             f.chat->setThread(openThread("t1"));
             f.chat->setIncomingMessage("shorter");
             const QUuid id = *f.submission()->begin();
             QCoro::Task<> task = f.chat->sendDocumentEditMessage(id, "shorter", true, false, false, MessageMode::task,
                                                                  true, "doc-1", "Long text.", "Long");
             Q_UNUSED(task)
         },
         with(base("t1", "message", true),
              {{"user_message", objectOf(buildDocumentEditPrompt("doc-1", "Long text.", "Long", QString("shorter")))},
               {"user_wrapper", "shorter"}})},
        {"quiz card",
         [](SendFixture& f) {
             f.chat->setThread(openThread("t1"));
             f.chat->setIncomingMessage("Quiz me on Rome");
             f.chat->submitQuizCardRequest("Quiz me on Rome", MessageMode::task);
         },
         with(base("t1", "message", true),
              {{"user_message", objectOf(buildQuizCardPrompt(QString("Quiz me on Rome")))},
               {"user_wrapper", "Quiz me on Rome"}})},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        c.act(f);
        waitUntil([&] { return !f.service->sent.empty(); });
        ASSERT_EQ(f.service->sent.size(), 1u);
        QJsonObject frame = normalized(frameOf(f.service->sent.front()));
        ASSERT_FALSE(f.repository->stored.isEmpty());
        EXPECT_EQ(frame.take("message_id").toString(), f.repository->stored.last().id);
        QJsonObject expected = c.expected;
        if (frame.value("user_message").toObject().contains("tool_type")) {
            // The instruction text names the tool by its long name.
            QJsonObject message = frame.value("user_message").toObject();
            const QString instruction = message.take("develop_instruction").toString();
            EXPECT_TRUE(instruction.startsWith(imageInstructionFirstLine));
            EXPECT_TRUE(instruction.endsWith("(\"GPT Image(professional)\")"));
            message.insert("develop_instruction", "placeholder");
            frame.insert("user_message", message);
        }
        EXPECT_EQ(frame, expected) << QJsonDocument(frame).toJson().toStdString() << "\n"
                                   << QJsonDocument(expected).toJson().toStdString();
        EXPECT_EQ(f.submission()->phase(), ChatSubmissionState::Phase::submitting); // open until the reply
        EXPECT_EQ(f.chat->thread()->messageProcessingStatus, MessageProcessingStatus::sendMessage);
        if (QString(c.name).startsWith("browser"))
            EXPECT_EQ(f.chat->incomingMessage(), "half-written");
        else
            EXPECT_EQ(f.chat->incomingMessage(), "");
    }
}

TEST(ChatSendFrameTest, ANewThreadIsNamedAndShownBeforeItsFirstMessage)
{
    SendFixture f;
    f.repository->persistHold.isOpen = false;
    f.chat->setIncomingMessage("hello");
    f.chat->submitMessage(MessageMode::chat);
    waitUntil([&] { return f.chat->thread().has_value(); });
    ASSERT_EQ(f.repository->creations.size(), 1);
    EXPECT_EQ(f.repository->creations[0].name, "New Thread");
    EXPECT_EQ(f.repository->creations[0].kind, ConversationThreadKind::message);
    EXPECT_EQ(f.chat->thread()->threadID, "t-new");
    EXPECT_TRUE(f.service->sent.empty());
    f.repository->persistHold.open();
    waitUntil([&] { return !f.service->sent.empty(); });
    ASSERT_EQ(f.service->sent.size(), 1u);
    const QString messageID = f.service->sent.front().messageID.value_or("");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{24}$").match(messageID).hasMatch()) << messageID.toStdString();
    ASSERT_TRUE(f.chat->thread()->messages.has_value());
    EXPECT_EQ(f.chat->thread()->messages->last().messageID, messageID);
    EXPECT_EQ(f.submission()->activeThreadID(), "t-new");
}

TEST(ChatSendSubmissionTest, OneSendAtATime)
{
    SendFixture f;
    f.chat->setThread(openThread("t1"));
    f.repository->persistHold.isOpen = false;
    f.chat->setIncomingMessage("first");
    f.chat->submitMessage(MessageMode::chat);
    f.chat->setIncomingMessage("second");
    f.chat->submitMessage(MessageMode::chat);
    f.chat->setSelectedGenerationTool(GenerationTool::video(VideoGenerationTool::veo31));
    f.chat->submitGenerationToolMessage(MessageMode::chat);
    EXPECT_EQ(f.chat->selectedGenerationTool(), GenerationTool::video(VideoGenerationTool::veo31));
    f.chat->submitBrowserChatAction({BrowserChatAction::interpretCurrentPage, std::nullopt, {}}, MessageMode::task);
    f.repository->persistHold.open();
    waitUntil([&] { return !f.service->sent.empty(); });
    QCoreApplication::processEvents();
    ASSERT_EQ(f.service->sent.size(), 1u);
    // The first send read the composer when it ran; the ignored ones changed nothing.
    EXPECT_EQ(f.service->sent.front().userMessage, "first");

    // Nothing to send: no submission begins.
    SendFixture g;
    g.chat->setIncomingMessage(" \n ");
    g.chat->submitMessage(MessageMode::chat);
    EXPECT_TRUE(g.idle());
}

TEST(ChatSendStopTest, StopCancelsTheTaskAndASecondStopEndsTheSend)
{
    SendFixture f;
    Thread thread = openThread("t1");
    thread.taskSummaryBuilder = std::make_shared<TaskSummaryBuilder>(QString("task-9"));
    f.chat->setThread(thread);
    f.chat->setIncomingMessage("go");
    f.chat->submitMessage(MessageMode::task);
    waitUntil([&] { return !f.service->sent.empty(); });

    f.chat->stopGenerating();
    EXPECT_EQ(f.service->cancels, QStringList{"t1/task-9"});
    EXPECT_TRUE(f.chat->userStoppedStream);
    EXPECT_EQ(f.submission()->phase(), ChatSubmissionState::Phase::cancelling);
    f.chat->setIncomingMessage("next");
    f.chat->submitMessage(MessageMode::chat);
    EXPECT_EQ(f.service->sent.size(), 1u); // refused while cancelling

    // The service never answers the cancel: the user stops again and can send afterwards.
    f.chat->stopGenerating();
    EXPECT_TRUE(f.idle());
    EXPECT_FALSE(f.chat->thread()->isReceivingStream);
    f.chat->submitMessage(MessageMode::chat);
    waitUntil([&] { return f.service->sent.size() == 2; });
    EXPECT_EQ(f.service->sent.size(), 2u);
}

TEST(ChatSendStopTest, StopWithoutATaskEndsTheSendAndItsPipeline)
{
    SendFixture f;
    f.chat->setThread(openThread("t1"));
    f.repository->persistHold.isOpen = false;
    f.chat->setIncomingMessage("go");
    f.chat->submitMessage(MessageMode::chat);
    f.chat->stopGenerating();
    EXPECT_TRUE(f.idle());
    f.repository->persistHold.open();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.service->sent.empty());
    EXPECT_TRUE(f.service->cancels.isEmpty());

    SendFixture idle;
    idle.chat->stopGenerating(); // nothing running: nothing happens
    EXPECT_TRUE(idle.idle());
    EXPECT_TRUE(idle.service->cancels.isEmpty());
}

TEST(ChatSendFailureTest, AFailedSendEndsTheSubmissionAndSaysSo)
{
    struct Case {
        const char* name;
        bool wired;
        bool withModel;
        std::function<void(SendFixture&)> prepare;
        QString error;
    };
    const std::vector<Case> cases = {
        {"no model", true, false, [](SendFixture& f) { f.chat->setThread(openThread("t1")); },
         "Please choose a model first."},
        {"new chat without the thread module", false, true, [](SendFixture&) {},
         "Unable to create the chat. Please try again."},
        {"creation fails", true, true, [](SendFixture& f) { f.repository->failCreate = true; },
         "Unable to create the chat. Please try again."},
        {"local save fails", true, true,
         [](SendFixture& f) {
             f.chat->setThread(openThread("t1"));
             f.repository->failPersist = true;
         },
         "Unable to save the message. Please try again."},
        {"attachments without the thread module", false, true,
         [](SendFixture& f) {
             QImage image(4, 4, QImage::Format_RGB32);
             image.fill(Qt::red);
             f.chat->setSelectedImages({image});
         },
         "Attachment upload is unavailable. Please try again."},
        {"attachment upload fails", true, true,
         [](SendFixture& f) {
             f.repository->failUpload = true;
             f.chat->setSelectedDocuments({SelectedDoc{QUuid::createUuid(), "a.pdf", "application/pdf", "%PDF"}});
         },
         "Failed to upload attachments: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendFixture f(c.wired, c.withModel);
        c.prepare(f);
        f.chat->setIncomingMessage("hello");
        f.chat->submitMessage(MessageMode::chat);
        waitUntil([&] { return f.idle(); });
        EXPECT_TRUE(f.idle());
        EXPECT_TRUE(f.service->sent.empty());
        ASSERT_TRUE(f.chat->errorMessage().has_value());
        EXPECT_TRUE(f.chat->errorMessage()->startsWith(c.error)) << f.chat->errorMessage()->toStdString();
        EXPECT_EQ(f.chat->incomingMessage(), "hello");
        EXPECT_FALSE(f.chat->isUploadingAttachments());
    }
}

TEST(ChatSendFailureTest, ASocketErrorCanEndTheSendItWaitedOn)
{
    SendFixture f;
    f.chat->setThread(openThread("t1"));
    f.chat->setIncomingMessage("hello");
    f.chat->submitMessage(MessageMode::chat);
    waitUntil([&] { return !f.service->sent.empty(); });
    ASSERT_TRUE(f.chat->thread()->isReceivingStream);
    f.chat->finishSubmission("t1", QString("Network is not active; message queued or dropped."));
    EXPECT_TRUE(f.idle());
    EXPECT_FALSE(f.chat->thread()->isReceivingStream);
    EXPECT_EQ(f.chat->thread()->messageProcessingStatus, MessageProcessingStatus::waitaction);
    EXPECT_EQ(f.chat->cachedThread("t1")->messageProcessingStatus, MessageProcessingStatus::waitaction);
    EXPECT_EQ(f.chat->errorMessage(), "Network is not active; message queued or dropped.");
}

TEST(ChatSendFailureTest, ASendWhoseThreadWasLeftStillGoesToItsThread)
{
    SendFixture f;
    f.chat->setThread(openThread("t1"));
    f.chat->cacheThread(openThread("t1"));
    f.repository->persistHold.isOpen = false;
    f.chat->setIncomingMessage("hello");
    f.chat->submitMessage(MessageMode::chat);
    waitUntil([&] { return f.submission()->activeThreadID() == QString("t1"); });
    f.chat->setThread(openThread("t2"));
    f.repository->persistHold.open();
    waitUntil([&] { return !f.service->sent.empty(); });
    ASSERT_EQ(f.service->sent.size(), 1u);
    EXPECT_EQ(f.service->sent.front().threadID, "t1");
    EXPECT_EQ(f.service->sent.front().messageID, f.repository->stored.last().id);
    EXPECT_TRUE(f.chat->cachedThread("t1")->isReceivingStream); // the reply's events find it waiting
    EXPECT_EQ(f.chat->thread()->threadID, "t2");
    EXPECT_FALSE(f.chat->thread()->isReceivingStream);
    EXPECT_FALSE(f.chat->errorMessage().has_value());
}
