#include "backend/SessionManager.h"

#include "backend/TokenStorage.h"
#include "backend/UserAccountError.h"
#include "backend/UserStorage.h"
#include "platform/Error.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QCoro/QCoroSignal>
#include <gtest/gtest.h>

#include <deque>

using namespace velmor;
using platform::MemorySecretStore;
using platform::UserDefaults;
using State = SessionManager::AuthenticationState;

namespace {

constexpr double now = 1'700'000'000.0;
const QString userA = QStringLiteral("65f0c1a2b3c4d5e6f7a8b9c0");

// A JWT whose payload is the given JSON object, base64url without padding.
QString jwt(const QJsonObject& payload)
{
    const auto part = [](const QByteArray& bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"HS256","typ":"JWT"})") + QLatin1Char('.')
        + part(QJsonDocument(payload).toJson(QJsonDocument::Compact)) + QStringLiteral(".c2lnbmF0dXJl");
}

QString jwtExpiringAt(double exp, const QString& tag = QStringLiteral("old"))
{
    return jwt({{"exp", exp}, {"sub", userA}, {"tag", tag}});
}

AuthenticatedSession session(QString access, QString refresh = QStringLiteral("refresh-2"), QString user = userA)
{
    return {std::move(access), std::move(refresh), QStringLiteral("bearer"), std::move(user)};
}

template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// Runs the event loop until the task has finished (bounded), then takes its result.
template<typename T>
Outcome<T> finish(QCoro::Task<Outcome<T>>& task, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!task.isReady() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!task.isReady()) {
        ADD_FAILURE() << "the operation did not finish";
        return {};
    }
    return QCoro::waitFor(task);
}

template<typename T>
Outcome<T> run(QCoro::Task<T> task)
{
    auto captured = capture(std::move(task));
    return finish(captured);
}

void spin(int ms = 20)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template<typename E>
std::optional<E> errorAs(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

bool isCancelled(const std::exception_ptr& error)
{
    return errorAs<CancelledError>(error).has_value();
}

// A refresh provider the test answers by hand (or at once, when `immediate` is set).
class FakeRefreshProvider : public QObject, public SessionRefreshProviding {
    Q_OBJECT
public:
    QCoro::Task<AuthenticatedSession> refreshSession(QString refreshToken) override
    {
        calls.append(refreshToken);
        if (!immediate) {
            QPointer<FakeRefreshProvider> self(this);
            co_await qCoro(this, &FakeRefreshProvider::answered);
            if (!self)
                throw CancelledError();
        }
        if (failure)
            std::rethrow_exception(failure);
        AuthenticatedSession answer = result; // co_return of a member would move from it
        co_return answer;
    }

    void answer(AuthenticatedSession value)
    {
        result = std::move(value);
        failure = nullptr;
        emit answered();
    }
    template<typename E>
    void answerWithError(E error)
    {
        failure = std::make_exception_ptr(std::move(error));
        emit answered();
    }

    QStringList calls;
    bool immediate = false;
    AuthenticatedSession result;
    std::exception_ptr failure;

signals:
    void answered();
};

class SessionManagerTest : public ::testing::Test {
protected:
    SessionManagerTest()
        : defaults(dir.filePath(QStringLiteral("defaults.json")))
        , secrets(std::make_shared<MemorySecretStore>())
        , tokens(std::make_shared<TokenStorage>(secrets, defaults))
        , users(std::make_shared<UserStorage>(defaults))
        , provider(std::make_shared<FakeRefreshProvider>())
    {
    }

    // Stores a session directly, as an earlier run would have left it.
    void storeSession(const QString& access, const QString& refresh = QStringLiteral("refresh-1"),
                      const QString& user = userA)
    {
        tokens->saveSession(Token{access, refresh, QStringLiteral("bearer"), user});
        users->saveUserID(user);
    }

    std::unique_ptr<SessionManager> makeManager()
    {
        auto manager = std::make_unique<SessionManager>(tokens, users, provider);
        manager->setClock([] { return now; });
        manager->setOnAuthenticationInvalidated([this](const AuthenticationInvalidation& invalidation) {
            reportedInvalidations.push_back(invalidation);
        });
        return manager;
    }

    QTemporaryDir dir;
    UserDefaults defaults;
    std::shared_ptr<MemorySecretStore> secrets;
    std::shared_ptr<TokenStorage> tokens;
    std::shared_ptr<UserStorage> users;
    std::shared_ptr<FakeRefreshProvider> provider;
    std::vector<AuthenticationInvalidation> reportedInvalidations;
};

TEST_F(SessionManagerTest, ATokenIsRefreshedFirstWhenItExpiresWithinSixtySeconds)
{
    struct Case {
        double secondsAhead;
        bool refreshes;
    };
    const Case cases[] = {{61, false}, {60, true}, {59, true}, {0, true}, {-3600, true}};
    provider->immediate = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAhead);
        const QString old = jwtExpiringAt(now + c.secondsAhead);
        const QString fresh = jwtExpiringAt(now + 3600, QStringLiteral("new"));
        storeSession(old);
        provider->calls.clear();
        provider->result = session(fresh);
        auto manager = makeManager();

        const auto outcome = run(manager->validAccessToken());
        ASSERT_TRUE(outcome.value.has_value()) << localizedDescription(outcome.error).toStdString();
        EXPECT_EQ(*outcome.value, c.refreshes ? fresh : old);
        EXPECT_EQ(provider->calls, c.refreshes ? QStringList{QStringLiteral("refresh-1")} : QStringList{});
        EXPECT_EQ(tokens->loadSession()->accessToken, c.refreshes ? fresh : old);
    }
}

