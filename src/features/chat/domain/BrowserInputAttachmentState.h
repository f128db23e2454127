#pragma once

#include <QString>

namespace velmor {

// The browser page the composer offers as an attachment (the chip beside the text field).
// `pageID` is the resolved page URL and always equals `urlString`. Equal when all seven fields are.
struct BrowserInputAttachmentState {
    QString pageID;
    QString title;
    QString host;
    QString urlString;
    bool hasSelection = false;
    bool isPreparing = false;
    bool isEnabled = false; // the user's choice to reference the page in the next message

    // The trimmed title, else the trimmed host, else the URL as it is.
    QString displayTitle() const
    {
        const QString trimmedTitle = title.trimmed();
        if (!trimmedTitle.isEmpty())
            return trimmedTitle;
        const QString trimmedHost = host.trimmed();
        if (!trimmedHost.isEmpty())
            return trimmedHost;
        return urlString;
    }

    // The trimmed host, else the URL as it is.
    QString displayDetail() const
    {
        const QString trimmedHost = host.trimmed();
        return trimmedHost.isEmpty() ? urlString : trimmedHost;
    }

    bool operator==(const BrowserInputAttachmentState&) const = default;
};

// False for the empty string; otherwise true unless the text, trimmed and lower-cased, is
// "about:blank". A string of blanks alone counts as attachable.
inline bool isAttachableBrowserURL(const QString& text)
{
    if (text.isEmpty())
        return false;
    return text.trimmed().toLower() != QStringLiteral("about:blank");
}

} // namespace velmor
