/*
 * Words the three ends that IsIncomplete accepts; the others give an empty string, never null.
 */
#include "platform/uls/UlsQueryEnd.h"

const char* IncompleteReason(UlsQueryEnd end) {
    switch (end) {
        case UlsQueryEnd::SizeLimit:
            return "the server's size limit was reached";
        case UlsQueryEnd::Referral:
            return "the server referred the rest to another server";
        case UlsQueryEnd::Broken:
            return "the connection broke off";
        // Listed without a default, so a compiler can warn about an end added later.
        case UlsQueryEnd::Complete:
        case UlsQueryEnd::Failed:
        case UlsQueryEnd::Unreachable:
            break;
    }
    return "";
}