TEST_F(SessionManagerTest, OnlyAStrictlyReadablePayloadWithANumericExpCounts)
{
    // A payload whose base64url form uses both '-' and '_'.
    const QString urlSafe = jwt({{"exp", 42}, {"p", QStringLiteral("\u00ff\u00fe~~~???>>>")}});
    ASSERT_TRUE(urlSafe.section(QLatin1Char('.'), 1, 1).contains(QLatin1Char('-'))
                || urlSafe.section(QLatin1Char('.'), 1, 1).contains(QLatin1Char('_')));
    const QString payload = jwtExpiringAt(now).section(QLatin1Char('.'), 1, 1);

    struct Case {
        QString token;
        std::optional<double> exp;
    };
    const Case cases[] = {
        {jwtExpiringAt(1234.5), 1234.5},
        {urlSafe, 42},
        {QStringLiteral("..") + jwtExpiringAt(99), 99},        // empty pieces are dropped
        {QStringLiteral("header.") + payload.left(1), std::nullopt}, // a lone character: three '='
        {QStringLiteral("h.") + payload + QStringLiteral("A"), std::nullopt}, // remainder 1 again
        {QStringLiteral("h.") + payload.left(8) + QStringLiteral(" ") + payload.mid(8) + QStringLiteral(".s"), std::nullopt},
        {QStringLiteral("h.") + payload.left(8) + QStringLiteral("\n") + payload.mid(8) + QStringLiteral(".s"), std::nullopt},
        {payload, std::nullopt},                                // one piece only
        {jwt({{"exp", QStringLiteral("1234")}}), std::nullopt}, // not a number
        {jwt({{"sub", userA}}), std::nullopt},
        {QStringLiteral("h.") + QString::fromLatin1(QByteArray("[1,2]").toBase64()) + QStringLiteral(".s"), std::nullopt},
        {QStringLiteral("h.") + QString::fromLatin1(QByteArray("not json").toBase64()) + QStringLiteral(".s"), std::nullopt},
        {QStringLiteral("not a jwt"), std::nullopt},
    };
    auto manager = makeManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        EXPECT_EQ(SessionManager::decodeJWTExpiration(c.token), c.exp);
        if (!c.exp)
            EXPECT_FALSE(manager->isTokenExpiring(c.token, 60));
    }

    // Such a token is sent unchanged, without a refresh.
    const QString unreadable = QStringLiteral("h.") + payload.left(8) + QStringLiteral(" ") + payload.mid(8) + QStringLiteral(".s");
    storeSession(unreadable);
    const auto outcome = run(manager->validAccessToken());
    EXPECT_EQ(outcome.value, unreadable);
    EXPECT_TRUE(provider->calls.isEmpty());
}

