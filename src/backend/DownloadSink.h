#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class QIODevice;

namespace velmor {

// Where a streamed download's bytes go: gathered into chunks of a fixed size, each chunk written
// to the device in one write, and copied into memory only while the copy stays within its limit.
// Once the copy would pass the limit it is dropped for good; the device still gets every byte.
class DownloadSink {
public:
    DownloadSink(QIODevice* device, qint64 chunkSize, bool collectsData, qint64 maxCollectedBytes);

    // Takes more body bytes; writes every chunk that fills up. False when a write fails.
    bool append(QByteArrayView bytes);
    // Writes what is left in the buffer. False when the write fails.
    bool finish();

    qint64 byteCount() const { return m_total; }
    const std::optional<QByteArray>& collected() const { return m_collected; }
    const QString& errorString() const { return m_errorString; }

private:
    bool flush();

    QIODevice* m_device;
    qint64 m_chunkSize;
    qint64 m_maxCollectedBytes;
    bool m_collecting;
    QByteArray m_buffer;
    qint64 m_total = 0;
    std::optional<QByteArray> m_collected;
    QString m_errorString;
};

} // namespace velmor
