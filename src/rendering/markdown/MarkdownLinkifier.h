#pragma once
// Finds bare web addresses in text (the parser runs without the autolink extension) and
// turns them into link runs. Addresses start with "http://", "https://", "www.",
// "localhost" or "127.x.y.z"; trailing punctuation (ASCII and full-width, closing brackets
// included) is never part of a link.
#include "rendering/markdown/AttributedText.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace velmor {

struct LinkifiedMatch {
    qsizetype start = 0;   // UTF-16 offsets into the searched text
    qsizetype length = 0;
    QUrl url;
    bool operator==(const LinkifiedMatch&) const = default;
};

class MarkdownLinkifier {
public:
    /// The text as runs carrying `attributes`, every address run with `link` set as well.
    static AttributedText linkified(const QString& text, const TextAttributes& attributes);
    /// The addresses of a text, in order, not overlapping.
    static std::vector<LinkifiedMatch> findLinks(QStringView text);
    /// [start, start + length) without its trailing punctuation: the new length.
    static qsizetype trimmingLinkTrailingPunctuation(QStringView text, qsizetype start, qsizetype length);
    static std::optional<QUrl> makeLinkURL(QStringView candidate);
    static bool isLinkTrailingPunctuation(QChar c);
};

} // namespace velmor
