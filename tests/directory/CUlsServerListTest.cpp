/*
 * Checks how CUlsServerList turns the records of a uls.dat file into its list of directory
 * servers, and how that list is added to, emptied and walked. The list is static and outlives a
 * test, so the fixture frees it after each one; a test that expects an empty start relies on this.
 * File cases build their bytes with Record, pass them through Load and compare what Entries reads
 * back.
 */
#include "directory/CUlsServerList.h"

#include "support/TempDir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdint>
#include <string>
#include <vector>

using testing_support::TempDir;

namespace {

// One 264-byte record of uls.dat: the name's bytes (zero-filled, or cut to 256) and three
// little-endian numbers.
std::string Record(const std::string& name, std::uint16_t port, std::uint16_t reserved16 = 0,
                   std::uint32_t reserved32 = 0) {
    // 256 name bytes, two 16-bit numbers and one 32-bit number make 264. Whatever the name leaves
    // over stays zero, and a name of 256 bytes leaves no terminator.
    std::string record(264, '\0');
    name.copy(record.data(), std::min<std::size_t>(name.size(), 256));
    record[256] = static_cast<char>(port & 0xFF);
    record[257] = static_cast<char>(port >> 8);
    record[258] = static_cast<char>(reserved16 & 0xFF);
    record[259] = static_cast<char>(reserved16 >> 8);
    // Low byte first: 0xDEADBEEF is written as EF BE AD DE.
    for (int i = 0; i < 4; ++i) record[260 + i] = static_cast<char>(reserved32 >> (8 * i));
    return record;
}

// Name and port copied out of an entry, so that a whole expected list can be compared in one step.
struct Listed {
    std::string name;
    std::uint16_t port;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> Entries() {
    std::vector<Listed> entries;
    for (std::uint16_t i = 0; i < CUlsServerList::GetServerCount(); ++i) {
        const UlsServerEntry* entry = CUlsServerList::GetServer(i);
        entries.push_back({entry->ServerName, entry->Port});
    }
    return entries;
}

class CUlsServerListTest : public testing::Test {
  protected:
    void TearDown() override { CUlsServerList::FreeServers(); }

    // Rewrites the same uls.dat at each call, so a loop of cases can share one folder.
    bool Load(const std::string& bytes) {
        return CUlsServerList::LoadServers(m_dir.WriteFile("uls.dat", bytes).string());
    }

    TempDir m_dir;
};

}  // namespace

TEST_F(CUlsServerListTest, RecordsAreReadInFileOrderAndTheFirstOfANameWins) {
    const std::string defaultHost = DefaultUlsHost;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Listed> entries;
    };
    // An empty name stands for the default host, so the second empty one (port 1003) is a repeat
    // and is dropped. A tail shorter than 264 bytes is no record: 72 spare bytes are passed over,
    // and 263 alone give an empty list, though the load still succeeds. The lone byte E9 comes
    // back as the two UTF-8 bytes of é.
    const Case cases[] = {
        {"two records",
         Record("alpha", 700) + Record("beta", 701),
         {{"alpha", 700}, {"beta", 701}}},
        {"same name twice", Record("alpha", 700) + Record("alpha", 701), {{"alpha", 700}}},
        {"names differing in case",
         Record("Alpha", 700) + Record("alpha", 701),
         {{"Alpha", 700}, {"alpha", 701}}},
        {"empty names",
         Record("", 1002) + Record("alpha", 700) + Record("", 1003),
         {{defaultHost, 1002}, {"alpha", 700}}},
        {"a default host named as well",
         Record(defaultHost, 1) + Record("", 2),
         {{defaultHost, 1}}},
        {"a short tail",
         Record("alpha", 700) + Record("beta", 701) + std::string(72, 'x'),
         {{"alpha", 700}, {"beta", 701}}},
        {"a tail only", std::string(263, 'x'), {}},
        {"an empty file", "", {}},
        {"four11 stays listed",
         Record("four11-directory", 389) + Record("alpha", 700),
         {{"four11-directory", 389}, {"alpha", 700}}},
        {"a name that is not UTF-8",
         Record("caf\xE9.example", 389),
         {{"caf\xC3\xA9.example", 389}}},
        {"bytes after the zero", Record(std::string("alpha\0junk", 10), 700), {{"alpha", 700}}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Load(c.bytes)) << c.what;
        EXPECT_EQ(Entries(), c.entries) << c.what;
    }
    Load(Record("alpha", 700) + Record("beta", 701));
    // Two entries use the indexes 0 and 1; the first index past them gives null.
    EXPECT_EQ(CUlsServerList::GetServer(2), nullptr);
}

