// Drive letters: a board moved from DOS keeps paths like D:\MAX\FILE\ in its files.
// A DRIVE line says which directory of this host a drive letter stands for, and every
// path of the configuration and of the Maximus file is read through it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"

// The DRIVE line "DRIVE D: path": the letter and the directory. Nothing, after a
// message in cfg.held, where the line gives no drive letter or no path.
void take_drive_line(const std::string& line, run_config& cfg);

// The path's drive letter, upper case, where it begins with one (D: or d:\...); else 0.
char drive_of(std::string_view path);

// The path on this host: a path with a drive letter is its drive's directory followed
// by the rest of the path, every backslash a slash; one without is as it is. Nothing
// where no DRIVE line maps its drive.
std::optional<std::string> mapped_path(const run_config& cfg, std::string_view path);

// What the log says of a path whose drive no DRIVE line maps, after the path: its
// drive, and the line that would map it.
std::string unmapped_text(std::string_view path);

// Reads every path of the configuration through the DRIVE lines, wherever they stand:
// LOG, MAX, the lists, HIDE and the DIR areas. A DIR area, a list or a HIDE line whose
// drive no DRIVE line maps is dropped, and so is a MAX line, each with a line for the
// log; the LOG path is left with its drive, which the driver refuses.
void map_config_drives(run_config& cfg);
