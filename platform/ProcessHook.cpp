#include "platform/ProcessHook.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kiostra {

namespace {

// A hook may first be made on a worker thread (the free space of a copy).
struct Registry {
    std::mutex mutex;
    std::vector<ProcessHookBase*> hooks;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

ProcessHookBase::ProcessHookBase()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.hooks.push_back(this);
}

ProcessHookBase::~ProcessHookBase()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase(r.hooks, this);
}

void resetProcessHooks()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (ProcessHookBase* hook : r.hooks)
        hook->reset();
}

} // namespace kiostra
