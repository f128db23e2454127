#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmor {

// The dictation recorder: records the microphone into a temporary M4A file, reports the input
// level while it runs and the audio recorded so far once silence has lasted the time-out.
//
// Only the interface exists so far; the platform recorder comes with the voice feature. Owners
// receive a recorder from a factory, and a factory that has none to give means dictation is not
// available.
class VelmorAudioRecorder {
public:
    struct Settings {
        float silenceThreshold = -40.0f; // dB
        double silenceTimeout = 10.0;    // seconds
        double meterInterval = 0.3;      // seconds
    };

    virtual ~VelmorAudioRecorder() = default;

    // Asks for the microphone, creates the recording file and starts recording and metering.
    // Does nothing while already recording; throws when the microphone is refused or the
    // recording cannot start.
    virtual QCoro::Task<> startRecording() = 0;

    // Whether a platform recorder is running (present while recording).
    virtual bool hasRecorder() const = 0;
    // Stops the platform recorder; the file stays until deleteRecordingFile.
    virtual void stopRecorder() = 0;
    // The recording file, once a recording has begun.
    virtual std::optional<QString> fileURL() const = 0;
    // Set before stopping the platform recorder, so that its end is not reported as a failure.
    virtual void setStopping(bool stopping) = 0;
    // Stops the meter and resets the silence duration to 0.
    virtual void stopMeterTimer() = 0;
    // Removes the recording file, if there is one.
    virtual void deleteRecordingFile() = 0;

    // The input level at each meter tick.
    std::function<void(double)> onLevelUpdate;
    // The audio recorded so far, once silence has lasted the time-out.
    std::function<void(QByteArray)> onSilenceTimeout;
};

// Makes a recorder with the given settings, or none when the system offers none.
using AudioRecorderFactory = std::function<std::unique_ptr<VelmorAudioRecorder>(const VelmorAudioRecorder::Settings&)>;

} // namespace velmor
