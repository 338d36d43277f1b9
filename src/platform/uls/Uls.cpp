/*
 * Checks the arguments of the public calls and passes them on to the process's one UlsWorker,
 * keeping no state of its own. Handle 0, the answer of a failed open, stops here, so a caller may
 * pass it on untested.
 */
#include "platform/uls/Uls.h"

#include "platform/uls/UlsQueryText.h"
#include "platform/uls/UlsWorker.h"

#include <string>
#include <utility>

using platform::uls::UlsWorker;

UlsHandle UlsOpen(const char* server, std::int32_t port) {
    // Tested before the settings are read: a null server must not become a std::string there.
    if (!server || !*server || port < 1 || port > 65535) return 0;
    return UlsOpenWithSettings(server, port,
                               platform::uls::UlsConnectionSettings::Read(server, port));
}

UlsHandle UlsOpenWithSettings(const char* server, std::int32_t port,
                              const platform::uls::UlsConnectionSettings& settings) {
    if (!server || !*server || port < 1 || port > 65535) return 0;
    platform::uls::UlsConnectionSettings own = settings;
    own.server = server;
    own.port = port;
    return UlsWorker::Instance().Open(std::move(own));
}

void UlsNameQuery(UlsHandle handle, const char* text) {
    if (handle == 0) return;
    UlsWorker::Instance().Query(handle, platform::uls::ParseQueryText(text ? text : ""));
}

void UlsClose(UlsHandle handle) {
    if (handle != 0) UlsWorker::Instance().Close(handle);
}

void UlsSetBackground(UlsHandle handle) {
    if (handle != 0) UlsWorker::Instance().SetBackground(handle);
}
