// The stand-in's journal transcription over real HTTP: any recorded audio gives the fixed text,
// a form without audio in it is refused.
#include "FormBody.h"
#include "SocketClient.h"
#include "support/DevService.h"

#include <gtest/gtest.h>

namespace {

using velmor::test::FormPart;
using velmor::test::Http;
using velmor::test::Reply;
using velmor::test::formBody;
using velmor::test::formBoundary;

const QString transcribePath = QStringLiteral("/journal/transcribe");

TEST(JournalTranscription, AnswersAnyAudioAndRefusesFormsWithout)
{
    velmor::test::DevService service;
    Http http(service.baseUrl());
    const QString token = velmor::test::signIn(http, service.email(), service.password());
    const QByteArray formType = "multipart/form-data; boundary=" + formBoundary;
    const FormPart recording{"audio", QByteArray("voice.m4a"), "audio/m4a", QByteArray("\x00\x00\x00\x1c" "ftypM4A ", 12)};

    const Reply heard = http.sendTyped("POST", transcribePath, formBody(formBoundary, {recording}), formType, token);
    ASSERT_EQ(heard.status, 200) << heard.raw.constData();
    EXPECT_EQ(heard.json.keys(), QStringList({"text"}));
    EXPECT_FALSE(heard.text("text").trimmed().isEmpty());
    // Other fields beside the audio are no reason to refuse it.
    const Reply withExtra = http.sendTyped(
        "POST", transcribePath, formBody(formBoundary, {{"language", std::nullopt, {}, "en"}, recording}), formType, token);
    EXPECT_EQ(withExtra.status, 200) << withExtra.raw.constData();
    EXPECT_EQ(withExtra.text("text"), heard.text("text"));

    struct Case {
        const char* name;
        QByteArray body;
        QByteArray contentType;
        int status;
    };
    const std::vector<Case> cases{
        {"empty audio", formBody(formBoundary, {{"audio", QByteArray("voice.m4a"), "audio/m4a", {}}}), formType, 422},
        {"no audio part", formBody(formBoundary, {{"file", QByteArray("voice.m4a"), "audio/m4a", "abc"}}), formType, 422},
        {"audio as a text field", formBody(formBoundary, {{"audio", std::nullopt, {}, "abc"}}), formType, 422},
        {"audio twice", formBody(formBoundary, {recording, recording}), formType, 422},
        {"another boundary", formBody("Boundary-other", {recording}), formType, 400},
        {"not a form", "{\"audio\": \"abc\"}", "application/json", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply refused = http.sendTyped("POST", transcribePath, c.body, c.contentType, token);
        EXPECT_EQ(refused.status, c.status) << refused.raw.constData();
        EXPECT_FALSE(refused.detailText().isEmpty());
        EXPECT_FALSE(refused.json.contains("text"));
    }
    EXPECT_EQ(http.sendTyped("POST", transcribePath, formBody(formBoundary, {{"audio", QByteArray("a.m4a"), "audio/m4a", {}}}),
                             formType, token).detailText(),
              "Audio data cannot be empty.");
    EXPECT_EQ(http.sendTyped("POST", transcribePath, formBody(formBoundary, {recording}), formType).status, 401);
}

} // namespace