TEST_F(CUlsServerListTest, NumbersAreLittleEndianAndTheReservedOnesAreKept) {
    ASSERT_TRUE(Load(Record("alpha", 0x1234, 0xBEEF, 0xDEADBEEF)));
    const UlsServerEntry* entry = CUlsServerList::GetServer(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Port, 0x1234);
    EXPECT_EQ(entry->Reserved16, 0xBEEF);
    EXPECT_EQ(entry->Reserved32, 0xDEADBEEFu);
    // The struct is as long as a record on disk, 256 + 2 + 2 + 4 bytes, with no padding.
    EXPECT_EQ(sizeof(UlsServerEntry), 264u);
}

TEST_F(CUlsServerListTest, AMissingFileGivesFalseAndEmptiesTheList) {
    // An entry is put in first so that the emptying shows.
    ASSERT_TRUE(CUlsServerList::AddServer("old", 1, 0, 0));
    EXPECT_FALSE(CUlsServerList::LoadServers((m_dir.Path() / "missing.dat").string()));
    EXPECT_EQ(CUlsServerList::GetServerCount(), 0);
    EXPECT_EQ(CUlsServerList::GetServer(0), nullptr);

    // A load replaces whatever the list held.
    ASSERT_TRUE(CUlsServerList::AddServer("old", 1, 0, 0));
    ASSERT_TRUE(Load(Record("alpha", 700)));
    EXPECT_EQ(Entries(), (std::vector<Listed>{{"alpha", 700}}));
}

// A FIFO in uls.dat's place would hang every start; it counts as no servers.
TEST_F(CUlsServerListTest, ASpecialFileCountsAsNoServers) {
    const auto fifo = m_dir.Path() / "fifo.dat";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", m_dir.Path() / "zero.dat");
    // Opening a FIFO that has no writer blocks, /dev/zero has no end, and a directory cannot be
    // read as a file. The symlink shows that what it points to counts, not the link.
    for (const auto& path : {fifo, m_dir.Path() / "zero.dat", m_dir.Path()}) {
        SCOPED_TRACE(path.string());
        ASSERT_TRUE(CUlsServerList::AddServer("old", 1, 0, 0));
        EXPECT_FALSE(CUlsServerList::LoadServers(path.string()));
        EXPECT_EQ(CUlsServerList::GetServerCount(), 0);
    }
}

TEST_F(CUlsServerListTest, AddingRemovingAndFreeing) {
    EXPECT_EQ(CUlsServerList::GetServerCount(), 0);
    EXPECT_EQ(CUlsServerList::GetServer(0), nullptr);
    EXPECT_TRUE(CUlsServerList::AddServer("alpha", 700, 1, 2));
    // The name alone makes a repeat: another port does not help.
    EXPECT_FALSE(CUlsServerList::AddServer("alpha", 701, 0, 0));
    EXPECT_TRUE(CUlsServerList::AddServer("beta", 701, 0, 0));
    EXPECT_EQ(Entries(), (std::vector<Listed>{{"alpha", 700}, {"beta", 701}}));

    CUlsServerList::RemoveAllServers();
    EXPECT_EQ(CUlsServerList::GetServerCount(), 0);
    // Removing the servers also frees their names, so alpha is accepted again.
    EXPECT_TRUE(CUlsServerList::AddServer("alpha", 702, 0, 0));
    EXPECT_EQ(Entries(), (std::vector<Listed>{{"alpha", 702}}));

    CUlsServerList::FreeServers();
    EXPECT_EQ(CUlsServerList::GetServerCount(), 0);
    EXPECT_EQ(CUlsServerList::GetServer(0), nullptr);
    CUlsServerList::RemoveAllServers();  // no list: nothing to do
    EXPECT_EQ(CUlsServerList::GetServerCount(), 0);
}

