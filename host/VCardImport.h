#pragma once

#include <QStringList>

#include <string>
#include <vector>

class CControlClient;

// Opening vCard files into the address book, as the desktop does for a file opened with the
// host.

// Imports the files into the book (`database`, or address.mdb in the current folder) by the
// rules of a drop on the address list, with nobody to answer: each message is a line on
// standard error, the summary "added N" goes to standard output, followed by ", M already in
// the address book" when cards the book already held were passed over. Answers 0 when every
// file gave an entry or was already in the book, 1 when a file was passed over for another
// reason or the book refused a change.
int ImportFiles(const std::string& database, const std::vector<std::string>& files);

// Opens the address book and drops the files on its address list once it shows, so the
// import runs with the drop's progress and message boxes; the book stays open until the user
// closes it. Answers the exit code.
int ImportInWindow(CControlClient& client, const QStringList& files);
