// Attachments: the upload requests, the empty frame that starts the reply, and the names under
// which images reach the service and the local image cache.
#include "ChatSendTestSupport.h"

#include "backend/ImageSourceFileName.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

QImage picture(const std::optional<QString>& sourceName = std::nullopt)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    if (sourceName)
        setSourceFileName(image, *sourceName);
    return image;
}

SelectedDoc document(const QString& name)
{
    return SelectedDoc{QUuid::createUuid(), name, "application/pdf", "%PDF-1.4"};
}

} // namespace

TEST(ChatSendUploadTest, ImagesThenDocumentsThenAnEmptyFrame)
{
    SendFixture f;
    f.repository->uploadHold.isOpen = false;
    f.chat->setIncomingMessage("look at these");
    f.chat->setSelectedImages({picture("a.png"), picture()});
    f.chat->setSelectedDocuments({document("report.pdf")});
    f.chat->submitMessage(MessageMode::task);
    waitUntil([&] { return f.repository->uploads.size() == 1; });
    EXPECT_TRUE(f.chat->isUploadingAttachments());
    EXPECT_TRUE(f.chat->isLoading());
    const SelectedDoc addedMeanwhile = document("later.pdf");
    f.chat->setSelectedDocuments(f.chat->selectedDocuments() + QList<SelectedDoc>{addedMeanwhile});
    f.repository->uploadHold.open();
    waitUntil([&] { return !f.service->sent.empty(); });

    ASSERT_EQ(f.repository->uploads.size(), 2);
    const UploadConversationThreadMessageInput& images = f.repository->uploads[0];
    EXPECT_FALSE(images.threadID.has_value()); // a new chat: the service makes the thread
    EXPECT_EQ(images.userMessage, "look at these");
    EXPECT_EQ(images.userWrapper.value_or(""), "");
    ASSERT_EQ(images.files.size(), 2);
    for (const ConversationThreadUploadFile& file : images.files) {
        EXPECT_EQ(file.mimeType, "image/jpeg");
        EXPECT_TRUE(file.data.startsWith("\xFF\xD8")); // JPEG
        EXPECT_TRUE(f.images->saved.contains(file.fileName)); // cached under the uploaded name
    }
    const UploadConversationThreadMessageInput& documents = f.repository->uploads[1];
    EXPECT_EQ(documents.threadID, ConversationThreadID("t-new"));
    EXPECT_FALSE(documents.userMessage.has_value());
    ASSERT_EQ(documents.files.size(), 1);
    EXPECT_EQ(documents.files[0].fileName, "report.pdf");

    ASSERT_EQ(f.service->sent.size(), 1u);
    const SendMessageRequest& frame = f.service->sent.front();
    EXPECT_EQ(frame.threadID, "t-new");
    EXPECT_EQ(frame.userMessage, "");
    EXPECT_EQ(frame.userWrapper, "");
    EXPECT_EQ(frame.summaryUpdateInstant, true);
    EXPECT_TRUE(f.repository->stored.isEmpty()); // no text of its own to keep

    EXPECT_EQ(f.chat->thread()->threadID, "t-new");
    EXPECT_TRUE(f.chat->selectedImages().isEmpty());
    ASSERT_EQ(f.chat->selectedDocuments().size(), 1);
    EXPECT_EQ(f.chat->selectedDocuments()[0].id, addedMeanwhile.id);
    EXPECT_EQ(f.chat->incomingMessage(), "");
    EXPECT_FALSE(f.chat->isUploadingAttachments());
    EXPECT_FALSE(f.chat->isLoading());
    EXPECT_EQ(f.submission()->activeThreadID(), "t-new");
}

TEST(ChatSendUploadTest, AttachmentsWithoutTextGoIntoTheOpenThread)
{
    SendFixture f;
    f.chat->setThread(openThread("t1"));
    f.chat->setSelectedDocuments({document("notes.pdf")});
    f.chat->setSelectedGenerationTool(GenerationTool::image(ImageGenerationTool::imagen4));
    f.chat->setIncomingMessage("   ");
    f.chat->submitGenerationToolMessage(MessageMode::chat);
    EXPECT_EQ(f.chat->selectedGenerationTool(), GenerationTool::none());
    waitUntil([&] { return !f.service->sent.empty(); });
    ASSERT_EQ(f.repository->uploads.size(), 1);
    EXPECT_EQ(f.repository->uploads[0].threadID, ConversationThreadID("t1"));
    EXPECT_FALSE(f.repository->uploads[0].userMessage.has_value()); // the tool instruction is not sent
    EXPECT_FALSE(f.repository->uploads[0].userWrapper.has_value());
    ASSERT_EQ(f.service->sent.size(), 1u);
    EXPECT_EQ(f.service->sent.front().threadID, "t1");
}

TEST(ChatSendUploadTest, ImageNamesKeepTheSourceNameAndNeverCollide)
{
    const QRegularExpression uuidName("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.jpg$");
    struct Case {
        std::optional<QString> source;
        QString prefix; // empty: a bare lower-case UUID name
    };
    const std::vector<Case> cases = {
        {"/Users/ana/Pictures/holiday photo.PNG", "holiday photo-"},
        {"  photo.jpg ", "photo-"},
        {"archive.tar.gz", "archive.tar-"},
        {"   ", ""},
        {std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const QString name = ChatViewModel::imageUploadFileName(picture(c.source));
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.endsWith(".jpg"));
        if (c.prefix.isEmpty())
            EXPECT_TRUE(uuidName.match(name).hasMatch());
        else
            EXPECT_TRUE(name.startsWith(c.prefix));
    }

    // Two pictures that were both called photo.jpg are two files in the cache.
    SendFixture f;
    const QList<ConversationThreadUploadFile> files = f.chat->makeImageUploadFiles({picture("photo.jpg"), picture("photo.jpg")});
    ASSERT_EQ(files.size(), 2);
    EXPECT_NE(files[0].fileName, files[1].fileName);
    EXPECT_EQ(f.images->saved.size(), 2);

    // An image that cannot be encoded is left out; with nothing left the send ends and says so.
    SendFixture g;
    g.chat->setSelectedImages({QImage()});
    g.chat->submitMessage(MessageMode::chat);
    waitUntil([&] { return g.idle(); });
    EXPECT_TRUE(g.idle());
    EXPECT_EQ(g.chat->errorMessage(), "No valid attachments could be uploaded.");
    EXPECT_TRUE(g.repository->uploads.isEmpty());
}

TEST(ChatSendUploadTest, AReplacedUploadLeavesTheFlagsToTheNewOne)
{
    SendFixture f;
    f.chat->setThread(openThread("t1"));
    f.repository->uploadHold.isOpen = false;
    f.chat->setSelectedDocuments({document("one.pdf")});
    f.chat->submitMessage(MessageMode::chat);
    waitUntil([&] { return f.repository->uploads.size() == 1; });
    // The user stops; the upload's late answer shows nothing and still lowers the flags.
    f.chat->stopGenerating();
    f.repository->failUpload = true;
    f.repository->uploadHold.open();
    waitUntil([&] { return !f.chat->isUploadingAttachments(); });
    EXPECT_FALSE(f.chat->isUploadingAttachments());
    EXPECT_FALSE(f.chat->errorMessage().has_value());
    EXPECT_TRUE(f.service->sent.empty());
    EXPECT_EQ(f.chat->selectedDocuments().size(), 1); // still pending
}
