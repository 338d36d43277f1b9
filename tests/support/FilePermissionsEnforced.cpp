/*
 * Clears three override capabilities from the calling thread's effective set and puts the saved
 * set back on destruction. Pid 0 in the header means the calling thread alone, so the object must
 * be destroyed on the thread that made it.
 */
#include "support/FilePermissionsEnforced.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {
namespace {

// All three capability numbers are below 32, so their bits lie in data[0].
constexpr std::uint32_t kOverrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool Get(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool Set(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

FilePermissionsEnforced::FilePermissionsEnforced() {
    __user_cap_data_struct data[2] = {};
    if (!Get(data)) throw std::runtime_error("cannot read the thread's capabilities");
    m_effective[0] = data[0].effective;
    m_effective[1] = data[1].effective;
    if ((data[0].effective & kOverrides) == 0) return;
    // Only effective bits go; the permitted set stays, and that lets the destructor raise them
    // again.
    data[0].effective &= ~kOverrides;
    if (!Set(data)) throw std::runtime_error("cannot drop the file-permission capabilities");
    m_changed = true;
}

FilePermissionsEnforced::~FilePermissionsEnforced() {
    if (!m_changed) return;
    __user_cap_data_struct data[2] = {};
    if (!Get(data)) return;
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    Set(data);
}

}  // namespace testing_support
