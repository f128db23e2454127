#include "store/PersistenceController.h"

#include "store/SqlStatement.h"
#include "store/StoreConnection.h"
#include "store/WriteConnectionThread.h"

#include "platform/AppFolders.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSqlQuery>

#include <algorithm>

namespace velmor {

namespace {

// The files SQLite keeps beside a store; they belong to it and move with it.
const QStringList storeFileSuffixes {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                     QStringLiteral("-journal")};

QString unresolvedErrorMessage(const std::exception& error)
{
    const auto* storeError = dynamic_cast<const StoreError*>(&error);
    return QStringLiteral("Unresolved error ") + localizedDescription(error) + QStringLiteral(", ")
        + (storeError ? storeError->userInfoDescription() : QStringLiteral("{}"));
}

// A file that is not SQLite at all is refused before SQLite touches it: on closing, SQLite
// would delete the log files beside it, which are to be kept with it.
void checkFileFormat(const QString& path)
{
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("The store file cannot be read: ") + file.errorString(),
                         {{QStringLiteral("path"), path}});
    static const QByteArray magic("SQLite format 3\0", 16);
    if (file.read(magic.size()) != magic)
        throw StoreError(QStringLiteral("The store file is not a database"), {{QStringLiteral("path"), path}});
}

void rollback(const QSqlDatabase& database)
{
    // SQLite may already have rolled back (a full disk, say); then this fails harmlessly.
    QSqlQuery query(database);
    query.exec(QStringLiteral("ROLLBACK"));
}

} // namespace

QString PersistenceController::defaultStorePath()
{
    return QDir(platform::AppFolders::applicationData()).filePath(containerName() + QStringLiteral(".sqlite"));
}

PersistenceController::PersistenceController(QObject* parent)
    : PersistenceController(defaultStorePath(), parent)
{
}

PersistenceController::PersistenceController(QString storePath, QObject* parent)
    : PersistenceController(std::move(storePath), StoreSchema::migrations(), parent)
{
}

PersistenceController::PersistenceController(QString storePath, std::vector<StoreMigration> migrations,
                                             QObject* parent)
    : QObject(parent)
    , m_storePath(QFileInfo(storePath).absoluteFilePath())
    , m_migrations(std::move(migrations))
{
    qRegisterMetaType<velmor::StoreChangeSet>();
    // A second controller would fail on the connection names and, taken for a broken file,
    // move the first one's store aside; refuse it before any file is touched.
    QStringList names {viewContextName()};
    for (const WriteContext context : allWriteContexts)
        names << connectionName(context);
    for (const QString& name : names) {
        if (QSqlDatabase::contains(name))
            throw StoreError(QStringLiteral("Another store controller is open in this process"),
                             {{QStringLiteral("connection"), name}});
    }
    openOrRecover();
}

PersistenceController::~PersistenceController()
{
    closeStore();
}

QSqlDatabase PersistenceController::viewContext() const
{
    return QSqlDatabase::database(viewContextName(), false);
}

void PersistenceController::openOrRecover()
{
    try {
        openStore();
        return;
    } catch (const std::exception& error) {
        closeStore();
        const auto* storeError = dynamic_cast<const StoreError*>(&error);
        // A file another process holds locked is in use, not broken: leave it where it is.
        if (storeError && storeError->isBusy())
            qFatal("%s", qPrintable(unresolvedErrorMessage(error)));
        qWarning().noquote() << unresolvedErrorMessage(error);
    }

    try {
        const QString movedTo = moveStoreAside();
        if (QFileInfo::exists(movedTo)) {
            m_movedAsidePath = movedTo;
            qWarning().noquote() << "The local store could not be opened; it was moved to" << movedTo
                                 << "and a new one is created.";
        }
        openStore();
    } catch (const std::exception& error) {
        closeStore();
        qFatal("%s", qPrintable(unresolvedErrorMessage(error)));
    }
}

