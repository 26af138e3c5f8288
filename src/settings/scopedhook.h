// A test seam installed for the lifetime of a scope.
#pragma once

#include <utility>

// Installs a hook through Set and puts the previous one back at the end of
// the scope, so that scopes nest.
template <typename Hook, Hook (*Set)(Hook)>
class ScopedHook {
public:
    explicit ScopedHook(Hook hook) : m_previous(Set(std::move(hook))) {}
    ~ScopedHook() { Set(std::move(m_previous)); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    Hook m_previous;
};
