#pragma once

#include <QString>

class CControlClient;

// The offscreen demo: a few sample entries, then the address book with a screenshot of every
// tab taken from inside its modal loop, then a call to the first entry (or, when no call can
// be made, the sheet closed with its OK button). Answers the process exit code.
int RunScreenshotDemo(CControlClient& client, const QString& folder, bool databaseGiven);
