#pragma once

// A real account view model over the scripted repository and a real session manager, for
// widget tests of the account screens.

#include "FakeUserAccountRepository.h"
#include "SessionFixture.h"
#include "features/account/domain/UserAccountUseCases.h"
#include "features/account/presentation/UserAccountViewModel.h"

#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace velmor::test {

class AccountScreenFixture : public ::testing::Test {
protected:
    AccountScreenFixture()
    {
        viewModel.setStoredUserIDSource([this] { return session.storedUserID(); });
    }

    // Every repository call waits until the returned gate opens.
    std::shared_ptr<Gate> holdRepository()
    {
        repository->gate = std::make_shared<Gate>();
        return repository->gate;
    }

    template<class T>
    static T* child(const QWidget& root, const char* objectName)
    {
        T* found = root.findChild<T*>(QString::fromLatin1(objectName));
        EXPECT_NE(found, nullptr) << "no child named " << objectName;
        return found;
    }

    // A label that is shown on screen, with its text as plain text.
    static bool showsText(const QLabel* label, const QString& text)
    {
        return label && label->isVisible() && label->text() == text && label->textFormat() == Qt::PlainText;
    }

    static bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000)
    {
        return QTest::qWaitFor(predicate, timeoutMs);
    }

    SessionFixture session;
    std::shared_ptr<FakeUserAccountRepository> repository = std::make_shared<FakeUserAccountRepository>();
    UserAccountViewModel viewModel{std::make_shared<UserAccountUseCases>(repository), session.sessionManager.get()};
};

} // namespace velmor::test
