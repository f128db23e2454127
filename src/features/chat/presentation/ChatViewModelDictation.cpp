#include "features/chat/presentation/ChatViewModel.h"

#include "features/journal/domain/TranscribeJournalAudioUseCase.h"
#include "platform/Error.h"

#include <QFile>
#include <QTimer>

namespace velmor {

namespace {

// Runs `apply` on the chat's thread, unless the chat is gone by then.
template <typename Apply>
void postToChat(const QPointer<ChatViewModel>& self, Apply apply)
{
    if (!self)
        return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, apply = std::move(apply)]() {
            if (self)
                apply(*self);
        },
        Qt::QueuedConnection);
}

} // namespace

void ChatViewModel::configureAudioRecorderCallbacks()
{
    if (!m_audioRecorder)
        return;
    QPointer<ChatViewModel> self(this);
    // The recorder may report from its own thread: both hops land on this object's thread.
    m_audioRecorder->onLevelUpdate = [self](double level) {
        postToChat(self, [level](ChatViewModel& chat) { chat.setAudioLevel(level); });
    };
    m_audioRecorder->onSilenceTimeout = [self](QByteArray data) {
        postToChat(self, [data](ChatViewModel& chat) { chat.beginTranscription(data); });
    };
}

void ChatViewModel::toggleRecording()
{
    switch (m_recordingState.kind()) {
    case AudioRecordingState::Kind::recording: {
        QCoro::Task<> task = stopRecordingAndTranscribe();
        Q_UNUSED(task)
        break;
    }
    case AudioRecordingState::Kind::processing:
        break;
    case AudioRecordingState::Kind::idle:
    case AudioRecordingState::Kind::failed: {
        QCoro::Task<> task = startRecording();
        Q_UNUSED(task)
        break;
    }
    }
}

QCoro::Task<> ChatViewModel::startRecording()
{
    if (m_recordingState.is(AudioRecordingState::Kind::recording)
        || m_recordingState.is(AudioRecordingState::Kind::processing))
        co_return;
    if (!m_audioRecorder) {
        setRecordingState(AudioRecordingState::failed(QStringLiteral("Recording not available")));
        co_return;
    }
    QPointer<ChatViewModel> self(this);
    std::exception_ptr failure;
    try {
        co_await m_audioRecorder->startRecording();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        self->setRecordingState(AudioRecordingState::failed(localizedDescription(failure)));
        co_return;
    }
    ++self->m_recordingGeneration;
    self->setRecordingState(AudioRecordingState::recording());
    self->setRecordingDuration(0);
    self->startRecordingTimer();
}

void ChatViewModel::startRecordingTimer()
{
    stopRecordingTimer();
    m_recordingTimer = new QTimer(this);
    m_recordingTimer->setInterval(1000);
    QObject::connect(m_recordingTimer, &QTimer::timeout, this, [this]() { setRecordingDuration(m_recordingDuration + 1.0); });
    m_recordingTimer->start();
}

void ChatViewModel::stopRecordingTimer()
{
    if (!m_recordingTimer)
        return;
    m_recordingTimer->stop();
    m_recordingTimer->deleteLater();
    m_recordingTimer = nullptr;
}

QCoro::Task<> ChatViewModel::stopRecordingAndTranscribe()
{
    if (!m_recordingState.is(AudioRecordingState::Kind::recording))
        co_return;
    stopRecordingTimer();
    // A file that was read counts as audio even when it is empty: the transcription then refuses
    // it with its own reason, which clears after a moment like any failed transcription.
    std::optional<QByteArray> data;
    if (m_audioRecorder && m_audioRecorder->hasRecorder()) {
        m_audioRecorder->setStopping(true);
        m_audioRecorder->stopRecorder();
        m_audioRecorder->stopMeterTimer();
        if (const std::optional<QString> path = m_audioRecorder->fileURL()) {
            QFile file(*path);
            if (file.open(QIODevice::ReadOnly))
                data = file.readAll();
        }
        m_audioRecorder->deleteRecordingFile();
    }
    if (!data) {
        setRecordingState(AudioRecordingState::failed(QStringLiteral("No audio data")));
        co_return;
    }
    m_transcribedGeneration = m_recordingGeneration;
    setRecordingState(AudioRecordingState::processing());
    co_await transcribeAudio(std::move(*data));
}

void ChatViewModel::beginTranscription(QByteArray data)
{
    // One transcription per recording: a silence report after the recording was already handed
    // over (by the button or an earlier report), or while nothing records, is dropped.
    if (!m_recordingState.is(AudioRecordingState::Kind::recording) || m_transcribedGeneration == m_recordingGeneration)
        return;
    m_transcribedGeneration = m_recordingGeneration;
    stopRecordingTimer();
    if (m_audioRecorder && m_audioRecorder->hasRecorder()) {
        // The audio is in hand: the platform recording ends here so that the next press starts anew.
        m_audioRecorder->setStopping(true);
        m_audioRecorder->stopRecorder();
        m_audioRecorder->stopMeterTimer();
        m_audioRecorder->deleteRecordingFile();
    }
    setRecordingState(AudioRecordingState::processing());
    QCoro::Task<> task = transcribeAudio(std::move(data));
    Q_UNUSED(task)
}

QCoro::Task<> ChatViewModel::transcribeAudio(QByteArray data)
{
    if (!m_transcribeUseCase) {
        setRecordingState(AudioRecordingState::failed(QStringLiteral("Transcribe service not available")));
        co_return;
    }
    QPointer<ChatViewModel> self(this);
    std::shared_ptr<TranscribeJournalAudioUseCase> useCase = m_transcribeUseCase;
    std::optional<QString> text;
    std::exception_ptr failure;
    try {
        QString transcribed = co_await useCase->execute(std::move(data), QStringLiteral("audio/m4a"),
                                                        QStringLiteral("audio.m4a"));
        text = std::move(transcribed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (text) {
        if (self->onTranscriptionCompleted)
            self->onTranscriptionCompleted(*text);
        if (!self)
            co_return;
        self->setRecordingState(AudioRecordingState::idle());
        self->setRecordingDuration(0);
        co_return;
    }
    self->setRecordingState(AudioRecordingState::failed(localizedDescription(failure)));
    // The failure shows for a moment, then the button is ready again, unless a new recording
    // has begun meanwhile.
    QTimer::singleShot(2000, self.data(), [self]() {
        if (self && self->m_recordingState.is(AudioRecordingState::Kind::failed))
            self->setRecordingState(AudioRecordingState::idle());
    });
}

void ChatViewModel::discardRecording()
{
    stopRecordingTimer();
    if (m_audioRecorder && m_audioRecorder->hasRecorder()) {
        m_audioRecorder->setStopping(true);
        m_audioRecorder->stopRecorder();
        m_audioRecorder->stopMeterTimer();
        m_audioRecorder->deleteRecordingFile();
    }
}

} // namespace velmor
