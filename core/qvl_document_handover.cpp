#include "core/qvl_document_handover.h"

#include "core/qvl_log.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_resources.h"
#include "core/qvl_shell.h"
#include "core/qvl_show_document.h"
#include "core/qvl_text_of_bytes.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const socket_name = ".handover.socket";
// Group and others may not write in the folder that holds the socket.
constexpr mode_t written_by_others = S_IWGRP | S_IWOTH;
constexpr mode_t socket_mode = S_IRUSR | S_IWUSR;

// The socket of the running program; -1 while it takes no documents.
int listening = -1;

// A descriptor, closed with the scope.
class descriptor {
public:
    explicit descriptor(int number) : number_(number) {}
    ~descriptor()
    {
        if (number_ >= 0)
            close(number_);
    }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    int get() const { return number_; }
    int release()
    {
        const int number = number_;
        number_ = -1;
        return number;
    }

private:
    int number_;
};

// The socket's address through the folder's descriptor, which keeps it short
// however long the folder's path is.
sockaddr_un socket_address(int folder)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", folder, socket_name);
    return address;
}

// The settings folder, opened; why it cannot hold the socket, when it cannot
// (not this user's, or others may write in it).
int open_settings_folder(wxString& problem)
{
    const wxString folder = settings_folder();
    const int opened = open(folder.utf8_string().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat seen {};
    if (opened < 0 || fstat(opened, &seen) != 0) {
        problem = wxString::Format(_("the settings folder %s cannot be opened: %s"), folder, std::strerror(errno));
    } else if (seen.st_uid != getuid() || (seen.st_mode & written_by_others) != 0) {
        problem = wxString::Format(_("the settings folder %s is not this user's alone"), folder);
    } else {
        return opened;
    }
    if (opened >= 0)
        close(opened);
    return -1;
}

// Whether the entry of the folder is a socket of this user.
bool is_own_socket(int folder, struct stat& seen)
{
    return fstatat(folder, socket_name, &seen, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(seen.st_mode) &&
           seen.st_uid == getuid();
}

// Makes the socket in the folder, in place of one an ended program left;
// -1 and the problem when it cannot.
int bound_socket(int folder, wxString& problem)
{
    struct stat seen {};
    if (is_own_socket(folder, seen)) {
        unlinkat(folder, socket_name, 0);
    } else if (fstatat(folder, socket_name, &seen, AT_SYMLINK_NOFOLLOW) == 0) {
        problem = wxString::Format(_("%s in the settings folder is no socket of this user: remove it"), socket_name);
        return -1;
    }
    descriptor made(socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int on = 1;
    const sockaddr_un address = socket_address(folder);
    if (made.get() < 0 || setsockopt(made.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
        bind(made.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        fchmodat(folder, socket_name, socket_mode, 0) != 0) {
        problem = wxString::Format(_("its socket cannot be made: %s"), std::strerror(errno));
        return -1;
    }
    return made.release();
}

// The sender's credentials of a datagram received, when it came with them.
bool sender_of(msghdr& message, ucred& sender)
{
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part))
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_CREDENTIALS &&
            part->cmsg_len == CMSG_LEN(sizeof(ucred))) {
            std::memcpy(&sender, CMSG_DATA(part), sizeof sender);
            return true;
        }
    return false;
}

// Why the document of the datagram cannot be taken; empty when it can.
wxString refusal_of(const std::string& name, bool cut)
{
    if (cut)
        return wxString::Format(_("its name is longer than %zu bytes"), qvl_document_handover::longest_name);
    if (name.find('\0') != std::string::npos)
        return _("its name holds a zero byte");
    if (!wxFileName(qvl_text_of_bytes(name)).IsAbsolute())
        return _("its name is no absolute path");
    return wxString();
}

// Takes the document of a second start (empty for none) as that of a start.
void take(const std::string& name, pid_t sender)
{
    const wxString start = wxString::Format(_("A second start of the program (process %d) on these user folders ended"),
                                            static_cast<int>(sender));
    if (name.empty()) {
        QVL_INFO(start + _(": one program works with them at a time."));
        return;
    }
    const wxString document = qvl_text_of_bytes(name);
    QVL_INFO(start + _(" and handed over ") + document + _(", which opens here."));
    qvl_pending_loads::request(qvl_load_kind(qvl_show_file_document(document)), [document] {
        if (qvl_shell* shell = the_shell(); shell && shell->main_window())
            shell->load_showfile(document, qvl_load_origin::remote);
    });
}

// Receives one datagram; false when none waits.
bool receive_one()
{
    std::vector<char> bytes(qvl_document_handover::longest_name + 1);
    iovec data{bytes.data(), bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t length = recvmsg(listening, &message, MSG_DONTWAIT | MSG_TRUNC);
    if (length < 0)
        return false;
    ucred sender{};
    if (!sender_of(message, sender) || sender.uid != getuid()) {
        QVL_ERROR(wxString::Format(_("Refused a document handed over by process %d of another user"),
                                   static_cast<int>(sender.pid)));
        return true;
    }
    const bool cut = static_cast<size_t>(length) > qvl_document_handover::longest_name;
    const std::string name(bytes.data(), cut ? 0 : static_cast<size_t>(length));
    const wxString refusal = refusal_of(name, cut);
    if (refusal.empty())
        take(name, sender.pid);
    else
        QVL_ERROR(wxString::Format(_("Refused the document that process %d handed over, as %s"),
                                   static_cast<int>(sender.pid), refusal));
    return true;
}

} // namespace

void qvl_document_handover::listen()
{
    if (listening >= 0)
        return;
    wxString problem;
    const descriptor folder(open_settings_folder(problem));
    if (folder.get() >= 0)
        listening = bound_socket(folder.get(), problem);
    if (listening < 0)
        QVL_ERROR(_("A second start of the program cannot hand its document over, as ") + problem);
}

wxString qvl_document_handover::hand_over(const wxString& document)
{
    const std::string name = document.utf8_string();
    if (name.size() > longest_name)
        return wxString::Format(_("its name is longer than %zu bytes"), longest_name);
    wxString problem;
    const descriptor folder(open_settings_folder(problem));
    if (folder.get() < 0)
        return problem;
    struct stat seen {};
    if (!is_own_socket(folder.get(), seen))
        return _("the running program takes no documents");
    const descriptor sending(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = socket_address(folder.get());
    if (sending.get() < 0 || sendto(sending.get(), name.data(), name.size(), MSG_DONTWAIT,
                                    reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0)
        return errno == EAGAIN ? _("the running program has as many documents waiting as it takes")
                               : _("the running program takes no documents: ") + std::strerror(errno);
    return wxString();
}

void qvl_document_handover::take_documents()
{
    for (int taken = 0; listening >= 0 && taken < most_a_step && receive_one(); ++taken) {
    }
}
