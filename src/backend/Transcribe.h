#pragma once

#include <QDateTime>
#include <QString>

namespace velmor {

// One transcribed utterance of a realtime voice conversation; identified by `id`.
struct Transcribe {
    QString id;
    QString text;
    QDateTime datetime; // when it was recorded

    bool operator==(const Transcribe&) const = default;
};

} // namespace velmor
