#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace velmor {

// The process-wide hub of the realtime voice session's announcements. Each announcement has a
// name and a user-info map; the realtime ones carry the thread concerned under "threadID".
// Lives on the GUI thread; post from there.
class RealtimeNotificationCenter : public QObject {
    Q_OBJECT
public:
    // A realtime voice session appended messages to a thread.
    static inline const QString realtimeMessageAppended = QStringLiteral("realtimeMessageAppended");
    // A realtime voice session made a thread its active one.
    static inline const QString realtimeThreadActivated = QStringLiteral("realtimeThreadActivated");
    // A realtime voice session let go of a thread.
    static inline const QString realtimeThreadDeactivated = QStringLiteral("realtimeThreadDeactivated");
    // The user-info key of the thread ID.
    static inline const QString threadIDKey = QStringLiteral("threadID");

    static RealtimeNotificationCenter& instance();

    void post(const QString& name, const QVariantMap& userInfo = {});

signals:
    void posted(const QString& name, const QVariantMap& userInfo);

private:
    RealtimeNotificationCenter() = default;
};

} // namespace velmor
