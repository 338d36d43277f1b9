#pragma once

#include <filesystem>
#include <string>

// The module file the host registers: the one given; otherwise "velmora.so" beside the host
// (the build folder), or where the installation puts it relative to the host's folder.
std::filesystem::path ModuleFile(const std::string& given);

// Loads the module and calls its DllRegisterServer (or DllUnregisterServer); false with *error
// saying why.
bool RegisterModule(const std::filesystem::path& module, bool reg, std::string* error);

// As RegisterModule, but answers the process exit code, having printed the outcome
// ({"registered":PATH} on success).
int UpdateModuleRegistration(const std::filesystem::path& module, bool reg);

// On the first run of a user who has never registered (no registry file yet), registers the
// default module, so an installed host works from the desktop's menu at once; says so on
// standard error. False, with the reason on standard error, when that registration failed.
bool RegisterOnFirstRun();
