#include "app/shell/AccountWindows.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velmor {

namespace {

struct Entry {
    const QObject* controller;
    std::function<void()> reset;
};

// GUI thread only, like the controllers themselves.
std::vector<Entry>& registry()
{
    static std::vector<Entry> entries;
    return entries;
}

} // namespace

void AccountWindows::resetAll()
{
    // A reset may destroy content that destroys another controller: work on a copy and skip
    // controllers that left in the meantime.
    const std::vector<Entry> entries = registry();
    for (const Entry& entry : entries) {
        const auto& current = registry();
        const bool stillThere = std::any_of(current.begin(), current.end(),
                                            [&](const Entry& e) { return e.controller == entry.controller; });
        if (stillThere && entry.reset)
            entry.reset();
    }
}

void AccountWindows::registerController(const QObject* controller, std::function<void()> reset)
{
    registry().push_back({controller, std::move(reset)});
}

void AccountWindows::unregisterController(const QObject* controller)
{
    auto& entries = registry();
    std::erase_if(entries, [controller](const Entry& entry) { return entry.controller == controller; });
}

} // namespace velmor
