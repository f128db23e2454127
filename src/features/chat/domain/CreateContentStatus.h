#pragma once

// What the assistant is producing in a thread at the moment. Each raw value is the name of the
// symbol the status view shows beside the status text.

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace velmor {

enum class CreateContentStatus {
    content,
    reasoning,
    createImage,
    toolInvocation,
    transferAssistant,
    createDocument,
    readDocument,
    listDocuments,
    searchInternet,
    createProjectNote,
    listPorjectNotes,
    createVideo,
};

namespace create_content_status_detail {
inline constexpr std::array<std::pair<CreateContentStatus, const char16_t*>, 12> rawValues{{
    {CreateContentStatus::content, u"pencil.and.scribble"},
    {CreateContentStatus::reasoning, u"cursorarrow.click.2"},
    {CreateContentStatus::createImage, u"paintpalette"},
    {CreateContentStatus::toolInvocation, u"gearshape.arrow.trianglehead.2.clockwise.rotate.90"},
    {CreateContentStatus::transferAssistant, u"person.line.dotted.person"},
    {CreateContentStatus::createDocument, u"document.badge.plus"},
    {CreateContentStatus::readDocument, u"arrow.down.document"},
    {CreateContentStatus::listDocuments, u"text.page.badge.magnifyingglass"},
    {CreateContentStatus::searchInternet, u"magnifyingglass"},
    {CreateContentStatus::createProjectNote, u"note.text.badge.plus"},
    {CreateContentStatus::listPorjectNotes, u"list.bullet.rectangle.portrait"},
    {CreateContentStatus::createVideo, u"video.bubble"},
}};
} // namespace create_content_status_detail

inline QString toString(CreateContentStatus status)
{
    for (const auto& [value, raw] : create_content_status_detail::rawValues)
        if (value == status)
            return QString::fromUtf16(raw);
    return {};
}

// The case whose raw value is exactly `raw`.
inline std::optional<CreateContentStatus> createContentStatusFromString(QStringView raw)
{
    for (const auto& [value, text] : create_content_status_detail::rawValues)
        if (raw == QStringView(text))
            return value;
    return std::nullopt;
}

// Hashes as its raw value does.
inline size_t qHash(CreateContentStatus status, size_t seed = 0)
{
    return qHash(toString(status), seed);
}

} // namespace velmor
