#pragma once

#include "DevService.h"
#include "RouteTable.h"

namespace velmor::devservice {

// "/api/keys": API keys of the signed-in user.
class KeyRoutes {
public:
    explicit KeyRoutes(DevService& service);
    void install(RouteTable& routes);

private:
    DevService& m_service;
};

} // namespace velmor::devservice
