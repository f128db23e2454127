#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QString>

#include <cstdint>

Q_DECLARE_LOGGING_CATEGORY(lcSignpost)

namespace velmor::platform {

// Timing marks: intervals (begin/end with a duration) and single events, each with a name and
// a message of key=value fields. They go to the logging category "velmor.signpost", which is
// off by default (QT_LOGGING_RULES="velmor.signpost.debug=true" turns it on), and to a sink
// that tests install to see what was marked.
class Signposter {
public:
    struct Record {
        enum class Kind { intervalBegin, intervalEnd, event };
        Kind kind = Kind::event;
        QString subsystem;
        QString category;
        QString name;
        quint64 id = 0;          // pairs the begin and end of one interval; 0 for events
        QString message;
        qint64 elapsedNs = -1;   // interval end only
    };

    class Sink {
    public:
        virtual ~Sink() = default;
        // Called in the thread that marked, possibly from several threads at once.
        virtual void record(const Record& record) = 0;
    };

    // Keeps every record; installs itself for its own lifetime.
    class RecordingSink : public Sink {
    public:
        RecordingSink();
        ~RecordingSink() override;
        RecordingSink(const RecordingSink&) = delete;
        RecordingSink& operator=(const RecordingSink&) = delete;

        void record(const Record& record) override;
        QList<Record> records() const;
        void clear();

    private:
        mutable QMutex m_mutex;
        QList<Record> m_records;
        Sink* m_previous = nullptr;
    };

    // One begun interval; end it once with endInterval.
    struct IntervalState {
        quint64 id = 0;
        QString name;
        qint64 startNs = 0;
        bool isValid() const { return id != 0; }
    };

    // `subsystem` defaults to the application's identifier ("com.velmor.ios" when there is none).
    explicit Signposter(QString subsystem = {}, QString category = QStringLiteral("PointsOfInterest"));

    // Whether anybody listens: callers may skip building costly messages when not.
    static bool isEnabled();

    IntervalState beginInterval(const QString& name, const QString& message = {}) const;
    void endInterval(const IntervalState& state, const QString& message = {}) const;
    void emitEvent(const QString& name, const QString& message = {}) const;

    // Replaces the process-wide sink; returns the previous one. Null removes it.
    static Sink* installSink(Sink* sink);

    const QString& subsystem() const { return m_subsystem; }
    const QString& category() const { return m_category; }

private:
    void mark(Record record) const;

    QString m_subsystem;
    QString m_category;
};

// Ends its interval when it goes out of scope.
class ScopedSignpostInterval {
public:
    ScopedSignpostInterval(const Signposter& signposter, const QString& name, const QString& message = {})
        : m_signposter(signposter), m_state(signposter.beginInterval(name, message)) {}
    ~ScopedSignpostInterval() { m_signposter.endInterval(m_state, m_endMessage); }
    ScopedSignpostInterval(const ScopedSignpostInterval&) = delete;
    ScopedSignpostInterval& operator=(const ScopedSignpostInterval&) = delete;

    void setEndMessage(QString message) { m_endMessage = std::move(message); }

private:
    const Signposter& m_signposter;
    Signposter::IntervalState m_state;
    QString m_endMessage;
};

} // namespace velmor::platform