TEST_F(SessionManagerTest, ConcurrentCallersShareOneRefreshAndAllGetItsToken)
{
    storeSession(jwtExpiringAt(now - 1));
    auto manager = makeManager();
    auto first = capture(manager->validAccessToken());
    auto second = capture(manager->validAccessToken());
    auto third = capture(manager->refreshAccessToken());
    spin();
    ASSERT_EQ(provider->calls.size(), 1);
    EXPECT_FALSE(first.isReady());

    const QString fresh = jwtExpiringAt(now + 3600, QStringLiteral("new"));
    provider->answer(session(fresh));
    EXPECT_EQ(finish(first).value, fresh);
    EXPECT_EQ(finish(second).value, fresh);
    const auto refreshed = finish(third);
    ASSERT_TRUE(refreshed.value.has_value());
    EXPECT_EQ(refreshed.value->accessToken, fresh);
    EXPECT_EQ(provider->calls.size(), 1);
    EXPECT_EQ(tokens->loadSession()->refreshToken, QStringLiteral("refresh-2"));
}

TEST_F(SessionManagerTest, ARequestArrivingAsTheRefreshEndsUsesTheStoredSession)
{
    storeSession(jwtExpiringAt(now - 1));
    auto manager = makeManager();
    const QString fresh = jwtExpiringAt(now + 3600, QStringLiteral("new"));

    std::optional<QCoro::Task<Outcome<QString>>> late;
    QObject::connect(manager.get(), &SessionManager::authenticationStateChanged, manager.get(), [&]() {
        if (!late)
            late.emplace(capture(manager->validAccessToken()));
    });
    auto waiter = capture(manager->validAccessToken());
    spin();
    provider->answer(session(fresh));
    EXPECT_EQ(finish(waiter).value, fresh);
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(finish(*late).value, fresh);
    EXPECT_EQ(provider->calls, QStringList{QStringLiteral("refresh-1")});
}

TEST_F(SessionManagerTest, ClearingDuringARefreshFailsItsWaitersAndNothingComesBack)
{
    for (const bool providerStillSucceeds : {true, false}) {
        SCOPED_TRACE(providerStillSucceeds);
        storeSession(jwtExpiringAt(now - 1));
        reportedInvalidations.clear();
        provider->calls.clear();
        auto manager = makeManager();
        QSignalSpy states(manager.get(), &SessionManager::authenticationStateChanged);
        auto first = capture(manager->validAccessToken());
        auto second = capture(manager->refreshAccessToken());
        spin();

        manager->clearCredentials();
        EXPECT_TRUE(isCancelled(finish(first).error));
        EXPECT_TRUE(isCancelled(finish(second).error));

        if (providerStillSucceeds)
            provider->answer(session(jwtExpiringAt(now + 3600, QStringLiteral("new"))));
        else
            provider->answerWithError(AuthError::invalidCredentials());
        spin();
        EXPECT_EQ(tokens->loadSession(), std::nullopt);
        EXPECT_EQ(users->userID(), std::nullopt);
        EXPECT_EQ(states.count(), 0);
        EXPECT_TRUE(reportedInvalidations.empty());
        EXPECT_FALSE(manager->hasStoredCredentials());
        EXPECT_EQ(provider->calls.size(), 1);
    }
}

TEST_F(SessionManagerTest, ClearingAsTheRefreshIsStoredEndsItsWaitersWithSessionEnded)
{
    storeSession(jwtExpiringAt(now - 1));
    auto manager = makeManager();
    QObject::connect(manager.get(), &SessionManager::authenticationStateChanged, manager.get(),
                     [&](const State& state) {
                         if (state.kind == State::Kind::authenticated)
                             manager->signOut();
                     });
    auto waiter = capture(manager->validAccessToken());
    spin();
    provider->answer(session(jwtExpiringAt(now + 3600, QStringLiteral("new"))));
    const auto outcome = finish(waiter);
    const auto error = errorAs<UserAccountError>(outcome.error);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), UserAccountError::Kind::sessionEnded);
    EXPECT_EQ(tokens->loadSession(), std::nullopt);
    EXPECT_EQ(manager->authenticationState(), State::unauthenticated());
}

TEST_F(SessionManagerTest, ASignInDuringARefreshIsNotOverwrittenByIt)
{
    storeSession(jwtExpiringAt(now - 1));
    auto manager = makeManager();
    auto waiter = capture(manager->validAccessToken());
    spin();
    const QString signedIn = jwtExpiringAt(now + 3600, QStringLiteral("signed-in"));
    manager->saveSession(session(signedIn, QStringLiteral("refresh-b")));
    const auto error = errorAs<UserAccountError>(finish(waiter).error);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), UserAccountError::Kind::sessionEnded);

    provider->answer(session(jwtExpiringAt(now + 3600, QStringLiteral("stale"))));
    spin();
    EXPECT_EQ(tokens->loadSession()->accessToken, signedIn);
    EXPECT_EQ(run(manager->validAccessToken()).value, signedIn);
}

