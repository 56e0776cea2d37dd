#include "dos/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

// Room for the host's record of an account: what it asks for, or a generous guess.
std::vector<char> record_room(int which)
{
    long n = ::sysconf(which);
    return std::vector<char>(n > 0 ? static_cast<size_t>(n) : 16384);
}

}  // namespace

std::string user_name(uid_t uid)
{
    std::vector<char> room = record_room(_SC_GETPW_R_SIZE_MAX);
    passwd pw;
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, room.data(), room.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return std::to_string(uid);
}

std::string group_name(gid_t gid)
{
    std::vector<char> room = record_room(_SC_GETGR_R_SIZE_MAX);
    group gr;
    group* found = nullptr;
    if (::getgrgid_r(gid, &gr, room.data(), room.size(), &found) == 0 && found != nullptr)
        return found->gr_name;
    return std::to_string(gid);
}
