#include "backend/DownloadSink.h"

#include <QIODevice>

#include <gtest/gtest.h>

using velmor::DownloadSink;

namespace {

// Remembers each write; can be told to fail from a given write on.
class RecordingDevice : public QIODevice {
public:
    explicit RecordingDevice(int failFromWrite = -1) : m_failFromWrite(failFromWrite) { open(QIODevice::WriteOnly); }
    QList<qint64> writes;
    QByteArray data;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* bytes, qint64 size) override
    {
        if (m_failFromWrite >= 0 && writes.size() >= m_failFromWrite) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        writes.append(size);
        data.append(bytes, size);
        return size;
    }

private:
    int m_failFromWrite;
};

QByteArray body(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

} // namespace

TEST(DownloadSink, WritesFullChunksWhateverPiecesArrive)
{
    const QByteArray all = body(70'000);
    // The network hands over pieces of any size; the file sees chunk-sized writes.
    for (qsizetype piece : {1000, 32'768, 50'000, 70'000}) {
        SCOPED_TRACE(piece);
        RecordingDevice device;
        DownloadSink sink(&device, 32'768, false, 0);
        for (qsizetype at = 0; at < all.size(); at += piece)
            ASSERT_TRUE(sink.append(QByteArrayView(all).sliced(at, std::min(piece, all.size() - at))));
        ASSERT_TRUE(sink.finish());
        EXPECT_EQ(device.writes, (QList<qint64>{32'768, 32'768, 4'464}));
        EXPECT_EQ(device.data, all);
        EXPECT_EQ(sink.byteCount(), 70'000);
        EXPECT_FALSE(sink.collected());
    }
}

TEST(DownloadSink, KeepsTheCopyOnlyWithinItsLimit)
{
    struct Case {
        qsizetype size;
        qint64 limit;
        bool kept;
    };
    const Case cases[] = {
        {70'000, 40'000, false}, // would hold 65,536 after the second chunk
        {70'000, 65'536, false}, // the third chunk passes the limit
        {70'000, 70'000, true},
        {10'000, 40'000, true},
        {0, 40'000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " within " << c.limit);
        RecordingDevice device;
        DownloadSink sink(&device, 32'768, true, c.limit);
        ASSERT_TRUE(sink.append(body(c.size)));
        ASSERT_TRUE(sink.finish());
        EXPECT_EQ(device.data.size(), c.size) << "the file always gets everything";
        ASSERT_EQ(sink.collected().has_value(), c.kept);
        if (c.kept)
            EXPECT_EQ(*sink.collected(), device.data);
    }
}

TEST(DownloadSink, ReportsAFailedWrite)
{
    RecordingDevice device(1);
    DownloadSink sink(&device, 32'768, true, 1 << 20);
    EXPECT_FALSE(sink.append(body(70'000)));
    EXPECT_EQ(sink.byteCount(), 32'768);
    EXPECT_EQ(sink.errorString(), QStringLiteral("No space left on device"));
}
