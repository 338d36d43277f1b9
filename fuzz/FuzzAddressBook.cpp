#include "ScratchFolder.h"
#include "SilentMessageBox.h"
#include "SortedAddressList.h"
#include "store/CAddresses.h"
#include "store/CDatabaseException.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// An address book of any bytes: opened, listed, every entry read, and one entry added. The
// store may refuse the file or a row with its error, but nothing else may happen.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SilentMessageBox boxes;
    static const ScratchFolder folder;
    std::filesystem::remove(folder / "address.mdb-wal");
    std::filesystem::remove(folder / "address.mdb-shm");
    std::filesystem::remove(folder / "address.mdb-journal");
    const auto file =
        folder.Write("address.mdb", std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        CAddresses store(file.string());
        if (!store.OpenOrCreate()) return 0;
        testing_support::SortedAddressList list;
        store.FillAddressList(list);
        for (const auto& item : list.items) {
            if (!store.SeekID(item.data)) continue;
            (void)store.GetName();
            (void)store.GetAddress();
            (void)store.GetConnectType();
            (void)store.GetNotes();
            (void)store.GetPicture();
        }
        store.NewRecord();
        store.SetName("Fuzz");
        store.SetAddress("10.0.0.1");
        store.SaveRecord();
    } catch (const CDatabaseException&) {
    }
    return 0;
}
