#include "features/chat/presentation/ChatViewModel.h"

#include "backend/ImageRepository.h"
#include "backend/ImageSourceFileName.h"
#include "features/chat/domain/ClientMessageID.h"
#include "features/chat/runtime/ChatSubmissionState.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/runtime/ChatThreadRecordMapping.h"
#include "features/chat/runtime/ChatThreadSupplementalRuntime.h"
#include "features/threads/domain/ThreadModuleUseCases.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace velmor {

QString ChatViewModel::imageUploadFileName(const QImage& image)
{
    // Every name carries a fresh suffix: two pictures both called "photo.jpg" are two files in
    // the local image cache, not one replacing the other.
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    if (const std::optional<QString> source = sourceFileName(image)) {
        const QString trimmed = source->trimmed();
        if (!trimmed.isEmpty()) {
            const QString base = QFileInfo(trimmed.section(u'/', -1)).completeBaseName().trimmed();
            if (!base.isEmpty())
                return base + u'-' + unique.left(8) + QStringLiteral(".jpg");
        }
    }
    return unique + QStringLiteral(".jpg");
}

QList<ConversationThreadUploadFile> ChatViewModel::makeImageUploadFiles(const QList<QImage>& images)
{
    QList<ConversationThreadUploadFile> files;
    for (const QImage& image : images) {
        if (image.isNull())
            continue;
        const QString name = imageUploadFileName(image);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", 80) || jpeg.isEmpty())
            continue;
        if (m_imageRepository) {
            try {
                m_imageRepository->saveImage(image, name);
            } catch (const std::exception& error) {
                std::fprintf(stdout, "Failed to store local image: %s\n", error.what());
                std::fflush(stdout);
            }
        }
        files.append(ConversationThreadUploadFile{name, QStringLiteral("image/jpeg"), jpeg});
    }
    return files;
}

QCoro::Task<> ChatViewModel::startAttachmentUpload(std::optional<PreparedOutgoingPayload> payload, Model model,
                                                   ChatThreadModuleDependencies dependencies, bool hasImages,
                                                   bool hasDocuments, MessageMode mode, QUuid submissionID)
{
    QPointer<ChatViewModel> self(this);
    const QList<ConversationThreadUploadFile> imageFiles =
        hasImages ? makeImageUploadFiles(m_selectedImages) : QList<ConversationThreadUploadFile>();
    QList<ConversationThreadUploadFile> documentFiles;
    QList<QUuid> documentIDs;
    if (hasDocuments) {
        for (const SelectedDoc& document : m_selectedDocuments) {
            documentFiles.append(ConversationThreadUploadFile{document.fileName, document.mimeType, document.data});
            documentIDs.append(document.id);
        }
    }
    if (imageFiles.isEmpty() && documentFiles.isEmpty()) {
        //: 没有可上传的有效附件
        finishSubmission(std::nullopt, tr("No valid attachments could be uploaded."));
        co_return;
    }
    std::optional<QString> threadID;
    if (m_thread && !m_thread->threadID.trimmed().isEmpty())
        threadID = m_thread->threadID.trimmed();
    const auto [threadType, projectID] = threadTypeAndProjectID();

    const std::shared_ptr<ChatThreadSupplementalRuntime> runtime = ChatThreadSupplementalRuntime::runtime(this);
    runtime->cancelUploadTask();
    const QUuid requestID = QUuid::createUuid();
    const ChatTaskHandle handle;
    runtime->uploadRequestID = requestID;
    runtime->uploadTask = handle;
    setIsUploadingAttachments(true);
    setIsLoading(true);
    QCoro::Task<> work = runUpload(self, requestID, threadID, imageFiles, documentFiles, documentIDs, dependencies,
                                   model, payload, threadType, projectID, mode, submissionID, handle.token());
    co_await work;
}

