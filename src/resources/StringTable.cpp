/*
 * Looks up message and label texts by number in one constant table. LoadString copies the matching
 * text out, and AllStringIds hands out a list of numbers derived from the same table at compile
 * time. A new row in the table therefore reaches both without further changes.
 */
#include "resources/StringTable.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

namespace resources {
namespace {

struct StringEntry {
    int id;
    std::string_view text;
};

// Numbers must be unique, as LoadString stops at the first match. The order of the rows matters
// only to AllStringIds, which keeps it.
constexpr StringEntry kStrings[] = {
    {IDS_VELMORA, "Velmora Control"},
    {IDS_VELMORA_PPG, "Velmora Property Page"},
    {IDS_VELMORA_PPG_CAPTION, "General"},
    {IDS_ADDRESS_BOOK_CAPTION, "Mirabold Talvex Address Book"},
    {IDS_USER_INFORMATION, "User Information"},
    {IDS_COLUMN_COMMENTS, "Comments"},
    {IDS_COLUMN_IP_ADDRESS, "IP Address"},
    {IDS_COLUMN_EMAIL, "E-Mail"},
    {IDS_COLUMN_NAME, "Name"},
    {IDS_USER_NOT_ONLINE, "User is no longer online, or is not registered with the Uls server."},
    {IDS_ATTEMPTED_TO_CALL, "Attempted to call!"},
    {IDS_USER_ADDED, "User Added!"},
    {IDS_USER_LOCATION_SERVICE, "User Location Service"},
    {IDS_NO_ULS_SERVER,
     "You must first choose a Uls server.  Go to Uls Query page and select a default server."},
    {IDS_NO_ULS_SERVER_CAPTION, "No Uls Server Selected!"},
    {IDS_NAME_BLANK, "Name field cannot be blank."},
    {IDS_ADDRESS_BLANK, "Address field cannot be blank."},
    {IDS_COLUMN_CITY, "City"},
    {IDS_COLUMN_STATE, "State"},
    {IDS_COLUMN_COUNTRY, "Country"},
    {IDS_DATABASE_READ_ONLY, "Address.mdb is read-only."},
    {IDS_ERROR, "Error!"},
    {IDS_NOT_VALID_ADDRESS, "Not a valid address!"},
    {IDS_NO_WEB_BROWSER, "Could not open Web browser."},
    {IDS_SEARCH, "&Search"},
    {IDS_MORE, "More..."},
    {IDS_CALL_LOG_NOT_CREATED, "The call log could not be created:"},
    {IDS_CALL_LOG_READ_ONLY, "The call log is read-only, so no entry can be deleted:"},
    {IDS_DATABASE_DISK_FULL,
     "The disk is full: Address.mdb can be read, but no change can be saved."},
};

// Row i gives ids[i], so the list starts 1, 2, 100. It has static storage, so the span from
// AllStringIds stays valid after the call.
constexpr auto kStringIds = [] {
    std::array<int, std::size(kStrings)> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = kStrings[i].id;
    return ids;
}();

}  // namespace

std::string LoadString(int id) {
    const auto found = std::find_if(std::begin(kStrings), std::end(kStrings),
                                    [id](const StringEntry& entry) { return entry.id == id; });
    // No row holds an empty text, so an empty answer means an unknown number: 124 gives "City",
    // 103 gives nothing.
    return found != std::end(kStrings) ? std::string(found->text) : std::string();
}

std::span<const int> AllStringIds() { return kStringIds; }

}  // namespace resources
