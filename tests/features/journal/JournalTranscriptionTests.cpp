#include "backend/APIAsyncClient.h"
#include "backend/AuthError.h"
#include "backend/SessionManager.h"
#include "backend/TokenStorage.h"
#include "backend/UserStorage.h"
#include "features/journal/data/JournalAPI.h"
#include "features/journal/domain/JournalUseCaseError.h"
#include "features/journal/domain/TranscribeJournalAudioUseCase.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/TaskOutcome.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

class JournalTranscriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sessions.saveSession(AuthenticatedSession{"access-1", "refresh-1", "bearer", "u1"});
    }

    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath("defaults.json")};
    SessionManager sessions{std::make_shared<TokenStorage>(std::make_shared<platform::MemorySecretStore>(), defaults),
                            std::make_shared<UserStorage>(defaults)};
    LoopbackServer server;
    std::shared_ptr<JournalAPI> api =
        std::make_shared<JournalAPI>(std::make_shared<APIAsyncClient>(server.baseUrl(), &sessions), "/journal");
    TranscribeJournalAudioUseCase useCase{api};
};

} // namespace

TEST_F(JournalTranscriptionTest, PostsTheAudioAsOneMultipartPart)
{
    server.enqueue(ScriptedResponse::json(200, R"({"text": "  spoken words "})"));
    const auto outcome = runTask(useCase.execute("RIFF-bytes", "audio/m4a", ""));
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(*outcome.value, "  spoken words "); // unchanged

    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest& request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path(), "/journal/transcribe");
    EXPECT_EQ(request.header("Authorization"), "Bearer access-1");
    EXPECT_TRUE(request.header("Content-Type").startsWith("multipart/form-data; boundary=Boundary-"));
    EXPECT_TRUE(request.body.contains("Content-Disposition: form-data; name=\"audio\"; filename=\"\""));
    EXPECT_TRUE(request.body.contains("Content-Type: audio/m4a"));
    EXPECT_TRUE(request.body.contains("RIFF-bytes"));
}

TEST_F(JournalTranscriptionTest, RefusesEmptyAudioAndUnreadableAnswers)
{
    const auto empty = runTask(useCase.execute({}, "audio/m4a", "audio.m4a"));
    ASSERT_TRUE(empty.errorAs<JournalUseCaseError>());
    EXPECT_EQ(empty.errorAs<JournalUseCaseError>()->localizedDescription(), "Audio data cannot be empty.");
    EXPECT_TRUE(server.requests().isEmpty());

    server.enqueue(ScriptedResponse::json(200, R"({"transcript": "x"})"));
    const auto missing = runTask(useCase.execute("a", "audio/m4a", "audio.m4a"));
    ASSERT_TRUE(missing.errorAs<AuthError>());
    EXPECT_EQ(*missing.errorAs<AuthError>(), AuthError::unknown());

    server.enqueue(ScriptedResponse::json(500, R"({"detail": "down"})"));
    EXPECT_TRUE(runTask(useCase.execute("a", "audio/m4a", "audio.m4a")).errorAs<AuthError>());
}
