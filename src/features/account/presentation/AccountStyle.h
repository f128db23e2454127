#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace velmor {

// The look shared by the account screens: the platform's named colours and text styles as Qt
// offers them, and labels that never interpret their text.
class AccountStyle {
public:
    enum class TextStyle { caption, subheadline, callout, body, headline, title2 };

    static QColor systemBlue() { return QColor(0, 122, 255); }
    static QColor systemPurple() { return QColor(175, 82, 222); }
    static QColor systemRed() { return QColor(255, 59, 48); }
    static QColor systemGreen() { return QColor(52, 199, 89); }
    // The asset colour "AppSystemGray2".
    static QColor appSystemGray2() { return QColor(174, 174, 178); }

    static QColor secondaryText(const QWidget* widget);
    static QColor separator(const QWidget* widget);
    static QColor labelText(const QWidget* widget);

    static QFont font(TextStyle style, const QFont& base);

    // A label that shows its text as plain text: service messages and user data may carry markup.
    static QLabel* plainLabel(const QString& text, TextStyle style, QWidget* parent = nullptr);
    static void setTextColor(QWidget* widget, const QColor& color);
};

} // namespace velmor
