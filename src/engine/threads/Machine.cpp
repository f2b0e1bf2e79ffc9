/*
 * Works out how many cores and how much memory this process may really use, and from both how many
 * jobs to run at once. The probe asks the system for the CPU affinity and physical memory; the
 * limits of control groups are then read from files below the machine's root, in the v2 layout or
 * the v1 one. A limit on any parent group binds its children too, so each lookup walks from the
 * process's group up to the mount and keeps the smallest value. Files that are absent or do not
 * parse count as no limit.
 */
#include "threads/Machine.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <optional>
#include <sched.h>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace PhotoAudit::Threads {
namespace fs = std::filesystem;

namespace {

// Copies the stream to its end instead of asking for the file's size, which proc reports as zero.
// An empty file gives an empty string, not a missing value.
std::optional<std::string> readText(const fs::path& file) {
    std::ifstream in(file);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Accepts digits alone, after trimming newlines and spaces from the end: "150000\n" gives 150000,
// while "max", "-1", an empty text and a value over 64 bits give none.
std::optional<std::uint64_t> number(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The process's group in one hierarchy, from /proc/self/cgroup: the path of the line whose
// controllers include `controller` ("" asks for the v2 line, "0::path").
std::optional<std::string> groupPath(const Machine& machine, std::string_view controller) {
    const auto text = readText(machine.root / "proc/self/cgroup");
    if (!text) {
        return std::nullopt;
    }
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find(':');
        // A line without a first colon passes npos on, so the one test below skips lines that lack
        // either colon.
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string_view controllers =
            std::string_view(line).substr(first + 1, second - first - 1);
        bool match = controller.empty() && controllers.empty();
        // Compares whole names between commas, so "cpu" is not found in "cpuset" or "cpuacct"
        // alone. In "cpuacct,cpu" the first pass ends at 7 and the second starts at 8 and matches.
        // After the last name the position becomes size + 1, which ends the loop.
        for (std::size_t at = 0; !match && !controller.empty() && at <= controllers.size();) {
            const auto comma = std::min(controllers.find(',', at), controllers.size());
            match = controllers.substr(at, comma - at) == controller;
            at = comma + 1;
        }
        if (match) {
            // Everything after the second colon, so a path that contains colons itself stays
            // whole.
            return line.substr(second + 1);
        }
    }
    return std::nullopt;
}

// The folders of a group and of those above it, up to the hierarchy's root. A container often
// sees its own group as the root while /proc/self/cgroup names the host's path: then the
// hierarchy's root alone stands for it.
std::vector<fs::path> groupFolders(const fs::path& mount, const std::string& path) {
    // The leading slash has to go: joining an absolute path to the mount would replace the mount.
    fs::path relative = fs::path(path).relative_path();
    std::error_code error;
    if (!fs::is_directory(mount / relative, error)) {
        relative.clear();
    }
    std::vector<fs::path> folders;
    for (;;) {
        folders.push_back(mount / relative);
        if (relative.empty()) {
            return folders;
        }
        // For "/a/b" the folders are mount/a/b, mount/a and the mount itself. The parent of a
        // single name is empty, which makes the next round the last.
        relative = relative.parent_path();
    }
}

fs::path hierarchy(const Machine& machine) {
    return machine.root / "sys/fs/cgroup";
}

bool unified(const Machine& machine) {
    std::error_code error;
    return fs::exists(hierarchy(machine) / "cgroup.controllers", error);
}

// The v1 mount of a controller: on its own or shared with another ("cpu,cpuacct").
std::optional<fs::path> v1Mount(const Machine& machine, std::string_view controller,
                                std::string_view partner) {
    // Takes the error so that a folder that cannot be examined counts as absent instead of
    // throwing.
    std::error_code error;
    for (const std::string& name :
         {std::string(controller), std::string(controller) + "," + std::string(partner),
          std::string(partner) + "," + std::string(controller)}) {
        if (fs::is_directory(hierarchy(machine) / name, error)) {
            return hierarchy(machine) / name;
        }
    }
    return std::nullopt;
}

// The tightest CPU quota along the group's folders, in cores rounded up; none when unlimited.
std::optional<unsigned> quotaCores(const Machine& machine) {
    std::optional<unsigned> tightest;
    const auto consider = [&tightest](std::uint64_t quota, std::uint64_t period) {
        if (period == 0) {
            return;
        }
        // Rounds up, so that part of a core still counts as one: 150000 over 100000 gives 249999 /
        // 100000 = 2. A quota below one period gives 1.
        const std::uint64_t cores = std::max<std::uint64_t>(1, (quota + period - 1) / period);
        const unsigned bounded = static_cast<unsigned>(
            std::min<std::uint64_t>(cores, std::numeric_limits<unsigned>::max()));
        tightest = tightest ? std::min(*tightest, bounded) : bounded;
    };
    if (unified(machine)) {
        const auto path = groupPath(machine, "");
        // Without a group line the path "/" leaves just the hierarchy's root to be read.
        for (const fs::path& folder : groupFolders(hierarchy(machine), path.value_or("/"))) {
            // "max 100000", or "150000 100000" for one and a half cores.
            const auto text = readText(folder / "cpu.max");
            if (!text) {
                continue;
            }
            const auto space = text->find(' ');
            // With no space in the text, the whole of it is taken as the quota and the period
            // falls back to 100000. A quota of "max" gives no number, so this folder sets no
            // bound.
            const auto quota = number(std::string_view(*text).substr(0, space));
            const auto period = space == std::string::npos
                                    ? std::optional<std::uint64_t>(100'000)
                                    : number(std::string_view(*text).substr(space + 1));
            if (quota && period) {
                consider(*quota, *period);
            }
        }
        return tightest;
    }
    const auto mount = v1Mount(machine, "cpu", "cpuacct");
    if (!mount) {
        return std::nullopt;
    }
    const auto path = groupPath(machine, "cpu");
    for (const fs::path& folder : groupFolders(*mount, path.value_or("/"))) {
        // A quota of -1 is none; std::from_chars of an unsigned refuses it.
        const auto quotaText = readText(folder / "cpu.cfs_quota_us");
        const auto periodText = readText(folder / "cpu.cfs_period_us");
        if (!quotaText || !periodText) {
            continue;
        }
        const auto quota = number(*quotaText);
        const auto period = number(*periodText);
        if (quota && period) {
            consider(*quota, *period);
        }
    }
    return tightest;
}

// The tightest memory limit along the group's folders; none when unlimited. v1 writes "no
// limit" as a number near 2^63.
std::optional<std::uint64_t> groupMemory(const Machine& machine) {
    std::optional<std::uint64_t> tightest;
    const auto consider = [&tightest](std::uint64_t bytes) {
        // Drops the huge v1 value that stands for no limit; kept, it would be reported as real
        // memory on a machine whose physical size is unknown.
        if (bytes < (std::uint64_t{1} << 62)) {
            tightest = tightest ? std::min(*tightest, bytes) : bytes;
        }
    };
    if (unified(machine)) {
        const auto path = groupPath(machine, "");
        for (const fs::path& folder : groupFolders(hierarchy(machine), path.value_or("/"))) {
            if (const auto text = readText(folder / "memory.max")) {
                if (const auto bytes = number(*text)) { // "max" is no number: no limit
                    consider(*bytes);
                }
            }
        }
        return tightest;
    }
    std::error_code error;
    const fs::path mount = hierarchy(machine) / "memory";
    if (!fs::is_directory(mount, error)) {
        return std::nullopt;
    }
    const auto path = groupPath(machine, "memory");
    for (const fs::path& folder : groupFolders(mount, path.value_or("/"))) {
        if (const auto text = readText(folder / "memory.limit_in_bytes")) {
            if (const auto bytes = number(*text)) {
                consider(*bytes);
            }
        }
    }
    return tightest;
}

} // namespace

Machine Machine::probe() {
    Machine machine;
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the CPUs the scheduler may put this thread on, which can be fewer than are online.
    // The call fails when the kernel's mask does not fit cpu_set_t, and the online count then
    // serves.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        machine.affinity = static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    } else {
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        machine.affinity = online > 0 ? static_cast<unsigned>(online) : 1;
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageBytes > 0) {
        // Both factors are widened before the product, which could overflow where long has 32
        // bits.
        machine.physicalBytes =
            static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageBytes);
    }
    return machine;
}

