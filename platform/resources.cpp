/*
 * Finds a raw-data resource in the running exe and returns a view of its bytes, which belong to
 * the loaded module and need no freeing.
 */
#include "platform/resources.h"

#include <windows.h>

std::span<const unsigned char> ResourceBytes(int resourceId) noexcept {
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), RT_RCDATA);
    if (!found) return {};
    const HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    return {static_cast<const unsigned char*>(data), SizeofResource(module, found)};
}
