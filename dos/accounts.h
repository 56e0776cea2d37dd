// The host's accounts, as a sysop knows them: by name.
#pragma once

#include <sys/types.h>

#include <string>

// The user's name, or its number where the host knows no name for it.
std::string user_name(uid_t uid);

// The group's name, or its number where the host knows no name for it.
std::string group_name(gid_t gid);
