#pragma once
// Stable identities for the chunks of one assistant message, so a rebuilt chunk list (a
// streaming reply, a width change) keeps the views of the chunks that did not change.
// An id is the FNV-1a digest of the chunk's kind and text plus its occurrence among equal
// chunks before it: "cbf29ce484222325#0".
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmor {

/// 64-bit FNV-1a over the UTF-8 bytes, lower-case hex without leading zeros.
QString fnv1aHexDigest(const QString& text);
/// The same digest under the name the chat's image identifiers use.
inline QString stableHashHex(const QString& text) { return fnv1aHexDigest(text); }

/// 0 for widths that are not finite or not positive; otherwise rounded, halves away from 0.
double normalizedLayoutWidth(double width);

/// Works for both splitters' chunk types: `kind()` with the cases inline_, standalone, code
/// and table, and the matching payload accessors.
template <typename Chunk>
QString chunkIdentityText(const Chunk& chunk)
{
    using Kind = typename Chunk::Kind;
    switch (chunk.kind()) {
    case Kind::inline_: return QStringLiteral("inline:") + chunk.inlineText().string();
    case Kind::standalone: return QStringLiteral("standalone:") + chunk.standaloneMarkdown();
    case Kind::code:
        return QStringLiteral("code:") + chunk.code().language.value_or(QString()) + QLatin1Char(':') + chunk.code().content;
    case Kind::table: return QStringLiteral("table:") + chunk.table().rawContent;
    }
    return {};
}

template <typename Chunk>
struct AssistantMarkdownChunkItem {
    QString id;
    Chunk chunk;
};

template <typename Chunk>
std::vector<AssistantMarkdownChunkItem<Chunk>> makeChunkItems(const std::vector<Chunk>& chunks)
{
    std::vector<AssistantMarkdownChunkItem<Chunk>> items;
    items.reserve(chunks.size());
    QHash<QString, int> counts;
    for (const Chunk& chunk : chunks) {
        const QString digest = fnv1aHexDigest(chunkIdentityText(chunk));
        int& count = counts[digest];
        items.push_back({digest + QLatin1Char('#') + QString::number(count), chunk});
        ++count;
    }
    return items;
}

} // namespace velmor
