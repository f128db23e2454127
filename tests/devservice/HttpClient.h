#pragma once

// HTTP helpers for the tests of the stand-in service.
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <memory>

namespace velmor::test {

struct Reply {
    int status = 0;
    QJsonObject json;
    QByteArray raw;

    QString detailText() const { return json.value(QStringLiteral("detail")).toString(); }
    QJsonObject detailObject() const { return json.value(QStringLiteral("detail")).toObject(); }
    QString text(const QString& key) const { return json.value(key).toString(); }
};

inline QCoro::Task<Reply> sendAsync(QNetworkAccessManager* network, QNetworkRequest request, QByteArray method, QByteArray body)
{
    std::unique_ptr<QNetworkReply> reply(network->sendCustomRequest(request, method, body));
    co_await reply.get();
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.raw = reply->readAll();
    result.json = QJsonDocument::fromJson(result.raw).object();
    co_return result;
}

// A bare HTTP client: what goes on the wire is exactly what the test says.
class Http {
public:
    explicit Http(QUrl base)
        : m_base(std::move(base))
    {
    }

    Reply send(const QByteArray& method, const QString& path, const QByteArray& body = {}, const QString& token = {})
    {
        return sendTyped(method, path, body, body.isEmpty() ? QByteArray() : QByteArrayLiteral("application/json"), token);
    }

    // `path` may carry a query and percent-encoded segments; it is sent as written.
    Reply sendTyped(const QByteArray& method, const QString& path, const QByteArray& body, const QByteArray& contentType,
                    const QString& token = {})
    {
        QNetworkRequest request(m_base.resolved(QUrl(path)));
        if (!contentType.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        return QCoro::waitFor(sendAsync(&m_network, request, method, body));
    }

    Reply post(const QString& path, const QJsonObject& body, const QString& token = {})
    {
        return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
    }
    Reply put(const QString& path, const QJsonObject& body, const QString& token = {})
    {
        return send("PUT", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
    }
    Reply get(const QString& path, const QString& token) { return send("GET", path, {}, token); }
    Reply del(const QString& path, const QString& token) { return send("DELETE", path, {}, token); }

    Reply login(const QString& usernameOrEmail, const QString& password)
    {
        return post(QStringLiteral("/auth/login"), {{"username_or_email", usernameOrEmail}, {"password", password}});
    }
    Reply registerUser(const QString& username, const QString& password = QStringLiteral("correct horse"))
    {
        return post(QStringLiteral("/auth/register"),
                    {{"username", username}, {"email", username + "@example.com"}, {"password", password}});
    }

private:
    QUrl m_base;
    QNetworkAccessManager m_network;
};

} // namespace velmor::test
