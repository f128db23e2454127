#pragma once

#include "backend/HTTPResponse.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace velmor {

// A finished download: where the body went, how much of it, and the bounded in-memory copy.
struct FileTransferResult {
    QUrl url;                       // the file the body was written to
    qint64 byteCount = 0;           // body bytes written to the file
    std::optional<QByteArray> data; // the body, when asked for and within the caller's limit
    HTTPResponse response;
};

// A local file failure of a download (folder, open, write), carrying the system's description.
class FileTransferError : public Error {
public:
    enum class Kind { createFolder, openFile, writeFile };
    FileTransferError(Kind kind, QString path, QString reason)
        : m_kind(kind), m_path(std::move(path)), m_reason(std::move(reason)) {}

    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    QString localizedDescription() const override
    {
        switch (m_kind) {
        case Kind::createFolder: return QStringLiteral("Couldn’t create the folder for “%1”: %2").arg(m_path, m_reason);
        case Kind::openFile: return QStringLiteral("Couldn’t open “%1” for writing: %2").arg(m_path, m_reason);
        case Kind::writeFile: return QStringLiteral("Couldn’t write “%1”: %2").arg(m_path, m_reason);
        }
        return m_reason;
    }

private:
    Kind m_kind;
    QString m_path;
    QString m_reason;
};

} // namespace velmor
