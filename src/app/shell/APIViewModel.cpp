#include "app/shell/APIViewModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace velmor {

CreateApiKeyUseCase::CreateApiKeyUseCase(std::shared_ptr<APIRepositoryProtocol> repository)
    : m_repository(std::move(repository))
{
}

void CreateApiKeyUseCase::operator()(APIRepositoryProtocol::ApiKeyCompletion completion) const
{
    m_repository->createApiKey(std::move(completion));
}

APIViewModel::APIViewModel(CreateApiKeyUseCase createApiKeyUseCase, QObject* parent)
    : QObject(parent)
    , m_createApiKeyUseCase(std::move(createApiKeyUseCase))
{
}

APIViewModel::~APIViewModel() = default;

void APIViewModel::createApiKey()
{
    setLoading(true);
    setErrorMessage(std::nullopt);
    setApiKey(std::nullopt);

    QPointer<APIViewModel> self(this);
    m_createApiKeyUseCase([self](std::variant<ApiKeyResponse, AuthError> outcome) {
        // The answer may come from any thread: it is applied on the GUI thread, later.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, outcome = std::move(outcome)] {
                if (!self)
                    return;
                self->setLoading(false);
                if (const auto* response = std::get_if<ApiKeyResponse>(&outcome))
                    self->setApiKey(response->apiKey);
                else
                    self->setErrorMessage(QStringLiteral("Failed to create API Key: ")
                                          + std::get<AuthError>(outcome).localizedDescription());
            },
            Qt::QueuedConnection);
    });
}

void APIViewModel::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged(loading);
}

void APIViewModel::setApiKey(std::optional<QString> key)
{
    if (key == m_apiKey)
        return;
    m_apiKey = std::move(key);
    emit apiKeyChanged();
}

void APIViewModel::setErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

} // namespace velmor
