#include "ChatTestSupport.h"

#include "backend/APIAsyncClient.h"
#include "features/journal/data/JournalAPI.h"
#include "features/journal/domain/TranscribeJournalAudioUseCase.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

class ChatDictationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.signIn();
        server.setHandler([](const RecordedRequest&) { return ScriptedResponse::json(200, R"({"text": "hello there"})"); });
        auto client = std::make_shared<APIAsyncClient>(server.baseUrl(), &fixture.sessions);
        transcribe = std::make_shared<TranscribeJournalAudioUseCase>(std::make_shared<JournalAPI>(client, "/journal"));
        chat = fixture.makeChat(transcribe, [this](const VelmorAudioRecorder::Settings& settings) {
            EXPECT_EQ(settings.silenceThreshold, -40.0f);
            EXPECT_EQ(settings.silenceTimeout, 10.0);
            auto made = std::make_unique<FakeRecorder>(fixture.folder.path());
            recorder = made.get();
            return made;
        });
        chat->onTranscriptionCompleted = [this](const QString& text) { texts << text; };
    }

    void startRecording()
    {
        chat->toggleRecording();
        ASSERT_TRUE(LoopbackServer::waitUntil([&] { return chat->recordingState() == AudioRecordingState::recording(); }));
    }
    bool idle() const { return chat->recordingState() == AudioRecordingState::idle(); }
    static void settle() { LoopbackServer::waitUntil([] { return false; }, 100); }

    ChatFixture fixture;
    LoopbackServer server;
    std::shared_ptr<TranscribeJournalAudioUseCase> transcribe;
    FakeRecorder* recorder = nullptr;
    std::unique_ptr<ChatViewModel> chat;
    QStringList texts;
};

} // namespace

TEST_F(ChatDictationTest, ButtonStopTranscribesOnceEvenWhenSilenceReportsToo)
{
    startRecording();
    EXPECT_TRUE(chat->isRecordingTimerRunning());
    chat->toggleRecording(); // stop: the recording is read and handed over
    recorder->onSilenceTimeout("m4a-bytes");        // a late silence report of the same recording
    recorder->onSilenceTimeout("m4a-bytes");
    chat->toggleRecording(); // a press while processing does nothing
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return idle() && !texts.isEmpty(); }));
    settle();
    EXPECT_EQ(texts, QStringList{"hello there"});
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest& request = server.requests().first();
    EXPECT_EQ(request.path(), "/journal/transcribe");
    EXPECT_TRUE(request.body.contains("name=\"audio\"; filename=\"audio.m4a\""));
    EXPECT_TRUE(request.body.contains("Content-Type: audio/m4a"));
    EXPECT_TRUE(request.body.contains("m4a-bytes"));
    EXPECT_TRUE(recorder->deleted);
    EXPECT_FALSE(chat->isRecordingTimerRunning());
    EXPECT_EQ(chat->recordingDuration(), 0);

    // A new recording is transcribed again, here through the silence path.
    startRecording();
    recorder->onSilenceTimeout("second take");
    recorder->onSilenceTimeout("second take");
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return texts.size() == 2; }));
    settle();
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_FALSE(recorder->recording);
}

TEST_F(ChatDictationTest, FailuresAndRecovery)
{
    // A refused microphone shows its reason; the next press tries again.
    recorder->refuse = true;
    chat->toggleRecording();
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return chat->recordingState().is(AudioRecordingState::Kind::failed); }));
    EXPECT_EQ(chat->recordingState().message(), "Microphone access denied");
    recorder->refuse = false;

    // No readable recording: "No audio data", and the timer is stopped.
    startRecording();
    QFile::remove(*recorder->fileURL());
    chat->toggleRecording();
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return chat->recordingState() == AudioRecordingState::failed("No audio data"); }));
    EXPECT_FALSE(chat->isRecordingTimerRunning());

    // An empty recording reaches the transcription, which refuses it without asking the service;
    // its reason shows for a moment only.
    recorder->audio.clear();
    startRecording();
    chat->toggleRecording();
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return chat->recordingState().is(AudioRecordingState::Kind::failed); }));
    EXPECT_NE(chat->recordingState().message(), "No audio data");
    EXPECT_TRUE(LoopbackServer::waitUntil([&] { return idle(); }, 4000));
    EXPECT_TRUE(server.requests().isEmpty());

    // A failed transcription shows its reason, then the button is ready again after 2 s.
    server.setHandler([](const RecordedRequest&) { return ScriptedResponse::json(200, R"({"other": 1})"); });
    recorder->audio = "bytes";
    startRecording();
    chat->toggleRecording();
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return chat->recordingState().is(AudioRecordingState::Kind::failed); }));
    EXPECT_TRUE(LoopbackServer::waitUntil([&] { return idle(); }, 4000));
    EXPECT_TRUE(texts.isEmpty());
}

TEST(ChatDictationAvailabilityTest, WithoutRecorderOrServiceDictationSaysSo)
{
    ChatFixture fixture;
    auto chat = fixture.makeChat(); // no transcription: no recorder either
    EXPECT_EQ(chat->audioRecorder(), nullptr);
    chat->toggleRecording();
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return chat->recordingState().is(AudioRecordingState::Kind::failed); }));
    EXPECT_EQ(chat->recordingState().message(), "Recording not available");

    // The system offers no recorder yet, even with a transcription service.
    ChatViewModel withService(&fixture.coordinator, &fixture.sessions, nullptr,
                              std::make_shared<TranscribeJournalAudioUseCase>(nullptr));
    EXPECT_EQ(withService.audioRecorder(), nullptr);
}
