#include "features/chat/sending/ReplyDirectiveRules.h"

#include <gtest/gtest.h>

using namespace velmor;

namespace {

ComputerUseInstruction instruction(const char* action, AnyCodable::Object params = {}, bool confirm = false)
{
    ComputerUseInstruction i;
    if (action)
        i.action = QString::fromUtf8(action);
    i.params = std::move(params);
    if (confirm)
        i.requiresConfirmation = true;
    return i;
}

} // namespace

TEST(ReplyDirectives, SearchQueries)
{
    const QString reply = QStringLiteral("Intro\n##SEARCH: cats\n  ##search:cats\n\t##Search: Cats\n"
                                         "##SEARCH:   \nsee ##SEARCH: dogs\r\n##SEARCH: birds");
    EXPECT_EQ(searchDirectiveQueries(reply), (QStringList{QStringLiteral("cats"), QStringLiteral("Cats"), QStringLiteral("birds")}));
    EXPECT_TRUE(searchDirectiveQueries(QStringLiteral("no directives")).isEmpty());
}

TEST(ReplyDirectives, PartsLoseTheirDirectiveLines)
{
    ContentPart text(ContentPart::ContentType::text);
    text.text = QStringLiteral("Hello\n##SEARCH: x");
    text.wrapper = QString();
    ContentPart bare(ContentPart::ContentType::text);
    ContentPart image(ContentPart::ContentType::image_url);
    image.text = QStringLiteral("##SEARCH: kept");
    image.computerUse = instruction("read_file");

    const auto parts = stripSearchDirectivesFromParts({text, bare, image});
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].text, QStringLiteral("Hello"));
    EXPECT_EQ(parts[0].wrapper, QStringLiteral("Hello\n##SEARCH: x"));
    EXPECT_EQ(parts[1].text, QString());
    EXPECT_EQ(parts[1].wrapper, QString());
    EXPECT_EQ(parts[2], image);
    EXPECT_EQ(computerUseInstructions(parts).size(), 1) << "any part may carry an instruction";
}

TEST(ReplyDirectives, Signatures)
{
    EXPECT_EQ(computerUseAssistantSignature(QStringLiteral("m"), {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("m::computer_use::a,b,b"));
    EXPECT_EQ(computerUseAssistantSignature(QStringLiteral("m"), {QStringLiteral("b"), QStringLiteral("a")}),
              computerUseAssistantSignature(QStringLiteral("m"), {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(searchAssistantSignature(QStringLiteral("m"), QStringLiteral("x\n##SEARCH: y")),
              QStringLiteral("m::x\n##SEARCH: y"));
}

TEST(ReplyDirectives, ConfirmationMark)
{
    EXPECT_FALSE(computerUseNeedsConfirmationMark(instruction(" Write_FILE ", {}, true)));
    EXPECT_TRUE(computerUseNeedsConfirmationMark(instruction(nullptr, {}, true)));
    EXPECT_TRUE(computerUseNeedsConfirmationMark(instruction("delete_file", {}, true)));
    EXPECT_FALSE(computerUseNeedsConfirmationMark(instruction("delete_file")));
}

TEST(ReplyDirectives, StartedMessages)
{
    const struct {
        ComputerUseInstruction instruction;
        const char* expected;
    } table[] = {
        {instruction("find_files", {{QStringLiteral("pattern"), AnyCodable("*.md")}}),
         "Started searching for files matching “*.md”."},
        {instruction("READ_FILE", {{QStringLiteral("path"), AnyCodable(" a.txt ")}}), "Started reading “a.txt”."},
        {instruction("read_file", {{QStringLiteral("path"), AnyCodable("   ")}}), "Started reading a file."},
        {instruction("read_file", {{QStringLiteral("path"), AnyCodable(3)}}), "Started reading a file."},
        {instruction("move_file", {{QStringLiteral("source_path"), AnyCodable("a")}}), "Started moving a file."},
        {instruction("copy_file", {{QStringLiteral("source_path"), AnyCodable("%2")}, {QStringLiteral("target_path"), AnyCodable("b")}}),
         "Started copying “%2” to “b”."},
        {instruction("open_url", {{QStringLiteral("url"), AnyCodable("https://x")}}), "Started opening “https://x”."},
        {instruction("launch_rocket"), "Started local execution."},
        {instruction(nullptr), "Started local execution."},
    };
    for (const auto& row : table)
        EXPECT_EQ(computerUseStartedMessage(row.instruction), QString::fromUtf8(row.expected)) << row.expected;

    EXPECT_EQ(computerUseResultSummary(QStringLiteral("  done  "), QStringLiteral("fallback")), QStringLiteral("done"));
    EXPECT_EQ(computerUseResultSummary(QStringLiteral(" \n"), QStringLiteral("fallback")), QStringLiteral("fallback"));
}
