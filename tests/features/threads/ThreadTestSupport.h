#pragma once

#include "backend/APIAsyncClient.h"
#include "backend/SessionManager.h"
#include "backend/TokenStorage.h"
#include "backend/UserStorage.h"
#include "features/threads/data/ThreadAPI.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "support/LoopbackServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmor::test {

// Parses JSON text of any top-level kind; malformed test data fails loudly.
inline QJsonValue json(const char* text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text + "]", &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(std::string("bad test JSON: ") + text);
    return document.array().at(0);
}

inline QJsonObject jsonObject(const char* text)
{
    return json(text).toObject();
}

inline QDateTime utc(const char* isoText)
{
    return QDateTime::fromString(QString::fromLatin1(isoText), Qt::ISODateWithMs);
}

// A signed-in session over in-memory secrets and a ThreadAPI on a loopback server.
struct ThreadAPIFixture {
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    SessionManager sessionManager{std::make_shared<TokenStorage>(std::make_shared<platform::MemorySecretStore>(), defaults),
                                  std::make_shared<UserStorage>(defaults)};
    LoopbackServer server;
    std::shared_ptr<APIAsyncClient> client;
    ThreadAPI api;

    ThreadAPIFixture()
        : client(std::make_shared<APIAsyncClient>(server.baseUrl(), &sessionManager))
        , api(client)
    {
        sessionManager.saveSession({QStringLiteral("access-1"), QStringLiteral("refresh-1"), QStringLiteral("bearer"),
                                    QStringLiteral("65f0c1a2b3c4d5e6f7a8b9c0")});
    }
};

} // namespace velmor::test