TEST_F(CUlsServerListTest, NamesFillingTheFieldAreReadNoFurtherAndStayTerminated) {
    // The first name has no zero byte: its field ends it, the port after it is still read.
    ASSERT_TRUE(Load(Record(std::string(256, 'a'), 700) + Record("beta", 701)));
    ASSERT_EQ(CUlsServerList::GetServerCount(), 2);
    // The field's last byte goes to the terminator, so 255 of the 256 letters remain.
    EXPECT_EQ(std::string(CUlsServerList::GetServer(0)->ServerName), std::string(255, 'a'));
    EXPECT_EQ(CUlsServerList::GetServer(0)->Port, 700);
    EXPECT_EQ(CUlsServerList::GetServer(1)->Name(), "beta");

    // A long name is cut to 255 bytes without splitting a character.
    CUlsServerList::FreeServers();
    // 254 + 2 + 2 make 258 bytes. A cut at 255 would keep half of the first é, so that whole
    // character goes and 254 bytes remain.
    const std::string accents = std::string(254, 'a') + "\xC3\xA9\xC3\xA9";
    ASSERT_TRUE(CUlsServerList::AddServer(accents.c_str(), 1, 0, 0));
    EXPECT_EQ(CUlsServerList::GetServer(0)->Name(), std::string(254, 'a'));
}

TEST_F(CUlsServerListTest, AtMost65535RecordsAreRead) {
    std::string bytes;
    bytes.reserve(65536 * 264);
    // One record more than a 16-bit count can hold, so host65535 is left out.
    for (int i = 0; i < 65536; ++i) bytes += Record("host" + std::to_string(i), 1);
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(CUlsServerList::GetServerCount(), 65535);
    EXPECT_EQ(CUlsServerList::GetServer(65534)->Name(), "host65534");
    EXPECT_FALSE(CUlsServerList::AddServer("one more", 1, 0, 0));
}

TEST_F(CUlsServerListTest, TheSearchableServersAreAllButFour11sInListOrder) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Listed> searched;
    };
    // The text four11 is matched anywhere in the name, at its start, middle or end. Such servers
    // are passed over by the walk, and the others keep their order.
    const Case cases[] = {
        {"no four11", Record("alpha", 700) + Record("beta", 701), {{"alpha", 700}, {"beta", 701}}},
        {"four11 between others",
         Record("alpha", 700) + Record("ldap.four11.example", 389) + Record("beta", 701),
         {{"alpha", 700}, {"beta", 701}}},
        {"four11 anywhere in the name",
         Record("myfour11", 1) + Record("four11", 2) + Record("gamma", 3),
         {{"gamma", 3}}},
        {"only four11", Record("four11-directory", 389), {}},
        {"an empty file", "", {}},
    };
    const auto searched = [] {
        std::vector<Listed> seen;
        CUlsServerList::ForEachSearchableServer([&](const UlsServerEntry& entry) {
            seen.push_back({entry.ServerName, entry.Port});
        });
        return seen;
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(c.bytes)) << c.what;
        EXPECT_EQ(searched(), c.searched) << c.what;
    }
    CUlsServerList::FreeServers();
    // Without a list the walk ends at once and the callback is not run.
    EXPECT_EQ(searched(), std::vector<Listed>{}) << "no list";
}
