// velmor-devservice: a local stand-in of the Velmor service for development and end-to-end tests.
// Everything lives in memory and is gone when the process ends.
#include "AccountRoutes.h"
#include "ConversationRoutes.h"
#include "DevService.h"
#include "JournalRoutes.h"
#include "KeyRoutes.h"
#include "ModelRoutes.h"
#include "RouteTable.h"
#include "TaskSocket.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QHttpServer>
#include <cstdio>

using namespace velmor::devservice;

namespace {

struct Options {
    quint16 port = 8787;
    QString email = QStringLiteral("demo@velmor.local");
    QString password = QStringLiteral("velmor-demo-1");
    QString username = QStringLiteral("demo");
    DevServiceConfig config;
};

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "velmor-devservice: %s\n", message.toUtf8().constData());
    std::exit(2);
}

Options parseOptions(const QCoreApplication& app)
{
    Options options;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the Velmor service (in memory, 127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one."),
                                  QStringLiteral("N"), QString::number(options.port));
    const QCommandLineOption email(QStringLiteral("email"), QStringLiteral("E-mail address of the demo account."),
                                   QStringLiteral("ADDRESS"), options.email);
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Password of the demo account."),
                                      QStringLiteral("TEXT"), options.password);
    const QCommandLineOption username(QStringLiteral("username"), QStringLiteral("User name of the demo account."),
                                      QStringLiteral("NAME"), options.username);
    const QCommandLineOption lifetime(QStringLiteral("token-lifetime"), QStringLiteral("Access token lifetime in seconds."),
                                      QStringLiteral("SECONDS"), QString::number(options.config.accessTokenLifetime));
    const QCommandLineOption google(QStringLiteral("google-test-id-token"),
                                    QStringLiteral("The one Google ID token accepted, for tests; without it Google sign-in is refused."),
                                    QStringLiteral("TOKEN"));
    const QCommandLineOption chunkMs(QStringLiteral("chunk-ms"),
                                     QStringLiteral("Pause between two streamed reply chunks on the task socket; 0 streams as fast as possible."),
                                     QStringLiteral("N"), QString::number(options.config.replyChunkMs));
    const QCommandLineOption chunkChars(QStringLiteral("chunk-chars"),
                                        QStringLiteral("Characters per streamed reply chunk on the task socket."),
                                        QStringLiteral("N"), QString::number(options.config.replyChunkChars));
    const QCommandLineOption taskStepMs(QStringLiteral("task-step-ms"),
                                        QStringLiteral("Pause between two work steps of a reply that runs as a task."),
                                        QStringLiteral("N"), QString::number(options.config.taskStepMs));
    parser.addOptions({port, email, password, username, lifetime, google, chunkMs, chunkChars, taskStepMs});
    parser.process(app);

    bool ok = false;
    const uint portValue = parser.value(port).toUInt(&ok);
    if (!ok || portValue > 65535)
        fail(QStringLiteral("--port takes a number from 0 to 65535"));
    options.port = static_cast<quint16>(portValue);
    options.config.accessTokenLifetime = parser.value(lifetime).toLongLong(&ok);
    if (!ok || options.config.accessTokenLifetime <= 0)
        fail(QStringLiteral("--token-lifetime takes a positive number of seconds"));
    options.config.replyChunkMs = parser.value(chunkMs).toInt(&ok);
    if (!ok || options.config.replyChunkMs < 0)
        fail(QStringLiteral("--chunk-ms takes a number of milliseconds, 0 or more"));
    options.config.replyChunkChars = parser.value(chunkChars).toInt(&ok);
    if (!ok || options.config.replyChunkChars <= 0)
        fail(QStringLiteral("--chunk-chars takes a positive number"));
    options.config.taskStepMs = parser.value(taskStepMs).toInt(&ok);
    if (!ok || options.config.taskStepMs < 0)
        fail(QStringLiteral("--task-step-ms takes a number of milliseconds, 0 or more"));
    options.email = parser.value(email).trimmed();
    options.password = parser.value(password);
    options.username = parser.value(username).trimmed();
    if (options.email.isEmpty() || options.password.isEmpty() || options.username.isEmpty())
        fail(QStringLiteral("the demo account needs a non-empty e-mail, password and user name"));
    options.config.googleTestIdToken = parser.value(google);
    return options;
}

void printLine(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmor-devservice"));
    const Options options = parseOptions(app);

    DevService service(options.config);
    User& demo = service.addUser(options.username, options.email, options.password);
    demo.isVerified = true;
    demo.profile.insert(QStringLiteral("full_name"), QStringLiteral("Demo User"));
    demo.profile.insert(QStringLiteral("signup_source"), QStringLiteral("email"));

    // The route groups' handlers refer to them, so they live as long as the server.
    AccountRoutes accountRoutes(service);
    KeyRoutes keyRoutes(service);
    ConversationRoutes conversationRoutes(service);
    ModelRoutes modelRoutes(service);
    JournalRoutes journalRoutes(service);
    QHttpServer server;
    RouteTable routes(server);
    accountRoutes.install(routes);
    keyRoutes.install(routes);
    conversationRoutes.install(routes);
    modelRoutes.install(routes);
    journalRoutes.install(routes);
    // The task socket shares the HTTP port: its path's upgrade requests are handed to it.
    TaskSocket taskSocket(service, server);
    taskSocket.install(routes);

    const quint16 port = server.listen(QHostAddress::LocalHost, options.port);
    if (port == 0)
        fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(options.port));
    service.setPublicBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));

    // The demo account is a local test account, printed so that whoever started us can sign in.
    printLine(QStringLiteral("demo email: %1").arg(options.email));
    printLine(QStringLiteral("demo password: %1").arg(options.password));
    printLine(QStringLiteral("listening on 127.0.0.1:%1").arg(port));
    return app.exec();
}
