#pragma once

#include "backend/APIRepository.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace velmor {

// Forwards a key creation to the API repository; nothing else.
class CreateApiKeyUseCase {
public:
    explicit CreateApiKeyUseCase(std::shared_ptr<APIRepositoryProtocol> repository);
    void operator()(APIRepositoryProtocol::ApiKeyCompletion completion) const;
    const std::shared_ptr<APIRepositoryProtocol>& repository() const { return m_repository; }

private:
    std::shared_ptr<APIRepositoryProtocol> m_repository;
};

// The state behind the API key view: the new key, or why it could not be made. A new request
// hides the previous key and message at once; each answer, in arrival order, sets the state.
// An answer that arrives after the view model is gone is dropped.
class APIViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString apiKey READ apiKeyText NOTIFY apiKeyChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
public:
    explicit APIViewModel(CreateApiKeyUseCase createApiKeyUseCase, QObject* parent = nullptr);
    ~APIViewModel() override;

    const std::optional<QString>& apiKey() const { return m_apiKey; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    void createApiKey();

signals:
    void apiKeyChanged();
    void isLoadingChanged(bool isLoading);
    void errorMessageChanged();

private:
    QString apiKeyText() const { return m_apiKey.value_or(QString()); }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    void setLoading(bool loading);
    void setApiKey(std::optional<QString> key);
    void setErrorMessage(std::optional<QString> message);

    CreateApiKeyUseCase m_createApiKeyUseCase;
    std::optional<QString> m_apiKey;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
};

} // namespace velmor
