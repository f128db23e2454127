#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace velmor {

// Cuts `text` to at most `maxLines` lines of `width` pixels in `font`, ending the last kept line
// with an ellipsis when something was left out.
QString elideToLines(const QString& text, const QFont& font, int width, int maxLines);

// A small self-dismissing message card that any widget can attach to itself. It shows while
// `isPresented` is true and clears that when the user closes it or its duration runs out
// (a duration of 0 or less never runs out). Each appearance schedules its own automatic close.
//
// Notification style: a 320-wide card over the top-right of its host, its centre 170 from the
// right edge and 40 below the top. Inline style: a full-width card that the host places in its
// own layout above the content (padding 16 × 8 around the card).
class MacBanner : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented WRITE setPresented NOTIFY isPresentedChanged)
public:
    enum class Style { notification, inline_ };

    static constexpr int notificationWidth = 320;
    static constexpr int maxMessageLines = 3;

    MacBanner(QWidget* host, QString message, double durationSeconds, Style style);
    ~MacBanner() override;

    bool isPresented() const { return m_isPresented; }
    void setPresented(bool presented);

    QString message() const { return m_message; }
    void setMessage(const QString& message);
    Style style() const { return m_style; }
    double duration() const { return m_duration; }
    bool isAutoDismissScheduled() const { return m_autoDismiss.isActive(); }

    // The card's text as shown (cut to three lines).
    QString shownText() const;
    QToolButton* closeButton() const { return m_closeButton; }
    QWidget* card() const { return m_card; }

    // Where the notification card goes on a host of `hostWidth`.
    static QRect notificationGeometry(int hostWidth, int cardHeight);

signals:
    void isPresentedChanged(bool presented);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dismissWithAnimation();
    void scheduleAutoDismiss();
    void layoutCard();
    void updateText();

    QPointer<QWidget> m_host;
    QString m_message;
    double m_duration;
    Style m_style;
    bool m_isPresented = false;
    QWidget* m_card;
    QLabel* m_label;
    QToolButton* m_closeButton;
    QTimer m_autoDismiss;
};

// The holder of the application's one-time tips. The notices themselves are per-user Boolean
// defaults that the application view model reads and sets.
class TipsManager {
public:
    static TipsManager& shared();

private:
    TipsManager() = default;
};

} // namespace velmor