TEST_F(SessionManagerTest, ARefreshRejectedByTheServiceInvalidatesTheSession)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString message;
    };
    const AuthenticationInvalidation serverInvalidation{QStringLiteral("SESSION_REVOKED"), QStringLiteral("会话已撤销"), true};
    const Case cases[] = {
        {"401", std::make_exception_ptr(AuthError::invalidCredentials()), AuthError::invalidCredentials().localizedDescription()},
        {"relogin", std::make_exception_ptr(UserAccountError::authenticationInvalidated(serverInvalidation)),
         serverInvalidation.message},
    };
    QStringList logged;
    static QStringList* sink = nullptr;
    sink = &logged;
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        sink->append(text);
    });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString oldToken = jwtExpiringAt(now - 1);
        storeSession(oldToken);
        reportedInvalidations.clear();
        auto manager = makeManager();
        std::vector<std::pair<bool, State>> published;
        QObject::connect(manager.get(), &SessionManager::authenticationStateChanged, manager.get(),
                         [&](const State& state) { published.emplace_back(manager->isLoggedIn(), state); });

        auto first = capture(manager->validAccessToken());
        auto second = capture(manager->validAccessToken());
        spin();
        provider->failure = c.error;
        emit provider->answered();
        const auto firstOutcome = finish(first);
        const auto secondOutcome = finish(second);
        EXPECT_EQ(SessionManager::authErrorForRefreshFailure(firstOutcome.error), AuthError::invalidCredentials());
        EXPECT_EQ(SessionManager::authErrorForRefreshFailure(secondOutcome.error), AuthError::invalidCredentials());

        const AuthenticationInvalidation expected{QStringLiteral("TOKEN_INVALID"), c.message, true};
        ASSERT_EQ(published.size(), 1u);
        EXPECT_FALSE(published[0].first);
        EXPECT_EQ(published[0].second, State::invalidated(expected));
        ASSERT_EQ(reportedInvalidations.size(), 1u);
        EXPECT_EQ(reportedInvalidations[0], expected);
        EXPECT_EQ(tokens->loadSession(), std::nullopt);
        EXPECT_EQ(users->userID(), std::nullopt);
        for (const QString& line : logged) {
            EXPECT_FALSE(line.contains(oldToken));
            EXPECT_FALSE(line.contains(QStringLiteral("refresh-1")));
        }
    }
    qInstallMessageHandler(previous);
}

TEST_F(SessionManagerTest, OtherRefreshFailuresFailOnlyTheRequest)
{
    const std::pair<const char*, std::exception_ptr> failures[] = {
        {"time-out", std::make_exception_ptr(AuthError::connectionTimeout())},
        {"offline", std::make_exception_ptr(AuthError::networkUnavailable())},
        {"server", std::make_exception_ptr(AuthError::serverError(QStringLiteral("boom")))},
        {"ended", std::make_exception_ptr(UserAccountError::sessionEnded())},
        {"cancelled", std::make_exception_ptr(CancelledError())},
    };
    for (const auto& [name, failure] : failures) {
        SCOPED_TRACE(name);
        const QString oldToken = jwtExpiringAt(now - 1);
        storeSession(oldToken);
        auto manager = makeManager();
        QSignalSpy states(manager.get(), &SessionManager::authenticationStateChanged);
        auto waiter = capture(manager->validAccessToken());
        spin();
        provider->failure = failure;
        emit provider->answered();
        const auto outcome = finish(waiter);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(localizedDescription(outcome.error), localizedDescription(failure));
        EXPECT_EQ(states.count(), 0);
        EXPECT_TRUE(reportedInvalidations.empty());
        EXPECT_EQ(tokens->loadSession()->accessToken, oldToken);
        EXPECT_EQ(manager->authenticationState(), State::authenticated(userA));
    }
}

