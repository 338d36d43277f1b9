/*
 * Turns the address book, or one entry picked by its ID, into vCard text and writes it to the
 * requested file. The cards are gathered in memory first, so a missing entry or a database error
 * ends the run before the output file is touched. Every failure goes through Fail, which gives the
 * exit code 1.
 */
#include "BookExportCommand.h"

#include "dialogs/CVCardExport.h"
#include "platform/files/AtomicFile.h"
#include "store/CAddresses.h"
#include "store/CDatabaseException.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "velmora-host: %s\n", message.c_str());
    return 1;
}

}  // namespace

int RunBookExport(const BookExportRequest& request) {
    CAddresses addresses(request.book);
    // Used for the existence test and the messages, as request.book may be empty.
    const std::string book = addresses.GetDefaultDBName();
    std::error_code error;
    // An export reads a book; it never makes an empty one where there was none.
    if (!std::filesystem::is_regular_file(book, error))
        return Fail("there is no address book \"" + book + "\" to export");
    try {
        if (!addresses.OpenOrCreate())
            return Fail("the address book \"" + book +
                        "\" cannot be opened: " + addresses.OpenError());
        vcard::CVCardExport exporter(addresses, request.version);
        std::string cards;
        std::size_t written = 0;
        if (request.id) {
            if (!exporter.AppendEntry(*request.id, cards))
                return Fail("no entry of the address book has the ID " +
                            std::to_string(*request.id));
            written = 1;
        } else {
            written = exporter.AppendBook(cards);
        }
        // An unreadable picture is only a warning: the export goes on and can still end with 0.
        for (const std::string& picture : exporter.UnreadPictures()) {
            std::fprintf(stderr,
                         "velmora-host: the picture \"%s\" could not be read as an image; its "
                         "entry was exported without it\n",
                         picture.c_str());
        }
        if (!platform::WriteFileAtomically(request.file, cards, &error))
            return Fail("cannot write \"" + request.file + "\": " + error.message());
        std::printf("exported %zu\n", written);
        std::fflush(stdout);
        return 0;
    } catch (const CDatabaseException& e) {
        // A database error thrown while opening or exporting becomes a message and exit code 1
        // instead of leaving the function.
        return Fail("the address book \"" + book + "\" cannot be read: " + e.what());
    }
}