unsigned usableCores(const Machine& machine) {
    const unsigned affinity = std::max(machine.affinity, 1u);
    const auto quota = quotaCores(machine);
    // A quota can only lower the count: 8 CPUs with a quota of 2 give 2, and 2 CPUs with a quota
    // of 8 also give 2.
    return quota ? std::min(affinity, *quota) : affinity;
}

std::uint64_t usableMemory(const Machine& machine) {
    const auto limit = groupMemory(machine);
    if (!limit) {
        return machine.physicalBytes;
    }
    // Zero physical bytes means the size is unknown, so it must not win the minimum. The result is
    // zero only if the group's limit is zero or neither figure is known.
    return machine.physicalBytes == 0 ? *limit : std::min(*limit, machine.physicalBytes);
}

unsigned defaultJobs(const Machine& machine, std::uint64_t jobBytes) {
    const unsigned cores = usableCores(machine);
    const std::uint64_t memory = usableMemory(machine);
    // With the memory or the cost of a job unknown, the cores alone decide; this also keeps the
    // division below from a zero divisor.
    if (memory == 0 || jobBytes == 0) {
        return cores;
    }
    // At least one job runs even when memory is short of its cost. With 8 cores, 10 GB and 3 GB a
    // job, 3 fit and 3 is returned; with 2 cores it is 2.
    const std::uint64_t fit = std::max<std::uint64_t>(memory / jobBytes, 1);
    return static_cast<unsigned>(std::min<std::uint64_t>(cores, fit));
}

} // namespace PhotoAudit::Threads
