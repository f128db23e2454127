// Arbitrary reply text through the structured-content parser (trailing actions, IMAGE_GROUP
// blocks). It must never fail, and what it yields must keep the parser's promises: groups
// with images on web URLs only, trimmed non-empty Markdown blocks, groups listed in the order
// the blocks hold them, actions without blanks or repeats.
#include "features/replytext/domain/AssistantActions.h"
#include "features/replytext/domain/AssistantStructuredContentParser.h"

#include <QSet>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace velmor;

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "image group parser: %s\n", what);
        std::abort();
    }
}

bool isWebURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void check(const AssistantStructuredContentParseResult& result)
{
    require(result.bodyText == result.bodyText.trimmed(), "body is not trimmed");
    QSet<QString> seen;
    for (const QString& action : result.actions) {
        require(!action.trimmed().isEmpty(), "blank action");
        require(!seen.contains(action), "repeated action");
        seen.insert(action);
    }
    qsizetype groupIndex = 0;
    for (const AssistantStructuredContentBlock& block : result.blocks) {
        if (const QString* text = block.markdownText()) {
            require(!text->isEmpty() && *text == text->trimmed(), "empty or untrimmed Markdown block");
            continue;
        }
        const StructuredImageGroup* group = block.group();
        require(group != nullptr, "block is neither Markdown nor a group");
        require(groupIndex < result.imageGroups.size() && result.imageGroups[groupIndex] == *group,
                "groups out of step with the blocks");
        ++groupIndex;
        require(!group->images.isEmpty(), "group without images");
        for (const StructuredImageGroup::Item& item : group->images) {
            require(isWebURL(item.url), "image URL that is not http or https");
            require(!item.linkURL || isWebURL(*item.linkURL), "link URL that is not http or https");
        }
    }
    require(groupIndex == result.imageGroups.size(), "group outside the blocks");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    check(AssistantStructuredContentParser::parse(text));

    // The second stage alone, on a body the first stage left.
    const AssistantActionsExtraction extraction = extractAssistantActions(text);
    const ImageGroupExtraction groups = AssistantStructuredContentParser::extractImageGroups(extraction.body);
    check({groups.bodyText, extraction.actions, groups.imageGroups, groups.blocks});
    return 0;
}
