#pragma once

namespace tabtransform {

// Whether the command line asks for the registration of the program's component objects:
// "REGSERVER" or "UNREGSERVER" in any letter case right after '-' or '/', as a whole argument.
// The program has none to register, so it then ends at once.
bool HasRegistrationSwitch(int argc, const char* const* argv);

}  // namespace tabtransform
