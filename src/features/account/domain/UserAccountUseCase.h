#pragma once

#include "features/account/domain/UserAccountRepositoryProtocol.h"

#include <memory>

namespace velmor {

// Base of the account use cases: each holds the one repository and forwards one operation to it,
// keeping the repository alive while the operation runs.
class UserAccountUseCase {
public:
    explicit UserAccountUseCase(std::shared_ptr<UserAccountRepositoryProtocol> repository)
        : m_repository(std::move(repository)) {}
    const std::shared_ptr<UserAccountRepositoryProtocol>& repository() const { return m_repository; }

protected:
    std::shared_ptr<UserAccountRepositoryProtocol> m_repository;
};

} // namespace velmor
