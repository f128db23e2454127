#include "features/replytext/domain/AssistantActions.h"
#include "features/replytext/domain/ReplyDirectives.h"

#include <gtest/gtest.h>

using namespace velmor;

namespace {

struct ActionCase {
    const char* name;
    QString text;
    QString body;
    QStringList actions;
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

class ExtractAssistantActionsTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(ExtractAssistantActionsTest, SplitsBodyAndActions)
{
    const ActionCase& c = GetParam();
    const AssistantActionsExtraction result = extractAssistantActions(c.text);
    EXPECT_EQ(result.body, c.body);
    EXPECT_EQ(result.actions, c.actions);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractAssistantActionsTest,
    ::testing::Values(
        ActionCase{"TwoActions", "Answer.\n\n##ACTION: A\n##ACTION: B", "Answer.", {"A", "B"}},
        ActionCase{"CarriageReturnsLowerCaseMarker", "Answer.\r\n  ##action:   Go on  \r", "Answer.", {"Go on"}},
        ActionCase{"BlankLinesBetweenActions", "Text\n##ACTION: A\n\n\n##ACTION: B\n", "Text", {"A", "B"}},
        ActionCase{"DuplicateKeepsFirst", "Text\n##ACTION: A\n##ACTION: B\n##ACTION: A", "Text", {"A", "B"}},
        ActionCase{"ActionFollowedByText", "##ACTION: A\nmore text", "##ACTION: A\nmore text", {}},
        ActionCase{"OnlyActions", "##ACTION: A\n##ACTION: B", "", {"A", "B"}},
        ActionCase{"EmptyMarkersStayInBody", "Body\n\n\n##ACTION:\n##ACTION:   ", "Body\n\n##ACTION:\n##ACTION:", {}},
        ActionCase{"IndentedCountsSpacedMarkerDoesNot", "Body\n\t##ACTION: A", "Body", {"A"}},
        ActionCase{"SpaceInsideMarker", "Body\n## ACTION: A", "Body\n## ACTION: A", {}},
        ActionCase{"Empty", "", "", {}},
        ActionCase{"WhitespaceOnly", " \n\t\n", "", {}},
        ActionCase{"BlankRunsCollapsed", "\n\nOne\n\n\n\nTwo\n\n##ACTION: A", "One\n\nTwo", {"A"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DirectiveCase {
    const char* name;
    QString text;
    QString stripped;
};

void PrintTo(const DirectiveCase& c, std::ostream* os) { *os << c.name; }

class StripSearchDirectivesTest : public ::testing::TestWithParam<DirectiveCase> {};

TEST_P(StripSearchDirectivesTest, RemovesDirectiveLines)
{
    EXPECT_EQ(stripSearchDirectiveLines(GetParam().text), GetParam().stripped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StripSearchDirectivesTest,
    ::testing::Values(
        DirectiveCase{"OnlyDirectives", "##SEARCH: a\n##search: b", ""},
        DirectiveCase{"FourBreaksBecomeTwo", "one\n\n\n\ntwo", "one\n\ntwo"},
        DirectiveCase{"DirectiveThenBlank", "one\n##SEARCH: x\n\ntwo", "one\n\ntwo"},
        DirectiveCase{"IndentedDirective", "one\n \t##Search: x\ntwo", "one\ntwo"},
        DirectiveCase{"TextBeforePrefix", "see ##SEARCH: x", "see ##SEARCH: x"},
        DirectiveCase{"EmptyQueryStillRemoved", "one\n##SEARCH:   \ntwo", "one\ntwo"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CollapseBlankLineRuns, SplitsAtEveryNewlineCharacter)
{
    // A carriage return followed by a line feed yields an empty line between the two words.
    EXPECT_EQ(collapseBlankLineRuns(u"one\r\ntwo"), QStringLiteral("one\n\ntwo"));
    EXPECT_EQ(collapseBlankLineRuns(u"a\u2028\u2029b"), QStringLiteral("a\n\nb"));
    // Runs at the start and the end keep their first line; lines are not trimmed.
    EXPECT_EQ(collapseBlankLineRuns(u"\n\n x \n \n\n"), QStringLiteral("\n x \n "));
}

} // namespace
