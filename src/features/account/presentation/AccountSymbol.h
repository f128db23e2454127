#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace velmor {

// The few symbols the account screens show ("envelope", "lock", "person", "chevron.left",
// "chevron.right", "xmark", "exclamationmark.triangle.fill", "checkmark.circle.fill") and the
// "google-icon" artwork, drawn as vectors so they stay sharp at any scale. An unknown name
// draws nothing.
class AccountSymbol {
public:
    static QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString& name, const QColor& color, int size);
    static bool isKnown(const QString& name);
};

} // namespace velmor