QCoro::Task<> ChatViewModel::runUpload(QPointer<ChatViewModel> self, QUuid requestID, std::optional<QString> threadID,
                                       QList<ConversationThreadUploadFile> imageFiles,
                                       QList<ConversationThreadUploadFile> documentFiles, QList<QUuid> documentIDs,
                                       ChatThreadModuleDependencies dependencies, Model model,
                                       std::optional<PreparedOutgoingPayload> payload, QString threadType,
                                       std::optional<QString> projectID, MessageMode mode, QUuid submissionID,
                                       platform::CancellationToken cancel)
{
    if (!self)
        co_return;
    const std::shared_ptr<ChatSubmissionState> submission = ChatSubmissionStateStore::state(self.data());
    const auto ownsUpload = [&] {
        return self && ChatThreadSupplementalRuntime::runtime(self.data())->uploadRequestID == requestID;
    };
    const auto isCurrent = [&] {
        if (!self || cancel.isCancelled() || !ownsUpload() || !submission->isCurrentSubmission(submissionID))
            return false;
        const std::optional<ChatThreadModuleDependencies> now =
            ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->dependencies();
        return now && now->userID == dependencies.userID;
    };
    const auto complete = [&] {
        if (!ownsUpload())
            return;
        const std::shared_ptr<ChatThreadSupplementalRuntime> runtime = ChatThreadSupplementalRuntime::runtime(self.data());
        runtime->uploadTask.reset();
        runtime->uploadRequestID.reset();
        self->setIsUploadingAttachments(false);
        self->setIsLoading(false);
    };
    const ConversationThreadKind kind =
        conversationThreadKindFromString(threadType).value_or(ConversationThreadKind::unknown);
    const bool hadThread = threadID.has_value();

    // One upload and the application of its answer; false when the upload ended (failure shown).
    const auto apply = [&](const ThreadConversationSnapshot& snapshot, bool images) {
        Thread thread = makeThread(snapshot.details, snapshot.messages.messages);
        if (!hadThread)
            self->resetWorkspaceAutomation(thread.threadID);
        if (self->m_thread && self->m_thread->threadID == thread.threadID)
            thread.messageMode = self->m_thread->messageMode;
        self->setThread(thread);
        self->currentThread = thread;
        self->cacheThread(thread);
        submission->bindThreadID(submissionID, thread.threadID);
        if (images) {
            self->setSelectedImages({});
        } else {
            QList<SelectedDoc> remaining;
            for (const SelectedDoc& document : self->m_selectedDocuments)
                if (!documentIDs.contains(document.id))
                    remaining.append(document);
            self->setSelectedDocuments(remaining);
        }
        self->setIncomingMessage(QString());
        threadID = thread.threadID;
    };

    std::exception_ptr failure;
    try {
        UploadConversationThreadMessageInput first;
        first.threadID = threadID ? std::optional<ConversationThreadID>(ConversationThreadID(*threadID)) : std::nullopt;
        first.modelID = model.modelID;
        if (payload) {
            first.userMessage = payload->userMessagePayload;
            first.userWrapper = payload->userWrapper;
        }
        first.threadKind = kind;
        first.projectID = projectID;
        const bool imagesFirst = !imageFiles.isEmpty();
        first.files = imagesFirst ? imageFiles : documentFiles;
        if (imagesFirst) {
            std::shared_ptr<UploadConversationThreadImages> upload = dependencies.useCases.uploads.uploadImages;
            QCoro::Task<ThreadConversationSnapshot> call = upload->execute(dependencies.userID, first, 20, cancel);
            const ThreadConversationSnapshot snapshot = co_await call;
            if (!isCurrent())
                throw CancelledError();
            apply(snapshot, true);
        } else {
            std::shared_ptr<UploadConversationThreadFiles> upload = dependencies.useCases.uploads.uploadFiles;
            QCoro::Task<ThreadConversationSnapshot> call = upload->execute(dependencies.userID, first, 20, cancel);
            const ThreadConversationSnapshot snapshot = co_await call;
            if (!isCurrent())
                throw CancelledError();
            apply(snapshot, false);
        }
        if (imagesFirst && !documentFiles.isEmpty()) {
            UploadConversationThreadMessageInput second;
            second.threadID = ConversationThreadID(*threadID);
            second.modelID = model.modelID;
            second.threadKind = kind;
            second.projectID = projectID;
            second.files = documentFiles;
            std::shared_ptr<UploadConversationThreadFiles> upload = dependencies.useCases.uploads.uploadFiles;
            QCoro::Task<ThreadConversationSnapshot> call = upload->execute(dependencies.userID, second, 20, cancel);
            const ThreadConversationSnapshot snapshot = co_await call;
            if (!isCurrent())
                throw CancelledError();
            apply(snapshot, false);
        }
        if (!isCurrent())
            throw CancelledError();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (isCurrent()) {
            //: 附件上传失败
            self->finishSubmission(threadID, tr("Failed to upload attachments: %1").arg(localizedDescription(failure)));
        }
        complete();
        co_return;
    }
    // The uploads carried the message; an empty frame starts the reply.
    if (submission->isCurrentSubmission(submissionID)) {
        self->persistSelectedModel(model);
        const PreparedOutgoingPayload empty;
        const auto [type, project] = self->threadTypeAndProjectID();
        const QString messageID = makeClientMessageID();
        if (self->m_thread) {
            QCoro::Task<> send =
                self->sendToThread(*self->m_thread, model, empty, messageID, type, project, mode, false, submissionID);
            co_await send;
        } else {
            QCoro::Task<> send = self->createThreadAndSend(model, empty, messageID, type, project, mode, false, submissionID);
            co_await send;
        }
        if (self)
            self->recordUsage(model);
    }
    if (self)
        complete();
}

} // namespace velmor
