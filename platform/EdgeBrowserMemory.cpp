#include "platform/EdgeBrowser.h"

#include "platform/EdgeBrowserEngine.h"
#include "platform/Processes.h"

#include <algorithm>
#include <csignal>
#include <map>
#include <unistd.h>

// A page allocating without end would take the whole machine: its web process has a ceiling of
// 3 GiB, or half the machine's memory where that is less, so that it is stopped (and shown as
// such) before the desktop starts to swap.
namespace {

constexpr unsigned long long MiB = 1024 * 1024;

unsigned long long MemoryLimitMiB() {
    unsigned long long half = (unsigned long long)sysconf(_SC_PHYS_PAGES) *
                              (unsigned long long)sysconf(_SC_PAGESIZE) / 2 / MiB;
    return std::min(3072ULL, half);
}

// The engine measures its ceiling on the web process's main thread, which a page allocating in
// a loop of its own never lets go: measured there alone, such a page took 23 GiB here. So the
// ceiling is also watched from this side, a few times a second.
constexpr guint MemoryWatchMs = 200;
// The processes are looked for again every this many looks at their memory.
constexpr unsigned LookForProcessesEvery = 5;

// The web processes seen holding most of their allowance. One of them that ends has ended of
// it, whoever ended it: this watch, the engine's own, or a failed allocation. The processes are
// not told apart by view: whichever watch sees one, the view it belonged to says why it ended.
// Each maps to when it was first found ended (0 while it runs): the view learns of the end
// within seconds (a process that held gigabytes takes a while to go, more so on a loaded
// machine), so one found ended for much longer ended unclaimed (normally, or for a view gone)
// and is forgotten, lest a later ordinary crash be taken for it.
std::map<int, gint64> seenNearLimit;
constexpr gint64 EndClaimedWithinUs = 20 * G_USEC_PER_SEC;

void ForgetUnclaimedEnds() {
    gint64 now = g_get_monotonic_time();
    for (auto seen = seenNearLimit.begin(); seen != seenNearLimit.end();) {
        auto& [pid, endedAt] = *seen;
        if (ResidentBytes(pid) == 0 && !endedAt)
            endedAt = now;
        if (endedAt && now - endedAt > EndClaimedWithinUs)
            seen = seenNearLimit.erase(seen);
        else
            ++seen;
    }
}

bool IsWebProcess(int pid) { return CommandName(pid).rfind("WebKitWebProces", 0) == 0; }

gboolean OnMemoryWatch(gpointer data) {
    auto* self = static_cast<TEdgeBrowser*>(data);
    EdgeBrowserEngine* engine = self->engine;
    if (engine->memoryTicks++ % LookForProcessesEvery == 0) {
        engine->webProcesses.clear();
        for (int pid : Descendants(getpid()))
            if (IsWebProcess(pid))
                engine->webProcesses.push_back(pid);
    }
    ForgetUnclaimedEnds();
    for (int pid : engine->webProcesses) {
        unsigned long long resident = ResidentBytes(pid);
        if (resident > MemoryLimitMiB() * MiB * 4 / 5)
            seenNearLimit.try_emplace(pid, 0);
        if (resident >= MemoryLimitMiB() * MiB && IsWebProcess(pid)) {
            kill(pid, SIGKILL);
            engine->memoryTicks = 0; // its successor is looked for at the next look
        }
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

// The engine's own ceiling, looked at every second, ends a web process that goes over it while
// still answering, and says why.
WebKitWebContext* NewWebContext() {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, guint(MemoryLimitMiB()));
    webkit_memory_pressure_settings_set_kill_threshold(settings, 1.0);
    webkit_memory_pressure_settings_set_poll_interval(settings, 1.0);
    auto* context = WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", settings, nullptr));
    webkit_memory_pressure_settings_free(settings);
    return context;
}

bool EndedForMemory() {
    // An ended process holds no memory, whether or not it has been reaped yet.
    auto ended = std::erase_if(seenNearLimit,
                               [](const auto& seen) { return ResidentBytes(seen.first) == 0; });
    return ended > 0;
}

void WatchMemory(TEdgeBrowser* self) {
    self->engine->memoryWatch = g_timeout_add(MemoryWatchMs, OnMemoryWatch, self);
}
