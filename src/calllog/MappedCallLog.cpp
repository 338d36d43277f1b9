#include "calllog/MappedCallLog.h"

#include "calllog/CallLogFormat.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace {

using namespace calllog;

// The bytes a listing reads: all but the reserved texts between Address and Protocol.
constexpr std::size_t kHeadBytes = kAddress.offset + kAddress.size;
constexpr std::size_t kTailBegin = kProtocol.offset;
constexpr std::size_t kTailBytes = kRecordSize - kProtocol.offset;

// The copy under way on this thread, which a bus error ends; volatile, as the handler reads it
// between the copy's own stores.
thread_local sigjmp_buf* volatile t_copy = nullptr;
struct sigaction g_previous {};

void OnBusError(int signal, siginfo_t* info, void* context) {
    if (t_copy != nullptr) siglongjmp(*t_copy, 1);
    // Not a mapped read's: handled as it would have been without this handler.
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if ((g_previous.sa_flags & SA_SIGINFO) == 0 && g_previous.sa_handler != SIG_DFL &&
        g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // The fault repeats on return and ends the process, as before.
    ::signal(SIGBUS, SIG_DFL);
}

void HandleBusErrors() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        // Not blocked after the jump out of the handler, so the next cut is caught too.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &g_previous);
    });
}

}  // namespace

MappedCallLog::MappedCallLog(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) < kHeaderSize + kRecordSize)
        return;
    const auto size = static_cast<std::size_t>(status.st_size);
    void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (bytes == MAP_FAILED) return;
    ::madvise(bytes, size, MADV_SEQUENTIAL);
    HandleBusErrors();
    m_bytes = static_cast<const unsigned char*>(bytes);
    m_page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    m_size = size;
    m_records = (size - kHeaderSize) / kRecordSize;
}

MappedCallLog::~MappedCallLog() {
    if (m_bytes != nullptr) ::munmap(const_cast<unsigned char*>(m_bytes), m_size);
}

bool MappedCallLog::CopyListed(std::size_t first, std::size_t count, unsigned char* out) const {
    if (m_bytes == nullptr || first + count > m_records) return false;
    // Only plain copies happen between the mark and a jump back to it.
    sigjmp_buf copy;
    if (sigsetjmp(copy, 0) != 0) {
        t_copy = nullptr;
        return false;
    }
    t_copy = &copy;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* record = m_bytes + kHeaderSize + (first + i) * kRecordSize;
        unsigned char* to = out + i * kRecordSize;
        std::memcpy(to, record, kHeadBytes);
        std::memcpy(to + kTailBegin, record + kTailBegin, kTailBytes);
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_copy = nullptr;
    // The pages read so far leave the process (the file's cache keeps them), so a listing of a
    // large log holds no more of it than a block at a time.
    const std::size_t read = kHeaderSize + (first + count) * kRecordSize;
    const std::size_t done = read / m_page * m_page;
    if (done > m_released) {
        ::madvise(const_cast<unsigned char*>(m_bytes) + m_released, done - m_released,
                  MADV_DONTNEED);
        m_released = done;
    }
    return true;
}
