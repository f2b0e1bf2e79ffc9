#pragma once

// What the machine lets this process use: the cores it may run on and the memory it may take,
// as the scheduler and the control groups say, not as the hardware has them. A container given
// two cores of a 64-core host, or a process pinned to one core, would otherwise start 64 workers
// that the kernel then throttles.

#include <cstdint>
#include <filesystem>

namespace PhotoAudit::Threads {

struct Machine {
    // Where /proc/self/cgroup and /sys/fs/cgroup are looked for: "/" for this machine, a folder
    // that imitates them in the tests.
    std::filesystem::path root = "/";
    unsigned affinity = 1;           // cores in the process's CPU affinity mask
    std::uint64_t physicalBytes = 0; // the machine's memory; 0 when unknown

    // This process on this machine.
    static Machine probe();
};

// The cores the process may use: its affinity, bounded by the CPU quota of its control group
// (cgroup v2's cpu.max, or v1's cfs quota and period) and of every group above it, rounded up.
// At least one.
unsigned usableCores(const Machine& machine);

// The memory the process may take: the machine's, bounded by the memory limit of its control
// group and those above it (v2's memory.max, or v1's memory.limit_in_bytes). 0 when neither is
// known.
std::uint64_t usableMemory(const Machine& machine);

// Jobs for a run whose every job may hold `jobBytes`: one per usable core, as many as the usable
// memory holds. At least one.
unsigned defaultJobs(const Machine& machine, std::uint64_t jobBytes);

} // namespace PhotoAudit::Threads
