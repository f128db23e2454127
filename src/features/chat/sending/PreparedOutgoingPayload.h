#pragma once

// The texts of one send: what the transcript shows, what the model receives, the wrapper that
// travels beside it, and what was embedded of the in-app browser's page. The capture of the page
// belongs to the chat; everything here is pure and takes what it needs as arguments.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmor {

// The page context a send may carry, as the browser prepared it. Page content and selection are
// already cut for sending (see truncatedForSending) and absent when empty.
struct OutgoingBrowserContext {
    struct FocusedElement {
        QString tagName;
        QString name;
        QString title;
        QString type;
        QString selectorHint;
    };

    QString urlString; // the page address exactly as captured
    QString normalizedURL;
    QString title;
    QString host;
    QString scheme;
    bool isSecure = false;
    std::optional<QString> pageContent;
    std::optional<QString> selectedText;
    QString captureReason;
    QDateTime captureTime;
    std::optional<FocusedElement> focusedElement;
};

// What went out of the page with a message.
struct AppliedBrowserContext {
    QString normalizedURL;
    std::optional<QString> pageContentHash;
    std::optional<QString> selectedTextHash;
    bool pageContentIncluded = false;
    bool selectedTextIncluded = false;

    bool operator==(const AppliedBrowserContext&) const = default;
};

struct PreparedOutgoingPayload {
    QString visibleUserText;
    QString userMessagePayload; // "user_message"
    QString userWrapper;        // "user_wrapper"
    std::optional<AppliedBrowserContext> appliedBrowserContext;

    bool operator==(const PreparedOutgoingPayload&) const = default;
};

inline constexpr int browserPageContentLimit = 12000;
inline constexpr int browserSelectedTextLimit = 4000;
inline const QString browserTruncationNote = QStringLiteral("\n\n[Truncated by client before sending]");

// Absent for empty text; text longer than `limit` characters is cut there (never inside a
// surrogate pair) and followed by the truncation note.
std::optional<QString> truncatedForSending(const QString& text, int limit);

// Lower-case hexadecimal SHA-256 of the UTF-8 of the trimmed text; absent for absent or blank text.
std::optional<QString> sha256HexOfTrimmedText(const std::optional<QString>& text);

// The trimmed text read as a JSON object; absent for blank text, broken JSON or another kind.
std::optional<QJsonObject> jsonObjectFromText(const QString& text);

// Whether the page goes with a send: a non-blank visible text, the browser pane shown, a browser
// present and the attachment switched on.
bool shouldIncludeBrowserContext(const QString& visibleText, bool isBrowserPaneVisible, bool hasBrowser,
                                 bool attachmentEnabled);

// Whether a captured page address still is the page: both non-blank, neither "about:blank" (any
// case), and the trimmed snapshot address equal to the page address character for character.
bool snapshotMatchesPage(const QString& snapshotURLString, const QString& pageAddress);

// The "browser_context" object: every key present, null where a value is empty or absent.
QJsonObject makeBrowserContextJSON(const OutgoingBrowserContext& context);

// The prompt wrapped with the page: a plain prompt becomes {"context_type": "browser_page",
// "browser_context": …, "user_prompt": …}; a JSON object prompt gains "browser_context" (and
// "user_prompt" when it had none). Falls back to the prompt unchanged when it cannot be written.
QString prepareOutgoingPayload(const QString& prompt, const QString& visibleText, const OutgoingBrowserContext& context);

// The payload of one send, given the context already resolved (the override of a browser chat
// action, or the capture when the page is attached), or none.
PreparedOutgoingPayload makePreparedOutgoingPayload(const QString& visibleText, const std::optional<QString>& prompt,
                                                    const QString& wrapperText,
                                                    const std::optional<OutgoingBrowserContext>& context);

} // namespace velmor
