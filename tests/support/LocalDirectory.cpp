/*
 * Provides directory tests with servers and data. LocalDirectory writes its users as LDIF into its
 * own temporary folder and runs start-directory, whose last line of output is the port; Stop runs
 * stop-directory on the same folder. m_port doubles as the running flag, with 0 for stopped. The
 * other helpers build a uls.dat record and loopback ports that refuse or stay silent.
 */
#include "support/LocalDirectory.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

namespace testing_support {
namespace {

const QString kTools = QStringLiteral(VELMORA_DIRECTORY_TOOLS);

void Attribute(std::ostringstream& ldif, const char* name, const std::string& value) {
    // An empty field leaves the attribute out of the entry instead of writing it without a value.
    if (value.empty()) return;
    // Base64 keeps leading blanks and 8-bit bytes as they are.
    ldif << name << ":: " << QByteArray::fromStdString(value).toBase64().toStdString() << '\n';
}

std::string Ldif(const std::vector<DirectoryUser>& users) {
    std::ostringstream ldif;
    ldif << "dn: o=uls\nobjectClass: organization\no: uls\n";
    for (std::size_t i = 0; i < users.size(); ++i) {
        const DirectoryUser& user = users[i];
        // The leading newline makes the blank line that separates LDIF records. The index keeps
        // DNs unique even for identical users: the third is t2.
        ldif << "\ndn: ulsId=t" << i << ",o=uls\nobjectClass: ulsUser\nulsId: t" << i << '\n';
        Attribute(ldif, "ulsName", user.name);
        Attribute(ldif, "ulsCity", user.city);
        Attribute(ldif, "ulsState", user.state);
        Attribute(ldif, "ulsCountry", user.country);
        Attribute(ldif, "ulsEmail", user.email);
        Attribute(ldif, "ulsIpAddress", user.ipAddress);
        Attribute(ldif, "ulsComments", user.comments);
        Attribute(ldif, "ulsStatus", user.status);
    }
    return ldif.str();
}

int BoundLoopbackSocket(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel choose, and getsockname reads the choice. On failure `*port` is left
    // as the caller set it.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "cannot bind a loopback socket";
        if (fd >= 0) ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

LocalDirectory::~LocalDirectory() { Stop(); }

void LocalDirectory::Start(const std::vector<DirectoryUser>& users) {
    const std::string ldif = m_folder.WriteFile("users.ldif", Ldif(users)).string();
    QProcess start;
    start.start(kTools + QStringLiteral("/start-directory"),
                {QString::fromStdString((m_folder / "slapd").string()), QStringLiteral("--ldif"),
                 QString::fromStdString(ldif)});
    ASSERT_TRUE(start.waitForFinished(60000)) << "start-directory did not end";
    const QStringList lines =
        QString::fromUtf8(start.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
    ASSERT_FALSE(lines.isEmpty());
    // toInt gives 0 for text that is no number, which the check below turns into a failure.
    m_port = lines.last().trimmed().toInt();
    ASSERT_GT(m_port, 0);
}

void LocalDirectory::Stop() {
    // Makes a second call harmless, as when the destructor follows an explicit Stop.
    if (m_port == 0) return;
    QProcess::execute(kTools + QStringLiteral("/stop-directory"),
                      {QString::fromStdString((m_folder / "slapd").string())});
    m_port = 0;
}

std::string UlsDatRecord(const std::string& name, std::uint16_t port) {
    std::string record(264, '\0');
    // At most 255 bytes are copied, so byte 255 stays a terminating zero. The port follows with
    // its low byte first: 389 is stored as 85 01. The last six bytes stay zero.
    record.replace(0, std::min<std::size_t>(name.size(), 255), name.substr(0, 255));
    record[256] = static_cast<char>(port & 0xFF);
    record[257] = static_cast<char>(port >> 8);
    return record;
}

int RefusingPort() {
    int port = 0;
    const int fd = BoundLoopbackSocket(&port);
    // The socket was bound but never listened, so closing it leaves a port number that was free a
    // moment ago.
    if (fd >= 0) ::close(fd);
    return port;
}

SilentServer::SilentServer() {
    m_socket = BoundLoopbackSocket(&m_port);
    // The kernel completes the connections; nobody ever reads or writes on them.
    if (m_socket >= 0 && ::listen(m_socket, 16) != 0) ADD_FAILURE() << "cannot listen";
}

SilentServer::~SilentServer() {
    if (m_socket >= 0) ::close(m_socket);
}

}  // namespace testing_support
