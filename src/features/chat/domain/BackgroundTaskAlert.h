#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace velmor {

// The notice that a thread's background task has finished. Two alerts are the same alert when
// their IDs are equal; the other fields do not take part.
struct BackgroundTaskAlert {
    QUuid id = QUuid::createUuid();
    QString threadID;
    QString threadName;
    QDateTime completedAt;

    bool operator==(const BackgroundTaskAlert& other) const { return id == other.id; }
};

} // namespace velmor
