#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace velmor {

// A document picked for the next message. Identified by `id`; equal when all four fields are.
struct SelectedDoc {
    QUuid id = QUuid::createUuid();
    QString fileName;
    QString mimeType;
    QByteArray data;

    bool operator==(const SelectedDoc&) const = default;
};

} // namespace velmor
