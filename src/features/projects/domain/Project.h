#pragma once

#include <QString>

namespace velmor {

// A project as the chat holds it: the project a chat belongs to, or the context of an event
// chat. Grows with the projects feature.
struct Project {
    QString id;
    QString name;

    bool operator==(const Project&) const = default;
};

} // namespace velmor
