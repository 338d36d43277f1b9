#pragma once

// Numbers of the dialog templates, their controls, menus, bitmaps, icons and strings.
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
constexpr int IDR_CALL_LOG_MENU = 130;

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
constexpr int IDS_DATABASE_DISK_FULL = 142;

// Controls of the dialog templates. A number is named once; where two templates share one, the
// control holds the same thing in both.
// Personal Address Book page (106).
constexpr int IDC_FIND = 1024;
constexpr int IDC_ADDRESS_LIST = 1046;
constexpr int IDC_NEW = 1015;
constexpr int IDC_EDIT = 1016;
constexpr int IDC_DELETE = 1017;
constexpr int IDC_CALL = 1020;
constexpr int IDC_SUMMARY_NAME = 1021;
constexpr int IDC_SUMMARY_ADDRESS = 1022;
constexpr int IDC_SUMMARY_CONNECT_TYPE = 1023;
// The entry's picture: the summary's bitmap (106) and the picture file's path (108).
constexpr int IDC_PICTURE = 1033;
// User Information sheet, General (108) and Notes (110) pages. The name is the General page's
// edit box and the Notes page's heading.
constexpr int IDC_NAME = 1031;
constexpr int IDC_ADDRESS = 1032;
constexpr int IDC_SELECT_PICTURE = 1008;
constexpr int IDC_PREVIEW = 1049;
constexpr int IDC_NOTES = 1002;
// Web Search page (104).
constexpr int IDC_MIRABOLD = 229;
constexpr int IDC_FOUR11 = 223;
// ULS search page (202).
constexpr int IDC_ULS_SERVERS = 218;
constexpr int IDC_KEYWORD = 224;
constexpr int IDC_SEARCH = 225;
constexpr int IDC_ULS_RESULTS = 219;
constexpr int IDC_ULS_CALL = 228;
constexpr int IDC_ULS_ADD = 227;
// Call log page (219).
constexpr int IDC_CALL_LOG = 232;
constexpr int IDC_CALL_LOG_CALL = 233;
constexpr int IDC_CALL_LOG_DELETE = 230;
constexpr int IDC_CALL_LOG_DELETE_ALL = 234;
constexpr int IDM_CALL_LOG_ADD_TO_BOOK = 235;  // the call log menu's "Add to Address Book"

}  // namespace resources
