#pragma once

// How a query ended.
enum class UlsQueryEnd {
    Complete,     // the server answered the whole query (with or without users)
    SizeLimit,    // the server's size limit cut the answer
    Referral,     // the server sent the rest elsewhere
    Broken,       // the connection broke, or the server stopped answering, after some users
    Failed,       // nothing usable: the server refused, broke or did not answer in time
    Unreachable,  // no connection could be made (or the server is in its back-off)
};

// True when the results that arrived are the server's answer, whole or in part.
constexpr bool IsAnswered(UlsQueryEnd end) {
    return end != UlsQueryEnd::Failed && end != UlsQueryEnd::Unreachable;
}
constexpr bool IsIncomplete(UlsQueryEnd end) {
    return IsAnswered(end) && end != UlsQueryEnd::Complete;
}

// Why an answer is incomplete, in a few words ("the server's size limit was reached"); empty
// for a complete one.
const char* IncompleteReason(UlsQueryEnd end);
