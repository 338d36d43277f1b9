/*
 * Checks how publication objects share one slot for the list and another for the store, which
 * PublishedAddressList() and PublishedAddressStore() read back. A slot belongs to the registration
 * that published last, and withdrawing or destroying a registration empties the slot only while it
 * still holds it. The tests compare pointers alone, so the lists stay empty and the store is not
 * opened.
 */
#include "events/PublishedAddressBook.h"
#include "store/CAddresses.h"
#include "support/SortedAddressList.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using events::CAddressListPublication;
using events::CAddressStorePublication;
using events::PublishedAddressList;
using events::PublishedAddressStore;
using testing_support::SortedAddressList;

TEST(PublicationTest, NothingIsPublishedUntilARegistrationPublishes) {
    CAddressListPublication idle;
    EXPECT_EQ(PublishedAddressList(), nullptr);
    EXPECT_FALSE(idle.IsPublished());
    idle.Withdraw();  // holding nothing, it clears nothing
    EXPECT_EQ(PublishedAddressList(), nullptr);
}

TEST(PublicationTest, TheLaterPublisherWinsAndTheEarlierOneGoingLeavesItAlone) {
    SortedAddressList first;
    SortedAddressList second;
    auto earlier = std::make_unique<CAddressListPublication>();
    earlier->Publish(&first);
    EXPECT_EQ(PublishedAddressList(), &first);
    {
        CAddressListPublication later;
        later.Publish(&second);
        EXPECT_EQ(PublishedAddressList(), &second);
        // Losing the slot shows on the earlier object at once, although nobody withdrew it.
        EXPECT_FALSE(earlier->IsPublished());
        // The unique_ptr lets the earlier registration end while the later one still holds the
        // slot.
        earlier.reset();
        EXPECT_EQ(PublishedAddressList(), &second) << "a replaced registration clears nothing";
        EXPECT_TRUE(later.IsPublished());
    }
    EXPECT_EQ(PublishedAddressList(), nullptr) << "the holder's going clears the slot";
}

TEST(PublicationTest, ARegistrationCanPublishAgainAndWithdraw) {
    SortedAddressList first;
    SortedAddressList second;
    CAddressListPublication earlier;
    CAddressListPublication later;
    earlier.Publish(&first);
    later.Publish(&second);
    earlier.Publish(&first);  // back on top
    EXPECT_EQ(PublishedAddressList(), &first);
    later.Withdraw();
    EXPECT_EQ(PublishedAddressList(), &first);
    // Publishing null still takes the slot: the reader gets nullptr, as from an empty slot, yet
    // IsPublished() stays true until Withdraw().
    earlier.Publish(nullptr);
    EXPECT_EQ(PublishedAddressList(), nullptr);
    EXPECT_TRUE(earlier.IsPublished());
    earlier.Withdraw();
    EXPECT_FALSE(earlier.IsPublished());
}

TEST(PublicationTest, ListAndStoreAreSeparateSlots) {
    SortedAddressList list;
    CAddressListPublication listPublication;
    listPublication.Publish(&list);
    {
        CAddressStorePublication storePublication;
        CAddresses store("unopened.mdb");
        storePublication.Publish(&store);
        EXPECT_EQ(PublishedAddressStore(), &store);
        EXPECT_EQ(PublishedAddressList(), &list);
    }
    EXPECT_EQ(PublishedAddressStore(), nullptr);
    EXPECT_EQ(PublishedAddressList(), &list);
}

}  // namespace