TEST_F(SessionManagerTest, MissingCredentialsOrProviderFailWithoutChangingAnything)
{
    auto manager = makeManager();
    QSignalSpy states(manager.get(), &SessionManager::authenticationStateChanged);
    const auto missing = errorAs<UserAccountError>(run(manager->validAccessToken()).error);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, UserAccountError::tokenMissing());

    storeSession(jwtExpiringAt(now - 1), QStringLiteral("  \n"));
    EXPECT_FALSE(manager->hasStoredCredentials());
    EXPECT_EQ(errorAs<UserAccountError>(run(manager->refreshAccessToken()).error), UserAccountError::tokenMissing());

    storeSession(jwtExpiringAt(now - 1));
    manager->setRefreshProvider(nullptr);
    EXPECT_EQ(errorAs<UserAccountError>(run(manager->validAccessToken()).error),
              UserAccountError::refreshProviderUnavailable());
    EXPECT_EQ(states.count(), 0);
    EXPECT_TRUE(tokens->loadSession().has_value());
}

TEST_F(SessionManagerTest, SavingASessionTrimsTheUserIDForThePublishedStateOnly)
{
    auto manager = makeManager();
    manager->saveSession(session(QStringLiteral("access"), QStringLiteral("refresh"), QStringLiteral("  ") + userA + QStringLiteral("\n")));
    EXPECT_EQ(users->userID(), userA);
    EXPECT_EQ(tokens->loadSession()->userID, QStringLiteral("  ") + userA + QStringLiteral("\n"));
    EXPECT_TRUE(manager->isLoggedIn());
    EXPECT_EQ(manager->authenticationState(), State::authenticated(userA));

    const AuthenticatedSession incomplete[] = {
        session(QStringLiteral("access"), QStringLiteral("refresh"), QStringLiteral("   ")),
        session(QStringLiteral(" \t"), QStringLiteral("refresh")),
        session(QStringLiteral("access"), QString()),
    };
    for (const AuthenticatedSession& bad : incomplete) {
        manager->saveSession(session(QStringLiteral("access"), QStringLiteral("refresh")));
        reportedInvalidations.clear();
        manager->saveSession(bad);
        const AuthenticationInvalidation expected{QStringLiteral("TOKEN_MISSING"), defaultInvalidationMessage(), true};
        EXPECT_EQ(manager->authenticationState(), State::invalidated(expected));
        EXPECT_FALSE(manager->isLoggedIn());
        EXPECT_EQ(reportedInvalidations, std::vector<AuthenticationInvalidation>{expected});
        EXPECT_EQ(tokens->loadSession(), std::nullopt);
        EXPECT_EQ(users->userID(), std::nullopt);
    }
}

