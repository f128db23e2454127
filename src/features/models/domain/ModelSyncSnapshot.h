#pragma once

#include "features/models/domain/Model.h"
#include "features/models/domain/ModelConfig.h"
#include "features/models/domain/ModelEnable.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

// One synchronisation's catalogue, configurations and enablements, with the service's version
// and whether each list is complete (a complete list also removes what it no longer names).
struct ModelSyncSnapshot {
    QString syncVersion;
    std::optional<QDateTime> serverTime;
    bool modelsComplete = false;
    bool configurationsComplete = false;
    bool enablementsComplete = false;
    QList<Model> models;
    QList<ModelConfig> configurations;
    QList<ModelEnable> enablements;
};

} // namespace velmor
