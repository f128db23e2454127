#pragma once

#include <QString>

namespace velmor {

// Where a dictation recording stands. Equal when the case is equal and, for `failed`, the message.
class AudioRecordingState {
public:
    enum class Kind { failed, idle, recording, processing };

    static AudioRecordingState idle() { return AudioRecordingState(Kind::idle, {}); }
    static AudioRecordingState recording() { return AudioRecordingState(Kind::recording, {}); }
    static AudioRecordingState processing() { return AudioRecordingState(Kind::processing, {}); }
    static AudioRecordingState failed(QString message) { return AudioRecordingState(Kind::failed, std::move(message)); }

    AudioRecordingState() = default;

    Kind kind() const { return m_kind; }
    bool is(Kind kind) const { return m_kind == kind; }
    // The failure's text; empty for the other cases.
    const QString& message() const { return m_message; }

    bool operator==(const AudioRecordingState&) const = default;

private:
    AudioRecordingState(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind = Kind::idle;
    QString m_message;
};

} // namespace velmor
