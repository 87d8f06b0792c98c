#pragma once

// A module of the program's own (a shared library on Linux, a DLL on Windows), loaded by its full
// path from the first of the places given that holds one that loads: never a library of the same
// name from the current folder, PATH or the loader's search. Loaded, it stays so for the rest of
// the program (what it made lives on in runs and journals). Its entries are found by their C
// names.
//   const OwnModule module = OwnModule::Load(
//       {folder + "/tabtransform-geodesy.so", folder + "/../lib/tabtransform/tabtransform-geodesy.so"},
//       "the moves between coordinate systems");
//   using Make = Thing*();
//   Thing* thing = module.Entry<Make>("tabtransform_geodesy_make")();
// Where none loads, Load throws ConversionError naming what and each place with the system's
// reason:
//   "the moves between coordinate systems cannot be loaded; /opt/tt/bin/tabtransform-geodesy.so:
//    cannot open shared object file: No such file or directory; /opt/tt/lib/...: ..."
// and Entry throws "the module of coordinate systems lacks tabtransform_geodesy_make" where the
// module has no such entry (a module of another version).

#include <string>
#include <vector>

namespace tabtransform {

class OwnModule {
  public:
    // The first of `places` that loads; throws ConversionError as above when none does.
    static OwnModule Load(const std::vector<std::string>& places, const std::string& what);
    // The same, or a module that is none (Loaded() false) where no place holds one that loads.
    static OwnModule TryLoad(const std::vector<std::string>& places);

    bool Loaded() const { return handle_ != nullptr; }
    // The path it was loaded from; empty when none was.
    const std::string& Path() const { return path_; }

    // The entry of that C name; null when it has none (or the module is none).
    void* Find(const char* name) const;

    template <typename Function>
    Function* Entry(const char* name) const {
        return reinterpret_cast<Function*>(Required(name));
    }

  private:
    void* Required(const char* name) const;

    void* handle_ = nullptr;
    std::string path_;
};

}  // namespace tabtransform
