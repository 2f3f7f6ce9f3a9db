/*
 * Reads process data from /proc: a parent table from every process's stat file, a command name,
 * and a resident size.
 */
#include "platform/Processes.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

std::vector<int> Descendants(int ancestor) {
    std::map<int, int> parents;
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    // If the folder fails to open, the loop ends at once and the result is empty.
    while (const char* name = proc ? g_dir_read_name(proc) : nullptr) {
        char* stat = nullptr;
        int pid = atoi(name), parent = 0;
        std::string path = std::string("/proc/") + name + "/stat";
        // The command name in parentheses may hold blanks: the parent follows the last ')'.
        if (pid > 0 && g_file_get_contents(path.c_str(), &stat, nullptr, nullptr)) {
            if (const char* end = strrchr(stat, ')'))
                sscanf(end + 1, " %*c %d", &parent);
            parents[pid] = parent;
        }
        g_free(stat);
    }
    if (proc)
        g_dir_close(proc);
    std::vector<int> found;
    for (auto [pid, parent] : parents) {
        // Climbs the parent chain until it reaches pid 1 or an unknown pid. A pid is reported once
        // if its chain passes the ancestor.
        for (int up = parent; up > 1; up = parents.count(up) ? parents[up] : 0) {
            if (up == ancestor) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

std::string CommandName(int pid) {
    char* text = nullptr;
    std::string name;
    if (g_file_get_contents(("/proc/" + std::to_string(pid) + "/comm").c_str(), &text, nullptr,
                            nullptr))
        name = g_strchomp(text);
    g_free(text);
    return name;
}

unsigned long long ResidentBytes(int pid) {
    unsigned long long pages = 0;
    if (FILE* statm = fopen(("/proc/" + std::to_string(pid) + "/statm").c_str(), "r")) {
        if (fscanf(statm, "%*llu %llu", &pages) != 1)
            pages = 0;
        fclose(statm);
    }
    // The second statm field counts resident pages. A missing file or an unreadable field gives 0
    // pages, and so 0 bytes.
    return pages * (unsigned long long)sysconf(_SC_PAGESIZE);
}
