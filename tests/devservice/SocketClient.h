#pragma once

// A task socket client for the tests of the stand-in service, and the frames they send.
#include "HttpClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QWebSocket>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace velmor::test {

inline constexpr int waitMs = 10000;

inline QString field(const QJsonObject& frame, const char* key)
{
    return frame.value(QLatin1String(key)).toString();
}

inline QString eventOf(const QJsonObject& frame)
{
    return field(frame, "event");
}

inline bool isTaskEvent(const QJsonObject& frame)
{
    return eventOf(frame).startsWith(QStringLiteral("task."));
}

// One client socket that keeps every frame it receives.
class SocketClient {
public:
    SocketClient(const QUrl& base, const QString& pathAndQuery)
    {
        QObject::connect(&m_socket, &QWebSocket::connected, [this] { m_opened = true; });
        QObject::connect(&m_socket, &QWebSocket::disconnected, [this] { m_closed = true; });
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            frames.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&m_socket, &QWebSocket::pong, [this](quint64, const QByteArray& payload) { pongs.append(payload); });
        m_socket.open(QUrl(base.toString() + pathAndQuery));
    }

    static QString taskPath(const QString& token)
    {
        return QStringLiteral("/tasks/ws?token=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
    }

    bool waitOpen() { return QTest::qWaitFor([this] { return m_opened || m_closed; }, waitMs) && m_opened && !m_closed; }
    bool waitClosed() { return QTest::qWaitFor([this] { return m_closed; }, waitMs); }
    bool isOpen() const { return m_opened && !m_closed; }
    QWebSocketProtocol::CloseCode closeCode() const { return m_socket.closeCode(); }
    QWebSocket& socket() { return m_socket; }

    void send(const QJsonObject& frame) { m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact))); }
    void sendRaw(const QString& text) { m_socket.sendTextMessage(text); }

    // The first frame from `from` on that matches, waiting for it if need be.
    std::optional<QJsonObject> waitFor(const std::function<bool(const QJsonObject&)>& matches, qsizetype from = 0)
    {
        std::optional<QJsonObject> found;
        [[maybe_unused]] const bool arrived = QTest::qWaitFor([&] {
            for (qsizetype i = from; i < frames.size() && !found; ++i)
                if (matches(frames.at(i)))
                    found = frames.at(i);
            return found.has_value();
        }, waitMs);
        return found;
    }
    std::optional<QJsonObject> waitForEvent(const QString& event, const QString& threadId = {}, qsizetype from = 0)
    {
        return waitFor([&](const QJsonObject& frame) {
            return eventOf(frame) == event && (threadId.isEmpty() || field(frame, "thread_id") == threadId);
        }, from);
    }
    // The answer to a frame that the service refuses.
    std::optional<QJsonObject> waitForError(qsizetype from)
    {
        return waitFor([](const QJsonObject& frame) { return frame.contains(QStringLiteral("error")); }, from);
    }

    QList<QJsonObject> frames;
    QList<QByteArray> pongs;

private:
    QWebSocket m_socket;
    bool m_opened = false;
    bool m_closed = false;
};

inline QJsonObject sendMessageFrame(const QString& threadId, const QString& text)
{
    return {{"action", "send_message"},
            {"thread_id", threadId},
            {"model", "velmor-test-model"},
            {"model_name", "Velmor Test"},
            {"user_message", text},
            {"user_wrapper", ""},
            {"summary_update_instant", false}};
}

inline QString signIn(Http& http, const QString& login, const QString& password)
{
    const Reply session = http.login(login, password);
    EXPECT_EQ(session.status, 200) << session.raw.constData();
    return session.text("access_token");
}

} // namespace velmor::test
