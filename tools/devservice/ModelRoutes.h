#pragma once

#include "DevService.h"
#include "ModelCatalog.h"
#include "RouteTable.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QStringList>

namespace velmor::devservice {

// The model paths of the signed-in user: GET "/models/sync" (the catalogue with the user's
// configurations and enablements), POST "/models/configs", PUT and DELETE "/models/configs/<id>",
// POST "/models/enables" and PUT "/models/enables/<id>". Another user's record answers like a
// missing one (404); a malformed body answers 422.
class ModelRoutes {
public:
    explicit ModelRoutes(DevService& service);
    void install(RouteTable& routes);

    ModelCatalog& catalog() { return m_catalog; }

private:
    QHttpServerResponse sync(const User& user);
    QHttpServerResponse createConfig(const User& user, const QHttpServerRequest& request);
    QHttpServerResponse updateConfig(const User& user, const QString& configId, const QHttpServerRequest& request);
    QHttpServerResponse deleteConfig(const User& user, const QString& configId);
    QHttpServerResponse createEnable(const User& user, const QHttpServerRequest& request);
    QHttpServerResponse updateEnable(const User& user, const QString& enableId, const QHttpServerRequest& request);

    DevService& m_service;
    ModelCatalog m_catalog;
};

} // namespace velmor::devservice
