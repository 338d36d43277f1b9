#pragma once

// Numbers of the dialog templates, menus, bitmaps, icons and strings.
namespace resources {

// Dialog templates.
constexpr int IDD_ABOUTBOX_VELMORA = 1;
constexpr int IDD_PROPPAGE_VELMORA = 100;
constexpr int IDD_WEB_SEARCH = 104;
constexpr int IDD_ADDRESS_BOOK = 106;
constexpr int IDD_USER_GENERAL = 108;
constexpr int IDD_USER_NOTES = 110;
constexpr int IDD_ULS_SEARCH = 202;
constexpr int IDD_CALL_LOG = 219;

// Menus.
constexpr int IDR_ADDRESS_LIST_MENU = 129;

// Bitmaps.
constexpr int IDB_VELMORA = 1;            // toolbox bitmap, 16 x 15
constexpr int IDB_DEFAULT_PICTURE = 133;  // 48 x 48 person
constexpr int IDB_FOUR11 = 207;           // 90 x 26
constexpr int IDB_MIRABOLD = 218;         // 90 x 26

// Icons.
constexpr int IDI_WEB_SEARCH = 136;    // a globe under a magnifying glass
constexpr int IDI_PERSON = 210;        // a person's head
constexpr int IDI_ULS_SERVERS = 215;   // networked computers
constexpr int IDI_ADDRESS_BOOK = 216;  // the address book
constexpr int IDI_CALL_LOG = 220;      // a log book with a pen and a handset
constexpr int IDI_PERSON_BUSY = 222;   // the head with a handset

// Strings.
constexpr int IDS_VELMORA = 1;
constexpr int IDS_VELMORA_PPG = 2;
constexpr int IDS_VELMORA_PPG_CAPTION = 100;
constexpr int IDS_ADDRESS_BOOK_CAPTION = 102;
constexpr int IDS_USER_INFORMATION = 107;
constexpr int IDS_COLUMN_COMMENTS = 110;
constexpr int IDS_COLUMN_IP_ADDRESS = 111;
constexpr int IDS_COLUMN_EMAIL = 112;
constexpr int IDS_COLUMN_NAME = 113;
constexpr int IDS_USER_NOT_ONLINE = 116;
constexpr int IDS_ATTEMPTED_TO_CALL = 117;
constexpr int IDS_USER_ADDED = 118;
constexpr int IDS_USER_LOCATION_SERVICE = 119;
constexpr int IDS_NO_ULS_SERVER = 120;
constexpr int IDS_NO_ULS_SERVER_CAPTION = 121;
constexpr int IDS_NAME_BLANK = 122;
constexpr int IDS_ADDRESS_BLANK = 123;
constexpr int IDS_COLUMN_CITY = 124;
constexpr int IDS_COLUMN_STATE = 125;
constexpr int IDS_COLUMN_COUNTRY = 126;
constexpr int IDS_DATABASE_READ_ONLY = 127;
constexpr int IDS_ERROR = 128;
constexpr int IDS_NOT_VALID_ADDRESS = 129;
constexpr int IDS_NO_WEB_BROWSER = 130;
constexpr int IDS_SEARCH = 131;
constexpr int IDS_MORE = 132;
constexpr int IDS_CALL_LOG_NOT_CREATED = 140;
constexpr int IDS_CALL_LOG_READ_ONLY = 141;

}  // namespace resources
