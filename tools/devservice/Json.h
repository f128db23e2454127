#pragma once

#include <QByteArray>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmor::devservice {

using Status = QHttpServerResponse::StatusCode;

// A JSON object answer with the given status.
QHttpServerResponse jsonResponse(const QJsonObject& body, Status status = Status::Ok);

// The service's plain error body: {"detail": text}. A 401 also carries "WWW-Authenticate: Bearer".
QHttpServerResponse errorResponse(Status status, const QString& detail);

// A 401 whose body asks the client to sign in again instead of refreshing:
// {"detail": {"relogin": true, "code": ..., "message": ...}}.
QHttpServerResponse reloginResponse(const QString& code, const QString& message);

// The value of a request header, its name compared without regard to case; empty when absent.
QByteArray headerValue(const QHttpServerRequest& request, const QByteArray& name);

// A request body read as one JSON object. Field reads record the first problem they meet, so a
// route reads every field it needs and then asks once whether the body was acceptable.
class JsonBody {
public:
    static JsonBody parse(const QByteArray& bytes);

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    const QJsonObject& object() const { return m_object; }

    // A string that must be present and not blank after trimming; returned as sent.
    QString required(const QString& key);
    // A string that may be missing or null; any other kind is a problem.
    std::optional<QString> optional(const QString& key);
    // Like optional(), but trimmed, and a blank text counts as missing.
    std::optional<QString> tidied(const QString& key);
    // true or false, or missing or null; any other kind is a problem.
    std::optional<bool> flag(const QString& key);
    // A whole number that fits 64 bits, or missing or null; any other kind is a problem.
    std::optional<qint64> integer(const QString& key);

private:
    void fail(const QString& message);

    QJsonObject m_object;
    QString m_error;
};

} // namespace velmor::devservice