void PersistenceController::openStore()
{
    const QString folder = QFileInfo(m_storePath).absolutePath();
    if (!QDir().mkpath(folder))
        throw StoreError(QStringLiteral("Could not create the store's folder"), {{QStringLiteral("path"), folder}});

    checkFileFormat(m_storePath);
    {
        const QSqlDatabase view = StoreConnection::open(viewContextName(), m_storePath);
        // Checked before anything is written, so a file that is not ours is moved aside as it was.
        StoreSchema::migrate(view, m_migrations);
        StoreSchema::verify(view);

        // The mode is kept in the file: this changes a new store once and then answers "wal".
        SqlStatement journal(view, "PRAGMA journal_mode = WAL");
        journal.exec();
        if (!journal.next() || journal.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
            qWarning() << "The local store keeps its rollback journal: the file system refused write-ahead logging.";
        journal.finish();
        SqlStatement::run(view, "PRAGMA query_only = ON");
    }

    for (const WriteContext context : allWriteContexts) {
        auto writer = std::make_unique<WriteConnectionThread>(connectionName(context));
        writer->open(m_storePath);
        m_writers[context] = std::move(writer);
    }
}

void PersistenceController::closeStore()
{
    for (auto& [context, writer] : m_writers)
        writer->shutdown();
    m_writers.clear();
    StoreConnection::close(viewContextName());
}

QString PersistenceController::moveStoreAside()
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    QString target = m_storePath + QLatin1Char('.') + stamp;
    for (int attempt = 2; std::any_of(storeFileSuffixes.cbegin(), storeFileSuffixes.cend(),
                                      [&](const QString& suffix) { return QFileInfo::exists(target + suffix); });
         ++attempt)
        target = m_storePath + QLatin1Char('.') + stamp + QLatin1Char('-') + QString::number(attempt);

    // Kept in pairs (Tarvo.sqlite.<stamp> with Tarvo.sqlite.<stamp>-wal), so SQLite opens the
    // moved copy with its own log.
    for (const QString& suffix : storeFileSuffixes) {
        const QString source = m_storePath + suffix;
        if (!QFileInfo::exists(source))
            continue;
        if (QFile::rename(source, target + suffix))
            continue;
        // A leftover log beside a new file would be read into it: better gone than kept.
        if (!suffix.isEmpty() && QFile::remove(source))
            continue;
        throw StoreError(QStringLiteral("Could not move the broken store aside"),
                         {{QStringLiteral("path"), source}, {QStringLiteral("target"), target + suffix}});
    }
    return target;
}

void PersistenceController::submit(WriteContext context, Body body, Completion completion)
{
    const auto writer = m_writers.find(context);
    if (writer == m_writers.end()) {
        completion(std::make_exception_ptr(StoreError(QStringLiteral("The write context is not open"),
                                                      {{QStringLiteral("connection"), connectionName(context)}})));
        return;
    }

    // The controller outlives every job: its destructor waits for the context threads.
    writer->second->post([this, author = transactionAuthor(context), body = std::move(body),
                          completion = std::move(completion)](QSqlDatabase& database) {
        StoreChangeSet changes;
        changes.setTransactionAuthor(author);
        std::exception_ptr error;
        try {
            // IMMEDIATE takes the write lock up front, so two contexts queue on the busy
            // time-out instead of failing when both try to upgrade a read.
            SqlStatement::run(database, "BEGIN IMMEDIATE");
            try {
                body(database, changes);
                SqlStatement::run(database, "COMMIT");
            } catch (...) {
                rollback(database);
                throw;
            }
        } catch (...) {
            error = std::current_exception();
        }
        // The change goes out before the caller resumes: both are queued on the controller's
        // thread, in this order.
        QMetaObject::invokeMethod(
            this,
            [this, error, changes = std::move(changes), completion] {
                if (!error && !changes.isEmpty())
                    emit didSave(changes);
                completion(error);
            },
            Qt::QueuedConnection);
    });
}

} // namespace velmor
