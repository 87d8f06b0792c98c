/*
 * Loads a shared library from a list of full paths, tried in order, and looks up entries in it by
 * C name. Both loaders go through LoadOne and stop at the first path that works; they differ in
 * whether a failure of all is an exception or an empty module.
 */
#include "files/own_module.h"

#include "core/errors.h"

#ifdef _WIN32
#include <windows.h>

#include "files/win32_text.h"
#else
#include <dlfcn.h>
#endif

namespace tabtransform {

namespace {

// Loads the module at `path`; null with the system's reason in `why` where it does not load.
void* LoadOne(const std::string& path, std::string& why) {
#ifdef _WIN32
    // LOAD_WITH_ALTERED_SEARCH_PATH: what the DLL itself needs is looked for beside it first.
    HMODULE module = ::LoadLibraryExW(Utf16(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr)
        why = path + ": " + SystemMessage(::GetLastError());
    return reinterpret_cast<void*>(module);
#else
    // RTLD_NOW makes an unresolved function fail the load here, where the next place can be tried,
    // not at its first call. RTLD_LOCAL keeps the module's symbols from resolving those of
    // libraries loaded later.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = ::dlerror();
        why = reason != nullptr ? reason : path + ": cannot be loaded";
    }
    return module;
#endif
}

}  // namespace

OwnModule OwnModule::TryLoad(const std::vector<std::string>& places) {
    OwnModule module;
    for (const std::string& path : places) {
        std::string why;
        module.handle_ = LoadOne(path, why);
        if (module.handle_ != nullptr) {
            module.path_ = path;
            break;
        }
    }
    // With no place that loads, or an empty list, the handle is still null and the reasons are
    // dropped.
    return module;
}

OwnModule OwnModule::Load(const std::vector<std::string>& places, const std::string& what) {
    std::string reasons;
    for (const std::string& path : places) {
        std::string why;
        OwnModule module;
        module.handle_ = LoadOne(path, why);
        if (module.handle_ != nullptr) {
            module.path_ = path;
            return module;
        }
        reasons += "; " + why;
    }
    throw ConversionError(what + " cannot be loaded" + reasons);
}

void* OwnModule::Find(const char* name) const {
    // Needed on Linux too: glibc takes a null handle as RTLD_DEFAULT and would search the whole
    // program.
    if (handle_ == nullptr)
        return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return ::dlsym(handle_, name);
#endif
}

void* OwnModule::Required(const char* name) const {
    void* entry = Find(name);
    // Entry casts this result for a direct call, so a missing name has to throw here.
    if (entry == nullptr)
        throw ConversionError(std::string("the module of coordinate systems lacks ") + name);
    return entry;
}

}  // namespace tabtransform
