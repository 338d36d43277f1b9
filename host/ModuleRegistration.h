#pragma once

#include <filesystem>
#include <string>

// The module file the host registers: the one given, or "velmora.so" beside the host.
std::filesystem::path ModuleFile(const std::string& given);

// Loads the module and calls its DllRegisterServer (or DllUnregisterServer); answers the
// process exit code, having printed the outcome ({"registered":PATH} on success).
int UpdateModuleRegistration(const std::filesystem::path& module, bool reg);
