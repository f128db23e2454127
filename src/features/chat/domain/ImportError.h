#pragma once

#include "platform/Error.h"

#include <QString>
#include <QtGlobal>

namespace velmor {

// Why picked files were refused: one file over the per-file limit, or all of them together over
// the combined limit.
class ImportError : public Error {
public:
    enum class Kind { singleTooLarge, totalTooLarge };

    static ImportError singleTooLarge(QString fileName, qint64 size) { return ImportError(Kind::singleTooLarge, std::move(fileName), size); }
    static ImportError totalTooLarge() { return ImportError(Kind::totalTooLarge, {}, 0); }

    Kind kind() const { return m_kind; }
    const QString& fileName() const { return m_fileName; }
    qint64 size() const { return m_size; }

    // "singleTooLarge-" + the file name as given, or "totalTooLarge".
    QString id() const
    {
        return m_kind == Kind::singleTooLarge ? QStringLiteral("singleTooLarge-") + m_fileName
                                              : QStringLiteral("totalTooLarge");
    }

    QString localizedDescription() const override { return id(); }

    bool operator==(const ImportError& other) const
    {
        return m_kind == other.m_kind && m_fileName == other.m_fileName && m_size == other.m_size;
    }

private:
    ImportError(Kind kind, QString fileName, qint64 size) : m_kind(kind), m_fileName(std::move(fileName)), m_size(size) {}

    Kind m_kind;
    QString m_fileName;
    qint64 m_size;
};

} // namespace velmor
