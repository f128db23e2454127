#include "AccountTestSupport.h"
#include "FakeUserAccountRepository.h"
#include "backend/UserAccountError.h"
#include "features/account/domain/UserAccountUseCases.h"

#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::FakeUserAccountRepository;

TEST(UserAccountUseCasesTest, EveryUseCaseSharesTheOneRepository)
{
    auto repository = std::make_shared<FakeUserAccountRepository>();
    const UserAccountUseCases useCases(repository);
    const std::shared_ptr<UserAccountRepositoryProtocol> expected = repository;
    for (const auto* useCase : std::initializer_list<const UserAccountUseCase*>{
             &useCases.authentication.createGuest, &useCases.authentication.registerAccount,
             &useCases.authentication.login, &useCases.authentication.loginWithGoogle,
             &useCases.authentication.loginWithApple, &useCases.authentication.refresh,
             &useCases.profile.currentUser, &useCases.profile.updateProfile, &useCases.profile.uploadAvatar,
             &useCases.profile.resendVerification, &useCases.profile.deactivate, &useCases.password.requestReset,
             &useCases.password.reset, &useCases.password.change, &useCases.invitations.create,
             &useCases.invitations.listMine})
        EXPECT_EQ(useCase->repository(), expected);
}

TEST(UserAccountUseCasesTest, RefreshProviderYieldsTheRepositorysSessionOrError)
{
    auto repository = std::make_shared<FakeUserAccountRepository>();
    auto useCases = std::make_shared<UserAccountUseCases>(repository);
    SessionRefreshProviding& provider = *useCases;

    const auto session = velmor::test::run(provider.refreshSession(QStringLiteral(" r1 ")));
    ASSERT_TRUE(session.value);
    EXPECT_EQ(*session.value, velmor::test::demoSession());
    EXPECT_EQ(repository->lastRefreshToken, QStringLiteral(" r1 "));

    const UserAccountError refused = UserAccountError::invalidInput(QStringLiteral("Refresh Token不能为空。"));
    repository->session = [refused]() -> AuthenticatedSession { throw refused; };
    const auto failure = velmor::test::run(provider.refreshSession(QString()));
    EXPECT_EQ(failure.errorAs<UserAccountError>(), refused);
}

TEST(UserAccountUseCasesTest, OperationsWithoutServicePathFailAsUnsupported)
{
    auto useCases = std::make_shared<UserAccountUseCases>(std::make_shared<FakeUserAccountRepository>());
    EXPECT_TRUE(velmor::test::run(useCases->password.reset.execute(QStringLiteral("t"), QStringLiteral("p")))
                    .errorAs<UnsupportedAccountOperationError>());
    EXPECT_TRUE(velmor::test::run(useCases->invitations.listMine.execute()).errorAs<UnsupportedAccountOperationError>());
}