TEST_F(SessionManagerTest, AtStartAStoredSessionCountsOnlyForTheStoredUser)
{
    struct Case {
        const char* name;
        std::optional<QString> userID;
        std::optional<QString> sessionUser;
        bool legacyOnly;
        std::optional<QString> authenticatedAs;
    };
    const QString userB = QStringLiteral("75f0c1a2b3c4d5e6f7a8b9c1");
    const Case cases[] = {
        {"same user", userA, userA, false, userA},
        {"white space around both", QStringLiteral(" ") + userA + QStringLiteral("\n"), userA + QStringLiteral(" "), false, userA},
        {"legacy session of the same user", userA, userA, true, userA},
        {"another user's session", userA, userB, false, std::nullopt},
        {"blank user_id", QStringLiteral("  "), userA, false, std::nullopt},
        {"no user_id", std::nullopt, userA, false, std::nullopt},
        {"no session", userA, std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tokens->clearSession();
        users->clearUserID();
        if (c.sessionUser) {
            const Token token{QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("bearer"), *c.sessionUser};
            if (c.legacyOnly)
                defaults.setData(QStringLiteral("app_token"), token.encode());
            else
                tokens->saveSession(token);
        }
        if (c.userID)
            users->saveUserID(*c.userID);
        auto manager = makeManager();
        EXPECT_EQ(manager->isLoggedIn(), c.authenticatedAs.has_value());
        EXPECT_EQ(manager->authenticationState(),
                  c.authenticatedAs ? State::authenticated(*c.authenticatedAs) : State::unauthenticated());
    }
}

TEST_F(SessionManagerTest, EverySavedRefreshPublishesBothValuesAgainInOrder)
{
    storeSession(jwtExpiringAt(now - 1));
    auto manager = makeManager();
    QStringList published;
    QObject::connect(manager.get(), &SessionManager::isLoggedInChanged, manager.get(),
                     [&](bool loggedIn) { published << QStringLiteral("isLoggedIn=%1").arg(loggedIn); });
    QObject::connect(manager.get(), &SessionManager::authenticationStateChanged, manager.get(), [&](const State& state) {
        published << (state == State::authenticated(userA) ? QStringLiteral("authenticated") : QStringLiteral("other"));
    });
    provider->immediate = true;
    for (int i = 0; i < 2; ++i) {
        provider->result = session(jwtExpiringAt(now + 3600, QStringLiteral("new")));
        ASSERT_TRUE(run(manager->refreshAccessToken()).value.has_value());
    }
    EXPECT_EQ(published, (QStringList{"isLoggedIn=1", "authenticated", "isLoggedIn=1", "authenticated"}));
}

TEST_F(SessionManagerTest, StateSetFromAnotherThreadIsAppliedOnTheManagersThreadLater)
{
    auto manager = makeManager();
    QSignalSpy states(manager.get(), &SessionManager::authenticationStateChanged);
    const AuthenticationInvalidation invalidation{QStringLiteral("X"), QStringLiteral("y"), true};
    QThread* thread = QThread::create([&] {
        manager->setAuthenticationState(false, State::invalidated(invalidation), invalidation);
    });
    thread->start();
    thread->wait();
    delete thread;
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(manager->authenticationState(), State::unauthenticated());
    EXPECT_TRUE(reportedInvalidations.empty());

    spin();
    EXPECT_EQ(states.count(), 1);
    EXPECT_EQ(manager->authenticationState(), State::invalidated(invalidation));
    EXPECT_EQ(reportedInvalidations.size(), 1u);
}

TEST_F(SessionManagerTest, CallbackFormsAnswerOnceAndOnlyAfterReturning)
{
    const QString valid = jwtExpiringAt(now + 3600);
    storeSession(valid);
    auto manager = makeManager();

    std::vector<std::optional<QString>> tokensSeen;
    manager->validAccessToken([&](std::optional<QString> token) { tokensSeen.push_back(token); });
    EXPECT_TRUE(tokensSeen.empty());
    spin();
    EXPECT_EQ(tokensSeen, std::vector<std::optional<QString>>{valid});

    struct Case {
        const char* name;
        std::exception_ptr failure;
        AuthError expected;
    };
    const Case cases[] = {
        {"auth error", std::make_exception_ptr(AuthError::tooManyRequests()), AuthError::tooManyRequests()},
        {"relogin", std::make_exception_ptr(UserAccountError::tokenMissing()), AuthError::invalidCredentials()},
        {"cancelled", std::make_exception_ptr(CancelledError()), AuthError::cancelled()},
        {"other", std::make_exception_ptr(UserAccountError::sessionEnded()),
         AuthError::other(UserAccountError::sessionEnded().localizedDescription())},
    };
    provider->immediate = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeSession(valid);
        provider->failure = c.failure;
        std::vector<std::variant<AuthenticatedSession, AuthError>> results;
        manager->refreshAccessToken([&](std::variant<AuthenticatedSession, AuthError> result) { results.push_back(result); });
        EXPECT_TRUE(results.empty());
        spin();
        ASSERT_EQ(results.size(), 1u);
        ASSERT_TRUE(std::holds_alternative<AuthError>(results[0]));
        EXPECT_EQ(std::get<AuthError>(results[0]), c.expected);
    }

    tokens->clearSession();
    tokensSeen.clear();
    manager->validAccessToken([&](std::optional<QString> token) { tokensSeen.push_back(token); });
    EXPECT_TRUE(tokensSeen.empty());
    spin();
    EXPECT_EQ(tokensSeen, std::vector<std::optional<QString>>{std::nullopt});
}

TEST_F(SessionManagerTest, AManagerDestroyedDuringARefreshReleasesItsWaiters)
{
    storeSession(jwtExpiringAt(now - 1));
    auto manager = makeManager();
    auto waiter = capture(manager->validAccessToken());
    std::vector<std::optional<QString>> callbackTokens;
    manager->validAccessToken([&](std::optional<QString> token) { callbackTokens.push_back(token); });
    spin();
    manager.reset();
    EXPECT_TRUE(isCancelled(finish(waiter).error));
    spin();
    EXPECT_EQ(callbackTokens, std::vector<std::optional<QString>>{std::nullopt});

    provider->answer(session(jwtExpiringAt(now + 3600, QStringLiteral("new"))));
    spin();
    EXPECT_EQ(tokens->loadSession()->refreshToken, QStringLiteral("refresh-1"));
}

} // namespace

#include "SessionManagerTests.moc"
