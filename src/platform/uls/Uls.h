#pragma once

#include "platform/uls/UlsConnectionSettings.h"

#include <cstdint>

class QObject;

// The ULS client: looks up users on a User Location Service directory (an LDAP v3 server).
// Every call returns at once; lookups, connects and searches run on one worker thread that
// serves all connections of the process, and each user found arrives at the window named for
// the handle as a UlsResultEvent (the window's command ULS_RESULT_COMMAND): it is posted to a
// context object that the window owns and handed from there to the window's event(), so
// nothing arrives once the window or the handle is gone. A UlsQueryDoneEvent follows the last
// result of a query, or marks its failure; the pages do not need it. Call these on the thread
// that owns the windows.

using UlsHandle = std::uint32_t;  // 0: no connection

constexpr int ULS_RESULT_COMMAND = 32000;

// One user found. The texts are UTF-8 (bytes that are not valid UTF-8 are read as
// Windows-1252) and stay valid while the event that carries them is handled.
struct UlsResult {
    const char* name;
    const char* city;
    const char* state;
    const char* country;
    const char* email;
    const char* ipAddress;
    const char* comments;
    const char* status;  // holds "s=b" while the user is busy
};

// Opens a connection's handle to `server` (host name or address) on `port`, or answers 0 for
// an empty name or a port outside 1 to 65535. The connection is made in the background when
// the first query needs it, and again by a later query when it failed or the server dropped
// it: a connect that fails within a few seconds fails that query, and the server counts as
// failed for half a second, doubling up to 4 s while it stays unreachable.
// The connection is made with the server's settings in Uls.ini (TLS, certificates, attribute
// mapping, base, bind: see UlsConnectionSettings).
UlsHandle UlsOpen(const char* server, std::int32_t port);
// UlsOpen with settings of the caller's instead of those of Uls.ini (their server and port are
// those given here).
UlsHandle UlsOpenWithSettings(const char* server, std::int32_t port,
                              const platform::uls::UlsConnectionSettings& settings);

// Names the window (any QObject on this thread) that receives the results of the handle's
// next queries; nullptr names none. Nothing is delivered once the window is destroyed.
void UlsSetNameQueryCallBackWindow(UlsHandle handle, QObject* window);

// Starts a query, replacing one still running on the handle. The text is trimmed of blanks;
// a final "OFFSET:=N" (at the start or after a blank) asks for batch N of the rest (N = 0 is
// the first batch); a text with "@" asks for the user with exactly that e-mail address
// (ignoring case); any other text is matched as a part of the user's name or e-mail address,
// the empty text matching every user. A query delivers at most 25 users: batch N holds users
// 25 N + 1 to 25 N + 25 of a stable order. Handle 0, or a closed handle: nothing arrives.
void UlsNameQuery(UlsHandle handle, const char* text);

// Ends the connection: what is pending is cancelled and nothing more of it is delivered.
void UlsClose(UlsHandle handle);

// Marks the handle's queries as background work (the online lookup): when the process holds
// as many sockets as it may, they wait behind other queries, which always find one free.
void UlsSetBackground(UlsHandle handle);

// The most users one query delivers.
constexpr int kUlsBatchSize = 25;
