#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>
#include <variant>

namespace velmor {

// One group of images that a reply embeds under an "IMAGE_GROUP" heading.
struct StructuredImageGroup {
    struct Item {
        QUrl url; // http or https
        std::optional<QString> alt;
        std::optional<QString> caption;
        std::optional<QUrl> linkURL; // http or https only

        // Identity in lists: the URL's absolute string (duplicates keep equal identities).
        QString id() const { return url.toString(); }
        bool operator==(const Item&) const = default;
    };

    QString id; // the object's "id", or the first image's URL when that is blank
    QList<Item> images; // never empty

    bool operator==(const StructuredImageGroup&) const = default;
};

// One block of a reply in reading order: a Markdown segment (never empty, trimmed) or a group.
struct AssistantStructuredContentBlock {
    std::variant<QString, StructuredImageGroup> value;

    static AssistantStructuredContentBlock markdown(QString text) { return {std::move(text)}; }
    static AssistantStructuredContentBlock imageGroup(StructuredImageGroup group) { return {std::move(group)}; }

    bool isMarkdown() const { return std::holds_alternative<QString>(value); }
    const QString* markdownText() const { return std::get_if<QString>(&value); }
    const StructuredImageGroup* group() const { return std::get_if<StructuredImageGroup>(&value); }
    bool operator==(const AssistantStructuredContentBlock&) const = default;
};

struct AssistantStructuredContentParseResult {
    QString bodyText;
    QStringList actions;
    QList<StructuredImageGroup> imageGroups;
    QList<AssistantStructuredContentBlock> blocks;

    bool operator==(const AssistantStructuredContentParseResult&) const = default;
};

struct ImageGroupExtraction {
    QString bodyText;
    QList<StructuredImageGroup> imageGroups;
    QList<AssistantStructuredContentBlock> blocks;

    bool operator==(const ImageGroupExtraction&) const = default;
};

// Finds the image-group blocks of an assistant reply. Pure and stateless; never fails: a block
// whose JSON does not decode stays as text, one without a usable image vanishes, and a heading
// not followed by an object cuts the reply at the heading.
namespace AssistantStructuredContentParser {

// The whole reply: line endings normalised, trailing action lines taken off, image groups found.
AssistantStructuredContentParseResult parse(QStringView text);

// The second stage: a body with line-feed line endings.
ImageGroupExtraction extractImageGroups(QStringView body);

} // namespace AssistantStructuredContentParser

} // namespace velmor
