#include "backend/DownloadSink.h"

#include <QIODevice>

#include <algorithm>

namespace velmor {

DownloadSink::DownloadSink(QIODevice* device, qint64 chunkSize, bool collectsData, qint64 maxCollectedBytes)
    : m_device(device)
    , m_chunkSize(std::max<qint64>(chunkSize, 1))
    , m_maxCollectedBytes(maxCollectedBytes)
    , m_collecting(collectsData)
{
    if (collectsData)
        m_collected = QByteArray();
    m_buffer.reserve(m_chunkSize);
}

bool DownloadSink::append(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        // Fill the buffer exactly up to the chunk size so every write but the last is one full chunk.
        const qint64 room = m_chunkSize - m_buffer.size();
        const qint64 take = std::min<qint64>(room, bytes.size());
        m_buffer.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (m_buffer.size() >= m_chunkSize && !flush())
            return false;
    }
    return true;
}

bool DownloadSink::finish()
{
    return flush();
}

bool DownloadSink::flush()
{
    if (m_buffer.isEmpty())
        return true;
    const qint64 written = m_device->write(m_buffer);
    if (written != m_buffer.size()) {
        m_errorString = m_device->errorString();
        return false;
    }
    m_total += written;
    if (m_collecting) {
        if (m_collected && m_collected->size() + m_buffer.size() <= m_maxCollectedBytes) {
            m_collected->append(m_buffer);
        } else {
            m_collected.reset();
            m_collecting = false;
        }
    }
    m_buffer.clear();
    return true;
}

} // namespace velmor
