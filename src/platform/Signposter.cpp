#include "platform/Signposter.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>

Q_LOGGING_CATEGORY(lcSignpost, "velmor.signpost", QtWarningMsg)

namespace velmor::platform {

namespace {

QMutex sinkMutex;
Signposter::Sink* currentSink = nullptr;
std::atomic<bool> sinkInstalled{false};
std::atomic<quint64> nextIntervalID{1};

qint64 monotonicNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

QString defaultSubsystem()
{
    const QString domain = QCoreApplication::organizationDomain();
    const QString name = QCoreApplication::applicationName();
    if (domain.isEmpty() || name.isEmpty())
        return QStringLiteral("com.velmor.ios");
    // Reverse-domain form, as bundle identifiers are written.
    QStringList parts = domain.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    std::reverse(parts.begin(), parts.end());
    parts.append(name);
    return parts.join(QLatin1Char('.'));
}

const char* kindName(Signposter::Record::Kind kind)
{
    switch (kind) {
    case Signposter::Record::Kind::intervalBegin:
        return "begin";
    case Signposter::Record::Kind::intervalEnd:
        return "end";
    case Signposter::Record::Kind::event:
        return "event";
    }
    return "event";
}

} // namespace

Signposter::RecordingSink::RecordingSink()
{
    m_previous = Signposter::installSink(this);
}

Signposter::RecordingSink::~RecordingSink()
{
    Signposter::installSink(m_previous);
}

void Signposter::RecordingSink::record(const Record& record)
{
    QMutexLocker locker(&m_mutex);
    m_records.append(record);
}

QList<Signposter::Record> Signposter::RecordingSink::records() const
{
    QMutexLocker locker(&m_mutex);
    return m_records;
}

void Signposter::RecordingSink::clear()
{
    QMutexLocker locker(&m_mutex);
    m_records.clear();
}

Signposter::Signposter(QString subsystem, QString category)
    : m_subsystem(subsystem.isEmpty() ? defaultSubsystem() : std::move(subsystem)), m_category(std::move(category))
{
}

bool Signposter::isEnabled()
{
    return sinkInstalled.load(std::memory_order_relaxed) || lcSignpost().isDebugEnabled();
}

Signposter::Sink* Signposter::installSink(Sink* sink)
{
    QMutexLocker locker(&sinkMutex);
    Sink* previous = currentSink;
    currentSink = sink;
    sinkInstalled.store(sink != nullptr, std::memory_order_relaxed);
    return previous;
}

Signposter::IntervalState Signposter::beginInterval(const QString& name, const QString& message) const
{
    IntervalState state{nextIntervalID.fetch_add(1, std::memory_order_relaxed), name, monotonicNs()};
    if (isEnabled())
        mark({Record::Kind::intervalBegin, m_subsystem, m_category, name, state.id, message, -1});
    return state;
}

void Signposter::endInterval(const IntervalState& state, const QString& message) const
{
    if (!state.isValid() || !isEnabled())
        return;
    mark({Record::Kind::intervalEnd, m_subsystem, m_category, state.name, state.id, message,
          monotonicNs() - state.startNs});
}

void Signposter::emitEvent(const QString& name, const QString& message) const
{
    if (isEnabled())
        mark({Record::Kind::event, m_subsystem, m_category, name, 0, message, -1});
}

void Signposter::mark(Record record) const
{
    if (lcSignpost().isDebugEnabled()) {
        QString line = QStringLiteral("[%1/%2] %3 %4")
                           .arg(record.subsystem, record.category, QLatin1String(kindName(record.kind)), record.name);
        if (record.id != 0)
            line += QStringLiteral(" id=%1").arg(record.id);
        if (record.elapsedNs >= 0)
            line += QStringLiteral(" elapsed_ms=%1").arg(double(record.elapsedNs) / 1e6, 0, 'f', 3);
        if (!record.message.isEmpty())
            line += QLatin1Char(' ') + record.message;
        qCDebug(lcSignpost).noquote() << line;
    }
    QMutexLocker locker(&sinkMutex);
    if (currentSink)
        currentSink->record(record);
}

} // namespace velmor::platform
